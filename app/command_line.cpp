#include "app/command_line.h"

#include <charconv>
#include <cmath>

namespace app {

namespace {
template <class T>
bool parseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}
}  // namespace

std::string usage() {
  return "usage: busduty [--headless] [--level I] [--seconds S | --frames N] [--data-dir DIR]\n"
         "               [--input FILE] [--dump FILE] [--log-file FILE] [--ads-base-url URL]\n"
         "               [--ads-sandbox KEY=VALUE,...]\n";
}

std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string* error) {
  Options o;
  auto fail = [&](const std::string& why) -> std::optional<Options> {
    if (error) *error = why;
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--level") {
      int level = 0;
      if (!value(v)) return fail("--level needs a level index from 0 to 14");
      if (!parseNumber(v, level)) return fail("--level: \"" + v + "\" is not a level index; give a whole number from 0 to 14");
      if (level < 0 || level > 14) return fail("--level: " + v + " is out of range; levels are 0 to 14");
      o.level = level;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value(v)) return fail("--seconds needs a number of seconds");
      if (!parseNumber(v, s) || !std::isfinite(s) || s < 0)
        return fail("--seconds: \"" + v + "\" is not a number of seconds (for example 20.25)");
      o.seconds = s;
    } else if (a == "--frames") {
      long n = 0;
      if (!value(v)) return fail("--frames needs a number of frames");
      if (!parseNumber(v, n) || n < 0) return fail("--frames: \"" + v + "\" is not a whole number of frames");
      o.frames = n;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return fail("--data-dir needs a folder");
    } else if (a == "--input") {
      if (!value(o.inputFile)) return fail("--input needs a script file");
    } else if (a == "--dump") {
      if (!value(o.dumpFile)) return fail("--dump needs a file to write");
    } else if (a == "--log-file") {
      if (!value(o.logFile)) return fail("--log-file needs a file to write");
    } else if (a == "--ads-base-url") {
      if (!value(o.adsBaseUrl)) return fail("--ads-base-url needs an http:// or https:// address");
    } else if (a == "--ads-sandbox") {
      if (!value(o.adsSandbox)) return fail("--ads-sandbox needs KEY=VALUE settings");
    } else if (a == "--screenshot" || a == "--autopilot") {
      return fail(a + " is not available in this build yet: it needs the window and the 3D world");
    } else {
      return fail("unknown argument \"" + a + "\"; run busduty --help for the list");
    }
  }
  if (o.seconds && o.frames) return fail("give either --seconds or --frames, not both");
  return o;
}

}  // namespace app

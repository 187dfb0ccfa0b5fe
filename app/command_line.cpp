/*
 * Turns the argument words into one Options value, or into one error message, and builds the help
 * text. The parser walks the words once, each option taking its value from the word after it, and
 * checks the combinations of options only when the walk is over. The first problem ends the parse
 * and the half-filled Options is dropped, so a caller gets a complete result or none. The level
 * range in the help and in the errors comes from one function, so the two agree.
 */
#include "app/command_line.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <set>

#include "game/state/gt_constants.h"

namespace app {

namespace {
// Succeeds only when the number fills the whole text: "12x" stops at the x and fails, as do an
// empty text, a leading space and a value too large for T. After a failure out may still have
// changed ("12x" leaves 12), so use it only when this returns true.
template <class T>
bool readNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// The level indexes --level takes ("0 to 14"), as its help and its errors name them.
std::string levelRange() { return "0 to " + std::to_string(GTConstants::TOTAL_LEVELS - 1); }

// An empty option marks a continuation line: its explanation carries on from the entry above, so
// the order of the entries matters.
struct OptionHelp {
  const char* option;
  std::string explanation;
};

// One line each in --help, in the order of the synopsis.
std::vector<OptionHelp> optionHelp() {
  return {
    {"--headless", "no window, no audio device: one fixed 60 Hz step a frame, as fast as the CPU allows"},
    {"--level I", "start \"Gameplay\" at level index I (" + levelRange() + "), booting through the splash"},
    {"--seconds S", "end the run after S seconds of unscaled game time (in a window, wall time)"},
    {"--frames N", "end the run after N fixed steps (give --seconds or --frames, not both)"},
    {"--data-dir DIR", "keep the prefs store, the analytics event log and logs in DIR"},
    {"--input FILE", "play the input script FILE, one timed action a line (README.md): \"T click SELECTOR\","},
    {"", "\"T key NAME down|up|press\", \"T axis NAME VALUE\", \"T pointer down|move|up X Y\" (the"},
    {"", "1920 x 1080 canvas, y up), \"T pad NAME down|up|press\" (a b x y back start dpup dpdown"},
    {"", "dpleft dpright), \"T pad axis NAME VALUE\" (leftx lefty rightx righty -1..1, lefttrigger"},
    {"", "righttrigger 0..1), \"T mouse DX DY\" (pixels), \"T focus lost\""},
    {"--record FILE", "in a window, write what the player does to FILE as an --input script, each line at"},
    {"", "the step it took effect: --headless --input FILE with the same options replays it"},
    {"--dump FILE", "write a JSON picture of the game to FILE at exit"},
    {"--log-file FILE", "append the log to FILE as well as stderr"},
    {"--ads-base-url URL", "fetch the ads and analytics configurations from URL (http:// or https://)"},
    {"--consent granted|denied", "answer the first start's ads and analytics question (kept like the player's answer)"},
    {"--ads-sandbox KEY=VALUE,...", "set the sandbox ad networks (latencySeconds, failRate, autoCloseSeconds, ...)"},
    {"--screenshot FILE", "write the last frame to FILE as PNG at exit (headless: needs an offscreen OpenGL)"},
    {"--autopilot", "play the --level as a person would (screens, walking, driving, parking); not with --input"},
    {"--bake-navmesh SCENE", "build SCENE's navigation mesh into assets/scenes/SCENE.navmesh and exit"},
    {"--help, -h", "print this help and exit"},
  };
}
}  // namespace

std::string usage() {
  std::string text =
      "usage: busduty [--headless] [--level I] [--seconds S | --frames N] [--data-dir DIR]\n"
      "               [--input FILE | --record FILE] [--dump FILE] [--log-file FILE] [--ads-base-url URL]\n"
      "               [--ads-sandbox KEY=VALUE,...] [--consent granted|denied] [--screenshot FILE]\n"
      "               [--autopilot]\n"
      "       busduty --bake-navmesh SCENE [--data-dir DIR]\n"
      "\n"
      "options (each at most once):\n";
  for (const auto& o : optionHelp()) {
    std::string line = std::string("  ") + o.option;
    // Pads the option to column 32 so the explanations line up, and keeps at least two spaces
    // after a longer one. "--headless" is 12 characters with its indent and gets 20 spaces.
    line.resize(std::max<size_t>(line.size() + 2, 32), ' ');
    text += line + o.explanation + "\n";
  }
  text +=
      "\n"
      "exit status:\n"
      "  0    the run ended normally\n"
      "  2    bad arguments, or no window (or offscreen context for --screenshot) can be opened\n"
      "  3    bad scene data\n"
      "  4    bad input script\n"
      "  5    an output file (--dump, --log-file, --screenshot) can't be written\n"
      "  6    the window's display went away (after the quit hooks and saving progress)\n"
      "  130  ended by SIGINT, 143 by SIGTERM (after the quit hooks, saving progress and the dump)\n";
  return text;
}

std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string* error) {
  Options o;
  auto fail = [&](const std::string& why) -> std::optional<Options> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Holds the options met so far. Values never enter it, because reading a value moves i past that
  // word.
  std::set<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // -h is --help; a second mention of either is refused like any other repeat.
    if (a.rfind("-", 0) == 0 && !seen.insert(a == "-h" ? "--help" : a).second)
      return fail(a + " is given more than once; give each option once");
    // The value of an option: absent (the next word is another option) or empty is refused.
    bool emptyValue = false;
    // Only a leading "--" marks the next word as an option. A single dash is let through so that
    // "--level -1" reaches the range check and gets its message, not the one for a missing value.
    // It follows that no value can begin with "--".
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
      // Moving i here makes the loop skip the value; otherwise it would be read again as an
      // argument.
      out = args[++i];
      emptyValue = out.empty();
      return !emptyValue;
    };
    // Call this only after value() has returned false: emptyValue then tells a value given as ""
    // from one that is absent.
    auto missing = [&](const std::string& needs) {
      return fail(emptyValue ? a + " was given an empty value; it needs " + needs : a + " needs " + needs);
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      // Only sets a flag. Parsing goes on, so a bad argument after --help is still an error.
      o.help = true;
    } else if (a == "--level") {
      // Parsed into a local so that o.level is set only once the number has passed both checks.
      int level = 0;
      if (!value(v)) return missing("a level index from " + levelRange());
      // Text that is no whole number, or too large for an int, stops here; a readable number
      // outside the levels, such as -1, gets the range message below.
      if (!readNumber(v, level))
        return fail("--level: \"" + v + "\" is not a level index; give a whole number from " + levelRange());
      if (level < 0 || level >= GTConstants::TOTAL_LEVELS)
        return fail("--level: " + v + " is out of range; levels are " + levelRange());
      o.level = level;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value(v)) return missing("a number of seconds");
      // from_chars also reads "inf" and "nan". A NaN would get past s < 0, since comparisons with
      // it are false, so finiteness is tested as well.
      if (!readNumber(v, s) || !std::isfinite(s) || s < 0)
        return fail("--seconds: \"" + v + "\" is not a number of seconds (for example 20.25)");
      o.seconds = s;
    } else if (a == "--frames") {
      long n = 0;
      if (!value(v)) return missing("a number of frames");
      // Zero is accepted. "2.5" is refused because the integer parse stops at the point.
      if (!readNumber(v, n) || n < 0) return fail("--frames: \"" + v + "\" is not a whole number of frames");
      o.frames = n;
    } else if (a == "--data-dir") {
      // The value goes straight into the options; if it is missing, the whole result is dropped,
      // so nothing half-read gets out. The text options below work the same way.
      if (!value(o.dataDir)) return missing("a folder");
    } else if (a == "--input") {
      if (!value(o.inputFile)) return missing("a script file");
    } else if (a == "--record") {
      if (!value(o.recordFile)) return missing("a file to write");
    } else if (a == "--dump") {
      if (!value(o.dumpFile)) return missing("a file to write");
    } else if (a == "--log-file") {
      if (!value(o.logFile)) return missing("a file to write");
    } else if (a == "--ads-base-url") {
      if (!value(o.adsBaseUrl)) return missing("an http:// or https:// address");
    } else if (a == "--consent") {
      if (!value(o.consent)) return missing("granted or denied");
      // The match is exact, so "Granted" is refused.
      if (o.consent != "granted" && o.consent != "denied")
        return fail("--consent \"" + o.consent + "\" is not an answer: use granted or denied");
    } else if (a == "--ads-sandbox") {
      if (!value(o.adsSandbox)) return missing("KEY=VALUE settings");
    } else if (a == "--screenshot") {
      if (!value(o.screenshotFile)) return missing("a PNG file to write");
    } else if (a == "--bake-navmesh") {
      if (!value(o.bakeNavMesh)) return missing("a scene name");
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else {
      return fail("unknown argument \"" + a + "\"");
    }
  }
  // These rules wait for the end of the loop so that the order of the options makes no difference.
  // They ask whether an option was given, not what its value is: "--seconds 0" still conflicts
  // with --frames.
  if (o.seconds && o.frames) return fail("give either --seconds or --frames, not both");
  // Both would feed the same axes and press buttons: one player at a time.
  if (o.autopilot && !o.inputFile.empty()) return fail("give either --autopilot or --input, not both");
  if (!o.recordFile.empty() && (o.headless || !o.inputFile.empty() || o.autopilot))
    return fail("--record writes what a player does in a window: not with --headless, --input or --autopilot");
  // Level 0 satisfies this, because the optional is tested for having a value.
  if (o.autopilot && !o.level) return fail("--autopilot plays a level: give --level I as well");
  return o;
}

}  // namespace app

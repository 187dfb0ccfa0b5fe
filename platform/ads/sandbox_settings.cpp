// The ads sandbox's settings text ("key=value,key=value", the app's --ads-sandbox option).
#include <charconv>
#include <cmath>

#include "sandbox_internal.h"

namespace platform::ads {
using namespace sandbox_impl;

namespace {
// Quoted in the error messages for unknown keys and malformed items. It is separate from the chain
// of comparisons in applyOne, so a new key has to be added in both places.
constexpr std::string_view kKnownKeys =
    "latencySeconds, failRate, seed, autoCloseSeconds, rewardedOutcome, rewardAmount, rewardType, "
    "unityDefaultPlacement";

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole text must be one finite number. "1.5s" stops at the "s", so `end` falls short and the
// result is nullopt. from_chars accepts "inf" and "nan", which is why isfinite is checked too.
// Empty text fails through `ec`.
std::optional<double> parseNumber(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// from_chars takes no minus sign for an unsigned type, so "-1" is rejected instead of wrapping,
// and a value too large for the type fails through `ec`.
std::optional<unsigned long long> parseUnsigned(std::string_view s) {
  unsigned long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Applies one key=value to `s`; returns an error message on failure.
std::optional<std::string> applyOne(std::string_view key, std::string_view value, SandboxSettings& s) {
  auto bad = [&](std::string_view expected) {
    return "bad value " + inQuotes(value) + " for " + std::string(key) + ": expected " + std::string(expected);
  };
  if (key == "latencySeconds") {
    auto v = parseNumber(value);
    if (!v || *v < 0) return bad("seconds >= 0");
    s.latencySeconds = *v;
  } else if (key == "failRate") {
    auto v = parseNumber(value);
    if (!v || *v < 0 || *v > 1) return bad("a rate from 0 to 1");
    s.failRate = *v;
  } else if (key == "seed") {
    auto v = parseUnsigned(value);
    if (!v) return bad("an unsigned integer");
    s.seed = *v;
  } else if (key == "autoCloseSeconds") {
    if (value == "auto") {
      // An empty optional lets effectiveAutoClose choose by headless mode, while "never" stores
      // -1. Since negative numbers are refused below, -1 can come only from the word "never".
      s.autoCloseSeconds.reset();
    } else if (value == "never") {
      s.autoCloseSeconds = -1.0;
    } else {
      auto v = parseNumber(value);
      if (!v || *v < 0) return bad("seconds >= 0, never or auto");
      s.autoCloseSeconds = *v;
    }
  } else if (key == "rewardedOutcome") {
    if (value == "completed") s.rewardedOutcome = AdOutcome::Completed;
    else if (value == "skipped") s.rewardedOutcome = AdOutcome::Skipped;
    else if (value == "failed") s.rewardedOutcome = AdOutcome::Failed;
    else return bad("completed, skipped or failed");
  } else if (key == "rewardAmount") {
    auto v = parseNumber(value);
    if (!v) return bad("a number");
    s.rewardAmount = *v;
  } else if (key == "rewardType") {
    // Any text is accepted, even none. It cannot contain a comma, because parseSandboxSettings
    // splits on commas first.
    s.rewardType = std::string(value);
  } else if (key == "unityDefaultPlacement") {
    if (value.empty()) return bad("a placement id");
    s.unityDefaultPlacement = std::string(value);
  } else {
    return "unknown key " + inQuotes(key) + "; known keys: " + std::string(kKnownKeys);
  }
  return std::nullopt;
}

}  // namespace

// Works on a copy and assigns it only after every item has parsed, so an error leaves `settings`
// untouched. Keys not named keep their values, and a repeated key takes its last value. For
// "failRate=0.5, ,seed=7" the blank middle item is skipped and the other two are applied.
std::optional<std::string> parseSandboxSettings(std::string_view text, SandboxSettings& settings) {
  SandboxSettings next = settings;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view item = trim(text.substr(0, comma));
    // The last item has no comma. Without the npos case, comma + 1 would wrap to 0 and the loop
    // would read the same text forever.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    // Only the first "=" splits the item, so "rewardType=a=b" gives the value "a=b".
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      return "item " + inQuotes(item) + " is not key=value; known keys: " + std::string(kKnownKeys);
    if (auto err = applyOne(trim(item.substr(0, eq)), trim(item.substr(eq + 1)), next)) return err;
  }
  settings = std::move(next);
  return std::nullopt;
}

bool applySandboxSettings(std::string_view text) {
  SandboxSettings next = st().settings;
  if (auto err = parseSandboxSettings(text, next)) {
    error("--ads-sandbox: " + *err + "; the sandbox keeps its current settings");
    return false;
  }
  // This also reseeds the random generator, so applying any text restarts the sequence of load
  // failures, even when `seed` is not among its keys.
  setSandboxSettings(next);
  info("settings applied: " + std::string(text));
  return true;
}
}  // namespace platform::ads

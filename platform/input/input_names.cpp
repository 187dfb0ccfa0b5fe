/*
 * Checks key and axis names against fixed lists and returns the spelling the input maps are keyed
 * by, and writes the same lists out as text for messages.
 */
#include "platform/input/input_names.h"

#include <cctype>
#include <charconv>

#include "platform/core/text.h"

namespace platform::Input {

namespace {
constexpr const char* kNamedKeys[] = {"escape", "space", "return", "enter", "tab",  "backspace", "delete",
                                      "insert", "home",  "end",    "up",    "down", "left",      "right"};
}  // namespace

std::optional<std::string> canonicalKey(std::string_view name) {
  std::string lower(name);
  // The unsigned char cast matters because tolower is undefined for negative char values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0]))) return lower;
  for (const char* known : kNamedKeys)
    if (lower == known) return lower;
  int f = 0;
  // A lone "f" has already matched as a letter. Refusing a leading 0 rejects "f01"; requiring the
  // parse to end at the last character rejects "f1x", and the range check rejects "f13".
  if (lower.size() >= 2 && lower[0] == 'f' && lower[1] != '0') {
    auto [p, ec] = std::from_chars(lower.data() + 1, lower.data() + lower.size(), f);
    if (ec == std::errc() && p == lower.data() + lower.size() && f >= 1 && f <= 12) return lower;
  }
  return std::nullopt;
}

std::optional<std::string> canonicalAxis(std::string_view name) {
  for (const char* known : kAxisNames)
    if (text::equalsNoCase(name, known)) return std::string(known);
  return std::nullopt;
}

std::string keyNamesText() {
  std::string out = "a-z, 0-9";
  for (const char* k : kNamedKeys) out += std::string(", ") + k;
  return out + " and f1-f12";
}

std::string axisNamesText() {
  std::string out;
  // The last name is joined with " and ", the others with commas.
  for (size_t i = 0; i < kAxisNames.size(); ++i)
    out += (i == 0 ? "" : i + 1 == kAxisNames.size() ? " and " : ", ") + std::string(kAxisNames[i]);
  return out;
}

}  // namespace platform::Input

/*
 * Turns the spellings of keys, axes and pad buttons into the forms the engine works with, and
 * back. Lookups scan small constant tables without regard to case, and an unknown name gives an
 * empty optional or a null pointer. The texts for messages come from the same tables, so a name
 * added to a table shows up in both; the a-z, 0-9 and f1-f12 keys are rules in canonicalKey
 * instead, and keyNamesText spells them out by hand.
 */
#include "platform/input/input_names.h"

#include <cctype>
#include <charconv>
#include <iterator>
#include <type_traits>

#include "platform/core/text.h"

namespace platform::Input {

namespace {
// In PadButton's order; a button added there needs its name here.
constexpr const char* kPadButtonNames[] = {"a",    "b",     "x",    "y",      "back",
                                           "start", "dpup", "dpdown", "dpleft", "dpright", "leftshoulder"};
// Checks the count only: two names in the wrong order still compile, and each would then stand for
// the other's button.
static_assert(std::size(kPadButtonNames) == static_cast<size_t>(PadButton::Count), "every pad button has a name");

constexpr std::array<PadAxisName, 6> kPadAxes = {{
    {"leftx", &PadState::leftX, -1, 1},
    {"lefty", &PadState::leftY, -1, 1},
    {"rightx", &PadState::rightX, -1, 1},
    {"righty", &PadState::rightY, -1, 1},
    {"lefttrigger", &PadState::leftTrigger, 0, 1},
    {"righttrigger", &PadState::rightTrigger, 0, 1},
}};

// The separator depends on how many names are already out. With three names, a comma follows the
// first, " and " the second, and nothing the third.
std::string listed(const auto& names) {
  std::string out;
  const size_t n = std::size(names);
  size_t i = 0;
  for (const auto& entry : names) {
    if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, PadAxisName>) out += entry.name;
    else out += entry;
    ++i;
    if (i < n) out += i + 1 == n ? " and " : ", ";
  }
  return out;
}

constexpr const char* kNamedKeys[] = {"escape", "space", "return", "enter", "tab",  "backspace", "delete",
                                      "insert", "home",  "end",    "up",    "down", "left",      "right"};
}  // namespace

std::optional<std::string> canonicalKey(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0]))) return lower;
  for (const char* known : kNamedKeys)
    if (lower == known) return lower;
  int f = 0;
  // f12 parses as 12 with nothing left over. f0 and f01 fail on the leading zero, f1x leaves a
  // character unread, and f13 is out of range.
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

const char* padButtonName(PadButton button) {
  const auto i = static_cast<size_t>(button);
  // A value at or past Count gives "?" instead of reading beyond the table.
  return i < std::size(kPadButtonNames) ? kPadButtonNames[i] : "?";
}

std::optional<PadButton> padButtonNamed(std::string_view name) {
  for (size_t i = 0; i < std::size(kPadButtonNames); ++i)
    if (text::equalsNoCase(name, kPadButtonNames[i])) return static_cast<PadButton>(i);
  return std::nullopt;
}

const std::array<PadAxisName, 6>& padAxisNames() { return kPadAxes; }

// The pointer leads into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const PadAxisName* padAxisNamed(std::string_view name) {
  for (const PadAxisName& a : kPadAxes)
    if (text::equalsNoCase(name, a.name)) return &a;
  return nullptr;
}

std::string padButtonNamesText() { return listed(kPadButtonNames); }
std::string padAxisNamesText() { return listed(kPadAxes); }

std::string keyNamesText() {
  std::string out = "a-z, 0-9";
  for (const char* k : kNamedKeys) out += std::string(", ") + k;
  return out + " and f1-f12";
}

std::string axisNamesText() { return listed(kAxisNames); }

}  // namespace platform::Input

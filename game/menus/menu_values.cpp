/*
 * Turns prices into text and text into whole numbers with the locale-independent charconv
 * functions.
 */
#include "game/menus/menu_values.h"

#include <charconv>

namespace menu_values {

std::string priceText(float price) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, price);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

bool parseDecimal(std::string_view text, int32_t& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  auto [end, ec] = std::from_chars(first, last, out);
  // For "3a" the result is false though `out` already holds 3, so read it after true alone.
  return ec == std::errc() && end == last;
}

}  // namespace menu_values

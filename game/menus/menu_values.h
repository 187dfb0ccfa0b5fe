// Menu text: prices as the menus write them, and whole numbers read from tags and labels.
// Balances and their arithmetic belong to the cash owner (game/state/cash.h). Pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace menu_values {

// The shortest decimal text that reads back to `price` (500 -> "500", 99.5 -> "99.5").
std::string priceText(float price);

// A whole decimal integer, optional sign, nothing else ("3", "-1"); false for "", "3a", "x".
bool parseDecimal(std::string_view text, int32_t& out);

}  // namespace menu_values

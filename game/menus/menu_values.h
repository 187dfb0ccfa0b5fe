// Menu arithmetic and text: balances, prices, tags and stored values read from outside.
//
// Balances are 32-bit integers in the prefs store; prices and some rewards are floats. A balance
// change converts the balance to a 32-bit float, adds or subtracts, and truncates toward zero;
// the result is clamped to 0 .. INT32_MAX so neither a tampered store nor a price beyond the
// balance can wrap it or make it negative. Prices that are not finite or are negative are
// refused (`validPrice`), and every clamp is logged with the key or field it came from.
// Pure functions except the stored-value reads, which read the prefs store. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace menu_values {

// The stored balance under `key` (absent: 0). A negative stored value reads as 0 and is logged.
int32_t readBalance(std::string_view key);
// Stores `value` under `key`, clamped to 0 .. INT32_MAX.
void writeBalance(std::string_view key, int64_t value);

bool validPrice(float price);
// balance - price as the float arithmetic does it, truncated and clamped to 0 .. INT32_MAX.
int32_t balanceAfterPrice(int32_t balance, float price);
// balance + reward likewise (a non-finite or negative reward adds nothing).
int32_t balanceAfterReward(int32_t balance, float reward);
// Whether `price` is more than `balance`, compared as floats; an invalid price always is.
bool priceAboveBalance(float price, int32_t balance);
// Integer balance + amount, clamped to 0 .. INT32_MAX.
int32_t addClamped(int32_t balance, int64_t amount);

// The shortest decimal text that reads back to `price` (500 -> "500", 99.5 -> "99.5").
std::string priceText(float price);

// A whole decimal integer, optional sign, nothing else ("3", "-1"); false for "", "3a", "x".
bool parseDecimal(std::string_view text, int32_t& out);

}  // namespace menu_values

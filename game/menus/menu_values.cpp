/*
 * Turns stored, computed and typed values into 32-bit balances that stay within range. Sums are
 * formed in a wider or floating type and narrowed only after the bounds are checked.
 */
#include "game/menus/menu_values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace menu_values {

namespace {
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

int32_t clampBalance(double value) {
  if (!(value > 0)) return 0;  // NaN too
  // The bound is tested before the cast because converting an out-of-range double to an integer is
  // undefined.
  if (value >= static_cast<double>(kMax)) return static_cast<int32_t>(kMax);
  return static_cast<int32_t>(std::trunc(value));
}
}  // namespace

int32_t readBalance(std::string_view key) {
  const int32_t stored = platform::PlayerPrefs::GetInt(key, 0);
  if (stored >= 0) return stored;
  platform::log::error("Menus: the stored balance \"" + std::string(key) + "\" is " + std::to_string(stored) +
                       "; it reads as 0");
  return 0;
}

void writeBalance(std::string_view key, int64_t value) {
  int32_t stored = 0;
  if (value > kMax) {
    platform::log::error("Menus: the balance \"" + std::string(key) + "\" would pass " + std::to_string(kMax) +
                         "; it stays at that");
    stored = static_cast<int32_t>(kMax);
  } else if (value < 0) {
    platform::log::error("Menus: the balance \"" + std::string(key) + "\" would go below 0; it stays at 0");
  } else {
    stored = static_cast<int32_t>(value);
  }
  platform::PlayerPrefs::SetInt(key, stored);
}

bool validPrice(float price) { return std::isfinite(price) && price >= 0.0f; }

int32_t balanceAfterPrice(int32_t balance, float price) {
  // An invalid price costs nothing; only a negative balance is raised to 0.
  if (!validPrice(price)) return balance < 0 ? 0 : balance;
  // A float holds whole numbers exactly only up to 16777216, so a balance of 16777217 with price 0
  // comes back as 16777216.
  const float result = static_cast<float>(balance) - price;  // the float arithmetic the prices use
  return clampBalance(result);
}

int32_t balanceAfterReward(int32_t balance, float reward) {
  if (!validPrice(reward)) return balance < 0 ? 0 : balance;
  const float result = static_cast<float>(balance) + reward;
  return clampBalance(result);
}

bool priceAboveBalance(float price, int32_t balance) {
  return !validPrice(price) || price > static_cast<float>(balance);
}

int32_t addClamped(int32_t balance, int64_t amount) {
  // Widening first keeps the addition from overflowing 32 bits before the clamp.
  const int64_t sum = static_cast<int64_t>(balance) + amount;
  if (sum < 0) return 0;
  return sum > kMax ? static_cast<int32_t>(kMax) : static_cast<int32_t>(sum);
}

std::string priceText(float price) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, price);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

bool parseDecimal(std::string_view text, int32_t& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars accepts a leading minus but not a plus, so the plus is skipped here.
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  auto [end, ec] = std::from_chars(first, last, out);
  // The whole text must be consumed. For "3a" the parser has already put 3 into out, so callers
  // may use out only when this returns true.
  return ec == std::errc() && end == last;
}

}  // namespace menu_values

/*
 * Keeps whole-number balances in PlayerPrefs, one per account key, between 0 and the int32
 * maximum. A Change gathers edits in a batch and reads its own pending values first, so several
 * steps build on each other before commit() stores them together and raises `changed`. The free
 * functions credit(), creditReward() and setBalance() wrap a Change for a single edit. The
 * arithmetic at the end touches no storage.
 */
#include "game/state/cash.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"

namespace cash {

namespace {
// Held as int64_t so that sums are compared with it in 64 bits, before any narrowing.
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

// The bounds are tested before the cast because converting an out-of-range double to int32_t is
// undefined. Fractions are dropped: 69.5 becomes 69.
int32_t clampBalance(double value) {
  if (!(value > 0)) return 0;  // NaN too
  if (value >= static_cast<double>(kMax)) return static_cast<int32_t>(kMax);
  return static_cast<int32_t>(std::trunc(value));
}

// Only the value read is corrected; the stored one stays negative until a balance is written.
int32_t readStored(std::string_view account, int32_t stored) {
  if (stored >= 0) return stored;
  platform::log::error("Cash: the stored balance \"" + std::string(account) + "\" is " + std::to_string(stored) +
                       "; it reads as 0");
  return 0;
}

// The balance after adding `amount`, logged when it had to stop at a bound.
int32_t clampedSum(std::string_view account, int32_t balance, int64_t amount) {
  // Widened before adding, so a full balance plus 1 gives 2147483648 here and is caught, not
  // wrapped.
  const int64_t sum = static_cast<int64_t>(balance) + amount;
  if (sum > kMax)
    platform::log::error("Cash: the balance \"" + std::string(account) + "\" would pass " + std::to_string(kMax) +
                         "; it stays at that");
  else if (sum < 0)
    platform::log::error("Cash: the balance \"" + std::string(account) + "\" would go below 0; it stays at 0");
  return addClamped(balance, amount);
}
}  // namespace

int32_t balance(std::string_view account) { return readStored(account, platform::PlayerPrefs::GetInt(account, 0)); }

// ---- Change ------------------------------------------------------------------------------------

int32_t Change::getInt(std::string_view key, int32_t defaultValue) const {
  // A key found in the batch without a value counts as absent: the default is returned, not what
  // PlayerPrefs still holds.
  if (const auto* mine = batch_.find(key)) return mine->value_or(defaultValue);
  return platform::PlayerPrefs::GetInt(key, defaultValue);
}

bool Change::hasKey(std::string_view key) const {
  if (const auto* mine = batch_.find(key)) return mine->has_value();
  return platform::PlayerPrefs::HasKey(key);
}

void Change::setInt(std::string_view key, int32_t value) { batch_.setInt(key, value); }

int32_t Change::balance(std::string_view account) const { return readStored(account, getInt(account, 0)); }

void Change::setBalance(std::string_view account, int32_t value) {
  batch_.setInt(account, value);
  // Each account is listed once, so two credits to it in one Change raise `changed` once, with the
  // final balance.
  if (std::find(moved_.begin(), moved_.end(), account) == moved_.end()) moved_.emplace_back(account);
}

// A negative amount takes away and stops at 0: balance 30 and amount -50 leave 0. Use spend()
// where a shortfall must be refused.
int32_t Change::credit(int64_t amount, std::string_view account) {
  const int32_t after = clampedSum(account, balance(account), amount);
  setBalance(account, after);
  return after;
}

int32_t Change::creditReward(float reward, std::string_view account) {
  const int32_t after = balanceAfterReward(balance(account), reward);
  setBalance(account, after);
  return after;
}

bool Change::spend(int64_t amount, std::string_view account) {
  const int32_t now = balance(account);
  // A negative amount is refused because subtracting it would add money. Spending the whole
  // balance is allowed: 100 from 100 leaves 0.
  if (amount < 0 || amount > now) return false;
  setBalance(account, static_cast<int32_t>(now - amount));
  return true;
}

bool Change::spendPrice(float price, std::string_view account) {
  const int32_t now = balance(account);
  if (priceAboveBalance(price, now)) return false;
  setBalance(account, balanceAfterPrice(now, price));
  return true;
}

// The Change is emptied whether or not storing worked, so a retry has to build its edits again.
// Handlers run only after a successful store, and cash::balance() then gives them the new value.
// The list is moved to a local first, so a handler that edits this same Change does not disturb
// the loop.
bool Change::commit() {
  const bool stored = platform::PlayerPrefs::Commit(batch_);
  batch_ = {};
  const std::vector<std::string> moved = std::move(moved_);
  moved_.clear();
  if (stored)
    for (const auto& account : moved) changed.raise(account, cash::balance(account));
  return stored;
}

// ---- one balance alone -------------------------------------------------------------------------

int32_t credit(int64_t amount, std::string_view account) {
  Change change;
  const int32_t after = change.credit(amount, account);
  change.commit();
  return after;
}

int32_t creditReward(float reward, std::string_view account) {
  Change change;
  const int32_t after = change.creditReward(reward, account);
  change.commit();
  return after;
}

void setBalance(int64_t value, std::string_view account) {
  Change change;
  // Goes through credit() to get its clamping and log: setting 500 over 200 credits 300, and
  // setting -5 over 200 credits -205, which ends at 0.
  change.credit(value - change.balance(account), account);
  change.commit();
}

// ---- arithmetic --------------------------------------------------------------------------------

bool validPrice(float price) { return std::isfinite(price) && price >= 0.0f; }

// An invalid price leaves the balance as it is, apart from raising a negative one to 0. Otherwise
// the fraction left is dropped: 100 at a price of 30.5 leaves 69.
int32_t balanceAfterPrice(int32_t balance, float price) {
  if (!validPrice(price)) return balance < 0 ? 0 : balance;
  const float result = static_cast<float>(balance) - price;  // the float arithmetic the prices use
  return clampBalance(result);
}

int32_t balanceAfterReward(int32_t balance, float reward) {
  if (!validPrice(reward)) return balance < 0 ? 0 : balance;
  const float result = static_cast<float>(balance) + reward;
  return clampBalance(result);
}

// An infinite, NaN or negative price counts as above any balance, which makes spendPrice() refuse
// it.
bool priceAboveBalance(float price, int32_t balance) {
  return !validPrice(price) || price > static_cast<float>(balance);
}

int32_t addClamped(int32_t balance, int64_t amount) {
  const int64_t sum = static_cast<int64_t>(balance) + amount;
  if (sum < 0) return 0;
  return sum > kMax ? static_cast<int32_t>(kMax) : static_cast<int32_t>(sum);
}

}  // namespace cash

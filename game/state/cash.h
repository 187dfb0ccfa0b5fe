// Cash: the one owner of the player's balances. Gameplay, the HUD and the menus all credit and
// spend through here; nothing else writes a balance.
//
// Accounts. A balance is a 32-bit integer in the prefs store under its account key: the game
// balance "kKEYTOTALCASH" (`kGame`: levels pay into it, the garage takes from it, every screen
// shows it) and the wallet (`cashBundlesManager::CASH_STR`, "PlayerCash"), kept apart.
//
// Rules, the same for every caller:
// - A balance is never below 0 and never above INT32_MAX. A credit past the top stops there, a
//   negative credit stops at 0 (each logged with the key); a spend above the balance is refused
//   and changes nothing. A negative stored value (a tampered store) reads as 0, logged.
// - Float amounts (prices, some video rewards) use the float arithmetic they are set in: the
//   balance as a 32-bit float, plus or minus the amount, truncated toward zero, then clamped.
//   A price that is negative or not finite is refused; such a reward adds nothing.
//
// One user action, one commit. A `cash::Change` gathers an action's credits and spends together
// with every other key the action sets (a bought vehicle's owned flag, the unlocked level count,
// a reward's counters) and `commit()` writes them in one prefs transaction (PrefsBatch): a crash
// at any moment leaves all of it or none, so there is no free vehicle and no lost reward. Reads
// through a Change see its own changes first. An action that moves one balance alone may use
// `credit` / `spend` below, which are a Change of their own.
//
// Change notification. After a commit that moved a balance, `changed` is raised once per
// account moved, with the account key and the balance now stored. Every cash label subscribes
// (a Connection held while it is enabled), so each shows the stored value the moment it
// changes. Raised on the main thread, after the commit; a handler may start another Change.
//
// Main thread only; no state of its own besides the event (the balances live in the store).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/state/gt_constants.h"
#include "platform/core/event.h"
#include "platform/prefs/prefs.h"

namespace cash {

inline constexpr const char* kGame = GTConstants::kKEYTOTALCASH;

// Raised after each commit that moved a balance: (account key, balance now stored).
inline platform::Event<std::string_view, int32_t> changed;

// The stored balance of `account`; absent reads 0, a negative stored value reads 0 (logged).
int32_t balance(std::string_view account = kGame);

class Change {
 public:
  // The value of `key` as this change leaves it: its own change first, else the store.
  int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
  bool hasKey(std::string_view key) const;
  void setInt(std::string_view key, int32_t value);

  // The balance of `account` as this change leaves it.
  int32_t balance(std::string_view account = kGame) const;
  // Adds `amount` (clamped as above); returns the balance after.
  int32_t credit(int64_t amount, std::string_view account = kGame);
  // Adds a float reward with the float arithmetic; returns the balance after.
  int32_t creditReward(float reward, std::string_view account = kGame);
  // Takes `amount` (>= 0) off; false, changing nothing, when it is above the balance.
  bool spend(int64_t amount, std::string_view account = kGame);
  // Takes a float price off with the float arithmetic; false, changing nothing, when the price
  // is above the balance (compared as floats) or not a valid price.
  bool spendPrice(float price, std::string_view account = kGame);

  // Writes everything in one prefs transaction, then raises `changed` for each account moved.
  // False when the store lost it all (logged by the store). A Change is committed once; it is
  // empty afterwards.
  bool commit();

 private:
  void setBalance(std::string_view account, int32_t value);
  platform::PrefsBatch batch_;
  std::vector<std::string> moved_;  // accounts whose balance this change sets
};

// One balance moved alone, committed at once (a Change of its own); same results as above.
int32_t credit(int64_t amount, std::string_view account = kGame);
int32_t creditReward(float reward, std::string_view account = kGame);
// Stores `value` as the balance (clamped to 0 .. INT32_MAX).
void setBalance(int64_t value, std::string_view account = kGame);

// The arithmetic, pure.
bool validPrice(float price);
// balance - price as the float arithmetic does it, truncated and clamped to 0 .. INT32_MAX.
int32_t balanceAfterPrice(int32_t balance, float price);
// balance + reward likewise (a non-finite or negative reward adds nothing).
int32_t balanceAfterReward(int32_t balance, float reward);
// Whether `price` is more than `balance`, compared as floats; an invalid price always is.
bool priceAboveBalance(float price, int32_t balance);
// Integer balance + amount, clamped to 0 .. INT32_MAX.
int32_t addClamped(int32_t balance, int64_t amount);

}  // namespace cash

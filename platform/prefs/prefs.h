// The prefs store: persistent 32-bit integers by string key, kept in one SQLite file.
//
// What it offers
// - `Prefs`: one store. `Prefs::open(file)` always returns a working store (never null):
//   * a file that is missing is created;
//   * a file that is damaged (not SQLite, fails the integrity check, or holds another schema)
//     is renamed aside as "<file>.damaged-YYYYMMDD-HHMMSS[-n]" together with its -wal/-shm/
//     -journal companions (never deleted), one error is logged naming where it was kept, and
//     a fresh empty store is created in its place;
//   * when no file store can be had at all (read-only folder, store locked by another
//     process), the store lives in memory for this run and one error says so; play goes on.
// - `PlayerPrefs`: the static façade game code calls (`PlayerPrefs::GetInt("kKEYTOTALCASH")`),
//   forwarding to the store of the engine's PrefsModule (prefs_module.h).
//
// Durability: every change is its own committed transaction (WAL journal, synchronous=FULL),
// so a crash right after `setInt` returns loses nothing. Keys are always bound as statement
// parameters, never pasted into SQL text.
//
// Errors: no operation throws. A failed write (disk full, file removed under us) logs one clear
// error and leaves the store usable; a failed read returns the default value and logs.
//
// Ownership and threads: the caller owns the `Prefs`. Use a store from the main thread only.
// A store bound to the façade unbinds itself when destroyed, so the façade never reaches a dead
// store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class Prefs {
 public:
  // Opens (or creates) the store at `file`, recovering from damage as described above.
  static std::unique_ptr<Prefs> open(std::filesystem::path file);
  // A store that lives in memory only (tests, and the last-resort fallback).
  static std::unique_ptr<Prefs> openInMemory();

  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Value of `key`, or `defaultValue` when the key is absent (or its stored value is unusable).
  int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
  void setInt(std::string_view key, int32_t value);
  bool hasKey(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();
  // Every key with its value, sorted by key (byte order).
  std::vector<std::pair<std::string, int32_t>> all() const;

  // The file behind the store; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }
  bool inMemory() const { return file_.empty(); }
  // Where a damaged store found by `open` was moved; empty when nothing was moved.
  const std::filesystem::path& keptAside() const { return keptAside_; }

 private:
  Prefs() = default;
  bool prepareStatements();
  void reportWriteFailure(std::string_view what, std::string_view key) const;

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  std::filesystem::path keptAside_;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  // Keys whose stored value was unusable and already reported (one error per key per run).
  mutable std::set<std::string, std::less<>> reportedBadValues_;

  friend struct PrefsOpener;
};

namespace internal {
// The store's SQLite connection, for tests that provoke write failures (page limits, locks).
sqlite3* prefsHandle(Prefs& prefs);
}  // namespace internal

}  // namespace platform

// The façade game code calls lives beside the module that owns the store.
#include "platform/prefs/prefs_module.h"

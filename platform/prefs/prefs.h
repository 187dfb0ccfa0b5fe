// The prefs store: persistent 32-bit integers by string key, kept in one SQLite file.
//
// What it offers
// - `Prefs`: one store. `Prefs::open(file)` always returns a working store (never null):
//   * a file that is missing is created;
//   * a file proven damaged (its bytes are not SQLite, it fails the integrity check, or it
//     holds another schema; or a folder stands in its place) is renamed aside as "<file>.damaged-YYYYMMDD-HHMMSS[-n]" together with its -wal/-shm/
//     -journal companions (never deleted), one error is logged naming where it was kept, and
//     a fresh empty store is created in its place;
//   * a file that cannot be used (we may not read or write it, it is locked so that it cannot
//     even be read, the disk is full) is left where it is: the store lives in memory for this
//     run (starting from the saved values when they can be read), one error says why, and
//     play goes on;
//   * a file another process is writing to (it holds the write lock) is opened as usual.
// - `PlayerPrefs`: the static façade game code calls (`PlayerPrefs::GetInt("kKEYTOTALCASH")`),
//   forwarding to the store of the engine's PrefsModule (prefs_module.h).
//
// Durability: a change that finds the store free is its own committed transaction (WAL journal,
// synchronous=FULL), so a crash right after `setInt` returns loses nothing. Keys are always
// bound as statement parameters, never pasted into SQL text.
//
// Batches: `commit(PrefsBatch)` writes several keys in one transaction (BEGIN IMMEDIATE ...
// COMMIT), so a crash or a failed write leaves all of them or none: one user action that changes
// several stored values (a purchase: the owned flag and the balance) is one batch. A batch that
// finds the store busy is kept whole with the other kept changes, which are always written
// together, so it stays all-or-nothing there too.
//
// Busy store: no call waits for another process's lock. A change that finds the store busy is
// kept in memory (newest value per key; reads see it at once) and everything kept is written
// in one transaction by a later `retryPending()` (the engine calls it every frame) or by
// `flush()` (at exit, waiting a bounded time). Kept changes are always written before newer
// ones, so the file only ever holds a prefix of the changes made, in order. One info line says
// the store is busy and one that it is free again.
//
// Errors: no operation throws. A failed write (disk full, file removed under us) logs one clear
// error, the change is lost and the store stays usable; a failed read returns the default value and logs.
//
// Ownership and threads: the caller owns the `Prefs`. Use a store from the main thread only.
// A store bound to the façade unbinds itself when destroyed, so the façade never reaches a dead
// store.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// Changes to several keys that reach the store together or not at all (`Prefs::commit`). The
// newest change of a key wins; nothing is written until the batch is committed. A plain value.
class PrefsBatch {
 public:
  PrefsBatch& setInt(std::string_view key, int32_t value);
  PrefsBatch& deleteKey(std::string_view key);
  // What this batch does to `key`: null when it leaves the key alone; a held nullopt deletes it.
  const std::optional<int32_t>* find(std::string_view key) const;
  bool empty() const { return changes_.empty(); }
  size_t size() const { return changes_.size(); }

 private:
  friend class Prefs;
  std::map<std::string, std::optional<int32_t>, std::less<>> changes_;  // nullopt: deleted
};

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
  // Writes every change of `batch` in one transaction. True when they are in effect (written, or
  // kept whole while the store is busy); false when none of them could be saved (one error).
  bool commit(const PrefsBatch& batch);
  // Every key with its value, sorted by key (byte order).
  std::vector<std::pair<std::string, int32_t>> all() const;

  // Writes the changes kept while the store was busy, without waiting. Does nothing (and costs
  // one test) when nothing is kept; call it once a frame.
  void retryPending();
  // Writes what is kept, waiting up to `wait` for the store (exit). False when changes had to
  // be dropped (one error names how many). The destructor flushes too.
  bool flush(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
  // Changes kept in memory, not yet in the file (a delete-everything counts as one).
  size_t pendingCount() const;

  // The file behind the store; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }
  bool inMemory() const { return file_.empty(); }
  // Where a damaged store found by `open` was moved; empty when nothing was moved.
  const std::filesystem::path& keptAside() const { return keptAside_; }

 private:
  Prefs() = default;
  bool prepareStatements();
  // `why` defaults to the connection's last error.
  void reportWriteFailure(std::string_view what, std::string_view key, std::string_view why = {}) const;
  void reportBusy();
  // Sets (a value) or deletes (nullopt) one key, kept when the store is busy.
  void change(std::string_view key, std::optional<int32_t> value);
  int writeNow(std::string_view key, std::optional<int32_t> value);
  using Changes = std::map<std::string, std::optional<int32_t>, std::less<>>;  // nullopt: deleted
  // Writes `changes` (after deleting everything when `clearAll`) in one transaction, rolled back
  // unless all of it is written; the SQLite result, SQLITE_DONE on success (else `why` says why).
  int writeTogether(bool clearAll, const Changes& changes, std::string& why);
  // Adds `changes` to what is kept (newest value per key) and tries to write it all.
  void keep(const Changes& changes);
  // A key set again may be reported again when its stored value turns out unusable.
  void forgetReportedBadValue(std::string_view key);

  // What is not in the file yet: applied in order, "delete everything" first.
  struct Pending {
    bool clearAll = false;
    Changes changes;
    bool empty() const { return !clearAll && changes.empty(); }
  };

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  std::filesystem::path keptAside_;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  Pending pending_;
  bool busyReported_ = false;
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

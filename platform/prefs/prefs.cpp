#include "platform/prefs/prefs.h"

#include "platform/core/text.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// Opening may wait briefly for another connection's lock; a store still locked after that is
// opened anyway and its writes are kept until it is free (see setUp). Frames never wait: once
// open, a statement that finds the store busy fails at once and the change is kept in memory.
constexpr int kOpenWaitMs = 200;
constexpr int kSchemaVersion = 1;
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

std::string sqliteMessage(sqlite3* db, int rc) {
  std::string text = sqlite3_errstr(rc);
  if (db) {
    const char* detail = sqlite3_errmsg(db);
    if (detail && text != detail) text += std::string(" (") + detail + ")";
    // Opening and I/O failures carry the system's reason (no permission, not a folder, disk full).
    const int primary = rc & 0xff;
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_FULL) && sqlite3_system_errno(db) != 0)
      text += std::string(": ") + std::strerror(sqlite3_system_errno(db));
  }
  return text;
}

std::string columnText(sqlite3_stmt* s, int col) {
  const unsigned char* t = sqlite3_column_text(s, col);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, col)))
           : std::string();
}

// RAII statement for the one-off queries of opening and checking a store.
struct Statement {
  sqlite3_stmt* s = nullptr;
  int rc = SQLITE_OK;
  Statement(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Statement() { sqlite3_finalize(s); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
};

// Runs statements that return no rows we need. Returns the first failing result code.
int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

bool isBusyCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool isDamageCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

enum class CheckResult { Ok, Damaged, Unavailable };

struct Check {
  CheckResult result = CheckResult::Ok;
  std::string reason;
};

Check damaged(std::string reason) { return {CheckResult::Damaged, std::move(reason)}; }
Check unavailable(std::string reason) { return {CheckResult::Unavailable, std::move(reason)}; }

Check classify(sqlite3* db, int rc, std::string_view doing) {
  std::string why = std::string(doing) + ": " + sqliteMessage(db, rc);
  return isDamageCode(rc) ? damaged(std::move(why)) : unavailable(std::move(why));
}

// The store must pass SQLite's integrity check and hold nothing but our one table (or be empty).
Check checkStore(sqlite3* db) {
  {
    Statement st(db, "PRAGMA integrity_check");
    if (st.rc != SQLITE_OK) return classify(db, st.rc, "integrity check could not run");
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW) return classify(db, rc, "integrity check failed");
    std::string first = columnText(st.s, 0);
    if (first != "ok") return damaged("integrity check failed: " + first);
  }
  std::vector<std::pair<std::string, std::string>> objects;
  {
    Statement st(db, "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (st.rc != SQLITE_OK) return classify(db, st.rc, "schema could not be read");
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) objects.emplace_back(columnText(st.s, 0), columnText(st.s, 1));
    if (rc != SQLITE_DONE) return classify(db, rc, "schema could not be read");
  }
  if (objects.empty()) return {};
  if (objects.size() != 1 || objects[0].first != "table" || objects[0].second != "prefs") {
    std::string names;
    for (const auto& [type, name] : objects) names += (names.empty() ? "" : ", ") + type + " " + name;
    return damaged("it holds another schema (" + names + ")");
  }
  Statement st(db, "PRAGMA table_info(prefs)");
  if (st.rc != SQLITE_OK) return classify(db, st.rc, "schema could not be read");
  int columns = 0;
  bool keyOk = false, valueOk = false;
  while (sqlite3_step(st.s) == SQLITE_ROW) {
    ++columns;
    std::string name = columnText(st.s, 1), type = columnText(st.s, 2);
    int pk = sqlite3_column_int(st.s, 5);
    if (name == "key" && text::equalsNoCase(type, "TEXT") && pk == 1) keyOk = true;
    if (name == "value" && text::equalsNoCase(type, "INTEGER") && pk == 0) valueOk = true;
  }
  if (columns != 2 || !keyOk || !valueOk) return damaged("its prefs table has another layout");
  return {};
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool pathExists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Moves the store and its journal companions to a new "damaged" name; nothing is deleted.
// `aside` is where the store went (empty when it could not be moved); `error` is set when
// anything could not be moved. A journal left behind must never meet a fresh store of the same
// name (SQLite would replay it into it), so a partial move counts as a failure.
struct MoveResult {
  fs::path aside;
  std::string error;
};

MoveResult moveAside(const fs::path& file) {
  const std::string base = file.string() + ".damaged-" + timestamp();
  fs::path target = base;
  for (int n = 1; pathExists(target) || pathExists(target.string() + "-wal"); ++n)
    target = base + "-" + std::to_string(n);
  MoveResult result;
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) {
    result.error = ec.message();
    return result;
  }
  result.aside = target;
  for (const char* suffix : kCompanions) {
    fs::path companion = file.string() + suffix;
    if (!pathExists(companion)) continue;
    fs::rename(companion, target.string() + suffix, ec);
    if (ec && result.error.empty()) result.error = companion.string() + " could not be moved: " + ec.message();
  }
  return result;
}

}  // namespace

// Judges a file by its first bytes before SQLite opens it: SQLite would otherwise treat a
// journal lying beside a file that is no store at all as its own and empty it on close. Only
// bytes actually read can prove damage: a file we may not read (another owner, a lock, an I/O
// error) is unavailable, never damaged, so it is left where it is.
Check checkHeader(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  const auto size = fs::file_size(file, ec);
  if (ec || size == 0) return {};  // missing or empty: SQLite starts a new store in it
  static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unavailable(std::string("it could not be read: ") + std::strerror(errno));
  char head[sizeof kMagic] = {};
  size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return unavailable(std::string("it could not be read: ") + std::strerror(err));
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got != sizeof head || std::memcmp(head, kMagic, sizeof kMagic) != 0) return damaged("it is not an SQLite file");
  return {};
}

struct PrefsOpener {
  // Opens `file` read-write and checks it. On Ok the store is ready; on failure `db` is closed.
  static Check openChecked(Prefs& p, const fs::path& file) {
    if (Check header = checkHeader(file); header.result != CheckResult::Ok) return header;
    int rc = sqlite3_open_v2(file.c_str(), &p.db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      Check c = classify(p.db_, rc, "it could not be opened");
      // A folder where the store should be can never be one, so a fresh store takes its
      // place; any other path SQLite cannot open (permissions, a lock) is left alone.
      std::error_code ec;
      if (fs::is_directory(file, ec)) c.result = CheckResult::Damaged;
      close(p);
      return c;
    }
    sqlite3_extended_result_codes(p.db_, 1);
    sqlite3_busy_timeout(p.db_, kOpenWaitMs);
    Check c = checkStore(p.db_);
    if (c.result == CheckResult::Ok) c = setUp(p);
    if (c.result != CheckResult::Ok) close(p);
    else sqlite3_busy_timeout(p.db_, 0);  // from now on no statement waits for a lock
    return c;
  }

  static Check setUp(Prefs& p) {
    // WAL with synchronous=FULL: each commit is on disk when setInt returns. WAL is not
    // available everywhere (some network file systems); the rollback journal is fine too.
    exec(p.db_, "PRAGMA journal_mode=WAL");
    exec(p.db_, "PRAGMA synchronous=FULL");
    int rc = exec(p.db_,
                  "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)");
    if (rc != SQLITE_OK) return classify(p.db_, rc, "its table could not be created");
    // A real write, so a store we can read but never save to is found now, not at the first
    // setInt of the game. A store another process is writing to is sound: it is used, and
    // changes are kept until that process lets go (Prefs::retryPending).
    rc = exec(p.db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    if (rc != SQLITE_OK && !isBusyCode(rc)) return classify(p.db_, rc, "it cannot be written");
    if (!p.prepareStatements()) return unavailable("its statements could not be prepared: " + sqliteMessage(p.db_, sqlite3_errcode(p.db_)));
    return {};
  }

  static sqlite3* handle(Prefs& p) { return p.db_; }

  static void close(Prefs& p) {
    for (sqlite3_stmt** s : {&p.get_, &p.set_, &p.delete_, &p.deleteAll_, &p.all_, &p.begin_, &p.commit_, &p.rollback_}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (p.db_) sqlite3_close_v2(p.db_);
    p.db_ = nullptr;
  }

  // A store we could read but not write: keep its values in memory so the player's progress
  // still shows this run.
  static bool copyInto(Prefs& memory, const fs::path& file) {
    // A store in WAL mode cannot even be read where its -shm file cannot be made; then read the
    // main file as it stands (immutable), which holds everything up to the last clean close.
    for (const char* options : {"?mode=ro", "?mode=ro&immutable=1"}) {
      if (copyFrom(memory, "file:" + uriPath(file) + options)) return true;
    }
    return false;
  }

  static std::string uriPath(const fs::path& file) {
    std::string out;
    for (unsigned char c : fs::absolute(file).string()) {
      if (c == '%' || c == '?' || c == '#' || c < 0x20) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
    }
    return out;
  }

  static bool copyFrom(Prefs& memory, const std::string& uri) {
    sqlite3* src = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(uri.c_str(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        checkStore(src).result == CheckResult::Ok) {
      Statement st(src, "SELECT key, value FROM prefs");
      if (st.rc == SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
          if (sqlite3_column_type(st.s, 1) != SQLITE_INTEGER) continue;
          sqlite3_int64 v = sqlite3_column_int64(st.s, 1);
          if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) continue;
          memory.setInt(columnText(st.s, 0), static_cast<int32_t>(v));
        }
        ok = rc == SQLITE_DONE;
      }
    }
    sqlite3_close_v2(src);
    return ok;
  }
};

std::unique_ptr<Prefs> Prefs::openInMemory() {
  std::unique_ptr<Prefs> p(new Prefs());
  if (sqlite3_open_v2(":memory:", &p->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      PrefsOpener::setUp(*p).result != CheckResult::Ok) {
    // Only when SQLite cannot even allocate; every call below then logs and returns defaults.
    log::error("Prefs store: even an in-memory store could not be created; settings will not be kept");
  }
  return p;
}

std::unique_ptr<Prefs> Prefs::open(fs::path file) {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);

  std::unique_ptr<Prefs> p(new Prefs());
  p->file_ = file;
  Check first = PrefsOpener::openChecked(*p, file);
  if (first.result == CheckResult::Ok) return p;

  if (first.result == CheckResult::Damaged) {
    MoveResult moved = moveAside(file);
    if (moved.aside.empty()) {
      auto mem = openInMemory();
      log::error("Prefs store " + file.string() + " is damaged (" + first.reason +
                 ") and could not be moved aside (" + moved.error +
                 "); it was left untouched and settings are kept in memory for this run only");
      return mem;
    }
    Check fresh = moved.error.empty() ? PrefsOpener::openChecked(*p, file)
                                      : unavailable(moved.error);
    if (fresh.result == CheckResult::Ok) {
      p->keptAside_ = moved.aside;
      log::error("Prefs store " + file.string() + " was damaged (" + first.reason + "); it was kept as " +
                 moved.aside.string() + " and a new empty store was started, so saved progress is reset");
      return p;
    }
    auto mem = openInMemory();
    mem->keptAside_ = moved.aside;
    log::error("Prefs store " + file.string() + " was damaged (" + first.reason + ") and was kept as " +
               moved.aside.string() + ", but a new store could not be started (" + fresh.reason +
               "); settings are kept in memory for this run only. Check that the data folder is writable");
    return mem;
  }

  auto mem = openInMemory();
  const bool copied = pathExists(file) && PrefsOpener::copyInto(*mem, file);
  log::error("Prefs store " + file.string() + " cannot be used (" + first.reason + "); settings are kept in memory" +
             (copied ? " (starting from the saved values)" : "") +
             " for this run only. Check that the folder is writable and no other copy of the game is running");
  return mem;
}

Prefs::~Prefs() {
  PlayerPrefs::forget(this);
  flush();
  PrefsOpener::close(*this);
}

bool Prefs::prepareStatements() {
  struct {
    sqlite3_stmt** target;
    const char* sql;
  } const statements[] = {
      {&get_, "SELECT value FROM prefs WHERE key = ?1"},
      {&set_, "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
      {&delete_, "DELETE FROM prefs WHERE key = ?1"},
      {&deleteAll_, "DELETE FROM prefs"},
      {&all_, "SELECT key, value FROM prefs ORDER BY key"},
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (const auto& s : statements)
    if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.target, nullptr) != SQLITE_OK) return false;
  return true;
}

namespace {
// Resets a cached statement when the call is over, whatever path it leaves by.
struct Reset {
  sqlite3_stmt* s;
  ~Reset() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};

bool bindKey(sqlite3_stmt* s, std::string_view key) {
  return sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

// Steps a statement that returns no rows; SQLITE_DONE on success.
int stepOnce(sqlite3_stmt* s) {
  Reset reset{s};
  return sqlite3_step(s);
}

std::string where(const fs::path& file) { return file.empty() ? std::string("(in memory)") : file.string(); }
}  // namespace

void Prefs::reportWriteFailure(std::string_view what, std::string_view key, std::string_view why) const {
  log::error("Prefs store " + where(file_) + ": could not " + std::string(what) +
             (key.empty() ? std::string() : " '" + std::string(key) + "'") + ": " +
             (!why.empty() ? std::string(why)
              : db_        ? sqliteMessage(db_, sqlite3_errcode(db_))
                           : std::string("no store")) +
             ". The change is lost; check free disk space and that the data folder is writable");
}

void Prefs::reportBusy() {
  if (busyReported_) return;
  busyReported_ = true;
  log::info("Prefs store " + where(file_) +
             " is busy: another process is writing to it. Changes are kept and saved as soon as it is free");
}

int Prefs::writeNow(std::string_view key, std::optional<int32_t> value) {
  sqlite3_stmt* s = value ? set_ : delete_;
  Reset reset{s};
  if (!bindKey(s, key) || (value && sqlite3_bind_int64(s, 2, *value) != SQLITE_OK)) return SQLITE_MISUSE;
  return sqlite3_step(s);
}

void Prefs::forgetReportedBadValue(std::string_view key) {
  if (reportedBadValues_.empty()) return;
  if (auto it = reportedBadValues_.find(key); it != reportedBadValues_.end()) reportedBadValues_.erase(it);
}

void Prefs::change(std::string_view key, std::optional<int32_t> value) {
  const char* what = value ? "save" : "delete";
  if (!set_) return reportWriteFailure(what, key);
  if (value) forgetReportedBadValue(key);
  if (pending_.empty()) {
    const int rc = writeNow(key, value);
    if (rc == SQLITE_DONE) return;
    if (!isBusyCode(rc)) return reportWriteFailure(what, key);
    reportBusy();
  }
  keep(Changes{{std::string(key), value}});
}

bool Prefs::commit(const PrefsBatch& batch) {
  if (batch.empty()) return true;
  const std::string what = "save " + std::to_string(batch.size()) + " changes made together";
  if (!set_) {
    reportWriteFailure(what, {});
    return false;
  }
  for (const auto& [key, value] : batch.changes_)
    if (value) forgetReportedBadValue(key);
  if (pending_.empty()) {
    std::string why;
    const int rc = writeTogether(false, batch.changes_, why);
    if (rc == SQLITE_DONE) return true;
    if (!isBusyCode(rc)) {
      reportWriteFailure(what, {}, why);
      return false;
    }
    reportBusy();
  }
  keep(batch.changes_);
  return true;
}

void Prefs::keep(const Changes& changes) {
  // Behind earlier kept changes (or busy now): keep them, newest value per key, and try them all
  // together so the file only ever holds a prefix of what the game did, and a batch whole.
  for (const auto& [key, value] : changes) pending_.changes.insert_or_assign(key, value);
  retryPending();
}

int Prefs::writeTogether(bool clearAll, const Changes& changes, std::string& why) {
  int rc = stepOnce(begin_);
  if (rc == SQLITE_DONE && clearAll) rc = stepOnce(deleteAll_);
  for (auto it = changes.begin(); rc == SQLITE_DONE && it != changes.end(); ++it) rc = writeNow(it->first, it->second);
  if (rc == SQLITE_DONE) rc = stepOnce(commit_);
  if (rc == SQLITE_DONE) return rc;
  why = sqliteMessage(db_, rc);  // before the rollback resets the connection's error
  // A failed write, or a COMMIT that found readers in the way, leaves the transaction open:
  // nothing of it may land later.
  if (!sqlite3_get_autocommit(db_)) stepOnce(rollback_);
  return rc;
}

void Prefs::retryPending() {
  if (pending_.empty() || !begin_) return;
  std::string why;
  const int rc = writeTogether(pending_.clearAll, pending_.changes, why);
  if (isBusyCode(rc)) return;  // still held by the other process: next frame
  if (rc != SQLITE_DONE) {
    log::error("Prefs store " + where(file_) + ": could not save " + std::to_string(pendingCount()) +
               " kept change(s): " + why +
               ". They are lost; check free disk space and that the data folder is writable");
    pending_ = {};
    return;
  }
  log::info("Prefs store " + where(file_) + " is free again: " + std::to_string(pendingCount()) +
            " kept change(s) saved");
  pending_ = {};
  busyReported_ = false;
}

bool Prefs::flush(std::chrono::milliseconds wait) {
  if (pending_.empty()) return true;
  if (db_) sqlite3_busy_timeout(db_, static_cast<int>(wait.count()));
  retryPending();
  if (db_) sqlite3_busy_timeout(db_, 0);
  if (pending_.empty()) return true;
  log::error("Prefs store " + where(file_) + " stayed busy for " + std::to_string(wait.count()) + " ms: " +
             std::to_string(pendingCount()) +
             " change(s) made while another process held it could not be saved and are lost");
  pending_ = {};
  return false;
}

size_t Prefs::pendingCount() const { return pending_.changes.size() + (pending_.clearAll ? 1 : 0); }

int32_t Prefs::getInt(std::string_view key, int32_t defaultValue) const {
  if (auto it = pending_.changes.find(key); it != pending_.changes.end()) return it->second.value_or(defaultValue);
  if (pending_.clearAll || !get_) return defaultValue;
  Reset reset{get_};
  if (!bindKey(get_, key)) return defaultValue;
  int rc = sqlite3_step(get_);
  if (rc == SQLITE_DONE) return defaultValue;
  if (rc != SQLITE_ROW) {
    log::error("Prefs store " + where(file_) + ": could not read '" + std::string(key) + "': " +
               sqliteMessage(db_, rc) + "; using the default");
    return defaultValue;
  }
  if (sqlite3_column_type(get_, 0) == SQLITE_INTEGER) {
    sqlite3_int64 v = sqlite3_column_int64(get_, 0);
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(v);
  }
  if (reportedBadValues_.emplace(key).second)
    log::error("Prefs store " + where(file_) + ": the value of '" + std::string(key) +
               "' is not a 32-bit integer; using the default until it is set again");
  return defaultValue;
}

void Prefs::setInt(std::string_view key, int32_t value) { change(key, value); }

bool Prefs::hasKey(std::string_view key) const {
  if (auto it = pending_.changes.find(key); it != pending_.changes.end()) return it->second.has_value();
  if (pending_.clearAll || !get_) return false;
  Reset reset{get_};
  return bindKey(get_, key) && sqlite3_step(get_) == SQLITE_ROW;
}

void Prefs::deleteKey(std::string_view key) { change(key, std::nullopt); }

void Prefs::deleteAll() {
  if (!deleteAll_) return reportWriteFailure("delete every key", {});
  if (pending_.empty()) {
    const int rc = stepOnce(deleteAll_);
    if (rc == SQLITE_DONE) return;
    if (!isBusyCode(rc)) return reportWriteFailure("delete every key", {});
    reportBusy();
  }
  pending_.changes.clear();
  pending_.clearAll = true;
  retryPending();
}

std::vector<std::pair<std::string, int32_t>> Prefs::all() const {
  std::vector<std::pair<std::string, int32_t>> out;
  if (!all_) return out;
  if (!pending_.clearAll) {
    Reset reset{all_};
    int rc;
    while ((rc = sqlite3_step(all_)) == SQLITE_ROW) {
      if (sqlite3_column_type(all_, 1) != SQLITE_INTEGER) continue;
      sqlite3_int64 v = sqlite3_column_int64(all_, 1);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) continue;
      out.emplace_back(columnText(all_, 0), static_cast<int32_t>(v));
    }
    if (rc != SQLITE_DONE)
      log::error("Prefs store " + where(file_) + ": could not list the keys: " + sqliteMessage(db_, rc));
  }
  if (pending_.changes.empty()) return out;
  // Kept changes win over the file; both lists are sorted by key.
  std::vector<std::pair<std::string, int32_t>> merged;
  auto stored = out.begin();
  for (const auto& [key, value] : pending_.changes) {
    for (; stored != out.end() && stored->first < key; ++stored) merged.push_back(std::move(*stored));
    if (stored != out.end() && stored->first == key) ++stored;
    if (value) merged.emplace_back(key, *value);
  }
  for (; stored != out.end(); ++stored) merged.push_back(std::move(*stored));
  return merged;
}

PrefsBatch& PrefsBatch::setInt(std::string_view key, int32_t value) {
  changes_.insert_or_assign(std::string(key), value);
  return *this;
}

PrefsBatch& PrefsBatch::deleteKey(std::string_view key) {
  changes_.insert_or_assign(std::string(key), std::nullopt);
  return *this;
}

const std::optional<int32_t>* PrefsBatch::find(std::string_view key) const {
  auto it = changes_.find(key);
  return it == changes_.end() ? nullptr : &it->second;
}

namespace internal {
sqlite3* prefsHandle(Prefs& prefs) { return PrefsOpener::handle(prefs); }
}  // namespace internal

}  // namespace platform

// The prefs store on SQLite: values survive, damage is kept aside and play goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace fs = std::filesystem;
using platform::PlayerPrefs;
using platform::Prefs;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs SQL on a file with a plain connection, to build stores the way other programs would.
void sqlOn(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_close(db);
}

// A plain connection of another program, holding a lock on the store while it lives.
class OtherProcessLock {
 public:
  // "BEGIN IMMEDIATE" takes the write lock (readers go on); on a store without WAL,
  // "BEGIN EXCLUSIVE" keeps readers out as well.
  OtherProcessLock(const fs::path& file, const char* begin) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    // A writer committing in a tight loop leaves only short gaps: try again at once rather
    // than sleeping the way SQLite's busy handler does.
    int rc = SQLITE_BUSY;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((rc = sqlite3_exec(db_, begin, nullptr, nullptr, nullptr)) == SQLITE_BUSY &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::yield();
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db_);
  }
  ~OtherProcessLock() { release(); }
  void release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The rows of the store as a plain reader sees them in the file.
std::map<std::string, sqlite3_int64> rowsInFile(const fs::path& file) {
  std::map<std::string, sqlite3_int64> rows;
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW)
      rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int64(st, 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

std::string integrityOf(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string result = "could not open";
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

std::vector<fs::path> asideFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
  return out;
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setStderrEnabled(false);
    char tmpl[] = "/tmp/prefs-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ / "prefs.db";
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
    platform::log::setStderrEnabled(true);
  }

  size_t errors() const {
    size_t n = 0;
    for (const auto& e : capture_.entries()) n += e.level == platform::log::Level::Error;
    return n;
  }

  fs::path dir_;
  fs::path file_;
  platform::log::Capture capture_;
};

TEST_F(PrefsTest, ValuesSurviveReopenIncludingExtremes) {
  const std::vector<std::pair<std::string, int32_t>> values = {
      {"kKEYTOTALCASH", 300},
      {"kKEYLEVELUNLOCKED", 0},
      {"negative", -1},
      {"max", INT32_MAX},
      {"min", INT32_MIN},
      {"quote'); DROP TABLE prefs;--", 7},  // keys are data, never SQL text
      {"", 11},
      {"\xc3\xa9t\xc3\xa9", 12},
  };
  {
    auto prefs = Prefs::open(file_);
    ASSERT_FALSE(prefs->inMemory());
    for (const auto& [k, v] : values) prefs->setInt(k, v ^ 1);
    for (const auto& [k, v] : values) prefs->setInt(k, v);  // overwrite, not a second row
  }
  auto prefs = Prefs::open(file_);
  for (const auto& [k, v] : values) {
    EXPECT_TRUE(prefs->hasKey(k)) << k;
    EXPECT_EQ(prefs->getInt(k, 99), v) << k;
  }
  auto sorted = values;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(prefs->all(), sorted);
  EXPECT_EQ(errors(), 0u);
}

TEST_F(PrefsTest, AbsentAndDeletedKeysReadTheDefault) {
  auto prefs = Prefs::open(file_);
  EXPECT_FALSE(prefs->hasKey("kKEYSOUND"));
  EXPECT_EQ(prefs->getInt("kKEYSOUND"), 0);
  EXPECT_EQ(prefs->getInt("kKEYSOUND", 1), 1);

  prefs->setInt("kKEYSOUND", 0);  // a stored 0 is present, and wins over the default
  EXPECT_TRUE(prefs->hasKey("kKEYSOUND"));
  EXPECT_EQ(prefs->getInt("kKEYSOUND", 1), 0);

  prefs->setInt("other", 5);
  prefs->deleteKey("kKEYSOUND");
  EXPECT_FALSE(prefs->hasKey("kKEYSOUND"));
  EXPECT_EQ(prefs->getInt("kKEYSOUND", 1), 1);
  EXPECT_TRUE(prefs->hasKey("other"));

  prefs->deleteAll();
  EXPECT_TRUE(prefs->all().empty());
  prefs.reset();
  EXPECT_TRUE(Prefs::open(file_)->all().empty());  // the delete was committed
}

TEST_F(PrefsTest, EachChangeIsOnDiskWhenTheCallReturns) {
  // A process that dies without closing the store must not lose what it wrote.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto prefs = Prefs::open(file_);
    prefs->setInt("kKEYTOTALCASH", 1234);
    prefs->setInt("gone", 1);
    prefs->deleteKey("gone");
    _exit(0);  // no destructor, no close
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  auto prefs = Prefs::open(file_);
  EXPECT_EQ(prefs->getInt("kKEYTOTALCASH"), 1234);
  EXPECT_FALSE(prefs->hasKey("gone"));
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path&)> make;
};

void makeTruncated(const fs::path& file) {
  {
    auto prefs = Prefs::open(file);
    for (int i = 0; i < 2000; ++i) prefs->setInt("key-with-a-long-name-" + std::to_string(i), i);
  }
  fs::resize_file(file, fs::file_size(file) / 2);
}

const DamageCase kDamage[] = {
    {"random bytes",
     [](const fs::path& f) {
       std::mt19937 rng(42);
       std::string bytes(5000, '\0');
       for (auto& c : bytes) c = static_cast<char>(rng());
       writeFile(f, bytes);
     }},
    {"text file", [](const fs::path& f) { writeFile(f, "kKEYTOTALCASH=300\n"); }},
    {"truncated store", makeTruncated},
    {"header only", [](const fs::path& f) {
       makeTruncated(f);
       fs::resize_file(f, 100);
     }},
    {"another table", [](const fs::path& f) { sqlOn(f, "CREATE TABLE scores (name TEXT, points REAL)"); }},
    {"prefs table of another layout",
     [](const fs::path& f) { sqlOn(f, "CREATE TABLE prefs (k TEXT, v TEXT); INSERT INTO prefs VALUES ('a', 'b')"); }},
    {"a folder in its place", [](const fs::path& f) { fs::create_directory(f); }},
};

TEST_F(PrefsTest, DamagedStoreIsKeptAsideAndAFreshOneStarts) {
  for (const auto& c : kDamage) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    capture_.clear();
    c.make(file_);
    const bool wasFolder = fs::is_directory(file_);
    const std::string before = wasFolder ? "" : readFile(file_);

    auto prefs = Prefs::open(file_);
    ASSERT_FALSE(prefs->inMemory());
    const fs::path aside = prefs->keptAside();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.parent_path(), dir_);
    EXPECT_EQ(aside.filename().string().rfind("prefs.db.damaged-", 0), 0u) << aside;
    ASSERT_TRUE(fs::exists(aside));
    if (!wasFolder) {
      EXPECT_EQ(readFile(aside), before);  // moved, byte for byte
    }
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(capture_.contains(aside.string()));

    EXPECT_TRUE(prefs->all().empty());
    prefs->setInt("kKEYTOTALCASH", 300);
    prefs.reset();
    capture_.clear();
    auto again = Prefs::open(file_);
    EXPECT_EQ(again->getInt("kKEYTOTALCASH"), 300);
    EXPECT_TRUE(again->keptAside().empty());
    EXPECT_EQ(errors(), 0u);
  }
}

TEST_F(PrefsTest, DamagedStoresKeptInTheSameSecondGetDistinctNames) {
  writeFile(file_, "first damaged store");
  auto a = Prefs::open(file_);
  a.reset();
  writeFile(file_, "second damaged store, written over the fresh one");
  auto b = Prefs::open(file_);
  auto kept = asideFiles(dir_);
  ASSERT_EQ(kept.size(), 2u);
  std::vector<std::string> contents = {readFile(kept[0]), readFile(kept[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents[0], "first damaged store");
  EXPECT_EQ(contents[1], "second damaged store, written over the fresh one");
}

TEST_F(PrefsTest, JournalOfADamagedStoreMovesWithIt) {
  writeFile(file_, std::string(4096, 'x'));
  writeFile(file_.string() + "-wal", "stale journal");
  auto prefs = Prefs::open(file_);
  ASSERT_FALSE(prefs->keptAside().empty());
  EXPECT_EQ(readFile(prefs->keptAside().string() + "-wal"), "stale journal");
  prefs->setInt("a", 1);
  prefs.reset();
  EXPECT_EQ(Prefs::open(file_)->getInt("a"), 1);
}

TEST_F(PrefsTest, UnwritableFolderFallsBackToMemory) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  {
    auto prefs = Prefs::open(file_);
    prefs->setInt("kKEYTOTALCASH", 500);
  }
  const fs::path empty = dir_ / "empty";
  fs::create_directory(empty);
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  ASSERT_EQ(chmod(empty.c_str(), 0555), 0);

  // No store yet and none can be made: a memory store, one error, play goes on.
  auto fresh = Prefs::open(empty / "prefs.db");
  EXPECT_TRUE(fresh->inMemory());
  EXPECT_EQ(errors(), 1u);
  fresh->setInt("a", 1);
  EXPECT_EQ(fresh->getInt("a"), 1);
  EXPECT_FALSE(fs::exists(empty / "prefs.db"));

  // A store that can be read but not written keeps its values for this run.
  capture_.clear();
  auto saved = Prefs::open(file_);
  EXPECT_TRUE(saved->inMemory());
  EXPECT_EQ(saved->getInt("kKEYTOTALCASH"), 500);
  EXPECT_EQ(errors(), 1u);
  chmod(empty.c_str(), 0755);
  chmod(dir_.c_str(), 0755);
}

// Runs `look` in a child process and returns what it wrote. With `asOtherUser`, a root child
// becomes "nobody" first, so file permissions bind it as they bind a player's account.
std::string inChild(const std::function<std::string()>& look, bool asOtherUser) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (asOtherUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const std::string out = look();
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "\nchild failed with status " + std::to_string(status);
  return out;
}

struct UnusableCase {
  const char* name;
  bool asOtherUser;   // opened by a user who may not read the file
  const char* lock;   // held by another program while the store is opened, or null
  const char* reason; // what the one error must say
  int32_t shown;      // the cash shown this run: the saved value when the file could be read
};

const UnusableCase kUnusable[] = {
    {"another user's file, mode 600", true, nullptr, "Permission denied", -1},
    // Read as it stands on disk (the other program has not committed anything yet).
    {"locked so that it cannot even be read", false, "BEGIN EXCLUSIVE", "database is locked", 17000},
};

TEST_F(PrefsTest, AStoreThatCannotBeOpenedStaysWhereItIsAndPlayGoesOnInMemory) {
  for (const auto& c : kUnusable) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    {
      auto prefs = Prefs::open(file_);
      prefs->setInt("kKEYTOTALCASH", 17000);
    }
    std::unique_ptr<OtherProcessLock> lock;
    if (c.lock) {
      sqlOn(file_, "PRAGMA journal_mode=DELETE");  // without WAL a lock can keep readers out
      lock = std::make_unique<OtherProcessLock>(file_, c.lock);
    }
    if (c.asOtherUser) {
      // The folder is open to everyone, so moving the file aside would succeed: it must not.
      ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
      ASSERT_EQ(chmod(file_.c_str(), geteuid() == 0 ? 0600 : 0000), 0);
    }
    const std::string before = readFile(file_);

    const std::string seen = inChild(
        [&] {
          capture_.clear();
          auto prefs = Prefs::open(file_);
          std::ostringstream out;
          out << prefs->inMemory() << ' ' << prefs->keptAside().empty() << ' ' << prefs->getInt("kKEYTOTALCASH", -1);
          prefs->setInt("kKEYTOTALCASH", 5);  // this run's progress is kept in memory
          out << ' ' << prefs->getInt("kKEYTOTALCASH") << ' ' << errors() << '\n';
          for (const auto& e : capture_.entries()) out << e.text << '\n';
          return out.str();
        },
        c.asOtherUser);
    lock.reset();
    chmod(file_.c_str(), 0600);

    std::istringstream in(seen);
    int inMemory = 0, nothingAside = 0, cash = 0, afterSet = 0, errorCount = 0;
    in >> inMemory >> nothingAside >> cash >> afterSet >> errorCount;
    EXPECT_EQ(inMemory, 1) << seen;
    EXPECT_EQ(nothingAside, 1) << seen;
    EXPECT_EQ(cash, c.shown) << seen;
    EXPECT_EQ(afterSet, 5) << seen;
    EXPECT_EQ(errorCount, 1) << seen;
    EXPECT_NE(seen.find(c.reason), std::string::npos) << seen;
    EXPECT_EQ(seen.find("damaged"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("not an SQLite file"), std::string::npos) << seen;

    EXPECT_TRUE(asideFiles(dir_).empty());
    EXPECT_EQ(readFile(file_), before) << "the file is left as it was";
    EXPECT_EQ(rowsInFile(file_)["kKEYTOTALCASH"], 17000);
  }
}

TEST_F(PrefsTest, ChangesThatFindTheStoreBusyAreKeptAndSavedOnceItIsFree) {
  auto prefs = Prefs::open(file_);
  prefs->setInt("kKEYTOTALCASH", 100);
  prefs->setInt("gone", 1);
  OtherProcessLock lock(file_, "BEGIN IMMEDIATE");

  prefs->setInt("kKEYTOTALCASH", 200);
  prefs->setInt("kKEYTOTALCASH", 300);  // the newest value of a key wins
  prefs->deleteKey("gone");
  prefs->setInt("new", 7);
  EXPECT_EQ(prefs->pendingCount(), 3u);
  // Reads see the kept changes at once.
  EXPECT_EQ(prefs->getInt("kKEYTOTALCASH"), 300);
  EXPECT_FALSE(prefs->hasKey("gone"));
  EXPECT_EQ(prefs->getInt("gone", -1), -1);
  EXPECT_TRUE(prefs->hasKey("new"));
  using Rows = std::vector<std::pair<std::string, int32_t>>;
  EXPECT_EQ(prefs->all(), (Rows{{"kKEYTOTALCASH", 300}, {"new", 7}}));
  EXPECT_EQ(rowsInFile(file_), (std::map<std::string, sqlite3_int64>{{"gone", 1}, {"kKEYTOTALCASH", 100}}));

  prefs->retryPending();  // still held: nothing changes, nothing more is said
  EXPECT_EQ(prefs->pendingCount(), 3u);
  EXPECT_EQ(capture_.count("is busy"), 1u);
  EXPECT_EQ(errors(), 0u);

  lock.release();
  prefs->retryPending();
  EXPECT_EQ(prefs->pendingCount(), 0u);
  EXPECT_EQ(rowsInFile(file_), (std::map<std::string, sqlite3_int64>{{"kKEYTOTALCASH", 300}, {"new", 7}}));
  EXPECT_TRUE(capture_.contains("free again: 3 kept change(s) saved"));
  EXPECT_EQ(errors(), 0u);

  // Deleting everything while busy: later changes still apply on top, in order.
  OtherProcessLock again(file_, "BEGIN IMMEDIATE");
  prefs->deleteAll();
  prefs->setInt("a", 1);
  EXPECT_EQ(prefs->all(), (Rows{{"a", 1}}));
  EXPECT_EQ(prefs->getInt("kKEYTOTALCASH", -1), -1);
  again.release();
  prefs->retryPending();
  EXPECT_EQ(rowsInFile(file_), (std::map<std::string, sqlite3_int64>{{"a", 1}}));
}

TEST_F(PrefsTest, AStoreBusyWhenOpenedIsUsedAndItsChangesLandLater) {
  {
    auto prefs = Prefs::open(file_);
    prefs->setInt("kKEYTOTALCASH", 17000);
  }
  OtherProcessLock lock(file_, "BEGIN IMMEDIATE");
  auto prefs = Prefs::open(file_);
  EXPECT_FALSE(prefs->inMemory()) << "a store another process writes to is still ours to use";
  EXPECT_EQ(prefs->getInt("kKEYTOTALCASH"), 17000);
  prefs->setInt("kKEYTOTALCASH", 17300);
  EXPECT_EQ(prefs->pendingCount(), 1u);
  lock.release();
  prefs->retryPending();
  EXPECT_EQ(rowsInFile(file_)["kKEYTOTALCASH"], 17300);
  EXPECT_EQ(errors(), 0u);
}

TEST_F(PrefsTest, FlushWaitsABoundedTimeForTheStoreAndSaysWhatWasLost) {
  auto prefs = Prefs::open(file_);
  {
    OtherProcessLock lock(file_, "BEGIN IMMEDIATE");
    prefs->setInt("saved", 1);
    std::thread letGo([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      lock.release();
    });
    EXPECT_TRUE(prefs->flush(std::chrono::milliseconds(5000)));
    letGo.join();
  }
  EXPECT_EQ(rowsInFile(file_)["saved"], 1);

  OtherProcessLock held(file_, "BEGIN IMMEDIATE");
  prefs->setInt("lost", 2);
  EXPECT_FALSE(prefs->flush(std::chrono::milliseconds(50)));
  EXPECT_EQ(prefs->pendingCount(), 0u);
  EXPECT_EQ(errors(), 1u);
  EXPECT_TRUE(capture_.contains("1 change(s) made while another process held it could not be saved"));
}

TEST_F(PrefsTest, ThePrefsModuleRetriesKeptChangesEveryFrame) {
  platform::Engine engine({.dataDir = dir_, .headless = true});
  auto& module = engine.addModule<platform::PrefsModule>();
  ASSERT_NE(module.store(), nullptr);
  ASSERT_EQ(module.store()->file(), file_);
  OtherProcessLock lock(file_, "BEGIN IMMEDIATE");
  PlayerPrefs::SetInt("kKEYTOTALCASH", 300);
  engine.step();
  EXPECT_EQ(module.store()->pendingCount(), 1u);
  lock.release();
  engine.step();
  EXPECT_EQ(module.store()->pendingCount(), 0u);
  EXPECT_EQ(rowsInFile(file_)["kKEYTOTALCASH"], 300);
}

// A writer killed at any moment, sometimes while another program holds the store so that its
// changes are kept in memory: the file passes the integrity check, holds every change that was
// committed, and holds the changes in the order they were made (never a later one without an
// earlier one). The writer makes the changes k<t % 5> = t, then t = t, for t = 1, 2, ...
TEST_F(PrefsTest, KillNineAtAnyMomentLeavesAConsistentStoreWithEveryCommittedChange) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto ms = [&](int most) { return std::chrono::milliseconds(std::uniform_int_distribution<int>(0, most)(rng)); };
  constexpr int kKills = 50;
  int killedWhileKept = 0;
  sqlite3_int64 lastStored = 0;
  // What the writer last saw committed, shared with it so that it never waits on us.
  struct Progress {
    std::atomic<int32_t> committed{0};
    std::atomic<int32_t> kept{0};
  };
  void* shared = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* progress = new (shared) Progress;
  for (int round = 0; round < kKills; ++round) {
    progress->committed = 0;
    progress->kept = 0;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto prefs = Prefs::open(file_);
      for (int32_t t = prefs->getInt("t") + 1;; ++t) {
        prefs->setInt("k" + std::to_string(t % 5), t);
        prefs->setInt("t", t);
        const auto kept = static_cast<int32_t>(prefs->pendingCount());
        if (kept == 0) progress->committed = t;
        progress->kept = kept;
      }
    }
    std::this_thread::sleep_for(ms(30));
    std::unique_ptr<OtherProcessLock> lock;
    if (round % 2 == 1) {
      lock = std::make_unique<OtherProcessLock>(file_, "BEGIN IMMEDIATE");
      std::this_thread::sleep_for(ms(20));
      if (rng() % 2) lock.reset();
      std::this_thread::sleep_for(ms(10));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    lock.reset();
    const int32_t lastCommitted = progress->committed;
    killedWhileKept += progress->kept != 0;

    SCOPED_TRACE("kill " + std::to_string(round + 1));
    ASSERT_EQ(integrityOf(file_), "ok");
    auto rows = rowsInFile(file_);
    const sqlite3_int64 t = rows["t"];
    EXPECT_GE(t, lastCommitted) << "a committed change was lost";
    EXPECT_GE(t, lastStored) << "a change stored by an earlier writer was lost";
    lastStored = t;
    for (int j = 0; j < 5; ++j) {
      sqlite3_int64 expected = t - ((t - j) % 5 + 5) % 5;  // the last t' <= t with t' % 5 == j
      if (expected < 1) expected = 0;
      const sqlite3_int64 got = rows.count("k" + std::to_string(j)) ? rows["k" + std::to_string(j)] : 0;
      EXPECT_TRUE(got == expected || (got == t + 1 && (t + 1) % 5 == j))
          << "k" << j << " = " << got << " with t = " << t << ": the store holds changes out of order";
    }
  }
  munmap(shared, sizeof(Progress));
  std::printf("[ kill loop ] %d kills, %d while changes were kept, last t = %lld\n", kKills, killedWhileKept,
              static_cast<long long>(lastStored));
}

// One user action's changes, committed together: all of them reach the file or none, whether the
// store is free, held by another process (kept, then written whole) or failing part-way.
TEST_F(PrefsTest, ABatchLandsWholeOrNotAtAll) {
  using Rows = std::map<std::string, sqlite3_int64>;
  platform::PrefsBatch purchase;
  purchase.setInt("kKEYTOTALCASH", 4500).setInt("kKEYUNLOCKEDVEHICAL1", 1).setInt("kKEYSELECTEDVEHICAL", 1);
  purchase.deleteKey("gone").setInt("kKEYTOTALCASH", 4500);  // the newest change of a key wins
  const Rows before{{"gone", 1}, {"kKEYTOTALCASH", 5000}};
  const Rows after{{"kKEYSELECTEDVEHICAL", 1}, {"kKEYTOTALCASH", 4500}, {"kKEYUNLOCKEDVEHICAL1", 1}};
  struct Case {
    const char* name;
    bool heldByAnother;
    bool releasedInTime;  // the other process lets go before the exit's flush gives up
    Rows stored;
  } cases[] = {{"FreeStore", false, false, after},
               {"BusyThenFree", true, true, after},
               {"BusyUntilExit", true, false, before}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    auto prefs = Prefs::open(file_);
    prefs->setInt("kKEYTOTALCASH", 5000);
    prefs->setInt("gone", 1);
    std::unique_ptr<OtherProcessLock> lock;
    if (c.heldByAnother) lock = std::make_unique<OtherProcessLock>(file_, "BEGIN IMMEDIATE");
    EXPECT_TRUE(prefs->commit(purchase));
    EXPECT_EQ(prefs->getInt("kKEYTOTALCASH"), 4500) << "reads see the batch at once";
    EXPECT_FALSE(prefs->hasKey("gone"));
    EXPECT_EQ(rowsInFile(file_), c.heldByAnother ? before : after);
    if (c.releasedInTime) lock.reset();
    prefs->flush(std::chrono::milliseconds(50));
    EXPECT_EQ(rowsInFile(file_), c.stored);
    EXPECT_EQ(prefs->pendingCount(), 0u);
  }
}

TEST_F(PrefsTest, ABatchThatFailsPartWayLeavesNothingAndTheStoreGoesOn) {
  auto prefs = Prefs::open(file_);
  prefs->setInt("kKEYTOTALCASH", 5000);
  // Stand-in for a disk that fills up in the middle of the batch.
  sqlite3* db = platform::internal::prefsHandle(*prefs);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count=3", nullptr, nullptr, nullptr), SQLITE_OK);
  platform::PrefsBatch big;
  big.setInt("kKEYTOTALCASH", 4500);
  for (int i = 0; i < 2000; ++i) big.setInt("a-rather-long-key-to-fill-pages-" + std::to_string(i), i);
  EXPECT_FALSE(prefs->commit(big));
  EXPECT_EQ(errors(), 1u);
  EXPECT_TRUE(capture_.contains("could not save 2001 changes made together"));
  EXPECT_EQ(prefs->getInt("kKEYTOTALCASH"), 5000);
  EXPECT_FALSE(prefs->hasKey("a-rather-long-key-to-fill-pages-0"));
  EXPECT_EQ(rowsInFile(file_), (std::map<std::string, sqlite3_int64>{{"kKEYTOTALCASH", 5000}}));
  EXPECT_TRUE(prefs->commit(platform::PrefsBatch().setInt("kKEYTOTALCASH", 4000).setInt("owned", 1)));
  EXPECT_EQ(rowsInFile(file_), (std::map<std::string, sqlite3_int64>{{"kKEYTOTALCASH", 4000}, {"owned", 1}}));
}

// A writer killed at any moment, sometimes while another program holds the store so that its
// batches are kept in memory: every batch it committed is in the file, and never part of one.
// Each batch sets a = t, b = -t and t = t.
TEST_F(PrefsTest, KillNineNeverLeavesPartOfABatch) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto ms = [&](int most) { return std::chrono::milliseconds(std::uniform_int_distribution<int>(0, most)(rng)); };
  auto* committed = static_cast<std::atomic<int32_t>*>(
      mmap(nullptr, sizeof(std::atomic<int32_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(static_cast<void*>(committed), MAP_FAILED);
  new (committed) std::atomic<int32_t>(0);
  for (int round = 0; round < 30; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto prefs = Prefs::open(file_);
      for (int32_t t = prefs->getInt("t") + 1;; ++t) {
        prefs->commit(platform::PrefsBatch().setInt("a", t).setInt("b", -t).setInt("t", t));
        if (prefs->pendingCount() == 0) *committed = t;
      }
    }
    std::this_thread::sleep_for(ms(20));
    std::unique_ptr<OtherProcessLock> lock;
    if (round % 2 == 1) {
      lock = std::make_unique<OtherProcessLock>(file_, "BEGIN IMMEDIATE");
      std::this_thread::sleep_for(ms(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    lock.reset();
    SCOPED_TRACE("kill " + std::to_string(round + 1));
    ASSERT_EQ(integrityOf(file_), "ok");
    auto rows = rowsInFile(file_);
    EXPECT_GE(rows["t"], *committed) << "a committed batch was lost";
    EXPECT_EQ(rows["a"], rows["t"]) << "part of a batch";
    EXPECT_EQ(rows["b"], -rows["t"]) << "part of a batch";
  }
  munmap(committed, sizeof(std::atomic<int32_t>));
}

TEST_F(PrefsTest, FailedWritesAreLoggedAndTheStoreGoesOn) {
  auto prefs = Prefs::open(file_);
  prefs->setInt("kept", 42);
  // Stand-in for a full disk: the store may not grow past its current size.
  sqlite3* db = platform::internal::prefsHandle(*prefs);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const std::string limit = "PRAGMA max_page_count=" + std::to_string(sqlite3_column_int(st, 0));
  sqlite3_finalize(st);
  ASSERT_EQ(sqlite3_exec(db, limit.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);

  int failedAt = -1;
  for (int i = 0; i < 5000 && failedAt < 0; ++i) {
    const std::string key = "a-rather-long-key-to-fill-pages-" + std::to_string(i);
    EXPECT_NO_THROW(prefs->setInt(key, i));
    if (!prefs->hasKey(key)) failedAt = i;
  }
  ASSERT_GE(failedAt, 0) << "the page limit never bit";
  EXPECT_TRUE(capture_.contains("could not save"));
  EXPECT_EQ(prefs->getInt("kept"), 42);
  prefs->setInt("kept", 43);  // updating in place still fits
  EXPECT_EQ(prefs->getInt("kept"), 43);
}

TEST_F(PrefsTest, ValueThatIsNoInt32ReadsAsDefaultWithOneError) {
  {
    auto prefs = Prefs::open(file_);
    prefs->setInt("ok", 1);
  }
  sqlOn(file_, "INSERT INTO prefs VALUES ('text', 'abc'), ('huge', 5000000000), ('real', 2.5)");
  auto prefs = Prefs::open(file_);
  for (const char* key : {"text", "huge", "real"}) {
    EXPECT_EQ(prefs->getInt(key, -7), -7) << key;
    EXPECT_EQ(prefs->getInt(key, -7), -7) << key;
  }
  EXPECT_EQ(errors(), 3u);  // one per key, not one per read
  EXPECT_EQ(prefs->all(), (std::vector<std::pair<std::string, int32_t>>{{"ok", 1}}));
  prefs->setInt("huge", 5);
  EXPECT_EQ(prefs->getInt("huge"), 5);
}

TEST_F(PrefsTest, PlayerPrefsForwardsToTheBoundStoreOnly) {
  platform::Engine engine({.dataDir = dir_, .headless = true});
  auto& module = engine.addModule<platform::PrefsModule>(false);
  module.bind(nullptr);  // nothing bound: reads give the default, writes are lost
  EXPECT_EQ(PlayerPrefs::GetInt("kKEYTOTALCASH", 3), 3);
  EXPECT_FALSE(PlayerPrefs::HasKey("kKEYTOTALCASH"));
  PlayerPrefs::SetInt("kKEYTOTALCASH", 10);
  PlayerPrefs::SetInt("kKEYTOTALCASH", 11);
  PlayerPrefs::DeleteAll();
  EXPECT_EQ(errors(), 1u);  // one error for the unbound writes, not one each

  auto prefs = Prefs::open(file_);
  PlayerPrefs::bind(prefs.get());
  PlayerPrefs::SetInt("kKEYTOTALCASH", 300);
  EXPECT_EQ(prefs->getInt("kKEYTOTALCASH"), 300);
  EXPECT_TRUE(PlayerPrefs::HasKey("kKEYTOTALCASH"));
  PlayerPrefs::DeleteKey("kKEYTOTALCASH");
  EXPECT_FALSE(prefs->hasKey("kKEYTOTALCASH"));
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::DeleteAll();
  EXPECT_TRUE(prefs->all().empty());

  // A store that goes away takes itself off the façade: no dangling store behind it.
  PlayerPrefs::SetInt("a", 2);
  prefs.reset();
  EXPECT_EQ(PlayerPrefs::bound(), nullptr);
  EXPECT_EQ(PlayerPrefs::GetInt("a", 9), 9);
}

}  // namespace

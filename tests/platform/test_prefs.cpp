// The prefs store on SQLite: values survive, damage is kept aside and play goes on.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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

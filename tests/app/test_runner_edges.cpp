// The real binary at its edges: inputs and outputs it refuses before running, --help, and a
// run ended by SIGINT or SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/core/assets.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the built binary at its limits: inputs it must refuse, its help text, an end by signal and
// a data folder that cannot be made. Tables of cases drive the refusals and the signals; the
// string helpers put the test's folder into arguments and messages and count how often a message
// came. The signal test depends on order: a first run creates the prefs store, a second connection
// locks it, and then the long run starts, whose log file is polled to tell when to signal.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // Goes on after the inserted text, so a replacement that contains `from` is not expanded again.
  // `from` must not be empty, as find would then match forever.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// Counts matches that do not overlap: "aa" occurs once in "aaa". An empty fragment would never end
// the loop.
size_t count(const std::string& text, const std::string& fragment) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(fragment, at)) != std::string::npos; at += fragment.size()) ++n;
  return n;
}

// A file that cannot be read gives an empty string, which lets the signal test poll a log that
// does not exist yet.
std::string readText(const std::filesystem::path& p) { return platform::assets::readFile(p.string()).value_or(""); }

struct RefusedRun {
  const char* name;
  std::vector<std::string> args;  // "{dir}" stands for the test's folder
  std::string script;             // written to {dir}/in.txt when not empty
  // In the table, 2 goes with the options, 4 with the input script and 5 with the dump file.
  int exitCode;
  const char* expected;
};

class RefusedRuns : public ::testing::TestWithParam<RefusedRun> {};

TEST_P(RefusedRuns, ExitWithOneMessageNamingWhatWasWrong) {
  bdtest::TempDir dir;
  if (!GetParam().script.empty()) bdtest::writeFile(dir / "in.txt", GetParam().script);
  std::vector<std::string> args{"--headless", "--data-dir", (dir / "data").string()};
  for (const auto& a : GetParam().args) args.push_back(replaceAll(a, "{dir}", dir.path().string()));
  auto result = bdtest::runBusduty(args);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.output;
  const std::string expected = replaceAll(GetParam().expected, "{dir}", dir.path().string());
  EXPECT_EQ(count(result.output, expected), 1u) << result.output;
  // One line, in the one style of a refused run.
  EXPECT_EQ(result.output.rfind("ERROR: busduty: ", 0), 0u) << result.output;
  EXPECT_EQ(count(result.output, "\n"), 1u) << result.output;
  EXPECT_EQ(result.output.find("Scene loaded"), std::string::npos) << "refused before the run starts: " << result.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "d.json")) << "nothing left behind";
}

// The first row puts a good line before the bad one to check the line number; C's number parsing
// accepts "nan", so refusing it takes a check of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRuns,
    ::testing::Values(
        RefusedRun{"NanTime", {"--frames", "5", "--input", "{dir}/in.txt"}, "0.5 click text=OK\nnan key space press\n", 4,
                   "in.txt:2: the line must start with a time"},
        RefusedRun{"AxisOutOfRange", {"--frames", "5", "--input", "{dir}/in.txt"}, "1 axis Horizontal 3\n", 4,
                   "in.txt:1: axis value must be a number from -1 to 1"},
        RefusedRun{"InputIsAFolder", {"--frames", "5", "--input", "{dir}"}, "", 4, "{dir}: is a folder, not an input script"},
        RefusedRun{"DumpInAMissingFolder", {"--frames", "5", "--dump", "{dir}/no/such/d.json"}, "", 5,
                   "cannot write the dump file {dir}/no/such/d.json: No such file or directory"},
        RefusedRun{"DumpIsAFolder", {"--frames", "5", "--dump", "{dir}"}, "", 5,
                   "cannot write the dump file {dir}: Is a directory"},
        RefusedRun{"EmptyDump", {"--frames", "5", "--dump", ""}, "", 2, "--dump was given an empty value"},
        RefusedRun{"RepeatedOption", {"--frames", "5", "--frames", "6"}, "", 2, "--frames is given more than once"},
        RefusedRun{"ConsentThatIsNoAnswer", {"--frames", "5", "--consent", "maybe"}, "", 2,
                   "--consent \"maybe\" is not an answer: use granted or denied"},
        RefusedRun{"UnknownOptionHintedOnce", {"--fly"}, "", 2, "busduty --help"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerHelp, ListsEveryOptionWithAnExplanationAndTheExitCodes) {
  auto result = bdtest::runBusduty({"--help"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  for (const char* option : {"--headless", "--level I", "--seconds S", "--frames N", "--data-dir DIR", "--input FILE",
                             "--dump FILE", "--log-file FILE", "--ads-base-url URL", "--ads-sandbox KEY=VALUE,...",
                             "--help, -h"}) {
    // The newline, the two spaces of indent and the space after it pin the option to the start of
    // its own line, so a mention inside another explanation does not count.
    const size_t at = result.output.find("\n  " + std::string(option) + " ");
    ASSERT_NE(at, std::string::npos) << option << " has no line of its own:\n" << result.output;
    // `at` is the newline before the line: with it at 10 and the next at 60, the 49 characters
    // from 11 to 59 are taken.
    const std::string line = result.output.substr(at + 1, result.output.find('\n', at + 1) - at - 1);
    EXPECT_GT(line.size(), std::string(option).size() + 20) << "no explanation: " << line;
  }
  for (const char* code : {"\n  0 ", "\n  2 ", "\n  3 ", "\n  4 ", "\n  5 ", "\n  130 "})
    EXPECT_NE(result.output.find(code), std::string::npos) << "exit code" << code << "missing:\n" << result.output;
}

TEST(RunnerInput, CrlfScriptsAndKeyNamesInAnyCaseWork) {
  bdtest::TempDir dir;
  bdtest::writeFile(dir / "in.txt", "0.5 click text=OK\r\n1 key Escape press\r\n");
  auto result = bdtest::runBusduty({"--headless", "--level", "4", "--seconds", "2", "--data-dir", (dir / "data").string(),
                                    "--input", (dir / "in.txt").string(), "--dump", (dir / "d.json").string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const auto dump = nlohmann::json::parse(readText(dir / "d.json"), nullptr, false);
  ASSERT_TRUE(dump.is_object());
  bool paused = false;
  // The path is compared first, so `active` and `text` are looked up on the title node alone; a
  // const json lookup needs the key to exist.
  for (const auto& n : dump["nodes"])
    if (n["path"] == "/Canvas/Panel/Title" && n["active"] == true && n["text"] == "PAUSED") paused = true;
  EXPECT_TRUE(paused) << "Escape opened the pause panel";
}

// Another program holds prefs.db while the run pays a reward, so the change is kept in memory;
// the signal comes while it is still held, and the lock is let go a moment later. The run must
// end in order: the quit hooks (the OnApplicationQuit analytics event), then the kept change
// saved, then the dump.
struct SignalCase {
  const char* name;
  int signal;
  // 128 plus the signal's number, as shells report it: 128 + 2 = 130 for SIGINT, 128 + 15 = 143
  // for SIGTERM.
  int exitCode;
};

class SignalledRuns : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalledRuns, EndInOrderQuitHooksThenKeptPrefsThenTheDump) {
  bdtest::TempDir dir;
  const auto data = dir / "data";
  // Creates prefs.db, so there is a store to lock. Consent is given here; the signalled run passes
  // no --consent of its own.
  ASSERT_EQ(bdtest::runBusduty({"--headless", "--frames", "1", "--consent", "granted", "--data-dir", data.string()}).exitCode, 0);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((data / "prefs.db").c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
  // statement; until the ROLLBACK the game cannot write to the store.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  // Level 5: OK, PAUSE, then a rewarded video from the pause panel pays 1000.
  bdtest::writeFile(dir / "in.txt", "0.5 click text=OK\n1 click text=PAUSE\n8 click text=WATCH VIDEO\n");
  const auto log = dir / "log.txt";
  bool signalled = false;
  auto result = bdtest::runBusduty(
      {"--headless", "--level", "4", "--seconds", "100000", "--data-dir", data.string(), "--input",
       (dir / "in.txt").string(), "--dump", (dir / "d.json").string(), "--log-file", log.string()},
      120, [&](pid_t pid) {
        // A bound on the wait: if the message never comes, the signal is still sent after 60 s and
        // the checks below decide.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (readText(log).find("is busy") == std::string::npos && std::chrono::steady_clock::now() < giveUp)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Kept in a flag and asserted after the run, because a failed ASSERT here would leave the
        // lambda before the ROLLBACK.
        signalled = kill(pid, GetParam().signal) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
      });
  sqlite3_close(other);
  ASSERT_TRUE(signalled);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.output;

  const std::string logText = readText(log);
  const size_t received = logText.find(std::string(GetParam().name) + " received");
  const size_t saved = logText.find("kept change(s) saved");
  ASSERT_NE(received, std::string::npos) << logText;
  ASSERT_NE(saved, std::string::npos) << "the kept reward was saved at exit: " << logText;
  // npos is the largest size_t, so a missing `saved` would pass this comparison; the asserts above
  // rule that out.
  EXPECT_LT(received, saved);
  EXPECT_NE(readText(data / "analytics-events.jsonl").find("\"event\":\"OnApplicationQuit\""), std::string::npos);

  // A fresh connection after the run has ended shows what reached the file, not what the game held
  // in memory.
  sqlite3* check = nullptr;
  ASSERT_EQ(sqlite3_open((data / "prefs.db").c_str(), &check), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(check, "SELECT value FROM prefs WHERE key = 'kKEYTOTALCASH'", -1, &st, nullptr);
  EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 1000);
  // sqlite3_close refuses a connection with an open statement, so this comes first; the checks
  // just above are EXPECTs, so a failure still gets here.
  sqlite3_finalize(st);
  sqlite3_close(check);

  const auto dump = nlohmann::json::parse(readText(dir / "d.json"), nullptr, false);
  ASSERT_TRUE(dump.is_object()) << "the dump is written after the signal";
  EXPECT_EQ(dump["prefs"]["kKEYTOTALCASH"], 1000);
}

INSTANTIATE_TEST_SUITE_P(Table, SignalledRuns,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, 130}, SignalCase{"SIGTERM", SIGTERM, 143}),
                         [](const auto& info) { return std::string(info.param.name); });

// An unwritable data folder: play goes on, with one message from the prefs store and one from
// the analytics event log, however many events the run sends.
TEST(RunnerDataFolder, AnUnwritableOneIsReportedOnceNotOnceAnEvent) {
  bdtest::TempDir dir;
  // No folder can be made below a plain file, even by root, whom permission bits would not stop.
  bdtest::writeFile(dir / "file", "a file where a folder should be");
  auto result = bdtest::runBusduty({"--headless", "--consent", "granted", "--level", "4", "--seconds", "6", "--data-dir",
                                    (dir / "file" / "data").string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(count(result.output, "AnalyticsSandbox: could not append event"), 1u) << result.output;
  EXPECT_EQ(count(result.output, "Prefs store"), 1u) << result.output;
}

}  // namespace

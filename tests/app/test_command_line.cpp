// The command line and the input script parser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <thread>

#include "app/command_line.h"
#include "app/input_script.h"
#include "platform/input/input.h"
#include "platform/core/time.h"
#include "platform/runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks two parsers that report failure the same way: a result that tests false and a message in
// the caller's string. Tables of bad input pin down the messages. Good scripts go further: runDue
// hands the actions that are due to the input system, a step of the engine makes them visible, and
// Input is then read as a behaviour would read it. That order, runDue before step, holds for every
// frame played here. Loading from disk is tested apart, with a device, a file and a pipe.
struct BadArgs {
  std::vector<std::string> args;
  // A piece of the message, not all of it, so the wording around it can change without touching
  // the table.
  const char* expected;
};

class BadCommandLines : public ::testing::TestWithParam<BadArgs> {};

TEST_P(BadCommandLines, AreRefusedWithOneClearMessage) {
  std::string error;
  EXPECT_FALSE(app::parseCommandLine(GetParam().args, &error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// Some rows guard a choice between two errors. "--dump --headless" must complain of a missing
// file, so an option's name is not taken as a value, while "--level -1" is taken as a value and
// then fails the range. "--help -h" counts as one option given twice, and the message names the
// second spelling. "nan" is refused although common number parsers accept it.
INSTANTIATE_TEST_SUITE_P(Table, BadCommandLines,
                         ::testing::Values(BadArgs{{"--level", "abc"}, "\"abc\" is not a level index"},
                                           BadArgs{{"--level", "15"}, "out of range"},
                                           BadArgs{{"--level", "-1"}, "out of range"},
                                           BadArgs{{"--level"}, "--level needs"},
                                           BadArgs{{"--seconds", "soon"}, "not a number of seconds"},
                                           BadArgs{{"--seconds", "nan"}, "not a number of seconds"},
                                           BadArgs{{"--frames", "1.5"}, "not a whole number"},
                                           BadArgs{{"--seconds", "1", "--frames", "2"}, "not both"},
                                           BadArgs{{"--dump", "--headless"}, "--dump needs a file"},
                                           BadArgs{{"--fly"}, "unknown argument \"--fly\""},
                                           BadArgs{{"--dump", ""}, "--dump was given an empty value"},
                                           BadArgs{{"--data-dir", ""}, "--data-dir was given an empty value"},
                                           BadArgs{{"--ads-base-url", ""}, "--ads-base-url was given an empty value"},
                                           BadArgs{{"--input", ""}, "--input was given an empty value"},
                                           BadArgs{{"--headless", "--headless"}, "--headless is given more than once"},
                                           BadArgs{{"--level", "1", "--level", "2"}, "--level is given more than once"},
                                           BadArgs{{"--dump", "a", "--dump", "a"}, "--dump is given more than once"},
                                           BadArgs{{"--help", "-h"}, "-h is given more than once"},
                                           BadArgs{{"--level", "1", "--autopilot", "--input", "I"}, "either --autopilot or --input"},
                                           BadArgs{{"--autopilot"}, "--autopilot plays a level: give --level I"},
                                           BadArgs{{"--record", "R", "--headless"}, "--record writes what a player does in a window"},
                                           BadArgs{{"--record", "R", "--input", "I"}, "not with --headless, --input or --autopilot"},
                                           BadArgs{{"--record"}, "--record needs a file"}));

TEST(CommandLine, ReadsEveryOption) {
  std::string error;
  // 20.25 has an exact binary form, so the comparison of seconds below has no rounding to allow
  // for.
  auto o = app::parseCommandLine({"--headless", "--level", "4", "--seconds", "20.25", "--data-dir", "D", "--input", "I",
                                  "--dump", "X", "--log-file", "L", "--ads-base-url", "http://127.0.0.1:8/"},
                                 &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->level, 4);
  EXPECT_DOUBLE_EQ(*o->seconds, 20.25);
  EXPECT_EQ(o->dataDir, "D");
  EXPECT_EQ(o->inputFile, "I");
  EXPECT_EQ(o->dumpFile, "X");
  EXPECT_EQ(o->logFile, "L");
  EXPECT_EQ(o->adsBaseUrl, "http://127.0.0.1:8/");
  EXPECT_FALSE(o->autopilot);
  // Autopilot needs a parse of its own because it is refused together with --input, which the
  // first command line uses. Level 0 also shows that a zero index counts as a level given.
  auto pilot = app::parseCommandLine({"--level", "0", "--autopilot"}, &error);
  ASSERT_TRUE(pilot) << error;
  EXPECT_TRUE(pilot->autopilot);
}

struct BadLine {
  // A whole script, not just one line: a good line before the bad one shows that the number in the
  // message counts lines rather than being fixed at 1.
  const char* text;
  const char* expected;
};

class BadInputScripts : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadInputScripts, NameTheLine) {
  std::string error;
  // The name passed here only labels messages; no file called in.txt is opened. It comes back as
  // the prefix, as in "in.txt:2:".
  EXPECT_FALSE(app::InputScript::parse(GetParam().text, "in.txt", &error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// Axis names may have two words, which the Mouse rows probe: "Mouse X" alone lacks a value because
// X belongs to the name, and "Mouse Z" is no axis, so the message quotes just "Mouse". Times and
// axis values must be finite, hence the nan and inf rows. In the row with \x1b the script holds a
// real escape byte, while the expected text holds a backslash, an x and two digits: the message
// must spell the byte out.
INSTANTIATE_TEST_SUITE_P(Table, BadInputScripts,
                         ::testing::Values(BadLine{"0.5 click text=OK\nsoon click text=OK", "in.txt:2: the line must start with a time"},
                                           BadLine{"1 jump", "in.txt:1: unknown action \"jump\""},
                                           BadLine{"1 click", "click needs a node path"},
                                           BadLine{"1 key space sideways", "key mode must be down, up or press"},
                                           BadLine{"1 axis Horizontal left", "axis value must be a number"},
                                           BadLine{"-1 click text=OK", "must start with a time"},
                                           BadLine{"0.5 click text=OK\nnan key space press", "in.txt:2: the line must start with a time"},
                                           BadLine{"inf click text=OK", "in.txt:1: the line must start with a time"},
                                           BadLine{"1 axis Horizontal 2", "in.txt:1: axis value must be a number from -1 to 1"},
                                           BadLine{"1 axis Vertical -1.5", "axis value must be a number from -1 to 1"},
                                           BadLine{"1 axis Vertical nan", "axis value must be a number from -1 to 1"},
                                           BadLine{"1 key jump press", "in.txt:1: unknown key \"jump\""},
                                           BadLine{"1 key f13 press", "unknown key \"f13\""},
                                           BadLine{"1 axis Sideways 0.5", "in.txt:1: unknown axis \"Sideways\""},
                                           BadLine{"0 key r press\n1 axis Mouse Z 0.5", "in.txt:2: unknown axis \"Mouse\""},
                                           BadLine{"1 axis Joystick Look 0.5", "in.txt:1: unknown axis \"Joystick\""},
                                           BadLine{"1 axis Mouse X", "in.txt:1: axis needs a name and a value"},
                                           BadLine{"1 axis Mouse X 0.5 0.2", "unexpected \"0.2\" after the axis action"},
                                           BadLine{"1 key space press now", "in.txt:1: unexpected \"now\" after the key action"},
                                           BadLine{"1 axis Vertical 1 2", "unexpected \"2\" after the axis action"},
                                           BadLine{"1 hop\x1b[31m", "unknown action \"hop\\x1b[31m\""},
                                           BadLine{"1 pointer press 1 2", "in.txt:1: pointer needs down, move or up"},
                                           BadLine{"1 pointer down 5", "pointer needs down, move or up and a canvas point"},
                                           BadLine{"1 pointer up 5 north", "pointer point must be two numbers"},
                                           BadLine{"1 pointer move 1 2 3", "unexpected \"3\" after the pointer action"},
                                           BadLine{"1 pad z down", "unknown pad button \"z\"; pad buttons are a, b, x"},
                                           BadLine{"1 pad a hold", "pad button mode must be down, up or press"},
                                           BadLine{"1 pad axis leftz 0.5", "unknown pad axis \"leftz\"; pad axes are leftx"},
                                           BadLine{"1 pad axis lefttrigger -0.5", "lefttrigger takes a value from 0 to 1"},
                                           BadLine{"1 pad axis lefty 1.5", "lefty takes a value from -1 to 1"},
                                           BadLine{"1 mouse 3", "mouse needs the pixels moved"},
                                           BadLine{"1 focus gained", "focus takes one word: lost"},
                                           BadLine{"0 key w down\n1 key w up x", "in.txt:2: unexpected \"x\""}));

TEST(InputScript, QuotedTextIsCappedAndShowsNoControlCharacters) {
  std::string error;
  // The line is 1 MiB of x with an escape byte and a carriage return at its end, so a message that
  // copied its input would be both huge and able to disturb a terminal.
  const std::string line = "1 " + std::string(1 << 20, 'x') + "\x1b\r";
  EXPECT_FALSE(app::InputScript::parse(line, "in.txt", &error));
  EXPECT_LT(error.size(), 400u) << error.substr(0, 400);
  // The count is that of the line without its closing carriage return: 2 bytes for "1 ", 1048576
  // for the x's and 1 for the escape byte make 1048579.
  EXPECT_NE(error.find("(1048579 bytes)"), std::string::npos) << error.substr(0, 400);
  // The bytes are read as unsigned so that those from 0x80 up don't turn negative and fail. The
  // bound also rules out a newline, which keeps the message on one line.
  for (unsigned char c : error) EXPECT_GE(c, 0x20) << "a control character reached the message";
}

TEST(InputScript, AcceptsCrlfAndKeyAndAxisNamesInAnyCase) {
  std::string error;
  // A carriage return left in place would stick to the last word, giving "press\r" or "-1\r", and
  // the line would be refused; so the lines end in different kinds of word.
  auto s = app::InputScript::parse("0.5 click text=OK\r\n1 key Escape press\r\n2 axis vertical -1\r\n3 key F5 down\r\n",
                                   "in", &error);
  ASSERT_TRUE(s) << error;
}

// The script's names reach input as behaviours read them, whatever case the script used.
TEST(InputScript, FeedsKeysAndAxesUnderTheNamesInputReads) {
  platform::StandardEngine engine;
  std::string error;
  auto s = app::InputScript::parse("0 key ESCAPE down\n0 axis joystick look x -0.5\n0 axis MOUSE y 0.25\n0 axis vertical 1\n",
                                   "in", &error);
  ASSERT_TRUE(s) << error;
  // All four lines carry time 0, so this one call must run them all before the frame that reads
  // them.
  ASSERT_TRUE(s->runDue(0, &error)) << error;
  engine.step();
  EXPECT_TRUE(platform::Input::getKeyDown("escape"));
  EXPECT_FLOAT_EQ(platform::Input::getAxis("Joystick Look X"), -0.5f);
  EXPECT_FLOAT_EQ(platform::Input::getAxis("Mouse Y"), 0.25f);
  EXPECT_FLOAT_EQ(platform::Input::getAxis("Vertical"), 1.0f);
}

// Pad lines move one scripted pad through the mapping a real controller takes; mouse motion is
// read in the next frame only; focus loss lets go of what is held.
TEST(InputScript, FeedsPadMouseAndFocusThroughTheDevicesPath) {
  platform::StandardEngine engine;
  std::string error;
  auto s = app::InputScript::parse("0 pad start press\n0 pad axis leftx 1\n0 pad axis righttrigger 0.5\n"
                                   "0 mouse 10 -20\n0 key w down\n0.1 focus lost\n",
                                   "in", &error);
  ASSERT_TRUE(s) << error;
  // Everything but the focus line is due at 0. The start button's release is not written in the
  // script: "press" brings it about by itself one frame later.
  ASSERT_TRUE(s->runDue(0, &error)) << error;
  engine.step();
  EXPECT_TRUE(platform::Input::getKeyDown("escape")) << "start is the pause key";
  EXPECT_FLOAT_EQ(platform::Input::getAxis("Horizontal"), 1.0f);
  // Ten pixels make 1.0, so a pixel is worth 0.1 on the axis. For Y the sign flips as well: -20
  // pixels give 2.0.
  EXPECT_FLOAT_EQ(platform::Input::getAxis("Mouse X"), 1.0f);
  EXPECT_FLOAT_EQ(platform::Input::getAxis("Mouse Y"), 2.0f) << "SDL's y down is the axis's up";
  // One frame on, at about 0.017 s, the focus line at 0.1 is not due yet, so w must still be held
  // below.
  ASSERT_TRUE(s->runDue(1.0 / 60.0, &error)) << error;
  engine.step();
  EXPECT_TRUE(platform::Input::getKeyUp("escape")) << "a press lets go a frame later";
  EXPECT_EQ(platform::Input::getAxis("Mouse X"), 0.0f) << "motion lasts one frame";
  EXPECT_TRUE(platform::Input::getKey("w"));
  ASSERT_TRUE(s->runDue(0.1, &error)) << error;
  engine.step();
  EXPECT_FALSE(platform::Input::getKey("w"));
  // The script never moves the stick back, so the loss of focus alone must have brought it to 0.
  EXPECT_EQ(platform::Input::getAxis("Horizontal"), 0.0f) << "the pad is at rest after focus loss";
  EXPECT_TRUE(s->finished());
}

// A time written to six decimals lands on the frame that starts at it, not the one after.
TEST(InputScript, SixDecimalTimesLandOnTheirFrame) {
  platform::StandardEngine engine;
  std::string error;
  // A frame at 60 a second starts at 0.0166666..., so 0.016667 lies about a third of a microsecond
  // after it. Compared strictly, the key would go down one frame late. 0.033333 is rounded the
  // other way and falls just before its frame.
  auto s = app::InputScript::parse("0.016667 key w down\n0.033333 key w up\n", "in", &error);
  ASSERT_TRUE(s) << error;
  ASSERT_TRUE(s->runDue(0, &error));
  engine.step();
  EXPECT_FALSE(platform::Input::getKey("w"));
  // The engine's own clock is passed, not a typed fraction, so the script meets the same rounding
  // as in a running game.
  ASSERT_TRUE(s->runDue(platform::Time::unscaledTime(), &error));
  engine.step();
  EXPECT_TRUE(platform::Input::getKeyDown("w"));
  ASSERT_TRUE(s->runDue(platform::Time::unscaledTime(), &error));
  engine.step();
  // getKeyDown and getKeyUp each hold for a single frame, so an action landing a frame early or
  // late fails these checks.
  EXPECT_TRUE(platform::Input::getKeyUp("w"));
}

// A script file is read bounded: an endless one, a huge one or a huge line is one error naming
// it, and a small one through a pipe still plays.
TEST(InputScript, LoadingIsBoundedWhateverTheFileIs) {
  std::string error;
  // The device never ends and holds no newline, so the load can return only if it stops reading at
  // a limit of its own.
  EXPECT_FALSE(app::InputScript::load("/dev/zero", &error));
  EXPECT_EQ(error, "/dev/zero: input script is larger than 64 MiB; is it the right file?");

  bdtest::TempDir dir;
  const std::string longLine = (dir / "long.txt").string();
  // The second line is 13 bytes of "1 click text=" and 5000 of x, 5013 in all and so over the
  // limit of 4096; the short first line makes the message prove its line number.
  bdtest::writeFile(longLine, "0 key w down\n1 click text=" + std::string(5000, 'x') + "\n");
  EXPECT_FALSE(app::InputScript::load(longLine, &error));
  EXPECT_NE(error.find(longLine + ":2: the line is longer than 4096 bytes"), std::string::npos) << error.substr(0, 300);

  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for writing waits until someone opens it for reading, so the writer needs a
  // thread of its own while load reads on this one. Closing the file is what gives the reader its
  // end of file.
  std::thread writer([&] {
    std::FILE* f = std::fopen(fifo.c_str(), "w");
    if (!f) return;
    std::fputs("0.5 click text=OK\n1 pad a press\n", f);
    std::fclose(f);
  });
  auto piped = app::InputScript::load(fifo, &error);
  // The join must come before the ASSERT: a failed ASSERT returns from the test, and destroying a
  // thread that is still joinable terminates the whole program.
  writer.join();
  ASSERT_TRUE(piped) << error;
  // Nothing has been run yet, so the actions that came through the pipe must still be waiting.
  EXPECT_FALSE(piped->finished());
}

TEST(InputScript, SkipsBlankLinesAndComments) {
  std::string error;
  // Neither the comment nor the empty line starts with a time, so each would be refused if it were
  // parsed as an action.
  auto s = app::InputScript::parse("# comment\n\n0.5 click text=OK\n1 key space press\n2 axis Vertical 1\n", "in", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_FALSE(s->finished());
}

}  // namespace

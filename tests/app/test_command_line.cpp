// The command line and the input script parser.
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/input_script.h"

namespace {

struct BadArgs {
  std::vector<std::string> args;
  const char* expected;
};

class BadCommandLines : public ::testing::TestWithParam<BadArgs> {};

TEST_P(BadCommandLines, AreRefusedWithOneClearMessage) {
  std::string error;
  EXPECT_FALSE(app::parseCommandLine(GetParam().args, &error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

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
                                           BadArgs{{"--fly"}, "unknown argument \"--fly\""}));

TEST(CommandLine, ReadsEveryOption) {
  std::string error;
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
}

struct BadLine {
  const char* text;
  const char* expected;
};

class BadInputScripts : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadInputScripts, NameTheLine) {
  std::string error;
  EXPECT_FALSE(app::InputScript::parse(GetParam().text, "in.txt", &error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputScripts,
                         ::testing::Values(BadLine{"0.5 click text=OK\nsoon click text=OK", "in.txt:2: the line must start with a time"},
                                           BadLine{"1 jump", "in.txt:1: unknown action \"jump\""},
                                           BadLine{"1 click", "click needs a node path"},
                                           BadLine{"1 key space sideways", "key mode must be down, up or press"},
                                           BadLine{"1 axis Horizontal left", "axis value must be a number"},
                                           BadLine{"-1 click text=OK", "must start with a time"}));

TEST(InputScript, SkipsBlankLinesAndComments) {
  std::string error;
  auto s = app::InputScript::parse("# comment\n\n0.5 click text=OK\n1 key space press\n2 axis Vertical 1\n", "in", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_FALSE(s->finished());
}

}  // namespace

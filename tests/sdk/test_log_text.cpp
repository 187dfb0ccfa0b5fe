// Outside text in the log: the one escaping helper, and hostile server answers that try to
// flood the log or forge lines in it through each place the SDK quotes them.
#include <gtest/gtest.h>

#include <string>

#include "sdk/core/orin_log_text.h"
#include "tests/sdk/test_ads_fixture.h"
#include "tests/support/http_server.h"

using platform::test::HttpServer;

namespace {

TEST(LogText, ControlCharactersAndInvalidUtf8AreEscapedAndQuotesCapped) {
  struct Case {
    const char* name;
    std::string text;
    size_t cap;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text passes", "Group1", 256, "Group1"},
      {"line breaks and tabs", "a\nb\r\tc", 256, "a\\nb\\r\\tc"},
      {"escape code and a forged line", "\x1b[2K\nERROR: Prefs store damaged", 256,
       "\\x1b[2K\\nERROR: Prefs store damaged"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), 256, "a\\x00b\\x7f"},
      {"valid UTF-8 passes", "Stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x9a\x8c", 256,
       "Stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x9a\x8c"},
      {"C1 control (CSI)", "x\xc2\x9b" "2J", 256, "x\\xc2\\x9b2J"},
      {"stray continuation byte", "a\x80z", 256, "a\\x80z"},
      {"overlong encoding", "\xc0\xaf", 256, "\\xc0\\xaf"},
      {"surrogate", "\xed\xa0\x80", 256, "\\xed\\xa0\\x80"},
      {"truncated sequence at the end", "ok\xe2\x82", 256, "ok\\xe2\\x82"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", 256, "\\xf4\\x90\\x80\\x80"},
      {"cap", std::string(1000, 'x'), 10, "xxxxxxxxxx... (1000 bytes)"},
      {"cap through a sequence", "abc\xe2\x82\xac", 4, "abc\\xe2... (6 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(orin_log::quoteForLog(c.text, c.cap), c.shown);
  }
}

// Every entry the SDK writes while the answers below arrive: one line, printable, bounded.
void expectTameLog(const platform::log::Capture& logs, size_t longest) {
  for (const auto& e : logs.entries()) {
    EXPECT_EQ(e.text.find('\n'), std::string::npos) << e.text.substr(0, 200);
    EXPECT_EQ(e.text.find('\x1b'), std::string::npos) << e.text.substr(0, 200);
    EXPECT_LE(e.text.size(), longest) << e.text.substr(0, 200);
  }
}

class HostileAnswers : public AdsFixture {
 protected:
  HttpServer server;
};

TEST_F(HostileAnswers, AdConfigurationAnswersCannotFloodOrForgeTheLog) {
  const std::string forged = "\x1b[2K\rERROR: Prefs store prefs.db is damaged\n";
  struct Case {
    const char* name;
    std::string body;
    const char* logged;  // a fragment of the quoted text, as it must appear
  };
  const Case cases[] = {
      // nlohmann's parse error repeats the whole bad token: here an 8 MB one.
      {"one 8 MB token", "{\"OrinLogs\": " + std::string(8'000'000, 't') + "}", "(8000014 bytes)"},
      {"forged line in a body that does not parse", forged + "{", "\\x1b[2K\\rERROR: Prefs store"},
      {"forged line in a placement name",
       R"({"OrinLogs": true, "AllEnabled": true, "AdIDs": {}, "AdType": {"Interstitial": {"placeholder": {")" +
           std::string("\\u001b[2K\\nERROR: forged") + R"(": 7}}}})",
       "\\x1b[2K\\nERROR: forged"},
      {"invalid UTF-8 in a body", "\xff\xfe{", "\\xff\\xfe{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.setRoute("/AdsMediation/com.orin.busduty.json", 200, c.body, "application/json");
    ASSERT_TRUE(sdk::setAdsBaseUrlOverride(server.baseUrl()));
    makeSdk(DomainName::TALVERA_DOT_COM);
    ASSERT_TRUE(stepUntil([this] { return manager.get() && manager->isConfigurationSettled(); }));
    EXPECT_TRUE(logs.contains(c.logged));
    expectTameLog(logs, 4096 + 256);
    endCase();
  }
}

}  // namespace

// The JSON reader: the value rules the configuration parsers rely on, and hostile text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/json.h"

using platform::JsonNode;

namespace {

// Sets out what users of JsonNode can rely on: how values become truth, text and numbers, the
// order of keys, walking through absent values, and how bad text is reported. Valid text goes
// through a helper that starts with a stale error, so success must also clear it. Bad text is
// parsed directly and must give a null node together with a reason. The last tests probe the
// nesting limit and numbers outside the usual ranges.
JsonNode parseOk(const std::string& text) {
  std::string error = "stale";
  JsonNode node = JsonNode::parse(text, &error);
  EXPECT_EQ(error, "") << text;
  return node;
}

TEST(JsonReader, AsBoolFollowsTheTextRule) {
  struct Case {
    const char* value;  // JSON text of the value under "v"
    bool expected;
  } const cases[] = {
      {"true", true},       {"false", false},    {"\"true\"", true},   {"\"TRUE\"", true},
      {"\"False\"", false}, {"\"fAlSe\"", false}, {"\"\"", false},      {"null", false},
      {"\"no\"", true},     {"\"0\"", true},     {"0", true},          {"1", true},
      {"{}", true},         {"[]", true},        {"\" false\"", true},  {"\"yes\"", true},
  };
  for (const auto& c : cases) {
    // The table's value is pasted in as raw JSON, so quotes inside it make a JSON string: "\"0\""
    // tests the string and "0" the number.
    JsonNode doc = parseOk(std::string("{\"v\": ") + c.value + "}");
    // Only false, null, the empty string and the word false in any case are false. The number 0 is
    // true, and so is " false" with its leading space.
    EXPECT_EQ(doc["v"].asBool(), c.expected) << c.value;
  }
  EXPECT_FALSE(parseOk("{}")["missing"].asBool());
}

TEST(JsonReader, AsTextGivesStringsBareAndEverythingElseAsJson) {
  JsonNode doc = parseOk(R"({"s": "Group1", "i": 3, "f": 2.5, "b": false, "n": null,
                            "a": [1, "x"], "o": {"k": 1}, "e": "", "u": "caf\u00e9"})");
  const std::pair<const char*, const char*> cases[] = {
      {"s", "Group1"}, {"i", "3"},           {"f", "2.5"},       {"b", "false"},  {"n", ""},
      {"a", "[1,\"x\"]"}, {"o", "{\"k\":1}"}, {"e", ""},          {"missing", ""}, {"u", "caf\xc3\xa9"},
  };
  for (const auto& [key, text] : cases) EXPECT_EQ(doc[key].asText(), text) << key;
  EXPECT_EQ(doc["i"].asNumber(), 3.0);
  EXPECT_EQ(doc["f"].asNumber(), 2.5);
  // A string never counts as a number, not even "12"; the result is then an empty optional.
  EXPECT_FALSE(doc["s"].asNumber().has_value());
  EXPECT_FALSE(parseOk(R"({"v": "12"})")["v"].asNumber().has_value());
}

TEST(JsonReader, KeysKeepTextOrderAndWalkingNeverFails) {
  JsonNode doc = parseOk(R"({"AdType": {"Interstitial": {"placeholder": {
      "Zeta": {"Network": ["Admob", "Unity"]}, "Alpha": {"Network": []}, "Mid": {}}}},
      "n": null})");
  JsonNode ph = doc["AdType"]["Interstitial"]["placeholder"];
  // Sorting the keys would put Alpha first, so this fails if the reader stops keeping the order of
  // the text.
  EXPECT_EQ(ph.keys(), (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
  EXPECT_EQ(ph.count(), 3u);
  JsonNode networks = ph["Zeta"]["Network"];
  ASSERT_TRUE(networks.isArray());
  EXPECT_EQ(networks.count(), 2u);
  EXPECT_EQ(networks[1].asText(), "Unity");
  EXPECT_TRUE(networks[2].isNull());  // past the end
  EXPECT_EQ(ph["Alpha"]["Network"].count(), 0u);

  // Walking past or through the wrong kinds gives null nodes, never a crash.
  EXPECT_TRUE(doc["nope"]["deeper"][3]["still"].isNull());
  EXPECT_TRUE(networks["key of an array"].isNull());
  // An index into an object gives null; it does not pick the first member.
  EXPECT_TRUE(ph[0].isNull());
  EXPECT_EQ(networks[0]["x"].count(), 0u);
  EXPECT_TRUE(networks[0].keys().empty());

  // Indexing gives a null node both for a null value and for an absent key; has tells the two
  // apart.
  EXPECT_TRUE(doc.has("n"));  // present, though null
  EXPECT_FALSE(doc.has("missing"));
  EXPECT_FALSE(networks.has("0"));
}

TEST(JsonReader, NodesOutliveTheirParents) {
  JsonNode leaf;
  {
    JsonNode doc = parseOk(R"({"a": {"b": ["kept"]}})");
    // The document ends with this scope, so the leaf must itself keep its data alive.
    leaf = doc["a"]["b"][0];
  }
  EXPECT_EQ(leaf.asText(), "kept");
}

TEST(JsonReader, BadTextGivesANullNodeAndTheReason) {
  const std::vector<std::string> cases = {
      "",
      "{",
      R"({"a": [1, 2)",
      R"({"a": 1,})",
      "{\"a\": \"\xff\xfe\"}",       // invalid UTF-8
      "{\"a\": \"\xc3\"}",            // truncated UTF-8 sequence
      R"({"a": 1e999999})",          // out of range
      "[" + std::string(100000, '['),
      std::string(100000, '[') + std::string(100000, ']'),  // well formed, but hostile depth
      std::string(50000, '{') ,
      R"({"a": tru})",
      "\"unterminated",
      "{} trailing",
  };
  for (const auto& text : cases) {
    std::string error;
    JsonNode node = JsonNode::parse(text, &error);
    // Some of these texts are 200,000 characters long, so a failure prints the first 40 only.
    EXPECT_TRUE(node.isNull()) << text.substr(0, 40);
    EXPECT_FALSE(error.empty()) << text.substr(0, 40);
    EXPECT_EQ(node.count(), 0u);
  }
  std::string error;
  // The brackets balance, so nothing but the depth limit can refuse this text.
  JsonNode::parse(std::string(100000, '[') + std::string(100000, ']'), &error);
  EXPECT_NE(error.find("deeper than 256"), std::string::npos) << error;
}

TEST(JsonReader, DepthUpToTheLimitIsAccepted) {
  const int depth = JsonNode::kMaxDepth;
  JsonNode node = parseOk(std::string(depth, '[') + "7" + std::string(depth, ']'));
  // Each pass peels off one array: at depth 3, [[[7]]] takes three passes to reach the 7.
  for (int i = 0; i < depth; ++i) node = node[0];
  EXPECT_EQ(node.asText(), "7");

  std::string error;
  const std::string oneTooDeep = std::string(depth + 1, '[') + std::string(depth + 1, ']');
  EXPECT_TRUE(JsonNode::parse(oneTooDeep, &error).isNull());
  EXPECT_FALSE(error.empty());
}

TEST(JsonReader, BigNumbersStayNumbers) {
  JsonNode doc = parseOk(R"({"big": 123456789012345678901234567890, "neg": -9223372036854775808,
                            "tiny": 1e-400})");
  EXPECT_TRUE(doc["big"].isNumber());
  // The number does not fit in 64 bits and is held as a double. Doubles near 1.2e29 lie about
  // 1.8e13 apart, so 1e15 allows for rounding.
  EXPECT_NEAR(*doc["big"].asNumber(), 1.2345678901234568e29, 1e15);
  // This is the lowest signed 64-bit number, and it must come back digit for digit.
  EXPECT_EQ(doc["neg"].asText(), "-9223372036854775808");
  // Smaller than the least double, yet accepted as a number, while 1e999999 is refused above.
  EXPECT_TRUE(doc["tiny"].isNumber());
}

}  // namespace

// The JSON reader: parse a text once, then walk it by key and by position.
//
// It depends on nothing but nlohmann-json, so both the engine (platform/json/json.h names it
// platform::JsonNode) and the SDK's engine-free core (sdk/core, installed as OrinSDK) read with it:
// the game and a host on another engine read a configuration the same way.
//
// What it offers
// - `JsonNode::parse(text, &error)`: never throws. Invalid text (bad syntax, invalid UTF-8,
//   numbers out of range, nesting deeper than `kMaxDepth`) gives a null node and the reason
//   in `*error` (cleared on success).
// - Walking: `node["key"]`, `node[i]`, `count()`, `keys()` (in the order of the text), `has()`.
//   Walking never fails: a missing key, a position past the end, or indexing something that is
//   not an object/array gives a null node, so `cfg["AdType"]["BanerAd"]["Enabled"]` is always
//   safe to write.
// - Values:
//   * `asText()`: a string as it is (no quotes); a number or bool as its JSON text ("3", "2.5",
//     "true"); null or missing → ""; an object or array → its compact JSON text.
//   * `asBool()`: a bool is itself; otherwise the rule is on `asText()`: "true"/"false" in any
//     letter case give true/false, any other non-empty text gives true (so "0", 0, "no" and
//     {} are true), and empty text (null, missing, "") gives false.
//   * `asNumber()`: the value of a JSON number; nullopt for anything else (no text parsing).
//
// Ownership and lifetime: a node shares ownership of its parsed document, so it is a cheap value
// (two pointers) that stays valid after the node it came from, or the parse call, is gone.
// Nodes are immutable; copies may be read from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace base {

class JsonNode {
 public:
  // Containers nested deeper than this are refused at parse time: walking or printing a deeper
  // document would recurse once per level.
  static constexpr int kMaxDepth = 256;

  JsonNode() = default;  // a null node

  static JsonNode parse(std::string_view text, std::string* error = nullptr);

  bool isNull() const;  // also true for a missing element
  bool isObject() const;
  bool isArray() const;
  bool isString() const;
  bool isNumber() const;
  // "an object", "an array", "a string", "a number", "a boolean" or "null", for error texts.
  const char* typeName() const;
  bool isBool() const;

  JsonNode operator[](std::string_view key) const;
  JsonNode operator[](size_t index) const;
  // Elements of an array or members of an object; 0 for anything else.
  size_t count() const;
  // Member names of an object in text order; empty for anything else.
  std::vector<std::string> keys() const;
  // True when an object has a member of that name, even one whose value is null.
  bool has(std::string_view key) const;

  std::string asText() const;
  bool asBool() const;
  std::optional<double> asNumber() const;

  // The underlying value (nullptr for a null node made by walking past the document).
  const nlohmann::ordered_json* raw() const { return value_; }

 private:
  JsonNode(std::shared_ptr<const nlohmann::ordered_json> doc, const nlohmann::ordered_json* value)
      : doc_(std::move(doc)), value_(value) {}

  std::shared_ptr<const nlohmann::ordered_json> doc_;
  const nlohmann::ordered_json* value_ = nullptr;
};

}  // namespace base

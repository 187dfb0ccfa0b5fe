#include "sdk/core/analytics_config_reader.h"

#include <algorithm>

#include "sdk/core/orin_analytic_constants.h"
#include "sdk/core/orin_log_text.h"

namespace {

namespace K = OrinAnalyticConstants;

std::string mistyped(std::string_view path, const base::JsonNode& v, std::string_view expected) {
  return "Error in json response format: \"" + std::string(path) + "\" is " + v.typeName() + ", expected " +
         std::string(expected) + "; treated as missing. Fix the analytics configuration file.";
}

// Booleans follow the reader's rule, so text and numbers are accepted as the server has always
// written them; containers and null carry no truth value and count as missing.
std::optional<bool> readBool(const base::JsonNode& obj, const char* key, std::vector<std::string>& problems) {
  if (!obj.has(key)) return std::nullopt;
  base::JsonNode v = obj[key];
  if (v.isBool() || v.isString() || v.isNumber()) return v.asBool();
  problems.push_back(mistyped(key, v, "a boolean"));
  return std::nullopt;
}

std::optional<std::string> readString(const base::JsonNode& obj, const char* key, std::string_view path,
                                      std::vector<std::string>& problems) {
  if (!obj.has(key)) return std::nullopt;
  base::JsonNode v = obj[key];
  if (v.isString()) return v.asText();
  problems.push_back(mistyped(path, v, "a string"));
  return std::nullopt;
}

bool isSecretKey(std::string_view key) { return key == K::KEY_FlurryID || key == K::KEY_OneSignalID; }

void maskSecrets(nlohmann::ordered_json& j) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (isSecretKey(it.key())) {
        // An empty key stays visibly empty: that is a configuration fault worth seeing.
        if (!(it.value().is_string() && it.value().get_ref<const std::string&>().empty())) it.value() = "***";
      } else {
        maskSecrets(it.value());
      }
    }
  } else if (j.is_array()) {
    for (auto& e : j) maskSecrets(e);
  }
}

// For texts that don't parse: mask whatever follows `"FlurryID":` up to the end of its value.
// The result is built by appending, one pass per key, so the cost stays linear however many
// keys a hostile text repeats.
std::string maskSecretsInText(std::string text) {
  for (const char* key : {K::KEY_FlurryID, K::KEY_OneSignalID}) {
    const std::string quoted = std::string("\"") + key + "\"";
    std::string out;
    out.reserve(text.size());
    size_t copied = 0, pos = 0;
    while ((pos = text.find(quoted, pos)) != std::string::npos) {
      size_t i = pos + quoted.size();
      auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
      };
      skipSpace();
      if (i < text.size() && text[i] == ':') ++i;
      skipSpace();
      size_t start = i, end = i;
      if (i < text.size() && text[i] == '"') {
        start = i + 1;
        end = start;
        while (end < text.size() && text[end] != '"') end += (text[end] == '\\') ? 2 : 1;
        end = std::min(end, text.size());
      } else {
        while (end < text.size() && text[end] != ',' && text[end] != '}' && text[end] != ']' && text[end] != '\n')
          ++end;
      }
      out.append(text, copied, start - copied);
      out += "***";
      copied = end;
      pos = std::max(end, pos + quoted.size());
    }
    out.append(text, std::min(copied, text.size()), std::string::npos);
    text = std::move(out);
  }
  return text;
}

}  // namespace

namespace orin {

OrinAnalyticsConfigReading readAnalyticsConfig(const base::JsonNode& root) {
  OrinAnalyticsConfigReading r;
  r.isObject = root.isObject();
  if (!r.isObject) return r;
  r.analyticsEnabled = readBool(root, K::KEY_AnalyticsEnabled, r.problems);
  r.debugMode = readBool(root, K::KEY_DebugMode, r.problems);
  if (root.has(K::KEY_AnalyticsIDs)) {
    base::JsonNode ids = root[K::KEY_AnalyticsIDs];
    if (ids.isObject()) {
      OrinAdAnalyticsIDS record;
      record._FlurryID = readString(ids, K::KEY_FlurryID, "AnalyticsIDs/FlurryID", r.problems);
      record._OneSignalID = readString(ids, K::KEY_OneSignalID, "AnalyticsIDs/OneSignalID", r.problems);
      r.ids = std::move(record);
    } else {
      r.problems.push_back(mistyped(K::KEY_AnalyticsIDs, ids, "an object"));
    }
  }
  return r;
}

OrinAnalyticsConfigReading readAnalyticsConfigText(std::string_view text) {
  return readAnalyticsConfig(base::JsonNode::parse(text));
}

std::string redactAnalyticsSecrets(std::string_view text) {
  // Only the head of a long text is ever shown, so only the head is worked on: a 16 MB answer
  // costs what a 4 KB one does.
  const std::string_view head = text.substr(0, orin_log::kBodyBytes);
  try {
    std::string masked;
    if (head.size() == text.size()) {
      base::JsonNode root = base::JsonNode::parse(text);
      if (const auto* raw = root.raw()) {
        nlohmann::ordered_json copy = *raw;
        maskSecrets(copy);
        masked = copy.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      } else {
        masked = maskSecretsInText(std::string(text));
      }
    } else {
      masked = maskSecretsInText(std::string(head));
    }
    std::string shown = orin_log::quoteForLog(masked, masked.size());
    if (head.size() < text.size()) shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
  } catch (...) {
    // A log line is not worth risking the key: say only how long the text was.
    return "<" + std::to_string(text.size()) + " bytes, not shown>";
  }
}

}  // namespace orin

// Reading an analytics configuration, without side effects, and masking its keys for the log.
// The engine's OrinAnalyticsServerController and orin::Session apply what it read, so the two read
// a configuration the same way and write the same lines for a mistyped value. Also the fuzzing
// entry point.
//
// The configuration (one JSON object; keys in orin_analytic_constants.h):
//   "AnalyticsEnabled" bool   "DebugMode" bool   "AnalyticsIDs" {"FlurryID", "OneSignalID": strings}
// Booleans follow the JSON reader's rule (true/false in any case; other non-empty text true). A
// value of another JSON type is absent from the reading and named in one line of `problems`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json_node.h"
#include "sdk/core/orin_ad_types.h"

struct OrinAnalyticsConfigReading {
  bool isObject = false;                  // the text parsed into a JSON object
  std::optional<bool> analyticsEnabled;   // absent: missing or mistyped
  std::optional<bool> debugMode;
  std::optional<OrinAdAnalyticsIDS> ids;  // absent: "AnalyticsIDs" missing or mistyped
  std::vector<std::string> problems;      // one line per mistyped value, naming its key
};

namespace orin {

OrinAnalyticsConfigReading readAnalyticsConfig(const base::JsonNode& root);
OrinAnalyticsConfigReading readAnalyticsConfigText(std::string_view text);
// `text` with the values of "FlurryID" and "OneSignalID" masked as "***", quoted for one log line
// (orin_log_text.h); only the first 4096 bytes are worked on and shown.
std::string redactAnalyticsSecrets(std::string_view text);

}  // namespace orin

// libFuzzer entry: feeds arbitrary bytes to the ad configuration reader, as a hostile or broken
// ads server would. Needs no engine: the reader writes plain fields and drops its messages.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json/json_node.h"
#include "sdk/core/ads_config_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const base::JsonNode root = base::JsonNode::parse(text, &error);

  bool logs = true, all = false, test = false, retry = false;
  OrinAdNetworkIDS ids;
  OrinAdType type;
  InterstitialCaps caps;
  const AdsConfigTarget target{logs, all, test, ids, type, &retry, &caps};
  size_t messages = 0;
  const AdsConfigLog log{[&](AdsConfigLog::Who, const std::string& s) { messages += s.size(); },
                         [&](AdsConfigLog::Who, const std::string& s) { messages += s.size(); }};
  const AdsConfigOutcome outcome = applyAdsConfiguration(root, target, log);

  // What an applied configuration promises its users.
  if (outcome == AdsConfigOutcome::Disabled && (all || !logs)) __builtin_trap();
  if (outcome == AdsConfigOutcome::NotAnObject && root.isObject()) __builtin_trap();
  for (const auto* list : {&type._orinInterstitialMediation._placeHolder, &type._orinRewardedMediation._placeHolder})
    for (const PlaceHolder& ph : *list)
      if (static_cast<int32_t>(ph._placeholderName) < -1 || static_cast<int32_t>(ph._placeholderName) >= kPlaceholderCount)
        __builtin_trap();
  return 0;
}

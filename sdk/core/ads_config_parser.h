// The ad configuration reader: applies one parsed configuration object to the ads manager's
// configuration fields, in the order and with the messages the ads layer documents.
//
// It is independent of the engine (no scene, no log gate): the caller passes references to the
// fields to write and a sink for the messages, so the fuzzer and tests can drive it alone. The
// engine's AdMediationServerController wires it to the ads manager and the log gate, and
// orin::Session to its own fields and Host::log, so both read a configuration the same way.
//
// Schema (keys exact and case-sensitive, other keys ignored):
//   "OrinLogs", "AllEnabled", "TestMode": booleans (read by JsonNode::asBool's rule, so "true",
//     "FALSE" and numbers are accepted too); "AdIDs": object of identifier strings; "AdType":
//     object with "BanerAd" and "NativeRect" ({"Enabled", "Position", "Size", "Network": [..]})
//     and "Interstitial" / "Rewarded" ({"placeholder": {"<placement>": {"Network": [..]}}});
//     "RetryFailedLoads": optional boolean, missing means off (failed loads are not retried);
//     "InterstitialMinSecondsBetween", "InterstitialMaxPerSession": optional non-negative
//     numbers, the frequency caps; missing or 0 means no cap.
// A value of another JSON type than that (a string where an object stands, null or a number in
// a network list, an array for "placeholder") is treated as missing, and one error naming its
// key path is written. Nothing here throws or recurses on the input.
#pragma once

#include <functional>
#include <string>

#include "base/json/json_node.h"
#include "sdk/core/interstitial_caps.h"
#include "sdk/core/orin_ad_types.h"

struct AdsConfigTarget {
  bool& _OrinLogs;
  bool& _AllEnabled;
  bool& _TestMode;
  OrinAdNetworkIDS& _orinAdNetworkIDS;
  OrinAdType& _orinAdType;
  bool* _RetryFailedLoads = nullptr;  // optional: written when given
  InterstitialCaps* _caps = nullptr;  // optional: written when given
};

struct AdsConfigLog {
  enum class Who { Manager, Controller };  // on whose behalf a message is written
  std::function<void(Who, const std::string&)> info;
  std::function<void(Who, const std::string&)> error;

  // Both through one writer that is told which of the two a message is.
  static AdsConfigLog through(std::function<void(bool isError, Who, const std::string&)> write);
};

enum class AdsConfigOutcome {
  NotAnObject,    // nothing applied
  Disabled,       // "AllEnabled" missing or false: the empty configuration was applied
  NoAdTypes,      // flags and identifiers applied, ad records untouched
  Applied,        // everything applied: the configuration event is due
};

AdsConfigOutcome applyAdsConfiguration(const base::JsonNode& root, const AdsConfigTarget& target,
                                       const AdsConfigLog& log);
// Ads off, logging on, test mode off, empty identifiers (VungleAppID absent), fresh records.
void applyEmptyAdsConfiguration(const AdsConfigTarget& target);

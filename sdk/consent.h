// The user's consent to personalised ads and analytics, and the child-directed flag.
//
// Consent is Unknown until the game has asked (it asks once, on first start), then Granted or
// Denied; both values are kept in the prefs store ("OrinConsent": 0 unknown, 1 granted,
// 2 denied; "OrinChildDirected": 0 or 1), so the answer holds for later runs. A store without
// the keys reads Unknown and not child-directed; nothing is written until the game sets a value.
//
// What it changes:
//   - Ads: each network is given the choice before it starts (platform::ads Privacy):
//     personalised ads only with Granted and not child-directed. Ads are still shown.
//   - Analytics: only with Granted do events leave the device (and the analytics client start).
//     Until then events wait in the analytics manager's bounded queue, as events logged before
//     the configuration arrives do; granting sends them, in order; they are dropped at quit.
// A change after the networks started is passed on to them at once.
//
// Main thread only; without an engine or prefs store the values read Unknown and writes are lost.
#pragma once

#include "sdk/core/consent_state.h"


namespace sdk {

ConsentState consent();
bool childDirected();
void setConsent(ConsentState state);
void setChildDirected(bool childDirected);

// Personalised ads allowed: consent Granted and not child-directed.
bool personalisedAdsAllowed();
// Analytics events may leave the device: consent Granted.
bool analyticsAllowed();
// Hands the current choice to both ad networks (called before they start and on each change).
void passPrivacyToNetworks();

}  // namespace sdk

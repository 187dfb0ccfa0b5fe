// The user's consent to personalised ads and analytics, as the core and the engine's binding
// both keep it: Unknown until the game has asked, then Granted or Denied. Stored as the integer
// of the enumerator under the key "OrinConsent" (0 unknown, 1 granted, 2 denied); any other
// stored value reads Unknown. Part of the core; no state.
#pragma once

#include <cstdint>

enum class ConsentState : int32_t { Unknown = 0, Granted = 1, Denied = 2 };
const char* consentName(ConsentState state);  // "unknown", "granted", "denied"
ConsentState consentFromStored(int64_t value);

/*
 * Maps a consent state to its name and a stored integer to a state, falling back to unknown both
 * ways.
 */
#include "sdk/core/consent_state.h"

const char* consentName(ConsentState state) {
  switch (state) {
    case ConsentState::Granted: return "granted";
    case ConsentState::Denied: return "denied";
    default: return "unknown";
  }
}

ConsentState consentFromStored(int64_t value) {
  return value == 1 ? ConsentState::Granted : value == 2 ? ConsentState::Denied : ConsentState::Unknown;
}

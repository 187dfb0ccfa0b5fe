/*
 * Inverts the stored mute flags; the default 0 makes an absent key read as on.
 */
#include "game/state/gt_constants.h"

#include "platform/prefs/prefs.h"

namespace GTConstants {

bool IsSoundOn() { return platform::PlayerPrefs::GetInt(kKEYISSOUNDMUTE, 0) == 0; }
bool IsMusicOn() { return platform::PlayerPrefs::GetInt(kKEYISMUSICMUTE, 0) == 0; }

}  // namespace GTConstants

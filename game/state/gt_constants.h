// Game-wide constants: scene names, trigger tags, prefs-store keys, the number of levels, and
// the two sound-flag reads.
//
// Everything here is fixed for the life of the process. The prefs keys are the game's only
// persisted state; each key's value is its own name, so the store is readable by eye. Every use
// reads the store afresh (nothing is cached) and may be called from the main thread at any time
// once an Engine exists (before that, the flags read as "on").
#pragma once

#include <cstdint>
#include <limits>

namespace GTConstants {

inline constexpr int32_t TOTAL_LEVELS = 15;

// Prefs-store keys (32-bit integers). Absent keys read as 0, except kKEYMaxUnlockedLvl (1).
inline constexpr const char* kKEYISMUSICMUTE = "kKEYISMUSICMUTE";
inline constexpr const char* kKEYISSOUNDMUTE = "kKEYISSOUNDMUTE";
inline constexpr const char* kKEYMaxUnlockedLvl = "kKEYMaxUnlockedLvl";
inline constexpr const char* kKEYRATEUS = "kKEYRATEUS";
inline constexpr const char* kKEYPLAYERCONTROLSTUTORIAL = "kKEYPLAYERCONTROLSTUTORIAL";
inline constexpr const char* kKEYCARCONTROLSTUTORIAL = "kKEYCARCONTROLSTUTORIAL";
inline constexpr const char* kKEYUNLOCKONELEVEL = "kKEYUNLOCKONELEVEL";
// A prefix: the vehicle index in decimal follows ("kKEYUNLOCKEDVEHICAL10").
inline constexpr const char* kKEYUNLOCKEDVEHICAL = "kKEYUNLOCKEDVEHICAL";
inline constexpr const char* kKEYSELECTEDVEHICAL = "kKEYSELECTEDVEHICAL";
inline constexpr const char* kKEYTOTALCASH = "kKEYTOTALCASH";
// The on-screen controls setting: 0 auto (after a touch), 1 on, 2 off (game/hud/gt_touch_controls.h).
inline constexpr const char* kKEYONSCREENCONTROLS = "kKEYONSCREENCONTROLS";

// Tags of trigger volumes, compared with the other collider's tag.
inline constexpr const char* kTagDestination = "Destination";
inline constexpr const char* kTagCarPoint = "CarPoint";
inline constexpr const char* kTagPassengersPoint = "PassengersPoint";
inline constexpr const char* kTagPlayerPoint = "PlayerPoint";
inline constexpr const char* kTagPlayIntermediateCutScene = "PlayIntermediateCutScene";
inline constexpr const char* kTagPlayAnimation = "PlayAnimation";
inline constexpr const char* kTagParking = "Parking";
inline constexpr const char* kTagChangeCar = "ChangeCar";

namespace SceneNames {
inline constexpr const char* SPLASH = "Splash";
inline constexpr const char* MENUS = "Menus";
inline constexpr const char* GAMEPLAY = "Gameplay";
}  // namespace SceneNames

// True while the respective mute flag reads 0 (any other stored value means muted).
bool IsSoundOn();
bool IsMusicOn();

// a + b clamped to the 32-bit range: balances are 32-bit and must never wrap (or overflow, which
// is undefined in C++) however much a stored value was tampered with.
inline int32_t addSaturated(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace GTConstants

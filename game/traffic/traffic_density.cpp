/*
 * Reads and writes the traffic amount as an integer in the player prefs, and gives each amount a
 * label and a successor.
 */
#include "game/traffic/traffic_density.h"

#include "platform/prefs/prefs.h"

namespace traffic {

Density density() {
  const int32_t v = platform::PlayerPrefs::GetInt(kDensityKey, static_cast<int32_t>(Density::Normal));
  return v == 0 ? Density::Off : v == 1 ? Density::Low : Density::Normal;
}

void setDensity(Density d) { platform::PlayerPrefs::SetInt(kDensityKey, static_cast<int32_t>(d)); }

const char* densityName(Density d) {
  switch (d) {
    case Density::Off: return "OFF";
    case Density::Low: return "LOW";
    case Density::Normal: break;
  }
  // Normal leaves the switch to end up here, and so would a value outside the enum.
  return "NORMAL";
}

Density nextDensity(Density d) {
  return d == Density::Off ? Density::Low : d == Density::Low ? Density::Normal : Density::Off;
}

}  // namespace traffic

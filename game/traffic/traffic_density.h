// How much traffic the city has: a setting kept in the prefs ("TrafficDensity": 0 Off, 1 Low,
// 2 Normal; missing or anything else reads as Normal), stepped through by the Settings panel
// and read by TrafficSystem when a level starts.
#pragma once

#include <cstdint>

namespace traffic {

enum class Density : int32_t { Off = 0, Low = 1, Normal = 2 };

inline constexpr const char* kDensityKey = "TrafficDensity";

Density density();
void setDensity(Density d);
const char* densityName(Density d);  // "OFF", "LOW", "NORMAL"
Density nextDensity(Density d);      // Off -> Low -> Normal -> Off

}  // namespace traffic

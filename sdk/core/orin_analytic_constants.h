// OrinAnalyticConstants: the keys of the analytics configuration text and the name of its
// packaged copy. Keys are matched exactly (case-sensitive). Header-only, no state.
#pragma once

namespace OrinAnalyticConstants {
// Packaged configuration among the application's resources (assets/resources/AnalyticsData.json).
inline constexpr const char* FILE_PATH_AnalyticData = "AnalyticsData";
inline constexpr const char* KEY_AnalyticsEnabled = "AnalyticsEnabled";
inline constexpr const char* KEY_DebugMode = "DebugMode";
inline constexpr const char* KEY_AnalyticsIDs = "AnalyticsIDs";
// Declared for configuration authors; no section of that name is read.
inline constexpr const char* KEY_Flurry = "Flurry";
inline constexpr const char* KEY_FlurryID = "FlurryID";
inline constexpr const char* KEY_OneSignalID = "OneSignalID";
}  // namespace OrinAnalyticConstants

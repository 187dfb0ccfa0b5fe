// OrinConstants: the keys and values of the ad configuration text, the packaged resource name,
// the ads-server base addresses and the published test identifiers of the AdMob sandbox.
//
// Keys are matched exactly (case-sensitive). "BanerAd" (one n) and "placeholder" (lower case)
// are spelled so in the configuration text.
//
// The four base addresses are the packaged defaults of the settings (sdk_settings.h): absolute
// secure addresses ending in a slash. A local server or a test replaces the one behind the chosen
// domain with an override (sdk::setAdsBaseUrlOverride, the app's --ads-base-url).
//
// Engine-free (part of the core). Main thread only for the addresses; the keys are immutable.
#pragma once

#include <optional>
#include <string>

namespace OrinConstants {
inline constexpr const char* KEY_OrinLogs = "OrinLogs";
inline constexpr const char* KEY_AllEnabled = "AllEnabled";
inline constexpr const char* KEY_TestMode = "TestMode";
// Optional: retry failed ad loads with a growing wait (see OrinAdsManager::retryDelaySeconds).
inline constexpr const char* KEY_RetryFailedLoads = "RetryFailedLoads";
// Optional frequency caps of interstitials (see OrinAdsManager::ShowInterstitial).
inline constexpr const char* KEY_InterstitialMinSecondsBetween = "InterstitialMinSecondsBetween";
inline constexpr const char* KEY_InterstitialMaxPerSession = "InterstitialMaxPerSession";
inline constexpr const char* KEY_ADTYPE = "AdType";
inline constexpr const char* KEY_AdIDs = "AdIDs";
inline constexpr const char* KEY_BanerAd = "BanerAd";
inline constexpr const char* KEY_Interstitial = "Interstitial";
inline constexpr const char* KEY_Rewarded = "Rewarded";
inline constexpr const char* KEY_NativeRect = "NativeRect";
inline constexpr const char* KEY_Enabled = "Enabled";
inline constexpr const char* KEY_Position = "Position";
inline constexpr const char* KEY_Size = "Size";
inline constexpr const char* KEY_Network = "Network";
inline constexpr const char* KEY_placeholder = "placeholder";

// Ads-server base addresses (settings; see the header comment).
inline std::string KEY_TALVERA_DOT_COM = "https://ads.talvera.com/";
inline std::string KEY_BRENHOLT_DOT_COM = "https://ads.brenholt.com/";
inline std::string KEY_MOSSVALE_DOT_COM = "https://ads.mossvale.com/";
inline std::string KEY_KESTROW_DOT_COM = "https://ads.kestrow.com/";

inline constexpr const char* KEY_BannerPos_TopRight = "TopRight";
inline constexpr const char* KEY_BannerPos_TopLeft = "TopLeft";
inline constexpr const char* KEY_BannerPos_TopCentre = "TopCentre";
inline constexpr const char* KEY_BannerPos_BottomRight = "BottomRight";
inline constexpr const char* KEY_BannerPos_BottomLeft = "BottomLeft";
inline constexpr const char* KEY_BannerPos_BottomCentre = "BottomCentre";
inline constexpr const char* KEY_BannerSize_Banner = "Banner";
inline constexpr const char* KEY_BannerSize_MediumRectangle = "MediumRectangle";
inline constexpr const char* KEY_BannerSize_IABBanner = "IABBanner";
inline constexpr const char* KEY_BannerSize_Leaderboard = "Leaderboard";
inline constexpr const char* KEY_BannerSize_SmartBanner = "SmartBanner";

inline constexpr const char* KEY_Admob = "Admob";
inline constexpr const char* KEY_Unity = "Unity";
inline constexpr const char* KEY_OrinAds = "OrinAds";
inline constexpr const char* KEY_Facebook = "Facebook";
inline constexpr const char* KEY_IronSource = "IronSource";
inline constexpr const char* KEY_Applovin = "Applovin";
inline constexpr const char* KEY_Vungle = "Vungle";
inline constexpr const char* KEY_Mopub = "Mopub";

inline constexpr const char* KEY_AdmobAppID = "AdmobAppID";
inline constexpr const char* KEY_AdmobBannerID = "AdmobBannerID";
inline constexpr const char* KEY_AdmobInterstitialID = "AdmobInterstitialID";
inline constexpr const char* KEY_AdmobRewardedID = "AdmobRewardedID";
inline constexpr const char* KEY_AdmobNativeRectID = "AdmobNativeRectID";
inline constexpr const char* KEY_UnityAppID = "UnityAppID";
inline constexpr const char* KEY_FBBannerID = "FBBannerID";
inline constexpr const char* KEY_FBInterID = "FBInterID";
inline constexpr const char* KEY_FBRewardedID = "FBRewardedID";
inline constexpr const char* KEY_ISAPPID = "ISAPPID";
inline constexpr const char* KEY_AppLovinSDKKey = "AppLovinSDKKey";
inline constexpr const char* KEY_VungleAppID = "VungleAppID";
inline constexpr const char* KEY_MopubBannerID = "MopubBannerID";
inline constexpr const char* KEY_MopubInterstitialID = "MopubInterstitialID";
inline constexpr const char* KEY_MopubRewardedID = "MopubRewardedID";

inline constexpr const char* KEY_PHMainMenuPlay = "MainMenuPlay";
inline constexpr const char* KEY_PHLvlSelectNext = "LvlSelectNext";
inline constexpr const char* KEY_PHItemSelectNext = "ItemSelectNext";
inline constexpr const char* KEY_PHGamePlayComplete = "GamePlayComplete";
inline constexpr const char* KEY_PHGamePlayFail = "GamePlayFail";
inline constexpr const char* KEY_PHSettingsBtn = "SettingsBtn";
inline constexpr const char* KEY_PHHomeBtn = "HomeBtn";
inline constexpr const char* KEY_PHRetryBtn = "RetryBtn";
inline constexpr const char* KEY_PHPauseBtn = "PauseBtn";
inline constexpr const char* KEY_PHLocation1 = "Location1";
inline constexpr const char* KEY_PHLocation2 = "Location2";
inline constexpr const char* KEY_PHLocation3 = "Location3";
inline constexpr const char* KEY_PHLocation4 = "Location4";
inline constexpr const char* KEY_PHMainMenuRewarded = "MainMenuRewarded";
inline constexpr const char* KEY_PHLvlSelectionRewarded = "LvlSelectionRewarded";
inline constexpr const char* KEY_PHItemSelectionRewarded = "ItemSelectionRewarded";
inline constexpr const char* KEY_PHLvlRetryRewarded = "LvlRetryRewarded";
inline constexpr const char* KEY_PHRewardedLocation1 = "RewardedLocation1";
inline constexpr const char* KEY_PHRewardedLocation2 = "RewardedLocation2";
inline constexpr const char* KEY_PHRewardedLocation3 = "RewardedLocation3";

inline constexpr const char* FILE_PATH_ADSDATA = "AdsData";

// Test units of the AdMob sandbox, used instead of the configured ones in test mode. The native
// rectangle uses the banner unit.
inline constexpr const char* ADMOB_TEST_APP_ID = "sandbox-admob-test-app";
inline constexpr const char* ADMOB_TEST_BANNER_ID = "sandbox-admob-test-banner";
inline constexpr const char* ADMOB_TEST_INTERSTITIAL_ID = "sandbox-admob-test-interstitial";
inline constexpr const char* ADMOB_TEST_REWARDED_ID = "sandbox-admob-test-rewarded";
}  // namespace OrinConstants

namespace sdk {
// The checked form of an ads-server base address `url` (trailing slash added), or nullopt with
// *error set: an absolute http or https address with a host and no credentials, query,
// fragment, space or control character.
std::optional<std::string> normaliseAdsBaseUrl(const std::string& url, std::string* error);
}  // namespace sdk

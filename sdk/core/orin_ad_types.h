// The vocabulary of the ads layer: ad networks, placements, banner positions and sizes,
// ads-server domains, the records an ad configuration is parsed into, and the completion
// callback of a rewarded video.
//
// Enumerator values are fixed (they are stored in scene files as integers) and their names are
// output: log texts and one analytics event carry them, so `enumName()` returns the names as
// written here (`enumName()` is in orin_names.cpp). Records are plain data with public fields;
// `fields(visitor)`, a template so that the core names no engine type, makes them settable in
// this engine's scene data and visible in its developer tools. Identifier fields are optional
// texts: absent (the key was missing) and empty are both "no identifier" to every reader (see
// hasId()).
//
// Part of the core; no state; usable from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class AdNetworkName : int32_t {
  NONE = -1,
  ADMOB = 0,
  UNITY = 1,
  ORINADS = 2,
  APPLOVIN = 3,
  FACEBOOK = 4,
  IRONSOURCE = 5,
  VUNGLE = 6,
  MOPUB = 7,
};

enum class PlaceholderName : int32_t {
  NONE = -1,
  // Interstitial placements.
  MainMenuPlay = 0,
  LvlSelectNext = 1,
  ItemSelectNext = 2,
  GamePlayComplete = 3,
  GamePlayFail = 4,
  SettingsBtn = 5,
  HomeBtn = 6,
  RetryBtn = 7,
  PauseBtn = 8,
  Location1 = 9,
  Location2 = 10,
  Location3 = 11,
  Location4 = 12,
  // Rewarded placements (a naming convention only: either list may name any placement).
  MainMenuRewarded = 13,
  LvlSelectionRewarded = 14,
  ItemSelectionRewarded = 15,
  LvlRetryRewarded = 16,
  RewardedLocation1 = 17,
  RewardedLocation2 = 18,
  RewardedLocation3 = 19,
};
inline constexpr int32_t kPlaceholderCount = 20;

enum class BannerPosition : int32_t {
  NONE = -1,
  Top = 0,
  Bottom = 1,
  TopLeft = 2,
  TopRight = 3,
  BottomLeft = 4,
  BottomRight = 5,
  Center = 6,
};

// There is no value 0: a record never filled by a configuration holds 0, which every
// conversion treats like NONE.
enum class BannerSize : int32_t {
  NONE = -1,
  Banner = 1,
  MediumRectangle = 2,
  IABBanner = 3,
  Leaderboard = 4,
  SmartBanner = 5,
};

enum class DomainName : int32_t {
  NONE = 0,
  TALVERA_DOT_COM = 1,
  BRENHOLT_DOT_COM = 2,
  MOSSVALE_DOT_COM = 3,
  KESTROW_DOT_COM = 4,
};

// Enumerator names for log texts. A value outside the enumeration gives "?" plus nothing else,
// so a corrupted scene value never indexes past a table.
const char* enumName(AdNetworkName value);
const char* enumName(PlaceholderName value);
const char* enumName(BannerPosition value);
const char* enumName(BannerSize value);
const char* enumName(DomainName value);

// Called by the ads manager on the main thread when a rewarded video was watched to the end,
// with adState "incentivized_result_complete" and adTag "Orin_rewardedReceiveReward". The
// manager keeps the function after the caller's screen may be gone: capture platform::Ref
// handles and test them, never `this`.
using OnRewardedComplete = std::function<void(const std::string& adState, const std::string& adTag)>;
// The one `adState` that means the video was watched to the end: a reward is due only then.
inline constexpr const char* kRewardedCompleteState = "incentivized_result_complete";

// Absent and empty identifiers mean the same: none.
inline bool hasId(const std::optional<std::string>& id) { return id.has_value() && !id->empty(); }

struct OrinBannerMediation {
  bool _isEnabled = false;
  BannerPosition _position = BannerPosition::Top;
  BannerSize _size = static_cast<BannerSize>(0);
  std::vector<AdNetworkName> _adNetworkName;  // priority order

  template <class Visitor>
  void fields(Visitor& v) {
    v("_isEnabled", _isEnabled);
    v("_position", _position);
    v("_size", _size);
    v("_adNetworkName", _adNetworkName);
  }
};

// The native rectangle: a second, larger banner slot with the same settings.
struct OrinNativeRectMediation {
  bool _isEnabled = false;
  BannerPosition _position = BannerPosition::Top;
  BannerSize _size = static_cast<BannerSize>(0);
  std::vector<AdNetworkName> _adNetworkName;

  template <class Visitor>
  void fields(Visitor& v) {
    v("_isEnabled", _isEnabled);
    v("_position", _position);
    v("_size", _size);
    v("_adNetworkName", _adNetworkName);
  }
};

struct PlaceHolder {
  PlaceholderName _placeholderName = PlaceholderName::NONE;
  std::vector<AdNetworkName> _adNetworkName;  // networks to try, first first

  template <class Visitor>
  void fields(Visitor& v) {
    v("_placeholderName", _placeholderName);
    v("_adNetworkName", _adNetworkName);
  }
};

struct OrinInterstitialMediation {
  std::vector<PlaceHolder> _placeHolder;
  template <class Visitor>
  void fields(Visitor& v) { v("_placeHolder", _placeHolder); }
};

struct OrinRewardedMediation {
  std::vector<PlaceHolder> _placeHolder;
  template <class Visitor>
  void fields(Visitor& v) { v("_placeHolder", _placeHolder); }
};

struct OrinAdType {
  OrinBannerMediation _orinBannerMediation;
  OrinInterstitialMediation _orinInterstitialMediation;
  OrinRewardedMediation _orinRewardedMediation;
  OrinNativeRectMediation _orinNativeRectMediation;

  template <class Visitor>
  void fields(Visitor& v) {
    v("_orinBannerMediation", _orinBannerMediation);
    v("_orinInterstitialMediation", _orinInterstitialMediation);
    v("_orinRewardedMediation", _orinRewardedMediation);
    v("_orinNativeRectMediation", _orinNativeRectMediation);
  }
};

struct OrinAdNetworkIDS {
  std::optional<std::string> _admobAppID;
  std::optional<std::string> _admobBannerID;
  std::optional<std::string> _admobInterstitialID;
  std::optional<std::string> _admobRewardedID;
  std::optional<std::string> _admobNativeRectID;
  std::optional<std::string> _unityAppID;
  std::optional<std::string> _fbBannerID;
  std::optional<std::string> _fbInterID;
  std::optional<std::string> _fbRewardedID;
  std::optional<std::string> _ISAPPID;
  std::optional<std::string> _AppLovinSDKKey;
  std::optional<std::string> _VungleAppID;
  std::optional<std::string> _MopubBannerID;
  std::optional<std::string> _MopubInterstitialID;
  std::optional<std::string> _MopubRewardedID;

  template <class Visitor>
  void fields(Visitor& v) {
    v("_admobAppID", _admobAppID);
    v("_admobBannerID", _admobBannerID);
    v("_admobInterstitialID", _admobInterstitialID);
    v("_admobRewardedID", _admobRewardedID);
    v("_admobNativeRectID", _admobNativeRectID);
    v("_unityAppID", _unityAppID);
    v("_fbBannerID", _fbBannerID);
    v("_fbInterID", _fbInterID);
    v("_fbRewardedID", _fbRewardedID);
    v("_ISAPPID", _ISAPPID);
    v("_AppLovinSDKKey", _AppLovinSDKKey);
    v("_VungleAppID", _VungleAppID);
    v("_MopubBannerID", _MopubBannerID);
    v("_MopubInterstitialID", _MopubInterstitialID);
    v("_MopubRewardedID", _MopubRewardedID);
  }
};

struct OrinAdAnalyticsIDS {
  std::optional<std::string> _FlurryID;
  std::optional<std::string> _OneSignalID;  // read and kept, not used otherwise

  template <class Visitor>
  void fields(Visitor& v) {
    v("_FlurryID", _FlurryID);
    v("_OneSignalID", _OneSignalID);
  }
};


/*
 * Turns configuration strings into ads enumerators, enumerators into printable names and numbers
 * into plain decimal text, and checks the base address of the ads server. Constant tables back the
 * enumName overloads through one shared lookup; the parsers compare with the KEY_ constants
 * instead, except the placeholder parser, which reads its name table backwards. Bad input is not
 * reported by exceptions: parsers fall back to a fixed enumerator, number formatting to "0", and
 * the address check returns nullopt with a reason. The one piece of lasting state is the generator
 * inside RandomQueryNumber.
 */
#include "sdk/core/orin_names.h"

#include <array>
#include <cctype>
#include <charconv>
#include <random>
#include <utility>

#include "sdk/core/orin_constants.h"

namespace {
// Scans the table in order and returns the stored pointer, a string literal valid for the whole
// run, so callers neither free nor copy it. A value outside the table, such as an integer cast to
// the enumeration, gives "?" rather than null, which keeps the result usable in string building.
template <class E, size_t N>
const char* nameIn(const std::array<std::pair<E, const char*>, N>& table, E value) {
  for (const auto& [e, name] : table)
    if (e == value) return name;
  return "?";
}

constexpr std::array<std::pair<AdNetworkName, const char*>, 9> kNetworkNames{{
    {AdNetworkName::NONE, "NONE"},
    {AdNetworkName::ADMOB, "ADMOB"},
    {AdNetworkName::UNITY, "UNITY"},
    {AdNetworkName::ORINADS, "ORINADS"},
    {AdNetworkName::APPLOVIN, "APPLOVIN"},
    {AdNetworkName::FACEBOOK, "FACEBOOK"},
    {AdNetworkName::IRONSOURCE, "IRONSOURCE"},
    {AdNetworkName::VUNGLE, "VUNGLE"},
    {AdNetworkName::MOPUB, "MOPUB"},
}};

// Used in both directions: enumName prints from it and GetPlaceholderNameEnumFromString matches
// configuration text against it, so changing a text here also changes which strings are accepted.
// The size is NONE plus twenty placements and must grow with the list, since surplus entries do
// not compile.
constexpr std::array<std::pair<PlaceholderName, const char*>, 21> kPlaceholderNames{{
    {PlaceholderName::NONE, "NONE"},
    {PlaceholderName::MainMenuPlay, "MainMenuPlay"},
    {PlaceholderName::LvlSelectNext, "LvlSelectNext"},
    {PlaceholderName::ItemSelectNext, "ItemSelectNext"},
    {PlaceholderName::GamePlayComplete, "GamePlayComplete"},
    {PlaceholderName::GamePlayFail, "GamePlayFail"},
    {PlaceholderName::SettingsBtn, "SettingsBtn"},
    {PlaceholderName::HomeBtn, "HomeBtn"},
    {PlaceholderName::RetryBtn, "RetryBtn"},
    {PlaceholderName::PauseBtn, "PauseBtn"},
    {PlaceholderName::Location1, "Location1"},
    {PlaceholderName::Location2, "Location2"},
    {PlaceholderName::Location3, "Location3"},
    {PlaceholderName::Location4, "Location4"},
    {PlaceholderName::MainMenuRewarded, "MainMenuRewarded"},
    {PlaceholderName::LvlSelectionRewarded, "LvlSelectionRewarded"},
    {PlaceholderName::ItemSelectionRewarded, "ItemSelectionRewarded"},
    {PlaceholderName::LvlRetryRewarded, "LvlRetryRewarded"},
    {PlaceholderName::RewardedLocation1, "RewardedLocation1"},
    {PlaceholderName::RewardedLocation2, "RewardedLocation2"},
    {PlaceholderName::RewardedLocation3, "RewardedLocation3"},
}};

constexpr std::array<std::pair<BannerPosition, const char*>, 8> kPositionNames{{
    {BannerPosition::NONE, "NONE"},
    {BannerPosition::Top, "Top"},
    {BannerPosition::Bottom, "Bottom"},
    {BannerPosition::TopLeft, "TopLeft"},
    {BannerPosition::TopRight, "TopRight"},
    {BannerPosition::BottomLeft, "BottomLeft"},
    {BannerPosition::BottomRight, "BottomRight"},
    {BannerPosition::Center, "Center"},
}};

constexpr std::array<std::pair<BannerSize, const char*>, 6> kSizeNames{{
    {BannerSize::NONE, "NONE"},
    {BannerSize::Banner, "Banner"},
    {BannerSize::MediumRectangle, "MediumRectangle"},
    {BannerSize::IABBanner, "IABBanner"},
    {BannerSize::Leaderboard, "Leaderboard"},
    {BannerSize::SmartBanner, "SmartBanner"},
}};

constexpr std::array<std::pair<DomainName, const char*>, 5> kDomainNames{{
    {DomainName::NONE, "NONE"},
    {DomainName::TALVERA_DOT_COM, "TALVERA_DOT_COM"},
    {DomainName::BRENHOLT_DOT_COM, "BRENHOLT_DOT_COM"},
    {DomainName::MOSSVALE_DOT_COM, "MOSSVALE_DOT_COM"},
    {DomainName::KESTROW_DOT_COM, "KESTROW_DOT_COM"},
}};

}  // namespace

const char* enumName(AdNetworkName value) { return nameIn(kNetworkNames, value); }
const char* enumName(PlaceholderName value) { return nameIn(kPlaceholderNames, value); }
const char* enumName(BannerPosition value) { return nameIn(kPositionNames, value); }
const char* enumName(BannerSize value) { return nameIn(kSizeNames, value); }
const char* enumName(DomainName value) { return nameIn(kDomainNames, value); }

namespace OrinUtils {

// Compares with the KEY_ spellings, not with the texts of kNetworkNames, so a name printed by
// enumName need not parse back.
AdNetworkName GetNetworkNameEnumFromString(std::optional<std::string_view> text) {
  if (!text) return AdNetworkName::NONE;
  using namespace OrinConstants;
  // "Vungle" is deliberately not here: that network has no code behind it.
  if (*text == KEY_Admob) return AdNetworkName::ADMOB;
  if (*text == KEY_Unity) return AdNetworkName::UNITY;
  if (*text == KEY_OrinAds) return AdNetworkName::ORINADS;
  if (*text == KEY_Applovin) return AdNetworkName::APPLOVIN;
  if (*text == KEY_Facebook) return AdNetworkName::FACEBOOK;
  if (*text == KEY_IronSource) return AdNetworkName::IRONSOURCE;
  if (*text == KEY_Mopub) return AdNetworkName::MOPUB;
  return AdNetworkName::NONE;
}

PlaceholderName GetPlaceholderNameEnumFromString(std::optional<std::string_view> text) {
  if (!text) return PlaceholderName::NONE;
  for (const auto& [value, name] : kPlaceholderNames)
    if (value != PlaceholderName::NONE && *text == name) return value;
  return PlaceholderName::NONE;
}

BannerPosition GetBannerPositionEnumFromString(std::optional<std::string_view> text) {
  if (!text) return BannerPosition::Top;
  using namespace OrinConstants;
  if (*text == KEY_BannerPos_TopCentre) return BannerPosition::Top;
  if (*text == KEY_BannerPos_TopLeft) return BannerPosition::TopLeft;
  if (*text == KEY_BannerPos_TopRight) return BannerPosition::TopRight;
  if (*text == KEY_BannerPos_BottomCentre) return BannerPosition::Bottom;
  if (*text == KEY_BannerPos_BottomLeft) return BannerPosition::BottomLeft;
  if (*text == KEY_BannerPos_BottomRight) return BannerPosition::BottomRight;
  return BannerPosition::Top;
}

BannerSize GetBannerSizeEnumFromString(std::optional<std::string_view> text) {
  if (!text) return BannerSize::Banner;
  using namespace OrinConstants;
  if (*text == KEY_BannerSize_Banner) return BannerSize::Banner;
  if (*text == KEY_BannerSize_IABBanner) return BannerSize::IABBanner;
  if (*text == KEY_BannerSize_Leaderboard) return BannerSize::Leaderboard;
  if (*text == KEY_BannerSize_MediumRectangle) return BannerSize::MediumRectangle;
  if (*text == KEY_BannerSize_SmartBanner) return BannerSize::SmartBanner;
  return BannerSize::Banner;
}

std::string RandomQueryNumber() {
  // Seeded once, on the first call; later calls continue the same sequence.
  static std::mt19937_64 engine{std::random_device{}()};
  std::uniform_real_distribution<double> dist(0.0, 100.0);
  // The smallest non-zero draw is about 100 / 2^64, or 5.4e-18; in fixed form that is 17 zeros
  // after the point and up to 17 digits, some 36 characters, so 64 is enough.
  char buf[64];
  // Fixed notation, independent of the locale: never "1e-05".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, dist(engine), std::chars_format::fixed);
  if (ec != std::errc{}) return "0";
  return std::string(buf, end);
}

// Without a precision argument to_chars picks the fewest digits that read back exactly: 0.1 gives
// "0.1" and 1e21 gives "1000000000000000000000". Tiny values come out longest, and 5e-324 with its
// 326 characters still fits the buffer.
std::string DecimalText(double value) {
  char buf[400];  // the longest fixed form of a double has about 310 digits
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

}  // namespace OrinUtils

namespace sdk {

std::optional<std::string> normaliseAdsBaseUrl(const std::string& url, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = "ads base URL \"" + url + "\" refused: " + why;
    return std::nullopt;
  };
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and be
  // refused as control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return fail("it contains a space or a control character");
  std::string lower;
  for (size_t i = 0; i < url.size() && i < 8; ++i) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
  size_t hostStart = 0;
  if (lower.rfind("https://", 0) == 0) hostStart = 8;
  else if (lower.rfind("http://", 0) == 0) hostStart = 7;
  else return fail("use an absolute http:// or https:// address, e.g. http://127.0.0.1:8000/");
  const size_t hostEnd = url.find('/', hostStart);
  const std::string host = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
  if (host.empty() || host.find('@') != std::string::npos)
    return fail("it names no host (or carries user credentials)");
  // With a "?" or "#" in the base, the appended path would land in the query or fragment and the
  // server would not see it as a path.
  if (url.find_first_of("?#") != std::string::npos)
    return fail("it carries a query or fragment; the SDK appends paths to it");
  std::string out = url;
  if (out.back() != '/') out += '/';
  return out;
}

}  // namespace sdk

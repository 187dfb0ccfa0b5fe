/*
 * Feeds the developer tools with the current state of the ads, analytics and cross-promotion
 * objects. Each add function registers a callback through addPanelFor; when that callback runs, it
 * gathers the owner's values, partly into small local structs whose fields methods hand name and
 * value pairs to the visitor. Rows are rebuilt on every run, so no panel state is cached here and
 * nothing needs refreshing when a manager changes.
 */
#include "sdk/devtools_panels.h"

#include <string>
#include <vector>

#include "platform/analytics/analytics.h"
#include "platform/devtools/devtools.h"
#include "sdk/ads/cross_promo_server_controller.h"
#include "sdk/ads/orin_ads_manager.h"
#include "sdk/analytics/orin_analytics_manager.h"

namespace sdk {

namespace {

// The initial values are what a network without a recorded attempt shows: last "none", at 0 and an
// empty detail.
struct NetworkRow {
  std::string network, last = "none";
  double at = 0;
  std::string detail;
  void fields(platform::FieldVisitor& v) {
    v("network", network);
    v("last", last);
    v("at", at);
    v("detail", detail);
  }
};

struct PlacementRow {
  std::string placement;
  std::vector<NetworkRow> networks;
  void fields(platform::FieldVisitor& v) {
    v("placement", placement);
    v("networks", networks);
  }
};

// Keeps the order of the given list and adds a row for each entry, tried or not. With two networks
// of which only the second has an attempt for this format, the first row reads "none" at 0 and the
// second carries the attempt's result, time and detail.
std::vector<NetworkRow> networkRows(const OrinAdsManager& m, const std::vector<AdNetworkName>& order, AdFormat format) {
  std::vector<NetworkRow> rows;
  for (AdNetworkName n : order) {
    NetworkRow row;
    row.network = enumName(n);
    if (const AdAttempt* a = m.attempts().last(n, format)) {
      row.last = attemptResultName(a->result);
      row.at = a->time;
      row.detail = a->detail;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Attempts are looked up by network and format, not by placement, so two placements that list the
// same network show the same last attempt.
std::vector<PlacementRow> placementRows(const OrinAdsManager& m, const std::vector<PlaceHolder>& list, AdFormat format) {
  std::vector<PlacementRow> rows;
  for (const PlaceHolder& p : list) rows.push_back({enumName(p._placeholderName), networkRows(m, p._adNetworkName, format)});
  return rows;
}

void adsPanel(OrinAdsManager& m, platform::FieldVisitor& v) {
  // Filled by position below: four adjacent bools mean that a reordered member would still compile
  // but show its value under the wrong name.
  struct Configuration {
    std::string source;
    bool settled, enabled, testMode, retryFailedLoads;
    void fields(platform::FieldVisitor& v) {
      v("source", source);
      v("settled", settled);
      v("enabled", enabled);
      v("testMode", testMode);
      v("retryFailedLoads", retryFailedLoads);
    }
  } config{configSourceName(m.configurationSource()), m.isConfigurationSettled(), m._AllEnabled, m._TestMode,
           m._RetryFailedLoads};
  struct View {
    bool enabled;
    std::string current;
    std::vector<NetworkRow> networks;
    void fields(platform::FieldVisitor& v) {
      v("enabled", enabled);
      v("current", current);
      v("networks", networks);
    }
  };
  const OrinAdType& t = m._orinAdType;
  auto interstitials = placementRows(m, t._orinInterstitialMediation._placeHolder, AdFormat::Interstitial);
  auto rewarded = placementRows(m, t._orinRewardedMediation._placeHolder, AdFormat::Rewarded);
  // The network rows are built whether or not the mediation is enabled, so a disabled banner still
  // shows its order and past attempts.
  View banner{t._orinBannerMediation._isEnabled, enumName(m._currentBannerNetwork),
              networkRows(m, t._orinBannerMediation._adNetworkName, AdFormat::Banner)};
  View native{t._orinNativeRectMediation._isEnabled, enumName(m._currentNativeRectNetwork),
              networkRows(m, t._orinNativeRectMediation._adNetworkName, AdFormat::NativeRect)};
  v("configuration", config);
  v("interstitials", interstitials);
  v("rewarded", rewarded);
  v("banner", banner);
  v("nativeRect", native);
}

void analyticsPanel(OrinAnalyticsManager& m, platform::FieldVisitor& v) {
  struct Configuration {
    std::string source;
    bool enabled, debugMode;
    std::string key;
    bool sessionStarted;
    void fields(platform::FieldVisitor& v) {
      v("source", source);
      v("enabled", enabled);
      v("debugMode", debugMode);
      v("key", key);
      v("sessionStarted", sessionStarted);
    }
  } config{configSourceName(m.configurationSource()), m._AnalyticsEnabled, m._DebugMode,
           hasId(m._adAnalyticsIDS._FlurryID) ? "set" : "not set", platform::analytics::isStarted()};
  int32_t pending = static_cast<int32_t>(m.pendingEventCount());
  // Copied through reverse iterators to turn the list round: events stored as A, B, C are shown as
  // C, B, A.
  std::vector<OrinAnalyticsManager::LoggedEvent> events(m.recentEvents().rbegin(), m.recentEvents().rend());
  v("configuration", config);
  v("pendingEvents", pending);
  v("lastEvents", events);
}

void crossPromoPanel(CrossPromotionServerController& c, platform::FieldVisitor& v) {
  bool running = c.passRunning();
  CrossPromotionServerController::PromotedLists lists = c.promoted();
  v("group", c.group);
  v("enabled", c.IsEnabled);
  v("passRunning", running);
  v("lists", lists);
}

// T is deduced from both the owner and the draw function, so pairing a manager with another
// manager's panel function does not compile.
template <class T>
void addPanelFor(const char* title, T& owner, void (*draw)(T&, platform::FieldVisitor&)) {
  // The callback can outlive the owner, so it captures a Ref and looks the object up on each run;
  // capturing the plain reference would leave it dangling.
  platform::devtools::addPanel(title, [self = platform::Ref<T>(&owner), draw](platform::FieldVisitor& v) {
    if (T* live = self.get()) draw(*live, v);
  });
}

}  // namespace

void addAdsPanel(OrinAdsManager& manager) { addPanelFor(kAdsPanel, manager, &adsPanel); }
void addAnalyticsPanel(OrinAnalyticsManager& manager) { addPanelFor(kAnalyticsPanel, manager, &analyticsPanel); }
void addCrossPromoPanel(CrossPromotionServerController& controller) {
  addPanelFor(kCrossPromoPanel, controller, &crossPromoPanel);
}

}  // namespace sdk

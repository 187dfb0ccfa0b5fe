// The cross-promotion interstitial as the ads manager's ORINADS network: the prefab widget fed
// by the catalogue event, shown through a placement, closed by its own close control.
#include "tests/sdk/test_ads_fixture.h"

#include "platform/core/scene_data.h"
#include "platform/ui/ui.h"
#include "sdk/ads/cross_promo_interstitial.h"
#include "sdk/ads/cross_promo_server_controller.h"
#include "sdk/register_types.h"

namespace {

const char* kConfig = R"({"OrinLogs": true, "AllEnabled": true,
  "AdIDs": {"AdmobAppID": "app", "AdmobBannerID": "banner", "AdmobNativeRectID": "native"},
  "AdType": {
    "BanerAd": {"Enabled": true, "Position": "TopCentre", "Size": "Banner", "Network": ["Admob"]},
    "NativeRect": {"Enabled": true, "Position": "BottomLeft", "Size": "MediumRectangle", "Network": ["Admob"]},
    "Interstitial": {"placeholder": {"GamePlayFail": {"Network": ["OrinAds"]}}}}})";

class CrossPromoAsAdNetwork : public AdsFixture {};

TEST_F(CrossPromoAsAdNetwork, PlacementShowsTheInterstitialAndRestoresTheViewsOnClose) {
  sdk::registerTypes();
  ASSERT_NE(platform::scene_data::instantiatePrefab("cross_promo/interstitial"), nullptr);
  auto* m = configuredSdk(kConfig);
  platform::Ref<CrossPromoInterstitial> widget(CrossPromoInterstitial::Instance());
  ASSERT_TRUE(widget);
  platform::Node* panel = widget->_interstitialPanel.get();
  auto* close = panel->find("Close")->getComponent<platform::Button>();

  // Before its list arrives the network has nothing: the walk passes over it.
  m->ShowInterstitial(PlaceholderName::GamePlayFail);
  EXPECT_TRUE(logs.contains(managerLine("OrinAd Ad not available")));
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(m->bannerView.isVisible());

  std::vector<AppDetails> apps = {AppDetails("https://play.google.com/store/apps/details?id=com.orin.skylinetaxi",
                                             platform::assets::makeSprite("t", 1, 1, {1, 2, 3, 255}),
                                             "com.orin.skylinetaxi")};
  CrossPromotionServerController::_onInterstitialLoaded.raise(apps);
  EXPECT_TRUE(logs.contains(managerLine("_onAdLoaded: Interstitial")));

  // One app: offered twice, each time over hidden AdMob views that come back on close.
  for (int impression = 0; impression < 2; ++impression) {
    SCOPED_TRACE(impression);
    m->ShowInterstitial(PlaceholderName::GamePlayFail);
    EXPECT_TRUE(panel->activeInHierarchy());
    EXPECT_TRUE(m->_isCrossInterVisible);
    EXPECT_FALSE(m->bannerView.isVisible());
    EXPECT_FALSE(m->nativeRectView.isVisible());
    ASSERT_TRUE(close->click());
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(m->_isCrossInterVisible);
    EXPECT_TRUE(m->bannerView.isVisible());
    EXPECT_TRUE(m->nativeRectView.isVisible());
  }

  logs.clear();
  m->ShowInterstitial(PlaceholderName::GamePlayFail);
  EXPECT_TRUE(logs.contains(managerLine("OrinAd Ad not available")));
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(m->bannerView.isVisible());
}

}  // namespace

#include "game/menus/gt_splash.h"

#include "platform/core/scene.h"
#include "sdk/ads/orin_ads_manager.h"

platform::Routine GTSplash::loadFirstScene() {
  co_await platform::WaitForSeconds{2};
  if (auto* ads = OrinAdsManager::Instance()) ads->hideNativeRect();
  platform::SceneManager::loadScene("Menus");
}

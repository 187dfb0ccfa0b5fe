/*
 * Hides the native ad either on the timed path or on early destruction; a flag keeps the second
 * from repeating the first.
 */
#include "game/menus/gt_splash.h"

#include "platform/core/scene.h"
#include "sdk/ads/orin_ads_manager.h"

void GTSplash::hideNativeRect() {
  nativeRectHidden_ = true;
  if (auto* ads = OrinAdsManager::Instance()) ads->hideNativeRect();
}

platform::Routine GTSplash::loadFirstScene() {
  co_await platform::WaitForSeconds{2};
  hideNativeRect();
  platform::SceneManager::loadScene("Menus");
}

void GTSplash::onDestroy() {
  if (!nativeRectHidden_ && !quitting_) hideNativeRect();
}

// The second ad-network client package (Unity-Ads-style calls), backed by the ads sandbox
// (sandbox.h): initialise with a game id and test-mode flag, listeners, placements that are
// loaded and then shown, and one banner.
//
// Listeners are structs of std::functions owned by the package (capture platform::Ref handles
// in them, never raw pointers to behaviours); remove one with the id `addListener` returned.
// Every listener call happens on the main thread in a later frame than the call that caused
// it, and goes to the listeners registered at that moment.
//
// A placement is ready once a load succeeded and stays ready until it is shown. `show` of a
// placement that is not ready reports a finish with ShowResult::Failed. Calls before
// `initialize` are refused with an error (loads report it through onDidError). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ads/ad_event.h"

namespace platform::ads::unityads {

enum class ShowResult { Failed, Skipped, Finished };
std::string_view showResultName(ShowResult result);  // "Failed", "Skipped", "Finished"

enum class BannerPosition { TopLeft, TopCenter, TopRight, BottomLeft, BottomCenter, BottomRight, Center };

struct Listener {
  std::function<void(const std::string& placementId)> onReady;
  std::function<void(const std::string& message)> onDidError;
  std::function<void(const std::string& placementId)> onDidStart;
  std::function<void(const std::string& placementId, ShowResult result)> onDidFinish;
  // A load of `placementId` failed (no fill, not initialised); onDidError carries the same message.
  std::function<void(const std::string& placementId, const std::string& message)> onDidFailToLoad;
};

// A second call is logged and ignored.
void initialize(std::string_view gameId, bool testMode);
bool isInitialized();
// The user's privacy choice; the last call wins, also after initialisation.
void setPrivacy(const Privacy& privacy);
Privacy privacy();
bool isTestMode();

uint64_t addListener(Listener listener);
void removeListener(uint64_t id);

void load(std::string_view placementId);
bool isReady();  // the default placement (SandboxSettings::unityDefaultPlacement)
bool isReady(std::string_view placementId);
void show();     // the default placement
void show(std::string_view placementId);

namespace banner {
void setPosition(BannerPosition position);
// Shows the banner of a ready placement; a placement that is not ready is logged and ignored.
void show(std::string_view placementId);
void hide(bool destroy = false);
bool isVisible();
}  // namespace banner

}  // namespace platform::ads::unityads

#include "app/setup.h"

#include "game/register_types.h"
#include "game/state/gt_session_manager.h"
#include "platform/ads/sandbox.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "sdk/core/orin_constants.h"
#include "sdk/sdk_settings.h"
#include "sdk/consent.h"
#include "sdk/register_types.h"

namespace app {

bool setUpGame(const Options& options, std::string* error) {
  game::registerTypes();
  sdk::registerTypes();
  // Sandbox ads take their latencies and auto-close times on the game's own unscaled clock:
  // wall time in a window, the fixed 60 Hz clock headless, so scripted runs repeat exactly.
  platform::ads::setSandboxClock([] { return platform::Time::unscaledTime(); });
  if (options.level) GTSessionManager::_selectedLvl() = *options.level;  // as the level selection would
  if (!options.adsBaseUrl.empty()) {
    std::string why;
    if (!sdk::normaliseAdsBaseUrl(options.adsBaseUrl, &why)) {
      if (error) *error = "--ads-base-url: " + why;
      return false;
    }
    sdk::setAdsBaseUrlOverride(options.adsBaseUrl);
  }
  if (!options.consent.empty()) sdk::setConsent(options.consent == "granted" ? ConsentState::Granted : ConsentState::Denied);
  return true;
}

int failWith(int code, const std::string& message) {
  platform::log::error("busduty: " + message);
  return code;
}

}  // namespace app

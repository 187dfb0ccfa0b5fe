// The ads sandbox's Unity-Ads-style package (unityads.h): initialisation, listeners, placements
// and the banner.
#include "sandbox_internal.h"

namespace platform::ads {
using namespace sandbox_impl;

// =========================================================================================
// Unity-Ads-style package
// =========================================================================================
namespace unityads {

std::string_view showResultName(ShowResult result) {
  switch (result) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
  }
  return "Unknown";
}

namespace {
// Delivers to the listeners registered when the callback runs, not when it was posted.
template <class F>
void postToListeners(F f) {
  post([f] {
    // The copy lets a listener add or remove listeners from inside its callback without breaking
    // the loop. One removed during delivery still gets this event.
    auto snapshot = st().listeners;
    for (auto& [id, listener] : snapshot) f(listener);
  });
}

// A failed load is reported twice to each listener, first as a general error and then with the
// placement id. Either callback may be unset.
void postLoadFailure(const std::string& placementId, const std::string& message) {
  postToListeners([placementId, message](const Listener& l) {
    if (l.onDidError) l.onDidError(message);
    if (l.onDidFailToLoad) l.onDidFailToLoad(placementId, message);
  });
}

void postFinish(const std::string& placement, ShowResult result) {
  postToListeners([placement, result](const Listener& l) {
    if (l.onDidFinish) l.onDidFinish(placement, result);
  });
}

ShowResult toResult(AdOutcome outcome) {
  switch (outcome) {
    case AdOutcome::Completed: return ShowResult::Finished;
    case AdOutcome::Skipped: return ShowResult::Skipped;
    case AdOutcome::Failed: return ShowResult::Failed;
  }
  return ShowResult::Failed;
}

// Only logs and returns false; telling the listeners is up to the caller. load() posts a load
// failure, show() posts a Failed finish, and banner::show() posts nothing.
bool requireInitialized(std::string_view call) {
  if (st().unityInitialized) return true;
  error("UnityAds " + std::string(call) + " refused: call unityads::initialize(gameId, testMode) first");
  return false;
}
}  // namespace

void setPrivacy(const Privacy& privacy) {
  st().unityPrivacy = privacy;
  info(std::string("UnityAds privacy: personalised ads ") + (privacy.personalisedAds ? "allowed" : "off") +
       ", child-directed " + (privacy.childDirected ? "yes" : "no"));
}

Privacy privacy() { return st().unityPrivacy; }

// Test mode is taken from the call that succeeds, and a later call cannot change it. An empty game
// id leaves the network uninitialised, so the caller can try again.
void initialize(std::string_view gameId, bool testMode) {
  if (st().unityInitialized) {
    info("UnityAds initialize(" + inQuotes(gameId) + ") ignored: already initialised");
    return;
  }
  if (gameId.empty()) {
    error("UnityAds initialize(\"\") refused: pass the game id");
    return;
  }
  st().unityInitialized = true;
  st().unityTestMode = testMode;
  info("UnityAds initialize(" + inQuotes(gameId) + ", testMode=" + (testMode ? "true" : "false") + ")");
}

bool isInitialized() { return st().unityInitialized; }
bool isTestMode() { return st().unityTestMode; }

// Ids count up from 1 and are not reused until a reset, so 0 can stand for "no listener". The
// listener also receives events that were posted before it was added but not yet delivered.
uint64_t addListener(Listener listener) {
  st().listeners.emplace_back(++st().lastListenerId, std::move(listener));
  info("UnityAds addListener -> " + std::to_string(st().lastListenerId));
  return st().lastListenerId;
}

// An unknown id removes nothing and is still logged. Events already posted but not yet delivered
// no longer reach the removed listener.
void removeListener(uint64_t id) {
  std::erase_if(st().listeners, [id](const auto& l) { return l.first == id; });
  info("UnityAds removeListener(" + std::to_string(id) + ")");
}

void load(std::string_view placementId) {
  info("UnityAds load(" + inQuotes(placementId) + ")");
  if (!requireInitialized("load(" + inQuotes(placementId) + ")")) {
    postLoadFailure(std::string(placementId),
                    "Unity Ads is not initialised; placement " + std::string(placementId) + " was not loaded");
    return;
  }
  // Adds the placement as not ready, but leaves an existing entry alone, so loading a ready
  // placement again does not make it unready in the meantime.
  st().placements.try_emplace(std::string(placementId));
  const bool fail = drawLoadFailure();
  std::string id(placementId);
  schedule(st().settings.latencySeconds, [id, fail] {
    // Finds the entry by id again, so nothing has to point into the map during the latency.
    auto it = st().placements.find(id);
    if (it == st().placements.end()) return;
    // A failed load does not touch `ready`, so an earlier successful load stays usable.
    if (fail) {
      info("UnityAds placement " + inQuotes(id) + ": failed to load (no fill)");
      postLoadFailure(id, "Placement " + id + " failed to load: no fill");
      return;
    }
    it->second.ready = true;
    info("UnityAds placement " + inQuotes(id) + ": ready");
    postToListeners([id](const Listener& l) {
      if (l.onReady) l.onReady(id);
    });
  });
}

bool isReady() { return isReady(st().settings.unityDefaultPlacement); }

// An unknown placement is simply not ready, and asking does not create an entry. The map's
// std::less<> comparator allows the lookup by string_view without building a string.
bool isReady(std::string_view placementId) {
  if (!st().unityInitialized) return false;
  auto it = st().placements.find(placementId);
  return it != st().placements.end() && it->second.ready;
}

void show() { show(st().settings.unityDefaultPlacement); }

// Every path that does not start the ad posts a Failed finish without onDidStart, so a caller
// waiting for onDidFinish is not left hanging.
void show(std::string_view placementId) {
  // Copied because the callbacks run after this call, when the caller's text behind the view may
  // be gone.
  std::string id(placementId);
  info("UnityAds show(" + inQuotes(id) + ")");
  if (!requireInitialized("show(" + inQuotes(id) + ")")) {
    postFinish(id, ShowResult::Failed);
    return;
  }
  auto it = st().placements.find(id);
  if (it == st().placements.end() || !it->second.ready) {
    info("UnityAds placement " + inQuotes(id) + ": not ready; finished as Failed");
    postFinish(id, ShowResult::Failed);
    return;
  }
  if (st().onScreen) {
    error("UnityAds show(" + inQuotes(id) + ") refused: another full-screen ad is on screen");
    postFinish(id, ShowResult::Failed);
    return;
  }
  it->second.ready = false;  // one load serves one show
  // Placements do not record whether they are rewarded, so this setting applies to all of them.
  // The load is already used up here, and the placement must be loaded again.
  if (st().settings.rewardedOutcome == AdOutcome::Failed) {
    info("UnityAds placement " + inQuotes(id) + ": failed to play (sandbox rewardedOutcome=failed)");
    postFinish(id, ShowResult::Failed);
    return;
  }
  // No keep-alive object is needed: a placement is known only by its id, which the finish callback
  // holds as its own copy.
  putOnScreen({AdNetwork::UnityAds, AdKind::UnityPlacement, id}, true, nullptr,
              [id](AdOutcome outcome) { postFinish(id, toResult(outcome)); });
  postToListeners([id](const Listener& l) {
    if (l.onDidStart) l.onDidStart(id);
  });
}

namespace banner {
// Needs neither initialisation nor a visible banner. The position is stored and applies to
// whichever placement is shown.
void setPosition(BannerPosition position) {
  st().unityBannerPosition = position;
  info("UnityAds banner setPosition(" + std::string(positionName(toScreen(position))) + ")");
}

// Unlike the full-screen show(), this does not use up the load, so the placement stays ready. A
// refused call changes nothing, and a banner already visible remains.
void show(std::string_view placementId) {
  info("UnityAds banner show(" + inQuotes(placementId) + ")");
  if (!requireInitialized("banner show")) return;
  if (!isReady(placementId)) {
    info("UnityAds banner placement " + inQuotes(placementId) + " is not ready; nothing shown");
    return;
  }
  st().unityBannerPlacement = std::string(placementId);
  st().unityBannerVisible = true;
}

void hide(bool destroy) {
  info(std::string("UnityAds banner hide(destroy=") + (destroy ? "true" : "false") + ")");
  st().unityBannerVisible = false;
  // Without `destroy` the placement id is kept and only the visible flag drops. Showing the banner
  // again takes an id in either case.
  if (destroy) st().unityBannerPlacement.clear();
}

bool isVisible() { return st().unityBannerVisible; }
}  // namespace banner

}  // namespace unityads
}  // namespace platform::ads

// CrossPromotionServerController: downloads the cross-promotion catalogue and its pictures.
//
// Lifetime: the first controller keeps its node across scene loads (a pass takes several
// requests, far longer than a splash on a slow network, and must finish wherever the player
// is); a later copy removes its node. Deactivating or destroying the node stops the pass, and
// the log says so ("Cross-promotion pass stopped ..."), unless the application is quitting.
//
// Each time its node is enabled it runs one pass against the ads server chosen by the SDK host
// (OrinAllPluginsDonotDestroy::_domianNameURL), under B = base + "CrossPromotion/":
//   1. group  B + "GroupsController.php?unique_identifier=" + id   -> this game's group name
//      switch B + "EnableController.php?unique_identifier=" + id   -> "1" when switched on
//   2. catalogue B + "MoreApps.json?random=r": {group: [package identifier, ...]}
//   3. three picture passes side by side (icons .png, interstitials .jpg, banners .jpg), one
//      request at a time each, then one event per kind with the apps whose picture decoded.
// Lists keep the catalogue's order without this game's own identifier.
//
// Everything from the server is outside input: the group and switch answers are compared, never
// trimmed or interpreted further; a package identifier must have the Android package-name form
// (dot-joined segments of [A-Za-z][A-Za-z0-9_]*, at least two) before it reaches a request path
// or a store link, and an entry that fails is left out with an error naming it. At most
// `maxPromotedGames` valid entries are kept (three picture downloads each); the rest are left out
// with one error saying how many.
//
// Pictures: each kind has the largest size its widget can show (`iconMaxSize`,
// `interstitialMaxSize`, `bannerMaxSize`); a picture whose header claims more is refused with a
// log line before anything is decoded, and so is one that would take the decoded pictures of the
// pass past `maxDecodedBytes`. Decoding runs on a worker thread: the routine hands the worker a
// copy of the bytes, polls the result once per frame and builds the sprite on the main thread,
// so no frame waits on a decode and the worker touches no widget or node; meanwhile it keeps a
// real-time hold, as a web request does, so a headless run's clock does not race past it. A routine stopped
// mid-decode (its node destroyed, the engine shutting down) waits for that one decode to end
// before its frame goes. A picture that does not decode counts as a failed picture.
//
// Events (static; a list of AppDetails, handed over whole, raised at most once per pass and only
// with at least one app): _onCrossPromoIconLoaded, _onInterstitialLoaded,
// _onCrossPromoBannerLoaded. Subscribers that start after a raise get nothing for that pass.
// Diagnostics go through the OrinLogsManager gate. Nothing is stored on the device.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/event.h"
#include "platform/core/node.h"
#include "sdk/ads/app_details.h"
#include "sdk/core/orin_ad_types.h"

namespace sdk {
class SdkState;
}

class CrossPromotionServerController final : public platform::Behaviour {
  BD_TYPE(CrossPromotionServerController)
 public:
  using AppList = std::vector<AppDetails>;
  static inline platform::Event<const AppList&> _onCrossPromoIconLoaded;
  static inline platform::Event<const AppList&> _onInterstitialLoaded;
  static inline platform::Event<const AppList&> _onCrossPromoBannerLoaded;

  AppList CrossPromotionApps;  // kept for scene data written against it; never filled
  std::string googleStoreBaseURL = "https://play.google.com/store/apps/details?id=";
  std::string appStoreBaseURL = "https://apps.apple.com/app/id";
  std::string storeBaseURL;
  std::string baseURL;
  platform::Sprite texture;  // the last decoded picture
  std::string packagesURL = "MoreApps.json";
  std::string controllerName = "GroupsController.php?unique_identifier=";
  std::string controllerName2 = "EnableController.php?unique_identifier=";
  std::string crossPromoURL = "CrossPromotion/";
  std::string iconsURL = "Icons/";
  std::string iconsExtention = ".png";
  std::string InterStitialURL = "Interstitials/";
  std::string InterStitialExtention = ".jpg";
  std::string BannerURL = "Banner/";
  std::string BannerExtention = ".jpg";
  int32_t currentIndex = 0;
  std::string currentURL;
  int32_t totalApps = 0;
  std::string platform;
  std::string Name1 = "Group1", Name2 = "Group2", Name3 = "Group3", Name4 = "Group4", Name5 = "Group5";
  std::string group;
  std::string IsEnabled;

  // Seconds a single request may take before it counts as failed.
  double requestTimeout = 10.0;

  // Largest picture per kind, in pixels: what the widget shows, with room for dense screens.
  glm::vec2 iconMaxSize{512.0f, 512.0f};
  glm::vec2 interstitialMaxSize{1920.0f, 1080.0f};
  glm::vec2 bannerMaxSize{1280.0f, 256.0f};
  // Decoded bytes (4 per pixel) all pictures of one pass may take together.
  double maxDecodedBytes = 48.0 * 1024.0 * 1024.0;
  // Promoted games one pass downloads pictures for, in catalogue order.
  int32_t maxPromotedGames = 10;

  bool passRunning() const { return passRunning_; }

  // Read-only record for the developer tools: the package identifiers of the last list raised per
  // kind (each replaced when its kind's event is raised again).
  struct PromotedLists {
    std::vector<std::string> icons, interstitials, banners;
    void fields(platform::FieldVisitor& v) {
      v("icons", icons);
      v("interstitials", interstitials);
      v("banners", banners);
    }
  };
  const PromotedLists& promoted() const { return promoted_; }
  uint64_t decodedBytes() const { return decodedBytes_; }

  // Starts the group routine (on enable does this once the base address is known).
  void GetApps();

  void fields(platform::FieldVisitor& v) override;
  void inspect(platform::FieldVisitor& v) override;

  // Android package-name form: two or more dot-joined segments of [A-Za-z][A-Za-z0-9_]*.
  static bool IsValidPackageName(std::string_view name);
  // Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - . _ ~.
  static std::string UrlEncode(std::string_view value);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onApplicationQuit() override;

 private:
  enum class PictureKind { Icon, Interstitial, Banner };
  platform::Routine GetGroup();
  platform::Routine GetJSON();
  platform::Routine LoadPictures(PictureKind kind, std::vector<std::string> packages);
  void endPass();
  void reportStoppedPass();

  friend class sdk::SdkState;  // clears it when the engine goes (sdk/sdk_state.h)
  static inline platform::Ref<CrossPromotionServerController> live_;  // the one running the passes
  bool duplicate_ = false;
  bool passRunning_ = false;
  bool quitting_ = false;
  int loadersRunning_ = 0;
  uint64_t decodedBytes_ = 0;  // reserved by the pictures of the current pass
  PromotedLists promoted_;
};

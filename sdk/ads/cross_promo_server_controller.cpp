#include "sdk/devtools_panels.h"

#include "sdk/ads/cross_promo_server_controller.h"

#include <chrono>
#include <future>
#include <optional>

#include "platform/core/frame_services.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/json/json.h"
#include "platform/render/image.h"
#include "platform/net/web_request.h"
#include "sdk/ads/cross_promo_common.h"
#include "sdk/ads/orin_all_plugins_donot_destroy.h"
#include "sdk/core/orin_log_text.h"
#include "sdk/ads/orin_utils.h"
#include "sdk/sdk_settings.h"


namespace {

struct DecodeOutcome {
  std::optional<platform::DecodedImage> image;
  std::string error;
};

// A kind's largest picture; the encoded-size cap stays the decoder's own.
platform::ImageLimits limitsFor(glm::vec2 maxSize) {
  platform::ImageLimits limits;
  limits.maxWidth = std::max(1, static_cast<int>(std::min(maxSize.x, 4096.0f)));
  limits.maxHeight = std::max(1, static_cast<int>(std::min(maxSize.y, 4096.0f)));
  limits.maxPixels = static_cast<uint64_t>(limits.maxWidth) * static_cast<uint64_t>(limits.maxHeight);
  return limits;
}

}  // namespace

bool CrossPromotionServerController::IsValidPackageName(std::string_view name) {
  // Real identifiers are far shorter; the cap keeps a hostile entry out of request lines.
  if (name.empty() || name.size() > 255) return false;
  size_t segments = 0;
  size_t i = 0;
  while (true) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (i >= name.size() || !isLetter(name[i])) return false;
    ++i;
    while (i < name.size() && (isLetter(name[i]) || isDigit(name[i]) || name[i] == '_')) ++i;
    ++segments;
    if (i == name.size()) break;
    if (name[i] != '.') return false;
    ++i;
  }
  return segments >= 2;
}

std::string CrossPromotionServerController::UrlEncode(std::string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

void CrossPromotionServerController::awake() {
  // The first scene loaded again: the live controller (kept from the first load) has run its
  // pass already, so this copy removes itself instead of starting a second one. The live one
  // keeps its node across loads: on a slow network the pass ends long after the splash.
  if (!cross_promo::registerWidget(live_, *this)) {
    duplicate_ = true;
    return;
  }
  sdk::addCrossPromoPanel(*this);
  storeBaseURL = googleStoreBaseURL;
  platform = "Android";
}

void CrossPromotionServerController::onDisable() {
  // Routines stop with a deactivated or destroyed node; a behaviour disabled alone keeps them.
  const bool stopping = !node() || !node()->activeInHierarchy() || destroyPending() || node()->destroyPending();
  if (stopping) reportStoppedPass();
}

void CrossPromotionServerController::onDestroy() { reportStoppedPass(); }

void CrossPromotionServerController::onApplicationQuit() { quitting_ = true; }

void CrossPromotionServerController::reportStoppedPass() {
  if (!passRunning_) return;
  passRunning_ = false;
  if (quitting_) return;  // the whole game ends; nothing is missing from a screen
  cross_promo::debugLogError(this, "Cross-promotion pass stopped before it finished: the CrossPromotionServer "
                                   "node was deactivated or destroyed; promoted games that had not arrived "
                                   "are not shown");
}

void CrossPromotionServerController::endPass() {
  passRunning_ = false;
  loadersRunning_ = 0;
}

void CrossPromotionServerController::onEnable() {
  if (duplicate_) return;
  // One pass per enable: a pass left over from an earlier enable (the behaviour alone was
  // disabled, which keeps routines running) must not race the new one.
  stopAllRoutines();
  endPass();
  auto* host = OrinAllPluginsDonotDestroy::instance();
  baseURL = host ? OrinUtils::GetDomainStringFromEnum(host->_domianNameURL) : std::string();
  if (baseURL.empty()) {
    cross_promo::debugLogError(this, "Dear Developer Select Domain Name For Cross Promotion");
    return;
  }
  baseURL += crossPromoURL;
  GetApps();
}

void CrossPromotionServerController::GetApps() {
  try {
    passRunning_ = true;
    decodedBytes_ = 0;
    startRoutine(GetGroup());
  } catch (const std::exception& e) {
    platform::log::error(e.what());
  }
}

platform::Routine CrossPromotionServerController::GetGroup() {
  const std::string query = UrlEncode(sdk::packageName());
  // Both questions are asked, one after the other, before either answer is judged; only the
  // group request's failure stops the pass (the switch answer is compared as text below).
  auto groupRequest = platform::WebRequest::get(baseURL + controllerName + query, requestTimeout);
  co_await platform::WaitFor{*groupRequest};
  auto switchRequest = platform::WebRequest::get(baseURL + controllerName2 + query, requestTimeout);
  co_await platform::WaitFor{*switchRequest};
  if (groupRequest->isError()) {  // an HTTP error status counts as one
    cross_promo::debugLogError(this, groupRequest->error());
    endPass();
    co_return;
  }

  // Used exactly as answered: "Group2\n" is not "Group2" and "1 " is not "1".
  group = groupRequest->text();
  IsEnabled = switchRequest->text();
  if (group.find("Group") == std::string::npos) {
    cross_promo::debugLogError(this, "Package name missmatch");
    endPass();
    co_return;
  }
  if (IsEnabled != "1") {
    cross_promo::debugLog(this, "Cross Promotion Is Disabled From Server Side");
    endPass();
    co_return;
  }
  startRoutine(GetJSON());
}

platform::Routine CrossPromotionServerController::GetJSON() {
  auto request = platform::WebRequest::get(baseURL + packagesURL + "?random=" + OrinUtils::RandomQueryNumber(),
                                           requestTimeout);
  co_await platform::WaitFor{*request};
  if (request->isError()) {
    platform::log::error(request->error());
    endPass();
    co_return;
  }

  std::string parseError;
  const platform::JsonNode catalogue = platform::JsonNode::parse(request->text(), &parseError);
  if (!parseError.empty() || !catalogue.isObject()) {
    cross_promo::debugLogError(this, "Catalogue " + packagesURL + " is not a JSON object" +
                                         (parseError.empty() ? std::string() : " (" + orin_log::quoteForLog(parseError) + ")") +
                                         "; no promoted games are loaded. Fix the file on the ads server.");
    endPass();
    co_return;
  }
  if (!catalogue.has(group)) {
    cross_promo::debugLogError(this, "Catalogue " + packagesURL + " has no list for group \"" + orin_log::quoteForLog(group) +
                                         "\"; no promoted games are loaded");
    endPass();
    co_return;
  }
  const platform::JsonNode entries = catalogue[group];
  if (!entries.isArray()) {
    cross_promo::debugLogError(this, "Catalogue " + packagesURL + ": the value of group \"" + orin_log::quoteForLog(group) +
                                         "\" is not a list of package identifiers; no promoted games are loaded");
    endPass();
    co_return;
  }

  // The identifiers go into request paths and store links: only the package-name form passes.
  const std::string ownIdentifier = sdk::packageName();
  std::vector<std::string> packages;
  size_t dropped = 0;  // valid entries past maxPromotedGames: each would cost three downloads
  for (size_t i = 0; i < entries.count(); ++i) {
    const platform::JsonNode entry = entries[i];
    if (!entry.isString()) {
      cross_promo::debugLogError(this, "Catalogue " + packagesURL + ": left out entry " + std::to_string(i) +
                                           " of group \"" + orin_log::quoteForLog(group) + "\": not a text");
      continue;
    }
    std::string package = entry.asText();
    if (package == ownIdentifier) continue;  // a game never promotes itself
    if (!IsValidPackageName(package)) {
      cross_promo::debugLogError(this, "Catalogue " + packagesURL + ": left out entry \"" + orin_log::quoteForLog(package) +
                                           "\" of group \"" + orin_log::quoteForLog(group) + "\": not a package identifier");
      continue;
    }
    if (packages.size() >= static_cast<size_t>(std::max(maxPromotedGames, 0))) {
      ++dropped;
      continue;
    }
    packages.push_back(std::move(package));
  }
  if (dropped > 0)
    cross_promo::debugLogError(this, "Catalogue " + packagesURL + ": left out " + std::to_string(dropped) +
                                         " entries of group \"" + orin_log::quoteForLog(group) + "\" past the first " +
                                         std::to_string(packages.size()) + " (maxPromotedGames)");

  loadersRunning_ = 3;
  startRoutine(LoadPictures(PictureKind::Icon, packages));
  startRoutine(LoadPictures(PictureKind::Interstitial, packages));
  startRoutine(LoadPictures(PictureKind::Banner, std::move(packages)));
}

platform::Routine CrossPromotionServerController::LoadPictures(PictureKind kind, std::vector<std::string> packages) {
  std::string folder, extension;
  glm::vec2 maxSize{0.0f};
  const char* startMessage = "";
  const char* errorMessage = "";
  platform::Event<const AppList&>* event = nullptr;
  switch (kind) {
    case PictureKind::Icon:
      folder = iconsURL, extension = iconsExtention, maxSize = iconMaxSize;
      startMessage = "icon Loading start For Package .... ";
      errorMessage = "Load Cross Promo Icon Error: ";
      event = &_onCrossPromoIconLoaded;
      break;
    case PictureKind::Interstitial:
      folder = InterStitialURL, extension = InterStitialExtention, maxSize = interstitialMaxSize;
      startMessage = "interstitial Loading start For Package .... ";
      errorMessage = "LoadInterstitials: ";
      event = &_onInterstitialLoaded;
      break;
    case PictureKind::Banner:
      folder = BannerURL, extension = BannerExtention, maxSize = bannerMaxSize;
      startMessage = "Banner Loading start For Package .... ";
      errorMessage = "Load Cross Promo Banner Error: ";
      event = &_onCrossPromoBannerLoaded;
      break;
  }

  AppList apps;
  for (const std::string& package : packages) {
    cross_promo::debugLog(this, startMessage + package);
    auto request = platform::WebRequest::get(
        baseURL + folder + package + extension + "?random=" + OrinUtils::RandomQueryNumber(), requestTimeout);
    co_await platform::WaitFor{*request};
    if (request->isError()) {
      cross_promo::debugLog(this, errorMessage + request->error());
      continue;
    }
    const platform::ImageLimits limits = limitsFor(maxSize);
    std::string refusal;
    const std::optional<platform::ImageSize> size = platform::readImageSize(request->bytes(), &refusal, limits);
    if (!size) {
      cross_promo::debugLog(this, errorMessage + package + extension + " is not a usable picture: " + refusal);
      continue;
    }
    if (static_cast<double>(decodedBytes_ + size->decodedBytes()) > maxDecodedBytes) {
      cross_promo::debugLog(this, errorMessage + package + extension + " left out: its " +
                                      std::to_string(size->width) + " x " + std::to_string(size->height) +
                                      " pixels would take the pictures of this pass past " +
                                      std::to_string(static_cast<uint64_t>(maxDecodedBytes)) + " decoded bytes");
      continue;
    }
    decodedBytes_ += size->decodedBytes();

    // The worker gets its own copy of the bytes and gives back pixels; it never sees this
    // behaviour, a widget or a node. The future lives in this routine's frame, so a routine
    // destroyed mid-decode waits for the worker there instead of leaving it running.
    std::future<DecodeOutcome> decoding =
        std::async(std::launch::async, [bytes = request->bytes(), limits] {
          DecodeOutcome outcome;
          outcome.image = platform::decodeImage(bytes, &outcome.error, limits);
          return outcome;
        });
    request.reset();
    DecodeOutcome outcome;
    {
      // Like a web request, a decode in flight keeps a headless clock from running ahead of it.
      platform::RealtimeHold hold;
      co_await platform::WaitUntil{
          [&decoding] { return decoding.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }};
      outcome = decoding.get();
    }
    if (!outcome.image) {
      decodedBytes_ -= size->decodedBytes();
      cross_promo::debugLog(this, errorMessage + package + extension + " is not a usable picture: " + outcome.error);
      continue;
    }
    texture = platform::assets::makeSprite("cross_promo/" + folder + package, outcome.image->width,
                                           outcome.image->height, std::move(outcome.image->rgba));
    apps.emplace_back(storeBaseURL + package, texture, package);
  }
  if (--loadersRunning_ <= 0) endPass();
  if (apps.empty()) co_return;
  std::vector<std::string>& kept = kind == PictureKind::Icon           ? promoted_.icons
                                   : kind == PictureKind::Interstitial ? promoted_.interstitials
                                                                       : promoted_.banners;
  kept.clear();
  for (const AppDetails& app : apps) kept.push_back(app.packageName);
  event->raise(apps);
}

void CrossPromotionServerController::fields(platform::FieldVisitor& v) {
  v("googleStoreBaseURL", googleStoreBaseURL);
  v("appStoreBaseURL", appStoreBaseURL);
  v("packagesURL", packagesURL);
  v("controllerName", controllerName);
  v("controllerName2", controllerName2);
  v("crossPromoURL", crossPromoURL);
  v("iconsURL", iconsURL);
  v("iconsExtention", iconsExtention);
  v("InterStitialURL", InterStitialURL);
  v("InterStitialExtention", InterStitialExtention);
  v("BannerURL", BannerURL);
  v("BannerExtention", BannerExtention);
  v("Name1", Name1);
  v("Name2", Name2);
  v("Name3", Name3);
  v("Name4", Name4);
  v("Name5", Name5);
  v("requestTimeout", requestTimeout);
  v("iconMaxSize", iconMaxSize);
  v("interstitialMaxSize", interstitialMaxSize);
  v("bannerMaxSize", bannerMaxSize);
  v("maxDecodedBytes", maxDecodedBytes);
  v("maxPromotedGames", maxPromotedGames);
}

void CrossPromotionServerController::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("storeBaseURL", storeBaseURL);
  v("baseURL", baseURL);
  v("platform", platform);
  v("group", group);
  v("IsEnabled", IsEnabled);
  bool running = passRunning_;
  v("passRunning", running);
}

// The ads sandbox's ad on screen: the overlay node a full-screen ad is drawn as, its countdown,
// taking it off screen, and the inspection calls that read or end it.
#include "platform/ads/sandbox.h"

#include <cmath>

#include "sandbox_internal.h"
#include "platform/audio/listener.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"

namespace platform::ads {
using namespace sandbox_impl;

namespace {
// The on-screen ad as a full-screen node on the overlay canvas, above every scene: the window
// draws it, the pointer phase stops presses at it, the dump lists it, and its Close control
// closes it as a person who watched it to the end would (closeShownAd).
Ref<Node> makeAdNode(const ShownAd& shown, uint64_t token, Ref<Text>* countdownText) {
  auto* ui = Engine::currentModule<UiModule>();
  Node* overlay = ui ? ui->overlay() : nullptr;
  if (!overlay) return {};
  Node* ad = Node::create("Ad", overlay);
  addRectTransform(ad, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  ad->addComponent<Image>()->color = {0, 0, 0, 1};
  auto* about = ad->addComponent<SandboxAdScreen>();
  about->network = std::string(networkName(shown.network));
  about->kind = std::string(kindName(shown.kind));
  about->unit = shown.unit;
  Node* title = Node::create("Title", ad);
  addRectTransform(title, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1600, 200});
  auto* text = title->addComponent<Text>();
  text->text = "Test ad: " + about->network + " " + about->kind + "\n" + shown.unit;
  text->fontSize = 48;
  if (effectiveAutoClose() >= 0) {
    // An ad that closes by itself says when, as the real networks' test ads do.
    Node* countdown = Node::create("Countdown", ad);
    addRectTransform(countdown, {0.5f, 1}, {0.5f, 1}, {0, -70}, {800, 80});
    Text* text = countdown->addComponent<Text>();
    text->fontSize = 36;
    *countdownText = text;
  }
  Node* close = Node::create("Close", ad);
  addRectTransform(close, {1, 1}, {1, 1}, {-40, -40}, {96, 96}, {1, 1});
  close->addComponent<Image>()->color = {0.2f, 0.2f, 0.2f, 1};
  // The only button a keyboard or pad can reach while the ad shows; Esc and B close it too.
  Button* closeButton = close->addComponent<Button>();
  closeButton->back = true;
  closeButton->addListener([token] {
    if (st().onScreen && st().onScreen->token == token) closeShownAd();
  });
  Node* label = Node::create("Label", close);
  addRectTransform(label, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  label->addComponent<Text>()->text = "X";
  return ad;
}

void clearScreen() {
  st().onScreen.reset();
  destroy(st().onScreenNode.get());
  st().onScreenNode.reset();
  AudioListener::setPause(false);
}
}  // namespace

namespace sandbox_impl {
void drawBanners() {
  auto& s = st();
  // A full-screen ad covers the banners, as on a device.
  const bool draw = s.settings.drawBanners.value_or(!Application::isHeadless()) && !s.onScreen;
  const std::vector<VisibleBanner> banners = draw ? visibleBanners() : std::vector<VisibleBanner>{};
  std::string now;
  for (const auto& b : banners)
    now += b.unit + "|" + std::to_string(b.width) + "x" + std::to_string(b.height) + "|" +
           std::string(positionName(b.position)) + "\n";
  if (now == s.drawnBanners && (now.empty() || s.bannersNode.get())) return;
  s.drawnBanners = now;
  destroy(s.bannersNode.get());
  s.bannersNode.reset();
  auto* ui = Engine::currentModule<UiModule>();
  Node* overlay = ui ? ui->overlay() : nullptr;
  if (banners.empty() || !overlay) return;
  Node* root = Node::create("Banners", overlay);
  addRectTransform(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  s.bannersNode = root;
  // One dp is taken as 2.5 reference pixels, about a phone held sideways at 1080 lines.
  constexpr float kPixelsPerDp = 2.5f;
  int index = 0;
  for (const auto& b : banners) {
    glm::vec2 anchor{0.5f, 0.5f};
    switch (b.position) {
      case ScreenPosition::TopLeft: anchor = {0, 1}; break;
      case ScreenPosition::Top: anchor = {0.5f, 1}; break;
      case ScreenPosition::TopRight: anchor = {1, 1}; break;
      case ScreenPosition::Center: anchor = {0.5f, 0.5f}; break;
      case ScreenPosition::BottomLeft: anchor = {0, 0}; break;
      case ScreenPosition::Bottom: anchor = {0.5f, 0}; break;
      case ScreenPosition::BottomRight: anchor = {1, 0}; break;
    }
    Node* box = Node::create("Banner" + std::to_string(index++), root);
    const glm::vec2 size{b.fullWidth ? 0.0f : b.width * kPixelsPerDp, b.height * kPixelsPerDp};
    if (b.fullWidth)
      addRectTransform(box, {0, anchor.y}, {1, anchor.y}, {0, 0}, size, {0.5f, anchor.y});
    else
      addRectTransform(box, anchor, anchor, {0, 0}, size, anchor);
    box->addComponent<Image>()->color = {0.85f, 0.85f, 0.85f, 1};
    Node* label = Node::create("Label", box);
    addRectTransform(label, {0, 0}, {1, 1}, {0, 0}, {-16, -8});
    auto* text = label->addComponent<Text>();
    text->text = "Test ad: " + std::string(networkName(b.network)) + " banner\n" + b.unit;
    text->fontSize = b.height >= 200 ? 36 : 26;
    text->color = {0.1f, 0.1f, 0.1f, 1};
  }
}

// Called when a show starts and again on each pump. The remaining time is rounded up: with
// closesAt 20 and a clock of 17.4, 2.6 seconds are left and the text says 3. If the clock is
// already past closesAt, it says 0.
void showCountdown() {
  auto& screen = st().onScreen;
  Text* text = screen ? screen->countdown.get() : nullptr;
  if (!text) return;
  const int left = std::max(0, static_cast<int>(std::ceil(screen->closesAt - now())));
  if (left == screen->shownSeconds) return;  // a new text only when the number changes
  screen->shownSeconds = left;
  text->text = "Closes in " + std::to_string(left) + " s";
}

void putOnScreen(ShownAd shown, bool rewardedKind, std::shared_ptr<void> keepAlive,
                 std::function<void(AdOutcome)> finish) {
  // Callers must have checked that no ad is on screen, because the assignment below replaces
  // whatever is recorded there. The function posts no event itself: the caller posts the opening
  // event, and `finish` posts the closing ones later.
  const uint64_t token = ++st().nextToken;
  info(std::string(networkName(shown.network)) + " " + std::string(kindName(shown.kind)) + " " +
       inQuotes(shown.unit) + " on screen; audio paused");
  Ref<Text> countdown;
  // The node is built before the next line moves `shown` away, since makeAdNode reads its names
  // from it.
  st().onScreenNode = makeAdNode(shown, token, &countdown);
  st().onScreen = OnScreen{std::move(shown), token, rewardedKind, std::move(finish), std::move(keepAlive)};
  AudioListener::setPause(true);
  const double autoClose = effectiveAutoClose();
  if (autoClose >= 0) {
    // Set before showCountdown, which works out the remaining seconds from it.
    st().onScreen->closesAt = now() + autoClose;
    st().onScreen->countdown = countdown;
    showCountdown();
    schedule(autoClose, [token] {
      auto& screen = st().onScreen;
      // The show may already have ended through the Close button or destroy(), and another may
      // have begun. The timer isn't cancelled in those cases, so it has to recognise that it is
      // out of date.
      if (!screen || screen->token != token) return;
      // The outcome setting is read when the timer fires, so a change made during the show still
      // counts. An ad that is not of the rewarded kind ends as Completed.
      AdOutcome outcome = screen->rewardedKind ? st().settings.rewardedOutcome : AdOutcome::Completed;
      info("auto-close after " + std::to_string(effectiveAutoClose()) + " s");
      finishShownAd(outcome);
    });
  }
}

// Takes an AdMob ad off screen without any event (its destroy()).
void dropFromScreen(const void* ad) {
  auto& screen = st().onScreen;
  if (screen && screen->keepAlive.get() == ad) clearScreen();
}
}  // namespace sandbox_impl

// ---- Inspection -------------------------------------------------------------------------

std::optional<ShownAd> shownAd() {
  if (!st().onScreen) return std::nullopt;
  return st().onScreen->info;
}

std::vector<VisibleBanner> visibleBanners() {
  std::vector<VisibleBanner> out;
  // Forgets banners whose last handle was dropped, which keeps the list from growing over a long
  // run.
  std::erase_if(st().banners, [](const auto& w) { return w.expired(); });
  for (const auto& weak : st().banners) {
    auto b = weak.lock();
    // The same condition as BannerView::isVisible, so this list and the handles agree on what is
    // showing.
    if (!b || b->destroyed || !b->loaded || b->hidden) continue;
    out.push_back({AdNetwork::AdMob, b->unit, b->size.width, b->size.height, b->size.fullWidth, toScreen(b->position)});
  }
  // There is one Unity banner slot, reported after the AdMob banners with a fixed size of 320 x
  // 50.
  if (st().unityBannerVisible)
    out.push_back({AdNetwork::UnityAds, st().unityBannerPlacement, 320, 50, false, toScreen(st().unityBannerPosition)});
  return out;
}

bool closeShownAd() { return finishShownAd(AdOutcome::Completed); }

bool finishShownAd(AdOutcome outcome) {
  if (!st().onScreen) {
    info("finishShownAd(" + std::string(outcomeName(outcome)) + "): no full-screen ad is on screen");
    return false;
  }
  OnScreen screen = std::move(*st().onScreen);
  clearScreen();
  info(std::string(networkName(screen.info.network)) + " " + std::string(kindName(screen.info.kind)) + " " +
       inQuotes(screen.info.unit) + " closed (" + std::string(outcomeName(outcome)) + "); audio resumed");
  if (screen.finish) screen.finish(outcome);
  return true;
}
}  // namespace platform::ads

// The three cross-promotion widgets, built from their prefabs, fed lists the way the catalogue
// controller hands them over.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/runtime/runtime.h"
#include "platform/analytics/analytics.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_data.h"
#include "platform/core/time.h"
#include "platform/ui/ui.h"
#include "sdk/ads/cross_promo_banner.h"
#include "sdk/ads/cross_promo_client_controller.h"
#include "sdk/ads/cross_promo_interstitial.h"
#include "sdk/ads/cross_promo_server_controller.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/analytics/orin_analytics_server_controller.h"
#include "sdk/consent.h"
#include "sdk/register_types.h"
#include "tests/support/temp_dir.h"

namespace {

using Apps = std::vector<AppDetails>;

// Builds `n` apps numbered from 1, so index 0 is `com.test.app1`, index 1 is `com.test.app2` and
// so on. The url ends in the package name and each app gets a 1 x 1 sprite under its own name,
// which lets a test tell from url, package or sprite which app a widget is using. Tests keep the
// list they delivered and compare against its entries.
Apps makeApps(int n) {
  Apps apps;
  for (int i = 0; i < n; ++i) {
    const std::string package = "com.test.app" + std::to_string(i + 1);
    apps.emplace_back("https://play.google.com/store/apps/details?id=" + package,
                      platform::assets::makeSprite("test/" + package, 1, 1, {uint8_t(i), 0, 0, 255}), package);
  }
  return apps;
}

// Fixture shared by the widget tests: a headless engine with its data in a temporary folder, and a
// capture of the log. The widgets and the events that feed them are reached through statics, so a
// test that builds several widgets in turn has to destroy each one before the next can take its
// place.
class CrossPromoWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk::registerTypes();
    sdk::setConsent(ConsentState::Granted);  // the tap's event is sent
    platform::log::setStderrEnabled(false);
  }
  void TearDown() override { platform::log::setStderrEnabled(true); }

  // Builds a prefab and runs one frame, so the caller gets a widget that has already subscribed to
  // its list event. A missing prefab is reported with EXPECT, because gtest's ASSERT macros cannot
  // be used in a function that returns a value; the null pointer is then passed on. For a second
  // widget of a kind the returned node is about to go, so its result should not be kept.
  platform::Node* instantiate(const char* prefab) {
    auto* node = platform::scene_data::instantiatePrefab(prefab);
    EXPECT_NE(node, nullptr) << prefab;
    engine_.step();  // start(): subscriptions, listeners, hidden panels
    return node;
  }

  // The events the analytics client wrote to its file, in order.
  std::vector<std::string> sentEvents() const {
    std::vector<std::string> out;
    // The whole file is read again on each call, so callers remember the earlier count and look
    // only at what follows it. If the file does not exist yet, the loop body never runs and the
    // result is empty. Each line has to be a complete JSON object with an `event` field, otherwise
    // the parser throws and the test fails.
    std::ifstream in(dir_.path() / "analytics-events.jsonl");
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line).at("event"));
    return out;
  }

  // Declared before the engine, which takes its data folder from it: members are built in this
  // order and destroyed in reverse, so the folder outlives the engine that writes to it.
  bdtest::TempDir dir_{"busduty-xpromo-widgets"};
  platform::StandardEngine engine_{{.dataDir = dir_.path(), .headless = true}};
  platform::log::Capture log_;
};

// ---- interstitial ---------------------------------------------------------------------------

TEST_F(CrossPromoWidgetTest, InterstitialOffersEachAppTwiceThenReportsNotLoaded) {
  enum class CloseBy { CloseControl, InstallButton };
  // The full life of a widget is run once per way of closing it, each time with a newly built
  // widget, so the impression count starts from zero in both rounds.
  for (CloseBy closeBy : {CloseBy::CloseControl, CloseBy::InstallButton}) {
    SCOPED_TRACE(closeBy == CloseBy::CloseControl ? "close control" : "install button");
    instantiate("cross_promo/interstitial");
    auto* widget = CrossPromoInterstitial::Instance();
    ASSERT_NE(widget, nullptr);
    auto* panel = widget->_interstitialPanel.get();
    auto* close = panel->find("Close")->getComponent<platform::Button>();
    auto* install = widget->_installButton.get();
    EXPECT_FALSE(CrossPromoInterstitial::IsLoaded()) << "nothing received yet";
    widget->showInterstitial();
    EXPECT_FALSE(panel->activeSelf()) << "showing without a list does nothing";

    // The handlers below write into these locals by reference, so they have to be removed before
    // the round ends. `this` is the key they are removed by.
    std::vector<std::string> loaded, opening, closed;
    CrossPromoInterstitial::_onAdLoaded.add(this, [&](std::string t) { loaded.push_back(std::move(t)); });
    CrossPromoInterstitial::_onAdOpening.add(this, [&](std::string t) { opening.push_back(std::move(t)); });
    CrossPromoInterstitial::_onAdClosed.add(this, [&](std::string t) { closed.push_back(std::move(t)); });

    const Apps apps = makeApps(2);
    CrossPromotionServerController::_onInterstitialLoaded.raise(apps);
    EXPECT_EQ(loaded, std::vector<std::string>{"Interstitial"});
    // Two apps with two impressions each: 2 x 2 = 4.
    EXPECT_EQ(widget->maxCount, 4);

    // The list of opened urls keeps growing across rounds, so the checks are made relative to its
    // length at this point.
    const size_t openedBefore = platform::Application::openedURLs().size();
    for (int shown = 0; shown < 4; ++shown) {
      // Impressions 0, 1, 2, 3 show app1, app2, app1, app2: the widget goes through the whole list
      // before repeating an app.
      const AppDetails& expected = apps[static_cast<size_t>(shown % 2)];
      ASSERT_TRUE(CrossPromoInterstitial::IsLoaded()) << "impression " << shown;
      widget->showInterstitial();
      EXPECT_TRUE(panel->activeInHierarchy());
      EXPECT_EQ(widget->currentPackage, expected.packageName);
      EXPECT_EQ(widget->_adImage->sprite, expected.icon);
      // Either button has to hide the panel and count the impression; the install button also
      // opens the store link.
      EXPECT_TRUE((closeBy == CloseBy::CloseControl ? close : install)->click());
      EXPECT_FALSE(panel->activeSelf());
      EXPECT_EQ(widget->imprCount, shown + 1);
      if (closeBy == CloseBy::InstallButton) {
        // Fatal on purpose: if no link was opened, `back()` on the next line could be called on an
        // empty list.
        ASSERT_EQ(platform::Application::openedURLs().size(), openedBefore + static_cast<size_t>(shown) + 1);
        EXPECT_EQ(platform::Application::openedURLs().back(), expected.url);
      }
    }
    // After the fourth impression `imprCount` has reached `maxCount`, so both the member and the
    // static query turn false. A further show must neither open the panel nor raise an event,
    // which is why the event lists below still hold exactly four entries.
    EXPECT_FALSE(widget->isLoaded());
    EXPECT_FALSE(CrossPromoInterstitial::IsLoaded());
    widget->showInterstitial();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(opening, std::vector<std::string>(4, "video"));
    EXPECT_EQ(closed, std::vector<std::string>(4, "video"));
    if (closeBy == CloseBy::CloseControl) {
      EXPECT_EQ(platform::Application::openedURLs().size(), openedBefore);
    }
    // The lookup by package still works once the impressions are used up, and gives null for a
    // package that was not in the list.
    EXPECT_EQ(widget->getSpriteforPackage("com.test.app2"), apps[1].icon);
    EXPECT_EQ(widget->getSpriteforPackage("com.test.other"), nullptr);

    // Without this the static events would keep handlers that refer to vectors of a finished
    // round.
    for (auto* e : {&CrossPromoInterstitial::_onAdLoaded, &CrossPromoInterstitial::_onAdOpening,
                    &CrossPromoInterstitial::_onAdClosed})
      e->remove(this);
    // The step lets the destruction complete. `Instance()` must be null afterwards, or the widget
    // of the next round would count as a copy and be removed.
    platform::destroy(widget->node());
    engine_.step();
    EXPECT_EQ(CrossPromoInterstitial::Instance(), nullptr);
  }
}

TEST_F(CrossPromoWidgetTest, OnlyTheFirstWidgetOfAKindStays) {
  auto* first = instantiate("cross_promo/interstitial");
  instantiate("cross_promo/interstitial");
  auto* banner = instantiate("cross_promo/banner");
  instantiate("cross_promo/banner");
  auto* icon = instantiate("cross_promo/icon");
  instantiate("cross_promo/icon");
  // One more frame so that the removal of the last copy is complete before the instances and
  // subscribers are counted.
  engine_.step();
  ASSERT_NE(CrossPromoInterstitial::Instance(), nullptr);
  EXPECT_EQ(CrossPromoInterstitial::Instance()->node(), first);
  EXPECT_EQ(CrossPromoBanner::Instance()->node(), banner);
  // A copy that disappeared without unsubscribing would show up below as a count of 2.
  EXPECT_EQ(CrossPromoClientController::Instance()->node(), icon);
  // The copies went with their nodes, so a list reaches one widget of each kind.
  EXPECT_EQ(CrossPromotionServerController::_onInterstitialLoaded.subscriberCount(), 1u);
  EXPECT_EQ(CrossPromotionServerController::_onCrossPromoBannerLoaded.subscriberCount(), 1u);
  EXPECT_EQ(CrossPromotionServerController::_onCrossPromoIconLoaded.subscriberCount(), 1u);
}

// ---- banner and icon: show/hide by scale before and after the list --------------------------

struct ScaledWidget {
  // Lets one test body drive both the banner and the icon. The callables look up `Instance()` each
  // time they are called, so one ScaledWidget stays usable while the widget behind it is destroyed
  // and rebuilt between rows. They dereference it without a check, so a widget must exist when
  // they are called.
  const char* name;
  const char* prefab;
  std::function<platform::Node*()> panel;
  std::function<platform::Image*()> image;
  std::function<void()> show, hide;
  std::function<void(const Apps&)> deliver;
  std::function<std::string()> currentPackage;
};

ScaledWidget bannerWidget() {
  return {"banner", "cross_promo/banner",
          [] { return CrossPromoBanner::Instance()->_CrossPromoPannel.get(); },
          [] { return CrossPromoBanner::Instance()->_crossPromoBtn->getComponent<platform::Image>(); },
          [] { CrossPromoBanner::Instance()->ShowCrossPromoBanner(); },
          [] { CrossPromoBanner::Instance()->HideCrossPromoBanner(); },
          [](const Apps& a) { CrossPromotionServerController::_onCrossPromoBannerLoaded.raise(a); },
          [] { return CrossPromoBanner::Instance()->currentPackage; }};
}

ScaledWidget iconWidget() {
  using Icon = CrossPromoClientController;
  // Any screen would do for showing the icon; the screen passed to `ShowIcons` decides the
  // placement, which has its own test below.
  return {"icon", "cross_promo/icon",
          [] { return Icon::Instance()->_CrossPromoPannel.get(); },
          [] { return Icon::Instance()->_crossPromoBtn->getComponent<platform::Image>(); },
          [] { Icon::Instance()->ShowIcons(Icon::ScreeName::MainMenu); },
          [] { Icon::Instance()->HideIcons(); },
          [](const Apps& a) { CrossPromotionServerController::_onCrossPromoIconLoaded.raise(a); },
          [] { return Icon::Instance()->currentPackage; }};
}

// All three conditions are needed because a widget can be off in different ways: before its list
// the panel is inactive and the image disabled, while after it the panel is active and hiding
// works through the scale. The scale is compared exactly, so anything other than full size counts
// as not visible.
bool visible(const ScaledWidget& w) {
  auto* panel = w.panel();
  return panel->activeInHierarchy() && panel->localScale() == glm::vec3(1.0f) && w.image()->enabled();
}

TEST_F(CrossPromoWidgetTest, BannerAndIconShowAndHideByScaleBeforeAndAfterTheirList) {
  enum class Call { None, Show, Hide };
  struct Row {
    const char* name;
    Call beforeList;
    bool visibleAfterList;
  };
  const Row rows[] = {
      {"nothing asked: hidden by scale once the list arrives", Call::None, false},
      {"shown before the list: visible once it arrives", Call::Show, true},
      {"hidden before the list: still invisible once it arrives", Call::Hide, false},
  };
  // Every row gets a newly built widget, because a show or hide requested before the list is
  // remembered until the list arrives.
  for (const ScaledWidget& w : {bannerWidget(), iconWidget()}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(w.name) + ": " + r.name);
      auto* root = instantiate(w.prefab);
      EXPECT_FALSE(w.panel()->activeSelf()) << "inactive until a list arrives";
      EXPECT_EQ(w.panel()->localScale(), glm::vec3(0.0f));
      EXPECT_FALSE(w.image()->enabled());
      if (r.beforeList == Call::Show) w.show();
      if (r.beforeList == Call::Hide) w.hide();
      EXPECT_FALSE(visible(w)) << "nothing to show before the list";

      const Apps apps = makeApps(3);
      w.deliver(apps);
      EXPECT_TRUE(w.panel()->activeSelf());
      EXPECT_EQ(visible(w), r.visibleAfterList);
      EXPECT_EQ(w.image()->sprite, apps[0].icon);

      // Hidden or not, the rotation goes on in real time, paused game included; showing then
      // shows the app the rotation has reached.
      platform::Time::setTimeScale(0);
      // Slightly over 5 s, enough for one change of app: index 0 becomes 1. The time scale is 0
      // here, so a rotation running on game time would stay at index 0.
      engine_.stepSeconds(5.1);
      EXPECT_EQ(w.currentPackage(), apps[1].packageName);
      EXPECT_EQ(w.image()->sprite, apps[1].icon);
      w.show();
      EXPECT_TRUE(visible(w));
      w.hide();
      EXPECT_FALSE(visible(w));
      // Two more changes while hidden: from index 1 to 2, then past the end of the three apps back
      // to 0.
      engine_.stepSeconds(10.1);
      EXPECT_EQ(w.currentPackage(), apps[0].packageName) << "wraps around after the last app";
      // The time scale is static state, so it is put back before the next row builds its widget.
      platform::Time::setTimeScale(1);

      platform::destroy(root);
      engine_.step();
    }
  }
}

TEST_F(CrossPromoWidgetTest, BannerAndIconTapLogsAndOpensTheAppOnDisplay) {
  for (const ScaledWidget& w : {bannerWidget(), iconWidget()}) {
    SCOPED_TRACE(w.name);
    auto* root = instantiate(w.prefab);
    const Apps apps = makeApps(2);
    w.deliver(apps);
    w.show();
    // Moves the rotation on to the second app, so the link checked below proves that the tap
    // follows the app on display and not simply the first in the list.
    engine_.stepSeconds(5.1);
    const size_t before = platform::Application::openedURLs().size();
    auto* button = w.image()->getComponent<platform::Button>();
    ASSERT_TRUE(button->click());
    ASSERT_EQ(platform::Application::openedURLs().size(), before + 1);
    EXPECT_EQ(platform::Application::openedURLs().back(), apps[1].url);
    platform::destroy(root);
    engine_.step();
  }
}

// A tap on any widget reaches analytics first and the store second: the event line is in the
// event file before the store link is handed to the system. The analytics manager is a real one,
// switched on by applying a configuration, the way the game's start does it.
TEST_F(CrossPromoWidgetTest, TapSendsItsAnalyticsEventBeforeOpeningTheStore) {
  // The analytics client is shared state outside the fixture. It is reset here and again at the
  // end, so this test starts with it stopped and does not leave it running for others.
  platform::analytics::internal::reset();
  auto* manager = platform::Node::create("OrinSDK")->addComponent<OrinAnalyticsManager>();
  engine_.step();  // its start: no SDK host, so no download; nothing is sent yet
  OrinAnalyticsServerController::Instance().populateOrinAnalyticsParamsFromFile(
      R"({"AnalyticsEnabled": true, "DebugMode": true, "AnalyticsIDs": {"FlurryID": "WIDGET-TEST-KEY"}})", *manager);
  ASSERT_TRUE(manager->_AnalyticsEnabled);
  ASSERT_TRUE(platform::analytics::isStarted()) << "the configuration event starts the analytics client";

  using Interstitial = CrossPromoInterstitial;
  // One widget and what it should send. `tapTarget` shows the widget before returning its button,
  // so events sent by showing belong to the row as well: the interstitial sends an impression and
  // then a click, the banner and the icon just a click.
  struct Row {
    const char* name;
    const char* prefab;
    std::function<void(const Apps&)> deliver;
    std::function<platform::Button*()> tapTarget;  // shown and ready to be tapped
    std::vector<std::string> events;               // sent by showing and tapping, in order
  };
  const Row rows[] = {
      {"interstitial install button", "cross_promo/interstitial",
       [](const Apps& a) { CrossPromotionServerController::_onInterstitialLoaded.raise(a); },
       [] {
         Interstitial::Instance()->showInterstitial();
         return Interstitial::Instance()->_installButton.get();
       },
       {"cp_inter_Impr_com.test.app1", "cp_inter_clk_com.test.app1"}},
      {"banner", "cross_promo/banner",
       [](const Apps& a) { CrossPromotionServerController::_onCrossPromoBannerLoaded.raise(a); },
       [] {
         CrossPromoBanner::Instance()->ShowCrossPromoBanner();
         return CrossPromoBanner::Instance()->_crossPromoBtn.get();
       },
       {"cp_banner_clk_com.test.app1"}},
      {"icon", "cross_promo/icon",
       [](const Apps& a) { CrossPromotionServerController::_onCrossPromoIconLoaded.raise(a); },
       [] {
         CrossPromoClientController::Instance()->ShowIcons(CrossPromoClientController::ScreeName::MainMenu);
         return CrossPromoClientController::Instance()->_crossPromoBtn.get();
       },
       {"cp_icon_clk_com.test.app1"}},
  };
  const Apps apps = makeApps(2);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* root = instantiate(r.prefab);
    r.deliver(apps);
    // Counted after delivery but before `tapTarget`, so that the impression event of the
    // interstitial falls into the part compared below.
    const size_t sentBefore = sentEvents().size();
    const size_t openedBefore = platform::Application::openedURLs().size();
    // Every row opens the same link, `apps[0].url`, and the search below takes the first matching
    // line. Without clearing, the second row would find the link line of the first row, ahead of
    // its own click event, and the order check would fail.
    log_.clear();

    auto* button = r.tapTarget();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->click());

    const std::vector<std::string> sent = sentEvents();
    // Guards the next line, which would otherwise form an iterator beyond the end if the file had
    // become shorter.
    ASSERT_GE(sent.size(), sentBefore);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), sent.end()), r.events);
    ASSERT_EQ(platform::Application::openedURLs().size(), openedBefore + 1);
    EXPECT_EQ(platform::Application::openedURLs().back(), apps[0].url);

    // The client writes its "sent" line after the event is in the file; the store link comes later.
    const std::string clickSent = "AnalyticsSandbox: event \"" + r.events.back() + "\" sent";
    // The search compares whole log lines, so a change to the wording of this message or of the
    // event message above has to be repeated here.
    const std::string opened = "Application: open URL " + apps[0].url;
    const auto& entries = log_.entries();
    const auto at = [&](const std::string& text) {
      return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.text == text; });
    };
    ASSERT_NE(at(clickSent), entries.end()) << clickSent;
    ASSERT_NE(at(opened), entries.end()) << opened;
    // Both iterators point into the same list of entries, so the smaller one is the line that was
    // logged earlier.
    EXPECT_LT(at(clickSent), at(opened)) << "the event must be sent before the store opens";

    platform::destroy(root);
    engine_.step();
  }
  platform::analytics::internal::reset();
}

// ---- icon placement and the hide button ------------------------------------------------------

TEST_F(CrossPromoWidgetTest, ShowIconsPlacesTheGroupPerScreen) {
  using Icon = CrossPromoClientController;
  instantiate("cross_promo/icon");
  auto* icon = Icon::Instance();
  ASSERT_NE(icon, nullptr);
  using S = Icon::StatusOfCrossButtonShow;
  // The entries stand in screen order because the loop below uses the screen number as index.
  // Position and size differ for every screen, so values left over from the previous round would
  // be noticed.
  icon->_crossPromoModel = {
      {Icon::ScreeName::MainMenu, S::YES, {-800, 400, 0}, {160, 150}},
      {Icon::ScreeName::Loading, S::NO, {10, 20, 5}, {90, 80}},
      {Icon::ScreeName::GamePlay, S::NO, {-860, 120, 0}, {112, 111}},
      {Icon::ScreeName::ItemSelection, S::YES, {820, -380, 0}, {200, 190}},
  };
  icon->CrossPromotionServerController__onCrossPromoIconLoaded(makeApps(1));
  auto* rect = icon->_CrossPromoPannel->getComponent<platform::RectTransform>();
  for (int screen = 0; screen < 4; ++screen) {
    SCOPED_TRACE(screen);
    const auto& m = icon->_crossPromoModel[static_cast<size_t>(screen)];
    // Hidden first, so the full scale checked at the end of the round has to come from this
    // round's `ShowIcons`.
    icon->HideIcons();
    // The scene binding passes the screen number.
    platform::registry::find("CrossPromoClientController")->methods.at("ShowIcons").call(
        *icon, platform::CallArgument{.kind = platform::CallArgument::Kind::Int, .intValue = screen});
    EXPECT_EQ(icon->_hideButton->activeSelf(), m.hideButtonShowstatus == S::YES);
    // Just x and y of the model reach the rectangle: the Loading entry {10, 20, 5} places it at
    // (10, 20).
    EXPECT_EQ(rect->anchoredPosition, glm::vec2(m.iconPosition.x, m.iconPosition.y));
    EXPECT_EQ(rect->sizeDelta, m.iconSize);
    EXPECT_EQ(icon->_CrossPromoPannel->localScale(), glm::vec3(1.0f));
  }

  // A screen without a model is a scene fault: reported, nothing placed, the icon still shown.
  icon->_crossPromoModel.resize(2);
  icon->HideIcons();
  const glm::vec2 before = rect->anchoredPosition;
  icon->ShowIcons(Icon::ScreeName::ItemSelection);
  icon->ShowIcons(42);
  EXPECT_EQ(rect->anchoredPosition, before);
  EXPECT_EQ(icon->_CrossPromoPannel->localScale(), glm::vec3(1.0f));
  EXPECT_TRUE(log_.contains("Dear Developer Add a _crossPromoModel entry for screen 3"));
}

TEST_F(CrossPromoWidgetTest, HiddenIconStaysOffThroughRotationUntilShownAgain) {
  using Icon = CrossPromoClientController;
  instantiate("cross_promo/icon");
  auto* icon = Icon::Instance();
  const Apps apps = makeApps(3);
  icon->CrossPromotionServerController__onCrossPromoIconLoaded(apps);
  icon->ShowIcons(Icon::ScreeName::MainMenu);
  // Confirms that the list made the panel active, so that finding it inactive below is the effect
  // of the hide button.
  ASSERT_TRUE(icon->_CrossPromoPannel->activeSelf());

  // Unlike `HideIcons`, which works through the scale, the player's hide button sets `HideFlag`
  // and deactivates both the panel and the button itself.
  ASSERT_TRUE(icon->_hideButton->getComponent<platform::Button>()->click());  // bound to HideBtnClick
  EXPECT_TRUE(icon->HideFlag);
  EXPECT_FALSE(icon->_CrossPromoPannel->activeSelf());
  EXPECT_FALSE(icon->_hideButton->activeSelf());
  // Long enough for two changes of app, index 0 to 2. Each change updates the current app, but
  // must leave the panel inactive while `HideFlag` is set.
  engine_.stepSeconds(10.2);
  EXPECT_FALSE(icon->_CrossPromoPannel->activeSelf()) << "rotation must not bring it back";
  EXPECT_EQ(icon->currentPackage, apps[2].packageName) << "but it keeps rotating";

  // Called directly instead of waiting for it: it clears the flag and makes both the panel and the
  // hide button active again.
  icon->ShowIconsAfterHiddenInterval();
  EXPECT_FALSE(icon->HideFlag);
  EXPECT_TRUE(icon->_CrossPromoPannel->activeSelf());
  EXPECT_TRUE(icon->_hideButton->activeSelf());
}

}  // namespace

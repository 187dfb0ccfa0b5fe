// The menu screens as the canvas lays them out: on every screen state the game can show, the
// centre of each button hits that button (or its label) and nothing drawn above it, with the
// wallet's panels and the cross-promotion icon (persistent canvases) in their draw order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/state/gt_constants.h"
#include "game_fixture.h"
#include "platform/ui/canvas.h"
#include "sdk/ads/cross_promo_client_controller.h"

using namespace gametest;

namespace {

class MenuLayoutTest : public EngineTest {};

// A press at the centre of `target`'s rectangle reaches it (or its label), nothing above it.
void expectPressable(const platform::UiModule& ui, platform::Node& target) {
  platform::Rect r;
  ASSERT_TRUE(ui.rectOf(target, r)) << target.path() << " is not laid out";
  const platform::DrawItem* top = ui.hit(r.center());
  ASSERT_NE(top, nullptr) << target.path() << " catches no press";
  EXPECT_TRUE(top->node.get() == &target || top->node->isDescendantOf(&target))
      << target.path() << " is covered by " << top->node->path();
}

TEST_F(MenuLayoutTest, EveryMenuScreenLeavesItsButtonsPressable) {
  platform::PlayerPrefs::SetInt(GTConstants::kKEYMaxUnlockedLvl, 15);  // every level button live
  loadScene("Menus");
  engine->step();
  auto& ui = *engine->module<platform::UiModule>();
  const std::vector<std::string> screens = {"/Canvas/MainMenu", "/Canvas/Settings", "/Canvas/ExitDialog",
                                            "/Canvas/VehicleSelection", "/Canvas/LevelSelection",
                                            "/Canvas/MoreGames", "/Canvas/Controls", "/Canvas/Loading"};
  struct State {
    std::vector<std::string> shown;  // the last one holds the buttons checked
    size_t atLeast;
    std::vector<std::string> alsoShown = {};  // buttons the screen shows in other states
  } states[] = {
      {{"/Canvas/MainMenu"}, 9},
      {{"/Canvas/MainMenu", "/Canvas/MainMenu/NewGames/TruckDuty"}, 1},  // the icons share one spot, in turn
      {{"/Canvas/MainMenu", "/Canvas/MainMenu/NewGames/Popup"}, 2},
      {{"/Canvas/Settings"}, 3},
      {{"/Canvas/ExitDialog"}, 2},
      {{"/Canvas/VehicleSelection"}, 7, {"/Canvas/VehicleSelection/Back", "/Canvas/VehicleSelection/Buy"}},
      {{"/Canvas/VehicleSelection", "/Canvas/VehicleSelection/UnlockPanel"}, 2},
      {{"/Canvas/VehicleSelection", "/Canvas/VehicleSelection/WatchVideoPanel"}, 2},
      {{"/Canvas/LevelSelection"}, 17},
      {{"/Canvas/MoreGames"}, 2},
      {{"/Canvas/MainMenu", "/Canvas/Controls"}, 1},
      {{"/Canvas/MainMenu", "/Wallet/Canvas/MoreCash"}, 4},
      {{"/Canvas/VehicleSelection", "/Wallet/Canvas/MoreCash"}, 4},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.shown.back());
    for (const auto& path : screens) node(path)->setActive(false);
    for (const char* modal : {"/Canvas/VehicleSelection/UnlockPanel", "/Canvas/VehicleSelection/WatchVideoPanel",
                              "/Wallet/Canvas/MoreCash", "/Canvas/MainMenu/NewGames/Popup"})
      node(modal)->setActive(false);
    for (const auto& path : s.shown) node(path)->setActive(true);
    for (const auto& path : s.alsoShown) node(path)->setActive(true);
    engine->step();
    std::vector<platform::Button*> buttons;
    node(s.shown.back())->getComponentsInChildren(buttons);
    EXPECT_GE(buttons.size(), s.atLeast);
    for (platform::Button* b : buttons) expectPressable(ui, *b->node());
  }
}

// The icon, once its list has come, on the two menu screens that show it with its hide button.
TEST_F(MenuLayoutTest, TheIconAndItsHideButtonArePressableOnTheirScreens) {
  loadScene("Menus");
  engine->step();
  auto& ui = *engine->module<platform::UiModule>();
  auto* icon = CrossPromoClientController::Instance();
  ASSERT_NE(icon, nullptr);
  for (const char* screen : {"/Canvas/MainMenu", "/Canvas/VehicleSelection"}) {
    SCOPED_TRACE(screen);
    node("/Canvas/MainMenu")->setActive(false);
    node(screen)->setActive(true);
    engine->step();
    engine->step();
    icon->_CrossPromoPannel->setActive(true);  // as the arrival of the list does
    icon->_crossPromoBtn->getComponent<platform::Image>()->setEnabled(true);
    engine->step();
    for (const auto* path : {"/CrossPromoIcon/Panel/Icon", "/CrossPromoIcon/Panel/Hide"}) expectPressable(ui, *node(path));
    node(screen)->setActive(false);
  }
}

}  // namespace

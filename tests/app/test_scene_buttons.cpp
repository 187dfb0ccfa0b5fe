// The real scenes' buttons and on-screen controls (sticks, pedals) sit where a press reaches
// them: shown one screen at a time, as the game shows them, the centre of every one hits it (or
// its label) and nothing drawn above it. A failure names the screen, the control and what
// covers it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/register_types.h"
#include "game/state/gt_constants.h"
#include "game/state/gt_session_manager.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/canvas.h"
#include "platform/ui/on_screen_controls.h"
#include "sdk/register_types.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(SceneButtons, EveryGameplayScreenLeavesItsButtonsPressable) {
  bdtest::TempDir data;
  platform::log::setStderrEnabled(false);
  {
    platform::StandardEngine engine({.dataDir = data.path(), .headless = true}, {.persistentPrefs = false});
    game::registerTypes();
    sdk::registerTypes();
    GTSessionManager::_selectedLvl() = 4;
    // The touch controls show only by touch or by this setting (game/hud/gt_touch_controls.h).
    platform::PlayerPrefs::SetInt(GTConstants::kKEYONSCREENCONTROLS, 1);
    ASSERT_TRUE(platform::SceneManager::loadSceneNow("Gameplay"));
    engine.step();
    auto& ui = *engine.module<platform::UiModule>();
    platform::Node* canvas = platform::SceneManager::findNode("/Canvas");
    ASSERT_NE(canvas, nullptr);
    std::vector<platform::Node*> screens;
    for (const auto& child : canvas->children()) screens.push_back(child.get());
    size_t checked = 0;
    for (platform::Node* screen : screens) {
      SCOPED_TRACE(screen->path());
      for (platform::Node* other : screens) other->setActive(other == screen);
      engine.step();
      std::vector<platform::Behaviour*> buttons;
      std::vector<platform::Button*> pressed;
      std::vector<platform::PointerReceiver*> held;
      screen->getComponentsInChildren(pressed);
      screen->getComponentsInChildren(held);
      buttons.insert(buttons.end(), pressed.begin(), pressed.end());
      buttons.insert(buttons.end(), held.begin(), held.end());
      for (platform::Behaviour* b : buttons) {
        platform::Rect r;
        ASSERT_TRUE(ui.rectOf(*b->node(), r)) << b->node()->path();
        const platform::DrawItem* top = ui.hit(r.center());
        ASSERT_NE(top, nullptr) << b->node()->path() << " catches no press";
        EXPECT_TRUE(top->node.get() == b->node() || top->node->isDescendantOf(b->node()))
            << b->node()->path() << " is covered by " << top->node->path();
        ++checked;
      }
    }
    EXPECT_GE(checked, 19u) << "the HUD, driving UI, objective, story, tutorial, panel and rate-us buttons, "
                               "the walking stick, the steering stick and the pedals";
  }
  platform::log::setStderrEnabled(true);
}

}  // namespace

// Shared set-up for the game-layer tests: a headless engine over a fresh data folder with the
// game's types registered, the real scenes of assets/, and small helpers to find and press
// buttons the way a player (or an input script's text=LABEL selector) would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/hud/gt_game_play_ui_manager.h"
#include "tests/support/small_city.h"
#include "game/level/gt_game_play_manager.h"
#include "game/menus/gt_sound_manager.h"
#include "game/register_types.h"
#include "sdk/register_types.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/runtime/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"
#include "sdk/analytics/orin_analytics_manager.h"
#include "sdk/consent.h"
#include "tests/support/temp_dir.h"

namespace gametest {

// The first active, interactable button whose label shows `label`, in scene order.
inline platform::Button* findButton(std::string_view label) {
  std::vector<platform::Button*> buttons;
  platform::SceneManager::findObjectsOfType(buttons);
  for (auto* b : buttons) {
    if (!b->interactable) continue;
    if (auto* text = platform::buttonLabel(*b->node()); text && text->text == label) return b;
  }
  return nullptr;
}

inline platform::Node* node(std::string_view path) { return platform::SceneManager::findNode(path); }

inline std::string textAt(std::string_view path) {
  auto* n = node(path);
  auto* t = n ? n->getComponent<platform::Text>() : nullptr;
  return t ? t->text : std::string("<no text at ") + std::string(path) + ">";
}

inline bool activeAt(std::string_view path) {
  auto* n = node(path);
  return n && n->activeInHierarchy();
}

inline std::string activeSceneName() {
  auto* s = platform::SceneManager::activeScene();
  return s ? s->name() : std::string();
}

inline int32_t pref(std::string_view key, int32_t def = 0) { return platform::PlayerPrefs::GetInt(key, def); }

// The analytics events the game sends during a test, in order. It starts an analytics session
// and a manager that sends (enabled, keyed); the manager is held disabled so its start-up
// download never runs. Create it after the engine; it survives scene loads like the real one.
class AnalyticsRecorder {
 public:
  AnalyticsRecorder() {
    platform::analytics::internal::reset();
    platform::analytics::SessionBuilder().build("GAME-TEST-KEY");
    sdk::setConsent(ConsentState::Granted);  // as the player allowed it on the first start
    auto* manager = platform::Node::create("OrinSDK")->addComponent<OrinAnalyticsManager>();
    manager->_AnalyticsEnabled = true;
    manager->_adAnalyticsIDS._FlurryID = "GAME-TEST-KEY";
    manager->setEnabled(false);
  }
  ~AnalyticsRecorder() { platform::analytics::internal::reset(); }
  AnalyticsRecorder(const AnalyticsRecorder&) = delete;
  AnalyticsRecorder& operator=(const AnalyticsRecorder&) = delete;

  // The names sent so far that contain `part` ("_failed", "level_5_complete").
  std::vector<std::string> sent(std::string_view part) const {
    std::vector<std::string> out;
    std::ifstream in(platform::analytics::eventLogPath());
    for (std::string line; std::getline(in, line);) {
      const std::string name = nlohmann::json::parse(line).at("event");
      if (name.find(part) != std::string::npos) out.push_back(name);
    }
    return out;
  }
};

// A fresh install: an empty prefs store, no live static instances from earlier tests.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { startEngine(); }
  void TearDown() override {
    engine.reset();
    dataDir.reset();
  }

  // A new engine over a new, empty data folder: each call is a fresh install.
  void startEngine() {
    engine.reset();
    dataDir = std::make_unique<bdtest::TempDir>("busduty-game-test");
    engine = platform::makeEngine(
        platform::EngineConfig{.dataDir = dataDir->path(), .assetsDir = assetsDir, .headless = true});
    game::registerTypes();
    sdk::registerCrossPromoTypes();  // the menus carry the cross-promotion icon
    // The player answered the first start's consent question; its own cases start unanswered.
    if (consentAnswered) sdk::setConsent(ConsentState::Granted);
  }

  void loadScene(std::string_view name) {
    std::string error;
    ASSERT_TRUE(platform::SceneManager::loadSceneNow(name, &error)) << error;
  }

  std::filesystem::path assetsDir;  // empty: the game's own assets; a fixture folder otherwise
  bool consentAnswered = true;
  std::unique_ptr<bdtest::TempDir> dataDir;
  std::unique_ptr<platform::Engine> engine;
};

// The real Gameplay scene at a chosen level index, one frame run (so starts have happened). It
// is the scene without its city (tests/support/small_city.h: every level root, screen, manager,
// vehicle and camera, on the bare ground), many times cheaper to load and step; a test that
// needs the city's streets, edge or traffic clears `assetsDir` before SetUp.
class GameplayTest : public EngineTest {
 protected:
  GameplayTest() {
    consentAnswered = false;  // levels never ask; their cases read the prefs store whole
    assetsDir = bdtest::smallCityAssets();
  }

  void openLevel(int32_t levelIndex) {
    GTSessionManager::_selectedLvl() = levelIndex;
    loadScene("Gameplay");
    engine->step();
    hud = platform::SceneManager::findObjectOfType<GTGamePlayUIManager>();
    manager = platform::SceneManager::findObjectOfType<GTGamePlayManager>();
    ASSERT_NE(hud.get(), nullptr);
    ASSERT_NE(manager.get(), nullptr);
  }

  void click(std::string_view label) {
    auto* b = findButton(label);
    ASSERT_NE(b, nullptr) << "no active button labelled " << label;
    EXPECT_TRUE(b->click());
  }

  // Through the story screen (level index 0) and the objective's OK: play has started.
  void startPlay() {
    if (activeAt("/Canvas/Story")) click("NEXT");
    click("OK");
    engine->step();
  }

  // The screen that carries the countdown, cash, PAUSE and OBJECTIVE once play has started: the
  // driving UI in a level that starts at the wheel, the HUD in one that starts on foot (read
  // from the loaded scene's level data).
  static constexpr const char* kHud = "/Canvas/HUD";
  static constexpr const char* kDrivingUI = "/Canvas/DrivingUI";
  static bool startsAtTheWheel(int32_t levelIndex) {
    auto* root = node("/Levels/Level" + std::to_string(levelIndex + 1));
    auto* lvl = root ? root->getComponent<VELevelParameters>() : nullptr;
    return lvl && lvl->_startFromVehical;
  }
  static std::string playScreen(int32_t levelIndex) { return startsAtTheWheel(levelIndex) ? kDrivingUI : kHud; }
  static std::string hiddenPlayScreen(int32_t levelIndex) { return startsAtTheWheel(levelIndex) ? kHud : kDrivingUI; }

  platform::Ref<GTGamePlayUIManager> hud;
  platform::Ref<GTGamePlayManager> manager;
};

}  // namespace gametest

// Record and replay: a session played through the paths a window's devices take (its keys,
// mouse presses on the canvas, a controller's state, mouse motion, focus loss) is written by
// the recorder, and the real binary replaying the recording headless ends in the same state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "app/command_line.h"
#include "app/input_record.h"
#include "app/input_script.h"
#include "app/setup.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;
constexpr double kStep = 1.0 / 60.0;
constexpr int kLevel = 0;
constexpr double kSeconds = 60;

glm::vec3 busPosition() {
  platform::Node* bus = platform::SceneManager::findNode("/Vehicles/Bus");
  return bus ? bus->position() : glm::vec3(NAN);
}

// A press and release on the button labelled `label`, where a mouse would make it.
void clickAt(platform::UiModule& ui, const std::string& label) {
  platform::Button* button = app::findButton("text=" + label);
  ASSERT_NE(button, nullptr) << label;
  platform::Rect rect;
  ASSERT_TRUE(ui.rectOf(*button->node(), rect)) << label;
  ui.pointerDown(rect.center());
  ui.pointerUp(rect.center());
}

TEST(RecordReplay, ADevicePlayedSessionReplaysHeadlessToTheSameState) {
  bdtest::TempDir dir;
  const std::string recordingPath = (dir / "recording.txt").string();
  glm::vec3 start{0}, recorded{0};
  std::string recordingText;
  platform::log::setStderrEnabled(false);
  {
    std::string error;
    auto recording = app::InputRecording::open(recordingPath, "test session", &error);
    ASSERT_TRUE(recording) << error;
    app::Options options;
    options.level = kLevel;
    options.headless = true;
    platform::StandardEngine engine({.dataDir = dir / "recorded", .headless = true});
    ASSERT_TRUE(app::setUpGame(options, &error)) << error;
    auto& input = *engine.module<platform::InputModule>();
    auto& ui = *engine.module<platform::UiModule>();
    input.setRecorder([&](const platform::DeviceInput& in) { recording->write(platform::Time::unscaledTime(), in); });
    ASSERT_TRUE(platform::SceneManager::loadSceneNow("Splash", &error)) << error;
    platform::SceneManager::loadScene("Gameplay");

    // What the player does between the steps that start at these times.
    constexpr int32_t kPad = 3;  // the controller's id, as the SDL devices hand it on
    platform::Input::PadState pad;
    // Holding W walks to the bus and gets in (about half a minute); then the pad drives.
    const std::map<int, std::function<void()>> play = {
        {30, [&] { clickAt(ui, "NEXT"); }},
        {90, [&] { clickAt(ui, "OK"); }},
        {300, [&] { clickAt(ui, "GOT IT"); }},
        {330, [&] { platform::Input::internal::setKey("w", true); }},
        {400, [&] { input.addMouseMotion({0, -6}); }},
        {2400, [&] { pad.leftX = 0.7f; input.setPad(kPad, pad); }},
        {2490, [&] { pad.leftX = 0; pad[platform::Input::PadButton::A] = true; input.setPad(kPad, pad); }},
        {2500, [&] { pad[platform::Input::PadButton::A] = false; input.setPad(kPad, pad); }},
        {2700, [&] { input.focusLost(); }},  // lets go of W
        {2760, [&] { platform::Input::internal::setKey("w", true); }},
        {2880, [&] { pad.rightTrigger = 0.8f; pad.leftX = -0.5f; input.setPad(kPad, pad); }},
        {3180, [&] { pad = {}; input.setPad(kPad, pad); }},
        {3300, [&] { platform::Input::internal::setKey("s", true); }},
    };
    const int steps = static_cast<int>(std::lround(kSeconds / kStep));
    for (int i = 0; i < steps; ++i) {
      if (auto it = play.find(i); it != play.end()) it->second();
      engine.step(kStep);
      if (i == 330) start = busPosition();
      ASSERT_TRUE(platform::SceneManager::takeLoadError().empty());
    }
    recorded = busPosition();
    input.setRecorder(nullptr);
  }
  platform::log::setStderrEnabled(true);
  recordingText = platform::assets::readFile(recordingPath).value_or("");
  for (const char* line : {"0.500000 pointer down ", "5.500000 key w down", "6.666667 mouse 0 -6",
                           "40.000000 pad axis leftx 0.699999988", "41.500000 pad a down", "45.000000 focus lost",
                           "48.000000 pad axis righttrigger 0.800000012"})
    EXPECT_NE(recordingText.find(line), std::string::npos) << line << " missing from\n" << recordingText;
  ASSERT_GT(glm::distance(start, recorded), 5.0f) << "the session drove nowhere, so its replay would show nothing";

  const auto replay = bdtest::runBusduty({"--headless", "--level", std::to_string(kLevel), "--seconds",
                                          std::to_string(kSeconds), "--data-dir", (dir / "replayed").string(),
                                          "--input", recordingPath, "--dump", (dir / "dump.json").string()});
  ASSERT_EQ(replay.exitCode, 0) << replay.output;
  const json dump = json::parse(platform::assets::readFile((dir / "dump.json").string()).value_or("null"));
  const json* bus = nullptr;
  for (const auto& n : dump["nodes"])
    if (n["path"] == "/Vehicles/Bus") bus = &n;
  ASSERT_NE(bus, nullptr);
  const glm::vec3 replayed{(*bus)["position"][0].get<float>(), (*bus)["position"][1].get<float>(),
                           (*bus)["position"][2].get<float>()};
  EXPECT_LT(glm::distance(recorded, replayed), 1e-3f)
      << "recorded " << recorded.x << " " << recorded.y << " " << recorded.z << ", replayed " << replayed.x << " "
      << replayed.y << " " << replayed.z << "\n" << recordingText;
}

}  // namespace

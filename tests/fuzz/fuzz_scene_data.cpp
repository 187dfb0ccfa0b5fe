// Feeds arbitrary text to the scene loader as a scene file: parse, check, build, activate and
// run a frame. Whatever the bytes, the loader must report an error or build a scene; never crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/core/world_dump.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_module.h"
#include "platform/ui/canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    platform::log::setStderrEnabled(false);
    return true;
  }();
  (void)quiet;
  static const auto dir = std::filesystem::temp_directory_path() / "busduty-fuzz-scene";
  // The modules whose types and checks scene files reach; the rest never run in a loader pass.
  platform::Engine engine({.dataDir = dir, .headless = true});
  engine.addModule<platform::PrefsModule>(false);
  engine.addModule<platform::InputModule>();
  engine.addModule<platform::AudioModule>();
  engine.addModule<platform::UiModule>();
  std::string error;
  auto parsed = platform::scene_data::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", &error);
  if (!parsed) return 0;
  platform::Scene* scene = platform::SceneManager::activeScene();
  if (!platform::scene_data::build(*parsed, *scene, &error)) return 0;
  // Toggle every root twice: both activation and deactivation walk the built tree.
  for (size_t i = 0; i < scene->roots().size(); ++i) {
    platform::Node* root = scene->roots()[i].get();
    const bool was = root->activeSelf();
    root->setActive(!was);
    root->setActive(was);
  }
  engine.step();
  (void)platform::dumpWorld().dump();
  return 0;
}

// Feeds arbitrary text to the scene loader as a scene file: parse, check, build, activate and
// run a frame. Whatever the bytes, the loader must report an error or build a scene; never crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/runtime/runtime.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/core/world_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    platform::log::setStderrEnabled(false);
    return true;
  }();
  (void)quiet;
  static const auto dir = std::filesystem::temp_directory_path() / "busduty-fuzz-scene";
  platform::StandardEngine engine({.dataDir = dir, .headless = true}, {.persistentPrefs = false});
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

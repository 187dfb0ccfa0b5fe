// Shared pieces of the engine-core tests: an engine over the fixture assets, and small
// behaviours that record what the engine does to them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/runtime/runtime.h"
#include "platform/core/node.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_dir.h"

namespace coretest {

// Runs an engine over the fixture assets, headless and with a temporary data folder, for tests of
// the engine core. Two behaviours registered with it make its work visible: one writes its hook
// calls into a shared journal, the other keeps the results of methods called on it by name.
// Constructing the engine struct empties the journal, so a test reads what was recorded since
// then.
inline std::filesystem::path fixtureAssets() {
  return std::filesystem::path(BUSDUTY_TEST_FIXTURES) / "platform" / "fixtures" / "assets";
}

// Every hook call, as "name:hook", in order.
inline std::vector<std::string>& journal() {
  // Local to an inline function, so the source files that include this header share one list.
  static std::vector<std::string> j;
  return j;
}

class Recorder : public platform::Behaviour {
  BD_TYPE(Recorder)
 public:
  std::string label = "r";
  void fields(platform::FieldVisitor& v) override { v("label", label); }

 protected:
  void note(const char* hook) { journal().push_back(label + ":" + hook); }
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("late"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
};

class ClickCounter : public platform::Behaviour {
  BD_TYPE(ClickCounter)
 public:
  int32_t total = 0;
  std::string lastTapped;
  platform::Ref<platform::Text> label;
  std::vector<platform::Ref<platform::Node>> targets;
  void fields(platform::FieldVisitor& v) override {
    v("total", total);
    v("label", label);
    v("targets", targets);
  }
  void Add(int amount) {
    total += amount;
    // The total is kept even when there is no label to show it.
    if (auto* t = label.get()) t->text = std::to_string(total);
  }
  void Tapped(platform::Node* button) { lastTapped = button ? button->name() : "null"; }
};

struct CoreEngine {
  // Declared before the engine, which is built from its path and is destroyed first, so the folder
  // outlives it.
  bdtest::TempDir data;
  platform::Engine engine;
  CoreEngine() : engine({.dataDir = data.path(), .assetsDir = fixtureAssets(), .headless = true}) {
    platform::addStandardModules(engine);
    platform::registerType<Recorder>();
    platform::registerType<ClickCounter>().method("Add", &ClickCounter::Add).method("Tapped", &ClickCounter::Tapped);
    journal().clear();
  }
};

}  // namespace coretest

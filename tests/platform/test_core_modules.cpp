// The module seam: where modules are called in a frame, trigger reports after the step, what
// modules give the core (dump sections, load checks), and that a run's state ends with it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/application.h"
#include "platform/core/collider.h"
#include "platform/core/engine.h"
#include "platform/core/frame_services.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/core/registry.h"
#include "platform/core/time.h"
#include "platform/core/world_dump.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "tests/platform/core_fixtures.h"

namespace {

using coretest::journal;

// Notes each call as "<label>.<call>" in the shared journal.
class RecordingModule : public platform::Module {
 public:
  explicit RecordingModule(std::string label) : label_(std::move(label)) {}
  // The pointer points into label_, so it stays valid only while the module lives and its label is
  // left alone.
  const char* name() const override { return label_.c_str(); }
  void attach(platform::Engine&) override { note("attach"); }
  void frame(double) override { note("frame"); }
  void fixedStep(double) override {
    note("fixedStep");
    // An empty std::function throws when called, so a module without a hook must skip this.
    if (onFixedStep) onFixedStep();
  }
  void afterFixedStep() override { note("afterFixedStep"); }
  void render(double alpha) override {
    note("render");
    lastAlpha = alpha;
  }
  void detach(platform::Engine&) override { note("detach"); }
  // Optional work done inside the fixed step, after the call is noted. The trigger tests use it to
  // play the part of physics and queue their reports.
  std::function<void()> onFixedStep;
  // Starts at a value no case below expects, so a render() that never came cannot pass for an
  // alpha of 0.
  double lastAlpha = -1;

 private:
  void note(const char* what) { journal().push_back(label_ + "." + what); }
  std::string label_;
};
// Two separate types are needed because the engine keeps and finds modules by type. Two plain
// RecordingModule objects could not be attached side by side.
struct ModuleA : RecordingModule {
  ModuleA() : RecordingModule("A") {}
};
struct ModuleB : RecordingModule {
  ModuleB() : RecordingModule("B") {}
};

// Writes its callbacks to the same journal as the modules, but without a label, so a single list
// shows how component calls and module calls interleave.
class StepRecorder : public platform::Behaviour {
  BD_TYPE(StepRecorder)
 protected:
  void start() override { journal().push_back("start"); }
  void fixedUpdate() override { journal().push_back("fixedUpdate"); }
  void update() override { journal().push_back("update"); }
  void lateUpdate() override { journal().push_back("late"); }
  void onGUI() override { journal().push_back("gui"); }
  void onDestroy() override { journal().push_back("destroy"); }
};

// The journal lives outside the engine, so it can still be read after the inner block has
// destroyed the engine. That is how the teardown order gets checked.
TEST(Modules, AreCalledAtTheirPlacesInTheFrameInAttachOrderAndDetachedLastInReverse) {
  journal().clear();
  {
    platform::Engine engine;
    engine.addModule<ModuleA>();
    engine.addModule<ModuleB>();
    // Asking again for an attached type hands back the first object. A second A would also show up
    // as doubled "A." entries in the frame list below.
    EXPECT_EQ(&engine.addModule<ModuleA>(), engine.module<ModuleA>()) << "one module per type";
    platform::Node::create("n")->addComponent<StepRecorder>();
    // Drops the notes made by attaching, so that the comparison covers the one frame alone.
    journal().clear();
    engine.step(0.02);  // exactly one fixed step
    // Components get fixedUpdate before the modules' fixedStep, so a module steps with what the
    // components set in the same step. Within each module call A comes before B, and rendering
    // closes the frame.
    const std::vector<std::string> frame = {"A.frame",     "B.frame",          "start",
                                            "fixedUpdate", "A.fixedStep",      "B.fixedStep",
                                            "A.afterFixedStep", "B.afterFixedStep", "update",
                                            "late",        "gui",              "A.render",
                                            "B.render"};
    EXPECT_EQ(journal(), frame);
    journal().clear();
  }
  // Components are destroyed while the modules are still attached, so a module can still be
  // reached from onDestroy. Only then do the modules go, the last attached first.
  EXPECT_EQ(journal(), (std::vector<std::string>{"destroy", "B.detach", "A.detach"}));
}

// Alpha is the time left over after the fixed steps, divided by the step length of 0.02. A
// leftover of 0.01 gives 0.5 and one of 0.005 gives 0.25.
TEST(Modules, RenderGetsHowFarTimeIsPastTheLastFixedStep) {
  platform::Engine engine;
  auto& a = engine.addModule<ModuleA>();
  const struct {
    double delta;
    double alpha;
  } cases[] = {{0.02, 0.0}, {0.01, 0.5}, {0.015, 0.25}};  // accumulated: 0, 0.01, 0.025 -> 0.005
  // The rows share one engine and depend on their order, since each leftover carries into the next
  // row. The second row runs no fixed step at all, yet render() still gets a new alpha.
  for (const auto& c : cases) {
    engine.step(c.delta);
    EXPECT_NEAR(a.lastAlpha, c.alpha, 1e-6) << c.delta;
  }
}

// Adds nothing to Collider. Reports are queued by hand here, so no shape or real overlap is
// needed.
class Box : public platform::Collider {
  BD_TYPE(Box)
};

class TriggerListener : public platform::Behaviour {
  BD_TYPE(TriggerListener)
 public:
  std::vector<std::string> seen;
  bool throwOnEnter = false;

 protected:
  void onTriggerEnter(platform::Collider& other) override {
    // Recorded before the throw, so a call that fails still counts as seen.
    seen.push_back("enter " + other.node()->name());
    if (throwOnEnter) throw std::runtime_error("listener broke");
  }
  void onTriggerStay(platform::Collider& other) override { seen.push_back("stay " + other.node()->name()); }
  void onTriggerExit(platform::Collider& other) override { seen.push_back("exit " + other.node()->name()); }
};

// Members are built in the order they are declared, so the engine must stay first: the module and
// the nodes are created in it. The struct frees none of the pointers it holds.
struct TriggerScene {
  platform::Engine engine;
  RecordingModule& physics = engine.addModule<ModuleA>();
  platform::Node* zone = platform::Node::create("Zone");
  platform::Node* bus = platform::Node::create("Bus");
  Box* zoneBox = zone->addComponent<Box>();
  Box* busBox = bus->addComponent<Box>();
  TriggerListener* zoneListener = zone->addComponent<TriggerListener>();
  TriggerListener* busListener = bus->addComponent<TriggerListener>();
};

TEST(TriggerReports, ReachBothSidesAfterTheStepInTheOrderQueued) {
  TriggerScene s;
  s.zoneBox->isTrigger = true;
  platform::log::Capture log;
  s.zoneListener->throwOnEnter = true;  // a failing handler stops nobody else
  // Runs inside the module's fixedStep, which is where a physics module would find its overlaps.
  // Reporting there only queues them, and the handlers run once the step is over.
  s.physics.onFixedStep = [&] {
    s.engine.reportTrigger(platform::TriggerPhase::Enter, s.zoneBox, s.busBox);
    s.engine.reportTrigger(platform::TriggerPhase::Stay, s.zoneBox, s.busBox);
    EXPECT_TRUE(s.zoneListener->seen.empty()) << "nothing is called from inside the step";
  };
  s.engine.step(0.02);
  // The listener threw on "enter" and still got "stay", so an exception costs only the call it
  // came from.
  EXPECT_EQ(s.zoneListener->seen, (std::vector<std::string>{"enter Bus", "stay Bus"}));
  EXPECT_EQ(s.busListener->seen, (std::vector<std::string>{"enter Zone", "stay Zone"}));
  // The message names the callback, the node, the component type and the exception's text, in that
  // order.
  EXPECT_TRUE(log.contains("Exception in onTriggerEnter of Zone (TriggerListener): listener broke"));
  // Without the hook the second step queues nothing. If the first step's reports had been kept,
  // the bus would now have seen four calls instead of two.
  s.physics.onFixedStep = nullptr;
  s.engine.step(0.02);
  EXPECT_EQ(s.busListener->seen.size(), 2u) << "reports are used once";
}

TEST(TriggerReports, AReportWhoseSideDiedIsDropped) {
  TriggerScene s;
  // A Ref turns empty when its object is destroyed, where the raw pointers in the scene struct
  // would dangle. The reports below must go through these handles.
  const platform::Ref<platform::Collider> bus(s.busBox), zone(s.zoneBox);
  platform::destroy(s.bus);
  s.engine.step(0.02);  // the bus goes at the end of this frame
  ASSERT_FALSE(bus);
  // Physics still holds the pair and reports its exit with the handles it kept.
  s.physics.onFixedStep = [&] {
    // The dead collider is passed once as the second side and once as the first, because either
    // position must be enough to drop the report.
    s.engine.reportTrigger(platform::TriggerPhase::Exit, zone, bus);
    s.engine.reportTrigger(platform::TriggerPhase::Exit, bus, zone);
  };
  s.engine.step(0.02);
  EXPECT_TRUE(s.zoneListener->seen.empty());
}

// A component type that exists just for the load check below to turn down.
class Refuser : public platform::Component {
  BD_TYPE(Refuser)
};

TEST(Modules, GiveTheDumpSectionsAndTheLoaderChecks) {
  coretest::CoreEngine e;
  // The section is built by the function when a dump is made, and its result lands under the given
  // key.
  e.engine.addDumpSection("weather", [] { return nlohmann::ordered_json{{"rain", true}}; });
  const auto dump = platform::dumpWorld();
  std::vector<std::string> keys;
  for (const auto& [k, v] : dump.items()) keys.push_back(k);
  // The order can be compared because ordered_json keeps keys as they were inserted. A module's
  // section comes after the built-in ones and before "nodes".
  EXPECT_EQ(keys, (std::vector<std::string>{"scene", "frame", "steps", "framesDrawn", "time", "timeScale", "prefs",
                                            "physics", "nav", "overlay", "weather", "nodes"}));
  EXPECT_EQ(dump["weather"]["rain"], true);

  // Must come before the build. With an unregistered name the loader would stop at the unknown
  // type and never reach the check.
  platform::registerType<Refuser>();
  // A check returns an empty string to accept a component and a message to refuse it. It is handed
  // components of other types too, hence the cast.
  e.engine.addLoadCheck([](const platform::Component& c) {
    return dynamic_cast<const Refuser*>(&c) ? std::string("mood: refuses to load") : std::string();
  });
  const std::string text = R"({"nodes": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Refuser"}]}]}]})";
  std::string error;
  auto parsed = platform::scene_data::parse(text, "moody.scene.json", &error);
  // Parsing succeeds because the text itself is well formed. The check speaks up later, when
  // build() creates the components.
  ASSERT_TRUE(parsed) << error;
  platform::Scene scene("moody");
  EXPECT_FALSE(platform::scene_data::build(*parsed, scene, &error));
  // The loader puts the file, the node path and the component type in front of the check's own
  // text, so a check need not say where the problem is.
  EXPECT_EQ(error, "moody.scene.json: node \"/A/B\": Refuser.mood: refuses to load");
  EXPECT_TRUE(scene.roots().empty());
}

// Changes as much state as it can under one engine, lets that engine die, and then looks for
// leftovers under a second one.
TEST(Engines, ARunsStateEndsWithItsEngine) {
  bool ran = false;
  {
    platform::StandardEngine first({.headless = true}, {.persistentPrefs = false});
    platform::Input::internal::setKey("space", true);
    platform::Application::openURL("https://example.org/");
    platform::Application::quit();
    // Never released on purpose: the hold has to end with the engine.
    platform::holdRealtime();
    first.setSetting("ads.baseUrl", "http://127.0.0.1:1/");
    // The flag is declared outside the block, so the reference would still be valid if the
    // function did run late. The first engine is never stepped, so the function is still waiting
    // when that engine ends.
    platform::postToMainThread([&ran] { ran = true; });
    platform::Time::setTimeScale(0);
  }
  platform::StandardEngine second({.headless = true}, {.persistentPrefs = false});
  // Gives a function left over from the first run its chance to be called; without a step the
  // check on ran would prove nothing.
  second.step();
  EXPECT_FALSE(platform::Input::getKey("space"));
  EXPECT_TRUE(platform::Application::openedURLs().empty());
  EXPECT_FALSE(platform::Application::quitRequested());
  EXPECT_EQ(platform::realtimeHolds(), 0);
  EXPECT_EQ(second.setting("ads.baseUrl"), "");
  EXPECT_FALSE(ran) << "a function posted to a run that ended never runs";
  EXPECT_EQ(platform::Time::timeScale(), 1);
}

TEST(Engines, LeavesWithoutAnEngineDoNothing) {
  // Has to hold first: with an engine still around from elsewhere, the calls below would act on it
  // and the checks would mean nothing.
  ASSERT_EQ(platform::Engine::current(), nullptr);
  platform::Input::internal::setKey("space", true);
  EXPECT_FALSE(platform::Input::getKey("space"));
  platform::Application::openURL("https://example.org/");
  EXPECT_TRUE(platform::Application::openedURLs().empty());
  platform::postToMainThread([] {});
  EXPECT_EQ(platform::realtimeHolds(), 0);
}

}  // namespace

namespace {
// Notes the live-tree calls as "<call> <node name>".
class LiveTreeModule final : public platform::Module {
 public:
  const char* name() const override { return "livetree"; }
  void componentAdded(platform::Component& c) override { calls.push_back("added " + c.node()->name()); }
  void componentRemoved(platform::Component& c) override { calls.push_back("removed " + c.node()->name()); }
  // Called for switching on and for switching off alike, and noted with the same word, so
  // "enabled" here means that the flag changed.
  void componentEnabledChanged(platform::Component& c) override { calls.push_back("enabled " + c.node()->name()); }
  std::vector<std::string> calls;
};
}  // namespace

// Each row acts on a small tree, parent over child with one StepRecorder, and lists the calls the
// module should get, in order.
TEST(Modules, AreToldWhenAComponentEntersOrLeavesTheLiveTree) {
  struct Case {
    const char* what;
    std::function<void(platform::Node& parent, platform::Node& child, StepRecorder& b)> act;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a component added to an active node", []([[maybe_unused]] platform::Node& parent, [[maybe_unused]] platform::Node& child, [[maybe_unused]] StepRecorder& b) { child.addComponent<Box>(); },
       {"added child"}},
      {"a component added to an inactive node is told when the node activates",
       []([[maybe_unused]] platform::Node& parent, [[maybe_unused]] platform::Node& child, [[maybe_unused]] StepRecorder& b) {
         // Switching off removes the StepRecorder, and the Box added meanwhile is not announced.
         // Switching on announces both, which makes one "removed" and two "added".
         parent.setActive(false);
         child.addComponent<Box>();
         parent.setActive(true);
       },
       {"removed child", "added child", "added child"}},
      {"deactivating a parent reaches the subtree", []([[maybe_unused]] platform::Node& parent, [[maybe_unused]] platform::Node& child, [[maybe_unused]] StepRecorder& b) { parent.setActive(false); },
       {"removed child"}},
      {"moving under an inactive node", []([[maybe_unused]] platform::Node& parent, [[maybe_unused]] platform::Node& child, [[maybe_unused]] StepRecorder& b) {
         // This node has no components, so it adds no calls of its own to the list.
         auto* off = platform::Node::create("off");
         off->setActive(false);
         child.setParent(off);
       },
       {"removed child"}},
      {"enabling and disabling a behaviour",
       []([[maybe_unused]] platform::Node& parent, [[maybe_unused]] platform::Node& child, [[maybe_unused]] StepRecorder& b) {
         // The repeated false changes nothing and is not told, so three calls give two notes.
         b.setEnabled(false);
         b.setEnabled(false);
         b.setEnabled(true);
       },
       {"enabled child", "enabled child"}},
      {"destroying the component", []([[maybe_unused]] platform::Node& parent, [[maybe_unused]] platform::Node& child, [[maybe_unused]] StepRecorder& b) { platform::destroy(&b); }, {"removed child"}},
      {"destroying the node", []([[maybe_unused]] platform::Node& parent, [[maybe_unused]] platform::Node& child, [[maybe_unused]] StepRecorder& b) { platform::destroy(&child); }, {"removed child"}},
      {"a component destroyed on an inactive node is not told again",
       []([[maybe_unused]] platform::Node& parent, [[maybe_unused]] platform::Node& child, [[maybe_unused]] StepRecorder& b) {
         // The component already left the live tree here, so destroying it afterwards must not
         // report a second removal.
         parent.setActive(false);
         platform::destroy(&b);
       },
       {"removed child"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new engine for each row, so no row sees nodes or calls of the one before.
    platform::Engine engine({.headless = true});
    auto& live = engine.addModule<LiveTreeModule>();
    auto* parent = platform::Node::create("parent");
    auto* child = platform::Node::create("child", parent);
    auto* b = child->addComponent<StepRecorder>();
    EXPECT_EQ(live.calls, std::vector<std::string>{"added child"});
    // Forgets the "added child" from the setup, leaving just what the row's action causes.
    live.calls.clear();
    c.act(*parent, *child, *b);
    engine.step(0.02);  // deferred destroys land
    EXPECT_EQ(live.calls, c.calls);
  }
}

TEST(Modules, AttachedLateAreToldOfTheComponentsAlreadyLive) {
  platform::Engine engine({.headless = true});
  platform::Node::create("on")->addComponent<StepRecorder>();
  auto* off = platform::Node::create("off");
  off->addComponent<StepRecorder>();
  off->setActive(false);
  // Attaching reports the components that are live at that moment. The one on "off" left the live
  // tree with its node beforehand, so it is not mentioned.
  auto& live = engine.addModule<LiveTreeModule>();
  EXPECT_EQ(live.calls, std::vector<std::string>{"added on"});
}

// Scene data: loading, prefabs, references, bound buttons, copies, audio and the dump.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/core/world_dump.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/core/time.h"
#include "tests/platform/core_fixtures.h"

using namespace platform;
using coretest::ClickCounter;

namespace {

TEST(SceneData, LoadsNodesFieldsReferencesAndPrefabs) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
  // Lookup by path also finds inactive nodes, as this panel is one.
  Node* panel = SceneManager::findNode("/Canvas/Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(panel->tag(), "Destination");
  // Position and angles are compared with a tolerance because they are floats, and the angle may
  // have gone through a conversion.
  EXPECT_NEAR(panel->position().z, 3.0f, 1e-5);
  EXPECT_NEAR(panel->eulerAngles().y, 90.0f, 1e-3);

  auto* counter = SceneManager::findObjectOfType<ClickCounter>();
  ASSERT_NE(counter, nullptr);
  // The reference resolves to the Text component on the node at that path, not to the node itself.
  EXPECT_EQ(counter->label.get(), SceneManager::findNode("/Canvas/Counter/Shown")->getComponent<Text>());
  ASSERT_EQ(counter->targets.size(), 2u);
  EXPECT_EQ(counter->targets[0].get(), panel);
  // An unset element keeps its slot, so the list has two entries and the indices match the scene
  // data.
  EXPECT_FALSE(counter->targets[1].isSet());

  // The prefab's label is overridden by name; the other copy keeps the prefab's text.
  EXPECT_EQ(SceneManager::findNode("/Canvas/Add/Label")->getComponent<Text>()->text, "ADD");
  EXPECT_EQ(SceneManager::findNode("/Canvas/Tap/Label")->getComponent<Text>()->text, "Button");
  EXPECT_EQ(SceneManager::findNode("/Canvas/Add")->getComponent<RectTransform>()->sizeDelta.x, 200.0f);
}

// Clicks go through the bindings stored in the scene: the button finds the component's operation
// by name and hands it the stored argument.
TEST(SceneData, BoundButtonsCallOperationsByNameWithTheirArgument) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
  auto* counter = SceneManager::findObjectOfType<ClickCounter>();
  auto* add = SceneManager::findNode("/Canvas/Add")->getComponent<Button>();
  EXPECT_TRUE(add->click());
  EXPECT_TRUE(add->click());
  // Two clicks make 10, so the bound argument is 5 for each.
  EXPECT_EQ(counter->total, 10);
  EXPECT_EQ(counter->label->text, "10");
  SceneManager::findNode("/Canvas/Tap")->getComponent<Button>()->click();
  EXPECT_EQ(counter->lastTapped, "Tap");

  add->interactable = false;
  EXPECT_FALSE(add->click());
  // Switched back on so that the next refusal can come only from the inactive node.
  add->interactable = true;
  add->node()->setActive(false);
  EXPECT_FALSE(add->click());
  EXPECT_EQ(counter->total, 10);
}

// The first listener records the total and then replaces itself while it is running, so the list
// shows both the order of calls and which listener ran on which click.
TEST(SceneData, ListenersRunAfterBoundCallsAndCanBeReplaced) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
  auto* counter = SceneManager::findObjectOfType<ClickCounter>();
  auto* add = SceneManager::findNode("/Canvas/Add")->getComponent<Button>();
  std::vector<int> order;
  add->addListener([&] {
    order.push_back(counter->total);
    // Removes the very function being run, so the button must keep that function alive until it
    // returns.
    add->removeAllListeners();  // a listener may rebind its own button
    add->addListener([&] { order.push_back(-1); });
  });
  add->click();
  add->click();
  // The 5 shows that the bound Add had already run when the listener was called. The single -1
  // shows that the new listener waited for the second click; run at once as well, it would appear
  // twice.
  EXPECT_EQ(order, (std::vector<int>{5, -1}));
}

struct BadScene {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // differ from row to row.
  const char* name;
  const char* text;
  const char* expected;  // fragment of the one error
};

class BadSceneFiles : public ::testing::TestWithParam<BadScene> {};

// A row may fail while parsing or while building, and both stages write to the same error string,
// so the checks at the end serve either case.
TEST_P(BadSceneFiles, OneErrorNamesFileNodeAndFieldAndNothingIsLeft) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
  // Counted with the sample scene loaded, so the later comparison shows exactly what the bad file
  // left behind.
  const size_t before = ObjectTable::liveCount();
  const auto path = bdtest::writeFile(e.data / "Bad.scene.json", GetParam().text);
  std::string error;
  auto parsed = scene_data::parseFile(path.string(), &error);
  if (parsed) {
    // Built into a scene of its own, away from the loaded one. It ends with this block, before the
    // objects are counted again.
    Scene staging("staging");
    EXPECT_FALSE(scene_data::build(*parsed, staging, &error));
    EXPECT_TRUE(staging.roots().empty());
  }
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  EXPECT_EQ(ObjectTable::liveCount(), before) << "a failed build leaves no objects behind";
  EXPECT_NE(SceneManager::findNode("/Canvas/Counter"), nullptr) << "the loaded scene stays";
}

// Each row gives a broken file and the part of the message that pins the fault down. Paths run
// from the root, as in "/A/B" for a nested node, and "." means the node holding the component.
// Array positions count from zero, so the 3 in [".", 3] is reported as targets[1].
INSTANTIATE_TEST_SUITE_P(
    Table, BadSceneFiles,
    ::testing::Values(
        BadScene{"NotJson", "{\"nodes\": [", "not valid JSON"},
        BadScene{"NoNodes", "[1, 2]", "expected {\"nodes\""},
        BadScene{"NamelessNode", R"({"nodes": [{"tag": "x"}]})", "every node needs a \"name\""},
        BadScene{"UnknownKey", R"({"nodes": [{"name": "A", "colour": 1}]})", "node \"/A\": unknown key \"colour\""},
        BadScene{"UnknownType", R"({"nodes": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                 "unknown component type \"Nope\""},
        BadScene{"WrongFieldType",
                 R"({"nodes": [{"name": "A", "children": [{"name": "B", "components": [{"type": "ClickCounter", "total": "ten"}]}]}]})",
                 "node \"/A/B\": ClickCounter.total: expected an integer"},
        BadScene{"UnknownField", R"({"nodes": [{"name": "A", "components": [{"type": "Text", "txt": "hi"}]}]})",
                 "Text: unknown field \"txt\""},
        BadScene{"MissingReferenceTarget",
                 R"({"nodes": [{"name": "A", "components": [{"type": "ClickCounter", "label": "/A/Nowhere"}]}]})",
                 "ClickCounter.label: no node at \"/A/Nowhere\""},
        BadScene{"ReferenceWithoutTheComponent",
                 R"({"nodes": [{"name": "A", "components": [{"type": "ClickCounter", "label": "."}]}]})",
                 "node \"/A\" has no Text"},
        BadScene{"BadArrayElement",
                 R"({"nodes": [{"name": "A", "components": [{"type": "ClickCounter", "targets": [".", 3]}]}]})",
                 "ClickCounter.targets[1]: expected the path of a node"},
        BadScene{"MissingClip", R"({"nodes": [{"name": "A", "components": [{"type": "AudioSource", "clip": "nope"}]}]})",
                 "AudioSource.clip: audio clip \"nope\" not found"},
        BadScene{"MissingPrefab", R"({"nodes": [{"name": "A", "prefab": "ui/none"}]})", "prefab \"ui/none\" not found"},
        // A path to either sibling would find the first: a level's parts must be one each.
        BadScene{"TwoSiblingsOfOneName",
                 R"({"nodes": [{"name": "Levels", "children": [{"name": "L", "children": [{"name": "Waiting"}, {"name": "Stop"}, {"name": "Waiting"}]}]}]})",
                 "node \"/Levels/L\": two children are named \"Waiting\""},
        BadScene{"TwoRootsOfOneName", R"({"nodes": [{"name": "A"}, {"name": "B"}, {"name": "A"}]})",
                 "two top-level nodes are named \"A\""},
        BadScene{"UnboundButtonMethod",
                 R"({"nodes": [{"name": "A", "components": [{"type": "ClickCounter"}, {"type": "Button", "onClick": [{"target": ".", "component": "ClickCounter", "method": "Explode"}]}]}]})",
                 "Button.onClick: onClick names \"Explode\""},
        BadScene{"ButtonArgumentOfTheWrongKind",
                 R"({"nodes": [{"name": "A", "components": [{"type": "ClickCounter"}, {"type": "Button", "onClick": [{"target": ".", "component": "ClickCounter", "method": "Add"}]}]}]})",
                 "needs an argument"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneData, AFailedLoadKeepsTheCurrentSceneAndIsReported) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
  std::string error;
  EXPECT_FALSE(SceneManager::loadSceneNow("Missing", &error));
  EXPECT_NE(error.find("Missing.scene.json"), std::string::npos);
  EXPECT_NE(SceneManager::findNode("/Canvas/Counter"), nullptr);
  // The failure is also kept by the SceneManager, apart from the string passed in, so code that
  // cannot look at the call's result can still learn of it.
  EXPECT_FALSE(SceneManager::takeLoadError().empty());
}

TEST(SceneData, AsyncLoadReportsProgressAndSwitchesAFrameLater) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
  // The same scene is loaded again, so a path lookup cannot tell the old canvas from the new one.
  // This handle can, because it empties when the old canvas is destroyed.
  Ref<Node> old(SceneManager::findNode("/Canvas"));
  auto op = SceneManager::loadSceneAsync("Sample");
  EXPECT_FALSE(op->isDone());
  e.engine.step();
  EXPECT_FALSE(op->isDone());
  // After one frame the load has moved on but is not finished; the switch comes with the second
  // step.
  EXPECT_GT(op->progress(), 0.0f);
  EXPECT_TRUE(old) << "still the old scene while loading";
  e.engine.step();
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_FALSE(old);
  // The path resolves again, now to the canvas of the newly loaded scene.
  EXPECT_NE(SceneManager::findNode("/Canvas"), nullptr);
}

// A pause panel's HOME loads the next scene at time scale 0; the next scene's timers must run.
TEST(SceneData, EveryWayOfLoadingStartsTheSceneAtTimeScaleOne) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. A failed ASSERT
    // inside one leaves only that lambda, so the time scale is still checked afterwards.
    void (*load)(Engine&);
  } cases[] = {
      {"now", [](Engine&) { ASSERT_TRUE(SceneManager::loadSceneNow("Sample")); }},
      {"at the end of the frame", [](Engine& e) { SceneManager::loadScene("Sample"); e.step(); }},
      {"async", [](Engine& e) {
         auto op = SceneManager::loadSceneAsync("Sample");
         // Bounded, so a load that never finishes fails the assertion below instead of hanging the
         // run.
         for (int i = 0; i < 10 && !op->isDone(); ++i) e.step();
         ASSERT_TRUE(op->isDone() && !op->failed());
       }},
  };
  for (const auto& c : cases) {
    coretest::CoreEngine e;
    ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
    // Set after the first load, because loading puts the scale back to 1 and would undo it.
    Time::setTimeScale(0);
    c.load(e.engine);
    EXPECT_EQ(Time::timeScale(), 1.0) << c.name;
  }
  coretest::CoreEngine e;
  // Differs from the 1 that a successful load sets, so a reset by the failed load would show.
  Time::setTimeScale(0.5);
  EXPECT_FALSE(SceneManager::loadSceneNow("Missing"));
  EXPECT_EQ(Time::timeScale(), 0.5) << "a failed load changes nothing";
}

TEST(SceneData, InstantiateCopiesFieldsAndRetargetsInnerReferences) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
  Node* original = SceneManager::findNode("/Canvas/Counter");
  // Changed on the live object, so finding 7 in the copy proves that current values are copied and
  // not those of the scene file.
  original->getComponent<ClickCounter>()->total = 7;
  Node* copy = scene_data::instantiate(*original, SceneManager::findNode("/Canvas"));
  ASSERT_NE(copy, nullptr);
  auto* c = copy->getComponent<ClickCounter>();
  EXPECT_EQ(c->total, 7);
  // The label lies inside the copied subtree, so the copy must point to its own. Left alone, it
  // would write into the original's text.
  EXPECT_EQ(c->label.get(), copy->find("Shown")->getComponent<Text>()) << "inner reference points into the copy";
  EXPECT_EQ(c->targets[0].get(), SceneManager::findNode("/Canvas/Panel")) << "outer reference kept";
  EXPECT_TRUE(copy->activeInHierarchy());

  Node* fromPrefab = scene_data::instantiatePrefab("ui/button", SceneManager::findNode("/Canvas"));
  ASSERT_NE(fromPrefab, nullptr);
  // The text comes from the prefab itself, untouched by the "ADD" that the scene gives to one of
  // its buttons.
  EXPECT_EQ(buttonLabel(*fromPrefab)->text, "Button");
}

// Frames last 1/60 s, so the half-second clip spans 30 of them. Playback is counted in frames
// stepped, not in real time.
TEST(Audio, PlayStateFollowsTheClipLengthAndTheGlobalPause) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
  auto* src = SceneManager::findNode("/Canvas/Counter")->getComponent<AudioSource>();
  ASSERT_NE(src->clip, nullptr);
  EXPECT_NEAR(src->clip->length, 0.5, 1e-6);
  src->play();
  e.engine.stepFrames(15);
  EXPECT_TRUE(src->isPlaying());
  AudioListener::setPause(true);
  // A full second passes, twice the clip's length, so the source would have ended if paused time
  // counted.
  e.engine.stepFrames(60);
  EXPECT_TRUE(src->isPlaying()) << "paused sources stand still";
  AudioListener::setPause(false);
  // With the 15 frames before the pause this makes 31, about 0.517 s. The extra frame keeps the
  // check off the exact end at 30.
  e.engine.stepFrames(16);
  EXPECT_FALSE(src->isPlaying());

  src->loop = true;
  src->play();
  // Two seconds, four times the clip's length, so only looping can keep it playing.
  e.engine.stepFrames(120);
  EXPECT_TRUE(src->isPlaying());
  // Deactivating the node stops even a looping source.
  src->node()->setActive(false);
  EXPECT_FALSE(src->isPlaying());
}

TEST(Dump, TheDumpShowsScenePathsTextsAndFields) {
  coretest::CoreEngine e;
  ASSERT_TRUE(SceneManager::loadSceneNow("Sample"));
  e.engine.stepFrames(3);
  const auto d = dumpWorld();
  EXPECT_EQ(d["scene"], "Sample");
  EXPECT_EQ(d["frame"], 3);
  // Three frames of 1/60 s add up to 0.05 s.
  EXPECT_NEAR(d["time"].get<double>(), 0.05, 1e-9);
  // The checks in the loop run only for nodes that are found. These flags make the test fail if
  // the label or the counter is absent from the dump.
  bool sawLabel = false, sawCounter = false;
  for (const auto& n : d["nodes"]) {
    if (n["path"] == "/Canvas/Add/Label") {
      sawLabel = true;
      EXPECT_EQ(n["text"], "ADD");
    }
    if (n["path"] == "/Canvas/Counter") {
      sawCounter = true;
      // A reference is written as the path of the node it points to, the same form in which scene
      // data gives it.
      EXPECT_EQ(n["components"]["ClickCounter"]["label"], "/Canvas/Counter/Shown");
      EXPECT_EQ(n["components"]["AudioSource"]["isPlaying"], false);
    }
    if (n["path"] == "/Canvas/Panel") {
      EXPECT_EQ(n["active"], false);
    }
  }
  EXPECT_TRUE(sawLabel && sawCounter);
}

}  // namespace

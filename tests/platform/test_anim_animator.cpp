// Animators in a running engine (fixture scene "Animated"): parameters driving transitions, Play
// by name, clips that play when their node is activated, scaled and unscaled time, clips that
// toggle child nodes, the end event, the dump, and the load errors of bad animator data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/core/time.h"
#include "platform/core/world_dump.h"
#include "tests/platform/core_fixtures.h"

namespace {

using platform::Animator;
using platform::Node;
using platform::SceneManager;

// A constructor can't use ASSERT, so a failed scene load is only recorded and the test goes on.
// The lookups return null for a missing node or component, and the tests assert on those pointers
// before using them.
struct AnimatedScene : coretest::CoreEngine {
  AnimatedScene() {
    std::string error;
    EXPECT_TRUE(SceneManager::loadSceneNow("Animated", &error)) << error;
  }
  static Node* node(const char* path) { return SceneManager::findNode(path); }
  static Animator* animator(const char* path) {
    Node* n = node(path);
    return n ? n->getComponent<Animator>() : nullptr;
  }
};

// Degrees about the y axis, relative to the parent, so a gate wing's angle can be compared
// directly with 45 or 90.
float yawOf(const Node& n) { return platform::quatToEuler(n.localRotation()).y; }

TEST(Animator, ParametersMoveItBetweenStatesOneTransitionAFrame) {
  AnimatedScene e;
  Animator* walker = e.animator("/Walker");
  ASSERT_TRUE(walker);
  EXPECT_EQ(walker->currentState(), "idle");
  // Each row starts from the state the row before it left, so the rows can't be reordered or run
  // alone. The last two have equal parameters but different states: going from "run" to "idle"
  // takes two frames, with "walk_fwd" between them.
  const struct {
    float speed;
    bool run;
    const char* state;
  } steps[] = {
      {0.05f, false, "idle"},      // not above the threshold
      {0.1f, false, "idle"},       // "greater" is strict
      {0.5f, false, "walk_fwd"},   // speed > 0.1
      {0.5f, true, "run"},         // bool condition
      {0.05f, true, "run"},        // run has no way back on speed
      {0.05f, false, "walk_fwd"},  // run false: back to walking ...
      {0.05f, false, "idle"},      // ... and only the next frame on to idle
  };
  for (const auto& s : steps) {
    // Both parameters are set before the step, because transitions are judged while the frame
    // runs.
    walker->SetFloat("Speed", s.speed);
    walker->SetBool("run", s.run);
    e.engine.step();
    EXPECT_EQ(walker->currentState(), s.state) << "Speed " << s.speed << ", run " << s.run;
  }
  // Taking transitions doesn't use the parameters up: they keep the last values set.
  EXPECT_FLOAT_EQ(walker->GetFloat("Speed"), 0.05f);
  EXPECT_FALSE(walker->GetBool("run"));
}

TEST(Animator, UnknownNamesAreIgnoredWithOneLogLineEach) {
  AnimatedScene e;
  Animator* walker = e.animator("/Walker");
  ASSERT_TRUE(walker);
  // Opened after the scene has loaded, so only lines from the loop below are counted.
  platform::log::Capture log;
  // Three rounds of the same mistakes, yet each message is expected once: repeats are silent, so a
  // wrong name in per-frame code doesn't flood the log.
  for (int i = 0; i < 3; ++i) {
    walker->SetFloat("Sped", 1);
    walker->SetBool("Speed", true);  // a float's name is not a bool parameter
    walker->Play("sprint");
    e.engine.step();
  }
  EXPECT_FLOAT_EQ(walker->GetFloat("Sped"), 0.0f);
  EXPECT_EQ(log.count("no float parameter \"Sped\""), 1u);
  EXPECT_EQ(log.count("no bool parameter \"Speed\""), 1u);
  EXPECT_EQ(log.count("Play: no state \"sprint\""), 1u);
  EXPECT_EQ(walker->currentState(), "idle");
  // The SetBool on "Speed" must not leak into the float of that name.
  EXPECT_FLOAT_EQ(walker->GetFloat("Speed"), 0.0f);
}

TEST(Animator, PlayByNamePosesAtOnceTogglesChildrenAndReportsTheEnd) {
  AnimatedScene e;
  Animator* gate = e.animator("/Gate");
  Node* left = e.node("/Gate/Left");
  Node* lamp = e.node("/Gate/Left/Lamp");
  ASSERT_TRUE(gate && left && lamp);
  std::vector<std::string> ended;
  const platform::Connection onEnded = gate->ended.connect(&ended, [&](const std::string& state) { ended.push_back(state); });

  e.engine.stepFrames(10);
  EXPECT_EQ(gate->currentState(), "shut") << "playOnEnable false: waits for Play";
  EXPECT_FALSE(gate->isPlaying());

  // Turned away from the clip's first pose on purpose. Had the wing stayed at 0, the check after
  // Play would pass even if Play wrote nothing.
  left->setLocalEulerAngles({0, 45, 0});
  gate->Play("open");
  EXPECT_TRUE(gate->isPlaying());
  EXPECT_NEAR(yawOf(*left), 0, 1e-3) << "the first pose is written by Play itself";
  EXPECT_FALSE(lamp->activeSelf());

  e.engine.step(0.25);
  // Two steps of 0.25 s on either side of this call add up to 0.5 of the clip. A restart here
  // would leave normalizedTime at 0.25 and the yaw well short of 45.
  gate->Play("open");  // already playing: goes on rather than restarting
  e.engine.step(0.25);
  EXPECT_NEAR(gate->normalizedTime(), 0.5f, 1e-4);
  EXPECT_NEAR(yawOf(*left), 45, 1e-2);
  EXPECT_TRUE(lamp->activeSelf()) << "the clip turns the lamp on at 0.5 s";
  EXPECT_TRUE(lamp->activeInHierarchy());
  EXPECT_TRUE(ended.empty());

  // 0.5 s plus 0.75 s is 1.25 s on a 1 s clip. The overshoot is cut off: the pose is exactly the
  // last one, normalizedTime is 1 and not 1.25, and the end is reported once.
  e.engine.step(0.75);  // past the end
  EXPECT_NEAR(yawOf(*left), 90, 1e-2);
  EXPECT_FALSE(gate->isPlaying());
  EXPECT_FLOAT_EQ(gate->normalizedTime(), 1.0f);
  EXPECT_EQ(ended, std::vector<std::string>{"open"});

  e.engine.step();
  EXPECT_EQ(gate->currentState(), "opened") << "the atEnd transition follows the end";
  // An animator still writing its last pose would pull this back to 90 within the next five
  // frames.
  left->setLocalEulerAngles({0, 10, 0});
  e.engine.stepFrames(5);
  EXPECT_NEAR(yawOf(*left), 10, 1e-2) << "an ended clip no longer holds its nodes";
  // Entering "opened" and running on in it adds no second report.
  EXPECT_EQ(ended, std::vector<std::string>{"open"});
}

TEST(Animator, PlaysOnActivationAndFreezesAtTimeScaleZeroUnlessUnscaled) {
  AnimatedScene e;
  Node* plane = e.node("/Airplane");
  Node* cut = e.node("/CutScene");
  ASSERT_TRUE(plane && cut);
  e.engine.stepFrames(30);
  // This also fixes the starting point: the y of 50 seen after activation can then only come from
  // the clip.
  EXPECT_EQ(plane->localPosition(), glm::vec3(0.0f)) << "an inactive node's clip doesn't play";

  plane->setActive(true);
  Animator* planeAnim = plane->getComponent<Animator>();
  EXPECT_TRUE(planeAnim->isPlaying());
  // No frame has run since setActive, so activation itself writes the first pose.
  EXPECT_NEAR(plane->localPosition().y, 50, 1e-4) << "posed at its start on activation";
  e.engine.step(0.5);
  EXPECT_NEAR(plane->localPosition().x, 25, 1e-3);

  // The time scale is shared by the whole engine, so both nodes run under it and only the
  // animators' own time setting tells them apart.
  platform::Time::setTimeScale(0);
  cut->setActive(true);
  e.engine.stepFrames(60);
  EXPECT_NEAR(plane->localPosition().x, 25, 1e-3) << "scaled time stands still";
  EXPECT_NEAR(cut->localPosition().x, 50, 1e-2) << "the unscaled cut-scene runs on";
  // Needed before the last part: at scale 0 the plane's clip would never reach its end in the 2.1
  // s stepped below.
  platform::Time::setTimeScale(1);

  // The clip was at x 25 when switched off. Coming back at 0 and not 25 shows that deactivating
  // drops the running position instead of pausing it.
  plane->setActive(false);
  plane->setActive(true);
  EXPECT_NEAR(plane->localPosition().x, 0, 1e-4) << "playOnEnable restarts on each activation";
  // The plane covered 25 in the first 0.5 s, a pace that brings it to 100 at 2 s, so 2.1 s is just
  // past the end and the last pose holds.
  e.engine.stepSeconds(2.1);
  EXPECT_FALSE(planeAnim->isPlaying());
  EXPECT_NEAR(plane->localPosition().x, 100, 1e-3);
}

TEST(Animator, TheDumpShowsStateNormalizedTimeAndParameters) {
  AnimatedScene e;
  Animator* walker = e.animator("/Walker");
  ASSERT_TRUE(walker);
  walker->SetFloat("Speed", 0.75f);
  // One step both takes the transition and moves the new state on: the dump shows "walk_fwd"
  // already at 0.25. Had the time gone to "idle", the new state would still be at 0.
  e.engine.step(0.25);
  const auto dump = platform::dumpWorld();
  // Guards against an empty pass: without it, a dump lacking the walker would skip all the checks
  // in the loop.
  bool seen = false;
  for (const auto& n : dump["nodes"]) {
    if (n["path"] != "/Walker") continue;
    seen = true;
    const auto& a = n["components"]["Animator"];
    EXPECT_EQ(a["state"], "walk_fwd");
    EXPECT_NEAR(a["normalizedTime"].get<double>(), 0.25, 1e-4);
    EXPECT_EQ(a["playing"], true);
    EXPECT_EQ(a["floats"][0]["name"], "Speed");
    EXPECT_NEAR(a["floats"][0]["value"].get<double>(), 0.75, 1e-6);
    EXPECT_EQ(a["bools"][0]["value"], false);
  }
  EXPECT_TRUE(seen);
}

TEST(Animator, BadDataFailsTheSceneLoadNamingFileNodeAndField) {
  coretest::CoreEngine e;
  // The text stops inside the open "states" array; each case supplies the states and the loop adds
  // the closing brackets. It declares one float parameter, "Speed" with a capital S, which is why
  // "speed" in a condition counts as unknown.
  const std::string gate = R"({"nodes": [{"name": "Gate", "children": [{"name": "Left", "children": [{"name": "Lamp"}]}],
      "components": [{"type": "Animator", "floats": [{"name": "Speed"}], "states": [)";
  const struct {
    const char* states;
    const char* error;
  } cases[] = {
      {R"({"name": "open", "clip": "walk"}, {"name": "swing", "clip": "door_open"})",
       "states[1].clip: \"door_open\" tracks[1].path: no node \"Left/Lamp\" below this node"},
      {R"({"name": "open", "clip": "keys_out_of_order"})",
       "states[0].clip: anim/keys_out_of_order.clip.json: tracks[0].keys[2].time: 1 comes before the previous "
       "key's 1.5: keys must be in time order"},
      {R"({"name": "open", "clip": "door_open", "transitions": [{"to": "closed"}]})",
       "states[0].transitions[0].to: no state \"closed\""},
      {R"({"name": "a"}, {"name": "b", "transitions": [{"to": "a", "conditions": [{"parameter": "speed", "greater": 1}]}]})",
       "states[1].transitions[0].conditions[0].parameter: no float parameter \"speed\""},
      {R"({"name": "a", "transitions": [{"to": "a", "conditions": [{"parameter": "Speed", "greater": 1, "less": 2}]}]})",
       "states[0].transitions[0].conditions[0]: needs exactly one of \"greater\", \"less\" or \"is\""},
      {R"({"name": "a", "clip": "nowhere"})", "states[0].clip: anim/nowhere.clip.json: not found in the assets folder"},
      {R"({"name": "a", "clip": "../scenes/Sample"})",
       "states[0].clip: clip name \"../scenes/Sample\" must be a relative name below assets/anim, without \"..\""},
      {R"({"name": "a"}, {"name": "a"})", "states[1].name: \"a\" is also the name of states[0]"},
  };
  for (const auto& c : cases) {
    // The Lamp case has no Lamp under Left: drop it from that scene.
    std::string text = gate + c.states + "]}]}]}";
    // Only the case whose error names Left/Lamp loses the node. The other case using door_open
    // needs the Lamp in place, so that its missing state is the only fault to report.
    if (std::string(c.error).find("Left/Lamp") != std::string::npos) {
      const std::string lamp = R"(, "children": [{"name": "Lamp"}])";
      // The lamp text must match the scene text above character for character. If the two drift
      // apart, find returns npos and erase throws out_of_range.
      text.erase(text.find(lamp), lamp.size());
    }
    std::string error;
    auto parsed = platform::scene_data::parse(text, "Bad.scene.json", &error);
    // Parsing must succeed here: these faults are in the animator's data and come to light only
    // when build creates the components.
    ASSERT_TRUE(parsed) << error;
    platform::Scene scene("Bad");
    EXPECT_FALSE(platform::scene_data::build(*parsed, scene, &error)) << c.error;
    // The expected text is the whole message: file, node path and component first, then the field
    // path from the table.
    EXPECT_EQ(error, std::string("Bad.scene.json: node \"/Gate\": Animator.") + c.error);
    // A failed build leaves nothing behind, so the scene holds no half-made nodes.
    EXPECT_TRUE(scene.roots().empty());
  }
}

}  // namespace

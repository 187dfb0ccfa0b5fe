// The hierarchy collider set-up in its three modes and the scripted props (airplane, ragdoll,
// bus livery), on one small scene of props.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/level/check_points_script.h"
#include "game/state/gt_constants.h"
#include "game/world/scripted_props.h"
#include "game/world/traverse_all.h"
#include "platform/anim/animator.h"
#include "platform/core/collider.h"
#include "platform/core/log.h"
#include "platform/physics/colliders.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render_data.h"
#include "trigger_fixture.h"

using namespace triggertest;

namespace {

// Loads one scene of props into the engine, steps it, and checks what the scripts did to nodes,
// bodies and materials. The path helpers answer false when a node or component is absent, so a
// table row can compare them directly with its expected flags. The fixture starts its log capture
// before it loads the scene, so lines logged while the scene is being created are kept as well.
// The tests step the engine themselves, which makes the order of preparation, step and check part
// of what they test.
bool isTrigger(const char* path) {
  auto* n = node(path);
  auto* c = n ? n->getComponent<platform::Collider>() : nullptr;
  return c && c->isTrigger;
}
bool has(const char* path, const char* what) {
  auto* n = node(path);
  if (!n) return false;
  for (const auto& c : n->components())
    if (std::string(c->typeName()) == what) return true;
  return false;
}

class PropsTest : public TriggerTest {
 protected:
  void SetUp() override {
    TriggerTest::SetUp();
    log = std::make_unique<platform::log::Capture>();
    loadScene("Props");
  }
  // The lines a prop's set-up logged, in order.
  std::vector<std::string> linesOf(const char* prop) {
    std::vector<std::string> out;
    // A logged "PropSet (traverseALL): 1" comes back as "1"; rfind at position 0 tests for the
    // prefix without searching the rest of the text.
    const std::string prefix = std::string(prop) + " (traverseALL): ";
    for (const auto& e : log->entries())
      if (e.text.rfind(prefix, 0) == 0) out.push_back(e.text.substr(prefix.size()));
    return out;
  }
  std::unique_ptr<platform::log::Capture> log;
};

TEST_F(PropsTest, EachSetUpModeActsOnlyAtItsMomentAndOnlyOnActiveNodes) {
  // Created, not yet started: only `def` has acted, before any behaviour's start.
  EXPECT_TRUE(isTrigger("/PropDef/Door"));
  EXPECT_TRUE(isTrigger("/PropDef/Wheel"));
  EXPECT_TRUE(node("/PropDef/Door")->getComponent<platform::Rigidbody>()->isKinematic) << "still until destroyed";
  EXPECT_FALSE(isTrigger("/PropSet/Door"));
  EXPECT_FALSE(isTrigger("/PropTest/Door"));
  EXPECT_TRUE(linesOf("PropSet").empty());
  EXPECT_TRUE(linesOf("PropTest").empty());
  // Taken before the first step, so it is the placed position that the last check compares with,
  // after a second of physics.
  const glm::vec3 doorAt = node("/PropDef/Door")->position();
  engine->step();

  // One row per prop, with the state expected after the first step. PropDef has its colliders
  // turned into triggers and loses body and hinge, PropSet keeps its physics and has its bare mesh
  // moved, and PropTest changes nothing checked here but logs its counts.
  struct Case {
    const char* prop;
    bool doorTrigger, doorBody, doorHinge;
    bool wheelTrigger;
    bool bodyMoved;      // the renderer without a collider went under "ziddi"
    bool hiddenTouched;  // the inactive child lost its body or became a trigger
    std::vector<std::string> lines;
  } cases[] = {
      {"PropDef", true, false, false, true, false, false, {}},
      {"PropSet", false, true, true, false, true, false, {"1"}},
      {"PropTest", false, true, true, false, false, false, {"5", "2", "5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prop);
    const std::string root = std::string("/") + c.prop;
    EXPECT_EQ(isTrigger((root + "/Door").c_str()), c.doorTrigger);
    EXPECT_EQ(has((root + "/Door").c_str(), "Rigidbody"), c.doorBody);
    EXPECT_EQ(has((root + "/Door").c_str(), "HingeJoint"), c.doorHinge);
    EXPECT_EQ(isTrigger((root + "/Wheel").c_str()), c.wheelTrigger);
    EXPECT_EQ(node((root + "/ziddi/Body").c_str()) != nullptr, c.bodyMoved);
    EXPECT_EQ(node((root + "/Body").c_str()) != nullptr, !c.bodyMoved);
    EXPECT_FALSE(has((root + "/Wheel").c_str(), "MeshCollider")) << "a mesh with a collider is left alone";
    // Either sign of set-up on the inactive child counts as touched; the rows all expect false, so
    // it must keep its body and must not be a trigger.
    EXPECT_EQ(!has((root + "/Hidden").c_str(), "Rigidbody") || isTrigger((root + "/Hidden").c_str()), c.hiddenTouched);
    // The set-up logs its count lines, or nothing (the moved mesh adds an info line of its own).
    std::vector<std::string> counts;
    // Count lines are bare numbers, so a line with a space in it is taken for the info line and
    // dropped; PropTest keeps 5, 2, 5 in that order.
    for (const auto& l : linesOf(c.prop))
      if (l.find(' ') == std::string::npos) counts.push_back(l);
    EXPECT_EQ(counts, c.lines);
  }
  // Without its body the def prop no longer falls or swings: the door stays where it was placed.
  engine->stepSeconds(1);
  EXPECT_EQ(node("/PropDef/Door")->position(), doorAt);
}

TEST_F(PropsTest, AnUnknownModeIsOneErrorAndChangesNothing) {
  auto* prop = platform::Node::create("Odd");
  // The node stays inactive until the mode is assigned, so the component is set up with 7 and not
  // with its initial mode.
  prop->setActive(false);
  auto* box = platform::Node::create("Box", prop)->addComponent<platform::BoxCollider>();
  prop->addComponent<traverseALL>()->whatDoYouWantToDo = static_cast<traverseALL::types_>(7);
  prop->setActive(true);
  engine->step();
  EXPECT_FALSE(box->isTrigger);
  EXPECT_EQ(log->count("whatDoYouWantToDo 7 is not def (0), setColliders (1) or testTraverser (2)"), 1u);
}

TEST_F(PropsTest, TheAirplaneShowsAndPlaysOnlyWhileItsBehaviourListens) {
  struct Case {
    bool listening;
    bool shown;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listening ? "enabled" : "disabled before the checkpoint");
    // Runs the fixture's set-up again, so that the second row starts from a freshly loaded scene
    // and not from the airplane the first row has shown.
    SetUp();
    engine->step();
    // This must come before the raise: the event is static and reaches the handlers listening at
    // that moment, so a behaviour disabled by then misses it.
    node("/Airport")->getComponent<ActiveAirplaneAnim>()->setEnabled(c.listening);
    CheckPointsScript::OnStartAnim.raise();
    engine->step();
    EXPECT_EQ(activeAt("/Airplane"), c.shown);
    auto* animator = node("/Airplane")->getComponent<platform::Animator>();
    EXPECT_EQ(animator->isPlaying(), c.shown);
    if (c.shown) {
      EXPECT_GT(node("/Airplane")->position().y, 0.0f) << "the take-off clip moves it";
    }
  }
}

TEST_F(PropsTest, TheRagdollStandsFrozenUntilItIsLetGo) {
  engine->step();
  auto* torso = node("/Figure/Torso")->getComponent<platform::Rigidbody>();
  auto* leg = node("/Figure/Leg")->getComponent<platform::Rigidbody>();
  EXPECT_TRUE(torso->isKinematic);
  EXPECT_TRUE(leg->isKinematic);
  EXPECT_EQ(AccidentScript::instance.get(), node("/Figure")->getComponent<AccidentScript>());
  const float standing = node("/Figure/Torso")->position().y;
  engine->stepSeconds(1);
  EXPECT_EQ(node("/Figure/Torso")->position().y, standing) << "frozen figures don't fall";

  // Called through the static instance with the figure's root as the argument; both bodies must be
  // released by the time the call returns, without a step.
  AccidentScript::instance->DisableComponents(*node("/Figure"));
  EXPECT_FALSE(torso->isKinematic);
  EXPECT_FALSE(leg->isKinematic);
  EXPECT_EQ(node("/Figure")->getComponent<platform::Animator>()->currentState(), "idle");
  engine->stepSeconds(1);
  EXPECT_LT(node("/Figure/Torso")->position().y, standing) << "let go, it falls";
}

TEST_F(PropsTest, ARagdollColliderWithoutABodyIsASetUpErrorNamingTheNode) {
  auto* figure = platform::Node::create("Broken");
  figure->setActive(false);
  platform::Node::create("Arm", figure)->addComponent<platform::BoxCollider>();
  figure->addComponent<AccidentScript>();
  figure->setActive(true);
  EXPECT_EQ(log->count("every collider of a ragdoll needs a Rigidbody on its node; none on /Broken/Arm"), 1u);
}

TEST_F(PropsTest, TheBusLiveryTakesTheSelectedVehiclesColourAndTexture) {
  auto texture = [](const char* name) {
    auto s = std::make_shared<platform::SpriteAsset>();
    s->name = name;
    return platform::Sprite(s);
  };
  const platform::Color white{1, 1, 1, 1}, red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  // Colour and texture are switched independently, and selected counts from zero in both lists:
  // vehicle 1 gives blue and bus_blue.
  struct Case {
    bool useColor, useTexture;
    int selected;
    platform::Color colour;
    const char* texture;  // null: none
    bool error;
  } cases[] = {
      {true, false, 1, blue, nullptr, false},
      {false, true, 0, white, "bus_red", false},
      {true, true, 1, blue, "bus_blue", false},
      {false, false, 1, white, nullptr, false},
      {true, true, 2, white, nullptr, true},  // no entry for vehicle 2: nothing repainted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("vehicle " + std::to_string(c.selected));
    SetUp();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYSELECTEDVEHICAL, c.selected);
    auto* livery = node("/Bus")->addComponent<ChangeBusMaterial>();
    livery->useColor = c.useColor;
    livery->useTexture = c.useTexture;
    livery->colors = {red, blue};
    livery->textures = {texture("bus_red"), texture("bus_blue")};
    livery->mats = {"bus_body"};
    engine->step();
    // Shared: the bus and every prop's renderer naming the material are repainted.
    for (const char* path : {"/Bus", "/PropTest/Wheel"}) {
      const auto& drawn = node(path)->getComponent<platform::MeshRenderer>()->drawnMaterial();
      EXPECT_EQ(drawn.color, c.colour) << path;
      // A missing texture is compared as an empty name, so null in a row means the material must
      // have none.
      EXPECT_EQ(drawn.mainTexture ? drawn.mainTexture->name : std::string(), c.texture ? c.texture : "") << path;
    }
    // Checked both ways: the row with vehicle 2 must log the error, index 2 being one past a list
    // of two, and the other rows must not.
    EXPECT_EQ(log->contains("ChangeBusMaterial) on /Bus: colors: no entry for vehicle 2 (it holds 2)"), c.error);
  }
}

}  // namespace

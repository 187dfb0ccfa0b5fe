// What a vehicle shows and sounds like (lamps, doors, the engine's note), the passengers who
// walk in and out of it, and the garage's turning bus, on small scenes built in code.
#include <gtest/gtest.h>

#include <cmath>

#include "game/level/arrow_pointing.h"
#include "game/level/check_points_script.h"
#include "game/menus/garage_stand.h"
#include "game/menus/vehical_selection_controller.h"
#include "game/people/boarding_walk.h"
#include "game/state/gt_constants.h"
#include "game/world/vehicle_sounds.h"
#include "game/world/vehicle_visuals.h"
#include "platform/prefs/prefs.h"
#include "tests/game/game_fixture.h"

namespace {

using platform::Node;
using Gear = platform::VehicleController::Gear;

// Checks what vehicle components show and play, partly through static functions called with plain
// values and partly on small node trees. The scene tests build nodes, fill in a component's fields
// by hand, step the engine and read positions, active flags or sound state back. A frame has to
// pass before a changed door, preference or panel shows its effect, while board and alight place
// their figures at once. Where a test waits for time, stepSeconds turns it into frames, so
// expected distances and angles follow from speed times time.
TEST(VehicleLamps, FollowTheControls) {
  // Each row compares the whole lamp set, so it also proves that the lamps it does not name stay
  // dark.
  struct Case {
    const char* what;
    VehicleLights::Controls controls;
    bool hazard;
    double time;  // into the blinking: 0 lit, 0.4 dark (1.5 Hz)
    VehicleLights::Lit lit;
  } cases[] = {
      {"rolling, nothing pressed", {0, 0, Gear::Drive, false}, false, 0, {}},
      {"braking", {0.6f, 0, Gear::Drive, false}, false, 0, {.brake = true}},
      {"a touch of brake too small to count", {0.02f, 0, Gear::Drive, false}, false, 0, {}},
      {"standing on the hand brake in gear", {0, 0, Gear::Drive, true}, false, 0, {.brake = true}},
      {"in reverse", {0, 0, Gear::Reverse, false}, false, 0, {.reverse = true}},
      {"turning left, lit beat", {0, -0.5f, Gear::Drive, false}, false, 0, {.left = true}},
      {"turning left, dark beat", {0, -0.5f, Gear::Drive, false}, false, 0.4, {}},
      {"turning right", {0, 0.5f, Gear::Drive, false}, false, 0.1, {.right = true}},
      {"a small correction is no signal", {0, 0.2f, Gear::Drive, false}, false, 0, {}},
      {"hazard lights both sides", {0, 0, Gear::Neutral, false}, true, 0, {.left = true, .right = true}},
      {"the next beat lights again", {0, 0.5f, Gear::Drive, false}, false, 1.0 / 1.5 + 0.05, {.right = true}},
  };
  // At 1.5 Hz a beat lasts 0.667 s and its first half is lit: 0.1 falls in the lit half, 0.4 is
  // past 0.333 and dark, and 1/1.5 + 0.05 = 0.717 is 0.05 s into the second beat, lit again.
  for (const auto& c : cases) EXPECT_EQ(VehicleLights::lightsFor(c.controls, c.hazard, c.time), c.lit) << c.what;
}

// The result is 1 for right, -1 for left and 0 for no signal. The vehicle stands at the origin
// facing +z, so +x is its right.
TEST(VehicleLamps, BlinkForTheRoutesNextTurnWhenItIsNear) {
  const glm::vec3 north(0, 0, 1);
  struct Case {
    const char* what;
    // The distance to next decides whether the turn is near enough; the leg from next to afterNext
    // decides its side. In the straight row that leg goes 3 m aside over 40 m, about 4 degrees,
    // which is too little to signal.
    glm::vec3 next, afterNext;
    int turn;
  } cases[] = {
      {"turns right 20 m ahead", {0, 0, 20}, {30, 0, 20}, 1},
      {"turns left 20 m ahead", {0, 0, 20}, {-30, 0, 25}, -1},
      {"goes on straight", {0, 0, 20}, {3, 0, 60}, 0},
      {"a turn too far away yet", {0, 0, 60}, {30, 0, 60}, 0},
      {"a height change is no turn", {0, 0, 20}, {0, 8, 50}, 0},
      {"the route ends there", {0, 0, 20}, {0, 0, 20}, 0},
  };
  // The last row has a leg of zero length, which has no direction and must still give 0.
  for (const Case& c : cases) EXPECT_EQ(VehicleLights::routeTurn({0, 0, 0}, north, c.next, c.afterNext), c.turn) << c.what;
  // The route's turn lights the lamps while the wheels are straight; wheels turned win.
  using C = VehicleLights::Controls;
  // The fifth control is the route's turn, which the rows of the first table leave out. It blinks
  // in the same beat as a steered signal, so it is dark at 0.4 s, and a wheel at -0.6 lights the
  // left lamps although the route says right.
  EXPECT_EQ(VehicleLights::lightsFor(C{0, 0, Gear::Drive, false, 1}, false, 0), (VehicleLights::Lit{.right = true}));
  EXPECT_EQ(VehicleLights::lightsFor(C{0, 0, Gear::Drive, false, -1}, false, 0.4), VehicleLights::Lit{});
  EXPECT_EQ(VehicleLights::lightsFor(C{0, -0.6f, Gear::Drive, false, 1}, false, 0), (VehicleLights::Lit{.left = true}));
}

class GameplayLampsTest : public gametest::GameplayTest {};

// On the real level: the driven bus's arrow aims at a checkpoint ahead whose successor lies to
// the right, and the right lamps blink; once the route goes on straight they stop.
TEST_F(GameplayLampsTest, TheDrivenBusSignalsTheRoutesNextTurn) {
  openLevel(4);
  startPlay();
  Node* bus = nullptr;
  ArrowPointing* arrow = nullptr;
  // Either bus may be the one in use, so the first that is active in the hierarchy is taken.
  for (const char* path : {"/Vehicles/Bus", "/Vehicles/Bus2"})
    if (Node* n = gametest::node(path); n && n->activeInHierarchy()) {
      bus = n;
      break;
    }
  ASSERT_TRUE(bus);
  // Only direct children of the bus are searched, and the loop ends at the first arrow found.
  for (size_t i = 0; i < bus->childCount() && !arrow; ++i) arrow = bus->child(i)->getComponent<ArrowPointing>();
  ASSERT_TRUE(arrow);
  Node* right = bus->find("Lights/Right");
  ASSERT_TRUE(right);
  arrow->node()->setActive(true);
  Node* next = Node::create("Next");
  Node* after = Node::create("After");
  next->setPosition(bus->position() + bus->forward() * 20.0f);
  // The cross product of up and forward points to the right: for forward (0, 0, 1) it gives (1, 0,
  // 0). The second checkpoint thus lies 30 m to the right of one that is 20 m ahead.
  after->setPosition(next->position() + glm::cross(glm::vec3(0, 1, 0), bus->forward()) * 30.0f);
  after->addComponent<CheckPointsScript>();
  next->addComponent<CheckPointsScript>()->nextCheckPoint = after;
  engine->step();  // a checkpoint's start aims the arrow at the level's own next one
  // This has to follow the step above, or the checkpoint's start would replace the target again.
  arrow->SetTarget(next);
  engine->step();
  EXPECT_TRUE(right->activeSelf()) << "the turn's first beat is lit";
  EXPECT_FALSE(bus->find("Lights/Left")->activeSelf());
  // Now both legs run along the bus's heading, so the route no longer turns.
  after->setPosition(next->position() + bus->forward() * 30.0f);
  // The first two frames may still show the lamp lit. The other 58 cover nearly a second, longer
  // than one 0.667 s beat, so a signal that kept blinking would be caught in a lit half.
  for (int i = 0; i < 60; ++i) {
    engine->step();
    ASSERT_FALSE(right->activeSelf() && i > 1) << "still blinking " << i << " frames after the route went straight";
  }
}

// engineSpeed takes the speed, the top speed and the throttle, and gives a note from 0 at idle to
// at most 1.
TEST(EngineNote, RisesThroughEachGearAndDropsAtTheChange) {
  const float top = 80;
  EXPECT_FLOAT_EQ(VehicleSounds::engineSpeed(0, top, 0), 0.0f) << "idle";
  EXPECT_GT(VehicleSounds::engineSpeed(0, top, 1), 0.0f) << "the throttle revs it standing";
  // Starting below the idle value lets the first pass, at 0 km/h, meet the strict comparison as
  // well.
  float last = -1;
  for (float kmh = 0; kmh < 19.9f; kmh += 2) {  // all of first gear
    const float s = VehicleSounds::engineSpeed(kmh, top, 0.5f);
    EXPECT_GT(s, last) << kmh;
    last = s;
  }
  // With a top speed of 80 the first change lies between these two speeds, at about 20 km/h.
  EXPECT_LT(VehicleSounds::engineSpeed(20.5f, top, 0.5f), VehicleSounds::engineSpeed(19.5f, top, 0.5f))
      << "changing up drops the note";
  // Speed and throttle both change sign when reversing, so both are negated here.
  EXPECT_FLOAT_EQ(VehicleSounds::engineSpeed(-30, top, -0.5f), VehicleSounds::engineSpeed(30, top, 0.5f))
      << "backwards sounds as forwards";
  // Far beyond the top speed the note must stay within its range.
  EXPECT_LE(VehicleSounds::engineSpeed(500, top, 1), 1.0f);
  EXPECT_GT(VehicleSounds::enginePitch(1), VehicleSounds::enginePitch(0));
}

class VehicleVisualsTest : public gametest::EngineTest {
 protected:
  void stepSeconds(double s) {
    // Frames are 1/60 s, so 0.6 s becomes 36 steps. Rounding keeps a product that lands just below
    // a whole number from losing a frame.
    for (int i = 0; i < static_cast<int>(std::lround(s * 60)); ++i) engine->step();
  }
};

TEST_F(VehicleVisualsTest, DoorsSlideOutAndAlongThenBackToWhereTheSceneHadThem) {
  Node* bus = Node::create("Bus");
  auto* doors = Node::create("Doors", bus)->addComponent<VehicleDoors>();
  Node* leaf = Node::create("Leaf", doors->node());
  // The position the leaf has here counts as closed, and the door must return to it.
  leaf->setLocalPosition({1.2f, 0, 4.6f});
  // The vector is the leaf's offset when open: (1.2, 0, 4.6) plus (0.1, 0, -0.5) gives the (1.3,
  // 0, 4.1) expected below.
  doors->leaves = {DoorLeaf{leaf, {0.1f, 0, -0.5f}}};
  doors->seconds = 0.5f;
  engine->step();
  EXPECT_FALSE(doors->moving());
  doors->setOpen(true);
  engine->step();
  EXPECT_TRUE(doors->moving());
  EXPECT_GT(leaf->localPosition().x, 1.2f) << "out from the body first";
  EXPECT_FLOAT_EQ(leaf->localPosition().z, 4.6f) << "before it slides along";
  // The movement takes 0.5 s, or 30 frames; 36 leave a margin.
  stepSeconds(0.6);
  EXPECT_FALSE(doors->moving());
  EXPECT_NEAR(glm::distance(leaf->localPosition(), glm::vec3(1.3f, 0, 4.1f)), 0.0f, 1e-5f);
  doors->setOpen(false);
  stepSeconds(0.6);
  EXPECT_FLOAT_EQ(doors->openness(), 0.0f);
  EXPECT_NEAR(glm::distance(leaf->localPosition(), glm::vec3(1.2f, 0, 4.6f)), 0.0f, 1e-5f);
}

TEST_F(VehicleVisualsTest, TheDoorsSoundWhenTheyMoveAndTheSoundFlagMutesEverySource) {
  Node* bus = Node::create("Bus");
  auto* doors = Node::create("Doors", bus)->addComponent<VehicleDoors>();
  auto* sounds = Node::create("Sounds", bus)->addComponent<VehicleSounds>();
  auto clip = std::make_shared<platform::AudioClipAsset>();
  clip->sampleRate = 100;
  clip->channels = 1;
  // 100 mono samples at 100 per second make one second of sound, so the clip is still playing
  // during the few frames checked below.
  clip->samples.assign(100, 1000);
  clip->length = 1.0;
  sounds->door = Node::create("Door", sounds->node())->addComponent<platform::AudioSource>();
  sounds->door->clip = clip;
  sounds->engine = Node::create("Engine", sounds->node())->addComponent<platform::AudioSource>();
  engine->step();
  // The test never sets this field; the component finds the doors under the same bus by itself.
  EXPECT_EQ(sounds->doors.get(), doors) << "the vehicle's own doors, found";
  EXPECT_FALSE(sounds->door->isPlaying());
  EXPECT_FALSE(sounds->engine->isPlaying()) << "nobody inside: no engine";
  doors->setOpen(true);
  engine->step();
  EXPECT_TRUE(sounds->door->isPlaying());
  EXPECT_FALSE(sounds->door->mute);
  // The flag is a stored preference, not a call on the component, so running sounds have to notice
  // it between frames, in both directions.
  platform::PlayerPrefs::SetInt(GTConstants::kKEYISSOUNDMUTE, 1);
  engine->step();
  EXPECT_TRUE(sounds->door->mute) << "SOUND off mutes at once";
  EXPECT_TRUE(sounds->engine->mute);
  platform::PlayerPrefs::SetInt(GTConstants::kKEYISSOUNDMUTE, 0);
  engine->step();
  EXPECT_FALSE(sounds->door->mute);
}

// A bus turned a quarter round (so vehicle space is not world space), its door 2 m out on +x,
// and a group of people waiting on the pavement.
class BoardingTest : public VehicleVisualsTest {
 protected:
  void SetUp() override {
    VehicleVisualsTest::SetUp();
    bus = Node::create("Bus");
    bus->setPosition({50, 0, 10});
    bus->setEulerAngles({0, 90, 0});
    walk = bus->addComponent<BoardingWalk>();
    // Door and inside are children of the bus, so their positions are in vehicle space. Inside
    // lies 1.5 m further in and 0.4 m higher than the door.
    walk->door = Node::create("Door", bus);
    walk->door->setLocalPosition({2, 0, 5});
    walk->inside = Node::create("Inside", bus);
    walk->inside->setLocalPosition({0.5f, 0.4f, 5});
    // The number of figures limits how many people can walk at once. They start hidden.
    for (int i = 0; i < 2; ++i) {
      Node* f = Node::create("F" + std::to_string(i), bus);
      f->setActive(false);
      walk->figures.push_back(f);
    }
    group = Node::create("Waiting");
    for (int i = 0; i < 3; ++i) Node::create("W" + std::to_string(i), group);
    // In vehicle space this person stands 4 m straight out from the door, the next one 4 m out and
    // 2 m along, about 4.5 m away. The final 1 makes the matrix apply the bus's position too.
    group->child(0)->setPosition(bus->localToWorld() * glm::vec4(6, 0, 5, 1));
    group->child(1)->setPosition(bus->localToWorld() * glm::vec4(6, 0, 3, 1));
    group->child(2)->setActive(false);  // already gone: nobody takes its place
    engine->step();
  }
  Node* bus = nullptr;
  Node* group = nullptr;
  BoardingWalk* walk = nullptr;
};

TEST_F(BoardingTest, WaitingPeopleBecomeWalkersWhoWalkToTheDoorAndInside) {
  // Three people belong to the group, but the inactive one is not counted.
  EXPECT_EQ(walk->board(*group), 2);
  EXPECT_FALSE(group->child(0)->activeSelf());
  EXPECT_FALSE(group->child(1)->activeSelf());
  Node* first = walk->figures[0].get();
  EXPECT_TRUE(first->activeSelf());
  EXPECT_NEAR(glm::distance(first->localPosition(), glm::vec3(6, 0, 5)), 0.0f, 1e-4f) << "where the person stood";
  EXPECT_TRUE(walk->busy());
  engine->step();
  EXPECT_LT(first->localPosition().x, 6.0f) << "towards the door";
  EXPECT_NEAR(first->forward().x, -bus->right().x, 0.05f) << "facing the way it walks";
  stepSeconds(2.0);  // 4 m at 1.4 m/s: still outside
  EXPECT_TRUE(walk->busy());
  // About 5 s have passed by now. The longer way, 4.5 m to the door and 1.55 m inside, takes about
  // 4.3 s at 1.4 m/s.
  stepSeconds(3.0);
  EXPECT_FALSE(walk->busy()) << "both are in and out of sight";
  EXPECT_FALSE(first->activeSelf());
}

TEST_F(BoardingTest, AlightingPassengersStepOutOfTheDoorAndWalkAway) {
  EXPECT_EQ(walk->alight(5), 2) << "as many as there are figures";
  Node* first = walk->figures[0].get();
  EXPECT_NEAR(glm::distance(first->localPosition(), glm::vec3(0.5f, 0.4f, 5)), 0.0f, 1e-4f);
  // 1.5 s at 1.4 m/s is 2.1 m, more than the 1.55 m from the inside point to the door.
  stepSeconds(1.5);
  EXPECT_GT(first->localPosition().x, 1.8f) << "out of the door";
  stepSeconds(4.0);
  EXPECT_FALSE(walk->busy());
  EXPECT_EQ(walk->board(*Node::create("Empty")), 0) << "an empty stop sends nobody";
}

TEST_F(VehicleVisualsTest, TheGarageStandShowsOnlyWithItsPanelAndWearsTheLiveryInFocus) {
  Node* panel = Node::create("Garage");
  auto* controller = panel->addComponent<VehicalSelectionController>();
  // The stand is not a child of the panel, so it has to follow the panel's state itself.
  panel->setActive(false);
  auto* stand = Node::create("Stand")->addComponent<GarageStand>();
  stand->controller = controller;
  stand->view = Node::create("View", stand->node());
  stand->turntable = Node::create("Turntable", stand->view.get());
  stand->body = Node::create("Body", stand->turntable.get())->addComponent<platform::MeshRenderer>();
  // The controller's vehicle index picks the entry: 0 is blue, 1 is red.
  stand->colors = {{0, 0, 1, 1}, {1, 0, 0, 1}};
  stand->degreesPerSecond = 30;
  engine->step();
  EXPECT_FALSE(stand->view->activeSelf()) << "hidden while the panel is closed";
  panel->setActive(true);
  controller->vehicalIndex = 1;
  stepSeconds(1.0);
  EXPECT_TRUE(stand->view->activeSelf());
  // One second at 30 degrees per second; the tolerance allows three frames of half a degree each.
  EXPECT_NEAR(stand->turntable->eulerAngles().y, 30.0f, 1.5f);
  EXPECT_EQ(stand->body->drawnMaterial().color, (platform::Color{1, 0, 0, 1}));
  controller->vehicalIndex = 7;  // past the table: the last colour stays
  engine->step();
  EXPECT_EQ(stand->body->drawnMaterial().color, (platform::Color{1, 0, 0, 1}));
  panel->setActive(false);
  engine->step();
  EXPECT_FALSE(stand->view->activeSelf());
}

}  // namespace

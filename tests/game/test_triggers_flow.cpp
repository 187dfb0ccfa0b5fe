// Triggers through the level flow: on the real Gameplay scene, a level gets a floor, a dynamic
// box for the bus and a trigger box on its destination; the bus is driven in and the level is
// won as a player would win it.
#include <gtest/gtest.h>

#include <string>

#include "game/level/arrow_pointing.h"
#include "game/level/check_points_script.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/state/gt_constants.h"
#include "game/state/ve_level_parameters.h"
#include "game/world/switch_state.h"
#include "game_fixture.h"
#include "platform/core/log.h"
#include "platform/core/scene_data.h"
#include "platform/physics/colliders.h"
#include "platform/render/render_data.h"

using namespace gametest;

namespace {

class TriggersFlowTest : public GameplayTest {
 protected:
  // The level's content: a floor, the bus 30 m short of the destination, a trigger box on it.
  // The city and the scene's own route of the level (its start pose, checkpoints and volumes)
  // are put away, so the bus meets only what is built here.
  void buildLevel(int32_t levelIndex) {
    auto* root = node("/Levels/Level" + std::to_string(levelIndex + 1));
    ASSERT_NE(root, nullptr);
    if (auto* world = node("/World")) world->setActive(false);
    auto* lvl = root->getComponent<VELevelParameters>();
    ASSERT_NE(lvl, nullptr);
    auto* marker = lvl->_destination.get();
    ASSERT_NE(marker, nullptr) << root->path() << " has no destination";
    for (const auto& child : root->children())
      if (child.get() != marker) child->setActive(false);
    lvl->_carPos.reset();
    lvl->_changeCarPos.reset();
    auto* floor = platform::Node::create("Floor", root);
    floor->setPosition({0, -0.5f, 0});
    floor->addComponent<platform::BoxCollider>()->size = {100, 1, 100};
    auto* bus = platform::Node::create("Bus", root);
    bus->setPosition({0, 1.01f, -30});
    bus->addComponent<platform::BoxCollider>()->size = {2, 2, 4};
    body = bus->addComponent<platform::Rigidbody>();
    body->mass = 1000;
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    auto* handler = bus->addComponent<VECarTriggerHandler>();
    handler->arrow = platform::Node::create("Arrow", bus);
    handler->arrow->addComponent<ArrowPointing>();
    handler->carPoint = platform::Node::create("CarPoint", bus);
    // The level's destination marker, made a volume from the prefab of its kind.
    const bool bay = marker->compareTag(GTConstants::kTagParking);
    marker->setActive(false);
    marker->setName("PlainMarker");
    auto* destination = platform::scene_data::instantiatePrefab(bay ? "level/parking_bay" : "level/destination", root);
    ASSERT_NE(destination, nullptr);
    destination->setName("Destination");
    destination->setPosition({0, 1, 0});
    lvl->_destination = destination;
    lvl->_vehicles = {VehicalInfo{bus, 0}};
    lvl->_carPos = lvl->_changeCarPos = {};  // the stand-in bus starts where it was made
    SwitchState::instance->currentCars = {bus};
  }
  // Drives the bus forward at `speed` m/s for `seconds`, then brakes. From its start at
  // z = -30, at 10 m/s, its nose meets the volume (z = -4) after 2.4 s and it is wholly inside
  // after 2.8 s.
  void driveFor(double seconds, float speed = 10) {
    for (int frame = 0; frame < static_cast<int>(seconds * 60 + 0.5); ++frame) {
      body->setVelocity({0, body->velocity().y, speed});
      engine->step();
    }
    body->setVelocity({0, 0, 0});
  }

  platform::Ref<platform::Rigidbody> body;
};

TEST_F(TriggersFlowTest, DrivingIntoTheDestinationOrParkingInTheBayWinsTheLevel) {
  struct Case {
    int32_t level;       // 8: a destination volume; 1: a parking bay
    double secondsToWin; // after the bus enters (a bay: after it stands wholly inside, 0.5 s
                         // later): the flow's second, after the bay's three checks
  } cases[] = {{8, 1.0}, {1, 4.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level index " + std::to_string(c.level));
    startEngine();
    platform::log::Capture log;
    openLevel(c.level);
    buildLevel(c.level);
    startPlay();
    ASSERT_TRUE(SwitchState::instance->atTheWheel());
    engine->stepSeconds(2);
    EXPECT_FALSE(activeAt("/Canvas/Panel")) << "standing outside wins nothing";
    driveFor(2.9);  // in at 2.4 s, stopped wholly inside at 2.9 s
    EXPECT_GT(body->node()->position().z, -2.0f);
    engine->stepSeconds(c.secondsToWin - 0.5 - 0.2);
    EXPECT_FALSE(activeAt("/Canvas/Panel"));
    engine->stepSeconds(0.4);
    ASSERT_TRUE(activeAt("/Canvas/Panel"));
    EXPECT_EQ(textAt("/Canvas/Panel/Title"), "LEVEL COMPLETE");
    EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 300);
    EXPECT_EQ(platform::Time::timeScale(), 0.0);
    EXPECT_EQ(GTSessionManager::_selectedLvl(), c.level + 1);
    for (const auto& e : log.entries())
      EXPECT_NE(e.level, platform::log::Level::Error) << e.text;
  }
}

TEST_F(TriggersFlowTest, LeavingTheBayBeforeTheThirdCheckWinsNothingUntilParkedAgain) {
  openLevel(1);
  buildLevel(1);
  startPlay();
  driveFor(2.9);
  engine->stepSeconds(1.0);  // a second after it stopped in the bay
  driveFor(1.0, 15);         // out through the far side
  engine->stepSeconds(4);
  EXPECT_FALSE(activeAt("/Canvas/Panel"));
  EXPECT_TRUE(activeAt("/Levels/Level2/Destination")) << "the bay stays for the next attempt";
  const auto* sprite = node("/Levels/Level2/Destination")->getComponent<platform::SpriteRenderer>();
  EXPECT_EQ(sprite->color, (platform::Color{1, 1, 1, 1}));
  body->node()->setPosition({0, 1.01f, -30});  // the player comes round for another go
  engine->step();
  driveFor(2.9);
  engine->stepSeconds(4.2);  // three checks from the stop, then the flow's second
  ASSERT_TRUE(activeAt("/Canvas/Panel"));
  EXPECT_EQ(textAt("/Canvas/Panel/Title"), "LEVEL COMPLETE");
  EXPECT_EQ(pref(GTConstants::kKEYTOTALCASH), 300);
}

// The volumes that hand the player over: out of the vehicle at a "PlayerPoint", into the level's
// next vehicle at a "ChangeCar" (level index 7 plays its change cut-scene for 5 s).
TEST_F(TriggersFlowTest, HandOverVolumesMoveThePlayerOutOfTheVehicleOrIntoTheNextOne) {
  struct Case {
    const char* tag;
  } cases[] = {{"PlayerPoint"}, {"ChangeCar"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    startEngine();
    openLevel(7);
    buildLevel(7);
    auto* root = node("/Levels/Level8");
    auto* lvl = root->getComponent<VELevelParameters>();
    auto* next = platform::Node::create("NextBus", root);
    next->setPosition({20, 1.01f, 0});
    next->addComponent<platform::BoxCollider>()->size = {2, 2, 4};
    next->addComponent<platform::Rigidbody>()->isKinematic = true;
    next->addComponent<VECarTriggerHandler>()->arrow = platform::Node::create("Arrow", next);
    auto* nextArrow = next->getComponent<VECarTriggerHandler>()->arrow->addComponent<ArrowPointing>();
    next->getComponent<VECarTriggerHandler>()->arrow->setActive(false);
    next->getComponent<VECarTriggerHandler>()->carPoint = platform::Node::create("CarPoint", next);
    lvl->_vehicles.push_back(VehicalInfo{next, 1});
    SwitchState::instance->currentCars.push_back(next);
    auto* character = platform::Node::create("Driver", root);
    character->setActive(false);
    SwitchState::instance->pCharacter = character;
    auto* volume = platform::Node::create("HandOver", root);
    volume->setTag(c.tag);
    volume->setPosition({0, 1, -15});
    auto* box = volume->addComponent<platform::BoxCollider>();
    box->isTrigger = true;
    box->size = {6, 3, 4};
    // The "ChangeCar" volume is a checkpoint of the route: the next vehicle's arrow turns to its successor.
    auto* after = platform::Node::create("AfterTheChange", root);
    after->setPosition({20, 1, 40});
    volume->addComponent<CheckPointsScript>()->nextCheckPoint = after;
    startPlay();
    ASSERT_TRUE(SwitchState::instance->atTheWheel());
    auto* arrow = node("/Levels/Level8/Bus/Arrow")->getComponent<ArrowPointing>();
    EXPECT_EQ(arrow->target.get(), lvl->_destination.get()) << "the level starts pointing at its destination";
    driveFor(1.5);  // into the volume, short of the destination
    if (std::string(c.tag) == "PlayerPoint") {
      EXPECT_EQ(SwitchState::instance->mode(), static_cast<int32_t>(SwitchState::type::character));
      EXPECT_TRUE(character->activeInHierarchy()) << "the player is on foot";
      EXPECT_TRUE(activeAt("/Canvas/HUD")) << "on foot the HUD comes back";
      EXPECT_FALSE(activeAt("/Canvas/DrivingUI"));
      EXPECT_EQ(lvl->_activeVehicleIndex, 0);
    } else {
      EXPECT_FALSE(activeAt("/Levels/Level8/Bus")) << "the vehicle left behind is put away";
      engine->stepSeconds(5.2);
      EXPECT_EQ(lvl->_activeVehicleIndex, 1);
      EXPECT_EQ(SwitchState::instance->car.get(), next);
      EXPECT_TRUE(SwitchState::instance->atTheWheel());
      EXPECT_EQ(nextArrow->target.get(), after) << "the new vehicle's arrow points on along the route";
      EXPECT_TRUE(nextArrow->node()->activeInHierarchy());
    }
    EXPECT_FALSE(activeAt("/Canvas/Panel")) << "handing over ends nothing";
  }
}

}  // namespace


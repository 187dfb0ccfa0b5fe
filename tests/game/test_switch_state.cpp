// The switchboard on real vehicles: a level with a bus (the active leg) and a car, the driver
// prefab and a second walker, built in code over a floor. What each hand-over does to the
// VehicleControllers, their cameras, the characters and the vehicle camera; key C at the wheel;
// and bad level data reported once when the switchboard starts, with play going on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "actors_fixture.h"
#include "game/cameras/vehicle_camera.h"
#include "game/level/arrow_pointing.h"
#include "game/level/gt_game_play_manager.h"
#include "game/level/ve_car_trigger_handler.h"
#include "game/state/gt_session_manager.h"
#include "game/state/ve_level_parameters.h"
#include "game/world/switch_state.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/vehicle/vehicle.h"

using namespace actorstest;

namespace {

// Null entries are skipped, so a vehicle with no cameras at all also counts as having them off.
// The check reads the camera node's own active flag, not that of its parents.
bool camerasOff(const platform::VehicleController& v) {
  for (const auto& c : v.cameras)
    if (c && c->activeSelf()) return false;
  return true;
}
// Whether exactly the camera at the current index shows.
bool currentCameraOnly(const platform::VehicleController& v) {
  // A camera fails the check both when it is the current one and off, and when it is another and
  // on. Entries are dereferenced without a null check, unlike in camerasOff, so the vehicle's
  // camera slots must be filled. An empty list passes.
  for (size_t i = 0; i < v.cameras.size(); ++i)
    if (v.cameras[i]->activeSelf() != (static_cast<int32_t>(i) == v.currentCameraIndex)) return false;
  return true;
}

class SwitchStateTest : public ActorsTest {
 public:  // the bad-data cases below spoil the fixture's level
  // gtest runs this before every test, and the bad-data test calls it again for each of its cases.
  // Whatever a case may change therefore has to be built here and not in the test body.
  void SetUp() override {
    ActorsTest::SetUp();
    // The selection is static and outlives a single test. The bad-data test expects its errors to
    // name level index 0, so it is set here and not left to whatever ran before.
    GTSessionManager::_selectedLvl() = 0;
    car = spawn("vehicles/passenger_car", {10, 1, 0});
    bus = spawn("vehicles/city_bus", {-10, 1.5f, 0});
    // An ASSERT leaves only SetUp, but that is enough to keep the calls below from dereferencing a
    // vehicle that failed to spawn.
    ASSERT_TRUE(car && bus);
    // Both start "driven", so the switchboard's start-up exit shows.
    carControl()->EnterVehicle();
    busControl()->EnterVehicle();
    auto* handler = bus->addComponent<VECarTriggerHandler>();
    handler->arrow = platform::Node::create("Arrow", bus);
    handler->arrow->addComponent<ArrowPointing>();
    // The arrow starts hidden while the BoardHere node below stays shown, so the first hand-over
    // to the wheel has to flip both for its checks to pass.
    handler->arrow->setActive(false);
    handler->carPoint = platform::Node::create("BoardHere", bus);

    levels = platform::Node::create("Levels");
    auto* root = platform::Node::create("Level1", levels);
    level = root->addComponent<VELevelParameters>();
    // The second value is an index into the switchboard's currentCars, which makeBoard fills as
    // {car, bus}; 1 therefore names the same bus as the first value. Changing that order without
    // this number gives the mismatch that the RecordNamingAnotherCar case provokes.
    level->_vehicles = {VehicalInfo{bus, 1}};
    auto* managerNode = platform::Node::create("GameManager");
    managerNode->addComponent<GTGamePlayManager>()->_levelsParms = {root};

    driver = spawn("characters/driver", {0, 0, 0});
    walker = platform::Node::create("Walker");
    carPoint = platform::Node::create("CarPoint");
    // About 6.7 m from where the driver spawns, so a character that was never moved can't pass for
    // one standing here.
    carPoint->setPosition({-6, 0, 3});
    camera = platform::Node::create("VehicleCamera");
    vehicleCamera = camera->addComponent<VehicleCamera>();
    // Two empty slots; the wheel hand-over is expected to put the entered vehicle's own follow
    // camera in the first.
    vehicleCamera->cameraSwitchView.resize(2);
  }

  // The switchboard as a scene would make it: fields set before it wakes.
  void makeBoard() {
    // Kept out of SetUp so that a test can still change the level before the switchboard wakes and
    // checks it.
    auto* board = platform::Node::create("Switchboard");
    board->setActive(false);
    sw = board->addComponent<SwitchState>();
    sw->gameManager = platform::SceneManager::findObjectOfType<GTGamePlayManager>();
    sw->all_levels = levels;
    sw->currentCars = {car, bus};
    sw->currentCharacters = {driver, walker};
    sw->pCharacter = driver;
    sw->carPoint = carPoint;
    sw->mainCamera = platform::Node::create("TPCamera");
    sw->playerKit = platform::Node::create("PlayerKit");
    sw->vehicalCanvas = platform::Node::create("VehicleCanvas");
    board->setActive(true);
    engine->step();  // starts
  }

  // Both accessors look the component up on each call, so after a second SetUp they return the new
  // vehicles' controllers.
  platform::VehicleController* carControl() { return car->getComponent<platform::VehicleController>(); }
  platform::VehicleController* busControl() { return bus->getComponent<platform::VehicleController>(); }

  platform::Node *car = nullptr, *bus = nullptr, *levels = nullptr, *driver = nullptr, *walker = nullptr;
  platform::Node *carPoint = nullptr, *camera = nullptr;
  VELevelParameters* level = nullptr;
  VehicleCamera* vehicleCamera = nullptr;
  SwitchState* sw = nullptr;
};

TEST_F(SwitchStateTest, AtSceneStartNoVehicleIsDrivenAndNoVehicleCameraIsOn) {
  makeBoard();
  for (auto* v : {carControl(), busControl()}) {
    EXPECT_FALSE(v->isEntered()) << v->describe();
    EXPECT_TRUE(v->handBrakeEngaged()) << v->describe();
    EXPECT_TRUE(camerasOff(*v)) << v->describe() << ": even the vehicle the level starts in";
  }
  // The value for no mode: it holds before any hand-over and is expected again after disable(car).
  EXPECT_EQ(sw->mode(), -1);
}

// enable(car) and disable(car) touch the active vehicle (record 0 -> currentCars[1], the bus)
// and nothing else: the car keeps the state it was given.
TEST_F(SwitchStateTest, TheWheelHandOverActsOnlyOnTheActiveVehicle) {
  makeBoard();
  struct Case {
    const char* name;
    bool carEntered;  // the other vehicle's state before the hand-over
  } cases[] = {{"OtherParked", false}, {"OtherDriven", true}};
  // The cases share one switchboard, so the second begins from the state the first one's disable
  // left: the bus exited and its canvas hidden.
  for (const auto& c : cases) {
    if (c.carEntered) carControl()->EnterVehicle(); else carControl()->ExitVehicle();
    // Recorded and not assumed, so the later comparison asks only whether the hand-over changed
    // the car's cameras, whatever entering or leaving did to them.
    const bool carCameras = !camerasOff(*carControl());

    sw->enable(SwitchState::type::car);
    EXPECT_TRUE(busControl()->isEntered()) << c.name;
    EXPECT_TRUE(currentCameraOnly(*busControl())) << c.name;
    EXPECT_TRUE(sw->atTheWheel()) << c.name;
    EXPECT_TRUE(sw->vehicalCanvas->activeSelf()) << c.name;
    auto* handler = bus->getComponent<VECarTriggerHandler>();
    EXPECT_FALSE(handler->carPoint->activeSelf()) << c.name << ": the boarding marker goes";
    EXPECT_TRUE(handler->arrow->activeSelf()) << c.name << ": the guide arrow shows";
    EXPECT_EQ(vehicleCamera->target.get(), bus) << c.name << ": the vehicle camera follows the vehicle entered";
    EXPECT_EQ(vehicleCamera->cameraSwitchView[0].get(), bus->find("Cameras/Follow")) << c.name;
    EXPECT_EQ(carControl()->isEntered(), c.carEntered) << c.name;
    EXPECT_EQ(!camerasOff(*carControl()), carCameras) << c.name;

    sw->disable(SwitchState::type::car);
    EXPECT_FALSE(busControl()->isEntered()) << c.name;
    EXPECT_TRUE(busControl()->handBrakeEngaged()) << c.name;
    EXPECT_TRUE(camerasOff(*busControl())) << c.name;
    EXPECT_TRUE(bus->activeSelf()) << c.name << ": the vehicle stays where it was left";
    EXPECT_FALSE(sw->vehicalCanvas->activeSelf()) << c.name;
    EXPECT_EQ(carControl()->isEntered(), c.carEntered) << c.name;
    EXPECT_EQ(sw->mode(), -1) << c.name;
  }
}

TEST_F(SwitchStateTest, LeavingTheVehicleStandsTheCharacterAtTheCarPointFacingAsBefore) {
  makeBoard();
  sw->enable(SwitchState::type::car);
  sw->disable(SwitchState::type::character);
  for (auto* n : {driver, walker}) EXPECT_FALSE(n->activeSelf()) << n->name() << ": every character, the driver too";
  EXPECT_FALSE(sw->mainCamera->activeSelf());
  EXPECT_FALSE(sw->playerKit->activeSelf());

  // A yaw the car point doesn't have. Had the hand-over copied the car point's unturned rotation,
  // the dot product below would be cos(20°), about 0.94, well short of the limit of 0.99999.
  driver->setEulerAngles({0, 40, 0});
  const glm::quat facing = driver->rotation();
  // Shown by hand, because the character hand-over above already hid it; otherwise the check that
  // other characters are hidden would pass without enable doing anything.
  walker->setActive(true);
  sw->enable(SwitchState::type::character);
  sw->disable(SwitchState::type::car);
  EXPECT_LT(glm::length(driver->position() - carPoint->position()), 1e-4f);
  // The absolute value is needed because a quaternion and its negative stand for the same
  // rotation.
  EXPECT_GT(std::abs(glm::dot(driver->rotation(), facing)), 1 - 1e-5f) << "its rotation is left as it was";
  EXPECT_TRUE(driver->activeSelf());
  EXPECT_TRUE(sw->playerKit->activeSelf());
  EXPECT_TRUE(sw->mainCamera->activeSelf());
  EXPECT_FALSE(walker->activeSelf()) << "every other character is hidden";
  EXPECT_FALSE(busControl()->isEntered());

  engine->stepSeconds(0.5);
  // Only x and z are compared, so a change of height while the character settles on the floor
  // doesn't count as being pulled back.
  EXPECT_LT(glm::length(glm::vec2(driver->position().x, driver->position().z) - glm::vec2(-6, 3)), 1e-3f)
      << "the physics world takes the new place, it doesn't pull the character back";
}

TEST_F(SwitchStateTest, KeyCMovesTheDrivenVehiclesCamerasOnOnlyAtTheWheel) {
  makeBoard();
  // One press is a frame with the key down and a frame with it up. Without the second frame the
  // next call would set the key again with no frame in between that saw it released.
  auto pressC = [this] {
    platform::Input::internal::setKey("c", true);
    engine->step();
    platform::Input::internal::setKey("c", false);
    engine->step();
  };
  pressC();
  EXPECT_EQ(busControl()->currentCameraIndex, 0) << "on foot C changes no vehicle camera";
  sw->enable(SwitchState::type::car);
  pressC();
  EXPECT_EQ(busControl()->currentCameraIndex, 1);
  EXPECT_TRUE(currentCameraOnly(*busControl()));
  pressC();
  // Two presses lead from 0 over 1 back to 0, so the test relies on the bus prefab having exactly
  // two cameras.
  EXPECT_EQ(busControl()->currentCameraIndex, 0) << "wraps round";
  EXPECT_EQ(carControl()->currentCameraIndex, 0) << "the other vehicle's cameras stay";
}

// Bad records: one error as the switchboard starts naming the level and the field; the hand-over
// that needs the record is skipped (logged) and nothing else breaks.
TEST_F(SwitchStateTest, BadVehicleRecordsAreReportedAtStartAndSkipped) {
  // spoil is a plain function pointer, so its lambdas can't capture anything; they reach the level
  // through the fixture they are handed.
  struct Case {
    const char* name;
    void (*spoil)(SwitchStateTest&);
    const char* logged;
  } cases[] = {
      {"ActiveIndexPastTheRecords", [](SwitchStateTest& t) { t.level->_activeVehicleIndex = 3; },
       "VELevelParameters._activeVehicleIndex: 3 is outside the level's 1 _vehicles"},
      {"CarIndexPastTheCars", [](SwitchStateTest& t) { t.level->_vehicles[0]._carGMIndex = 5; },
       "VELevelParameters._vehicles[0]._carGMIndex: 5 is outside the switchboard's 2 currentCars"},
      {"RecordWithoutVehicle", [](SwitchStateTest& t) { t.level->_vehicles[0].vehical.reset(); },
       "VELevelParameters._vehicles[0].vehical: not set"},
      {"RecordNamingAnotherCar", [](SwitchStateTest& t) { t.level->_vehicles[0]._carGMIndex = 0; },
       "the player would drive another vehicle than the one placed"},
      {"UntaggedTrigger",
       [](SwitchStateTest& t) {
         auto* volume = platform::Node::create("Volume", t.level->node());
         // No tag is set on this node, and that alone is the fault: the collider is a trigger
         // inside the level, whose tag the start-up check looks at.
         volume->addComponent<platform::BoxCollider>()->isTrigger = true;
       },
       "VELevelParameters.trigger: /Levels/Level1/Volume is a trigger tagged"},
      {"TooFewSeatedForAnOnFootEnding",
       [](SwitchStateTest& t) {
         auto* volume = platform::Node::create("GetOut", t.level->node());
         volume->setTag("PlayerPoint");
         volume->addComponent<platform::BoxCollider>()->isTrigger = true;
         // The same walker twice is enough, since the expected message is about the number of
         // entries: 2 where 3 are needed.
         t.bus->getComponent<VECarTriggerHandler>()->sittingCharactersInBuggy = {t.walker, t.walker};
       },
       "VELevelParameters._vehicles[0]: /CityBus VECarTriggerHandler.sittingCharactersInBuggy holds 2; a level that "
       "ends on foot needs 3"},
  };
  for (const auto& c : cases) {
    // Builds a fresh level and vehicles, so one case's damage doesn't reach the next. The first
    // case repeats the build gtest has just done.
    SetUp();
    c.spoil(*this);
    // Starts after the damage is done and is read before the hand-overs below, so the counts cover
    // only what the switchboard logs while it is made and started.
    platform::log::Capture log;
    makeBoard();
    size_t matching = 0, errors = 0;
    for (const auto& e : log.entries()) {
      // Two counts are kept because they prove different things: matching shows that the expected
      // fault is reported once, errors that it brings no second error with it.
      if (e.level != platform::log::Level::Error) continue;
      ++errors;
      if (e.text.find(c.logged) != std::string::npos) {
        ++matching;
        EXPECT_NE(e.text.find("level index 0 (/Levels/Level1)"), std::string::npos) << c.name << ": " << e.text;
      }
    }
    EXPECT_EQ(matching, 1u) << c.name;
    EXPECT_EQ(errors, 1u) << c.name;
    sw->enable(SwitchState::type::car);  // goes on where it can
    sw->disable(SwitchState::type::car);
    // Whether the bus can be entered depends on the case, so only the end state is checked: after
    // the pair of calls no vehicle may be left driven.
    EXPECT_FALSE(carControl()->isEntered()) << c.name;
    EXPECT_FALSE(busControl()->isEntered()) << c.name;
  }
}

}  // namespace

// Who rides where, on the real Gameplay content: the seats show who is on board from a level's
// start, a bus stop seats its passenger in the vehicle that stopped and empties that stop, the
// passengers move on with a vehicle change, and the player stands still while a cut-scene plays.
#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "game/level/passenger_handler.h"
#include "game/world/switch_state.h"
#include "game_fixture.h"
#include "platform/input/input.h"
#include "platform/physics/colliders.h"

using namespace gametest;

namespace {

class PassengersOnBoardTest : public GameplayTest {
 protected:
  std::string level(int index, const std::string& part = "") {
    return "/Levels/Level" + std::to_string(index + 1) + (part.empty() ? "" : "/" + part);
  }
  int seatsShown(const std::string& vehicle) {
    int shown = 0;
    for (int i = 0; i < 3; ++i) shown += activeAt(vehicle + "/Seats/S" + std::to_string(i)) ? 1 : 0;
    return shown;
  }
  // Stands `what` at the centre of the volume `where`; the next fixed step reports the entry.
  void standIn(const std::string& what, const std::string& where) {
    auto* n = node(what);
    auto* v = node(where);
    ASSERT_NE(n, nullptr) << what;
    ASSERT_NE(v, nullptr) << where;
    n->setPosition(v->position() - glm::vec3(0, 1, 0));
    if (auto* body = n->getComponent<platform::Rigidbody>()) body->setVelocity({0, 0, 0});
  }
};

TEST_F(PassengersOnBoardTest, SeatsShowThePassengersALevelStartsWith) {
  struct Case {
    int index;
    const char* vehicle;
    int seated;
  } cases[] = {{2, "/Vehicles/Bus", 0},  {3, "/Vehicles/Bus", 3},   {5, "/Vehicles/Bus", 1},
               {7, "/Vehicles/Bus", 0},  {7, "/Vehicles/Car", 0},   {12, "/Vehicles/Bus", 3},
               {13, "/Vehicles/Bus2", 0}, {14, "/Vehicles/Bus", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level index " + std::to_string(c.index) + " " + c.vehicle);
    startEngine();
    openLevel(c.index);
    startPlay();
    engine->stepSeconds(0.5);
    ASSERT_TRUE(activeAt(c.vehicle));
    EXPECT_EQ(seatsShown(c.vehicle), c.seated);
    EXPECT_FALSE(activeAt(std::string(c.vehicle) + "/Passengers")) << "nobody picked up yet";
  }
}

// Level index 7: the bus picks her up at the city stop while her own car already stands in
// the level; she rides in the bus, then in her car after the change.
TEST_F(PassengersOnBoardTest, TheStopSeatsThePassengerInTheVehicleThatStoppedAndTheChangeTakesHerAlong) {
  openLevel(7);
  startPlay();
  engine->stepSeconds(0.5);
  ASSERT_TRUE(activeAt("/Vehicles/Car")) << "her car waits in the level";
  standIn("/Vehicles/Bus", level(7, "Stop2"));
  engine->stepSeconds(1.3);
  EXPECT_TRUE(activeAt("/Vehicles/Bus/Passengers/P0")) << "she boards the bus";
  EXPECT_FALSE(activeAt("/Vehicles/Bus/Passengers/P1"));
  EXPECT_FALSE(activeAt("/Vehicles/Car/Passengers")) << "not her parked car";
  EXPECT_FALSE(activeAt(level(7, "Stop2/Waiting"))) << "the stop is left empty";

  for (const char* checkpoint : {"CP3", "CP4"}) {  // on along the route to the change point
    standIn("/Vehicles/Bus", level(7, checkpoint));
    engine->stepSeconds(0.2);
  }
  engine->stepSeconds(5.5);  // the change cut-scene
  ASSERT_TRUE(SwitchState::instance->atTheWheel());
  EXPECT_EQ(SwitchState::instance->car.get(), node("/Vehicles/Car"));
  EXPECT_TRUE(activeAt("/Vehicles/Car/Passengers/P0")) << "she rides on in her car";
  EXPECT_FALSE(activeAt("/Vehicles/Car/Passengers/P2"));
}

// Level index 13: three wait beside the bus and board with the player; a passenger waits at
// the H6 kerb, and serving that stop empties it.
TEST_F(PassengersOnBoardTest, BoardingOnFootAndTheLaterStopEachEmptyTheirOwnGroup) {
  openLevel(13);
  startPlay();
  engine->stepSeconds(0.5);
  const std::string stop = level(13, "Stop5/Waiting");
  ASSERT_TRUE(activeAt(level(13, "WaitingByBus")));
  ASSERT_TRUE(activeAt(stop));
  standIn("/Characters/Driver", level(13, "Boarding"));
  engine->stepSeconds(0.3);
  ASSERT_TRUE(SwitchState::instance->atTheWheel());
  EXPECT_FALSE(activeAt(level(13, "WaitingByBus"))) << "they boarded";
  EXPECT_TRUE(activeAt("/Vehicles/Bus2/Passengers/P1"));
  EXPECT_TRUE(activeAt("/Vehicles/Bus2/Passengers/P2"));
  EXPECT_TRUE(activeAt(stop)) << "the passenger at the kerb still waits";

  standIn("/Vehicles/Bus2", level(13, "Stop5"));
  engine->stepSeconds(1.3);
  EXPECT_FALSE(activeAt(stop)) << "picked up";
}

// Level index 11: holding W while the intermediate cut-scene walks the driver to the bus.
TEST_F(PassengersOnBoardTest, ThePlayerStandsStillWhileACutScenePlays) {
  openLevel(11);
  startPlay();
  engine->stepSeconds(0.5);
  standIn("/Characters/Driver", level(11, "BoardingCutScene"));
  engine->step();
  ASSERT_TRUE(SwitchState::instance->cutScenePlaying());
  auto* character = node("/Characters/Driver");
  const glm::vec3 before = character->position();
  platform::Input::internal::setAxis("Vertical", 1);
  engine->stepSeconds(3);
  platform::Input::internal::clearAxis("Vertical");
  const glm::vec3 moved = character->position() - before;
  EXPECT_LT(glm::length(glm::vec2(moved.x, moved.z)), 0.05f) << "walked " << glm::length(moved) << " m";
}

}  // namespace

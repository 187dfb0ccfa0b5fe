// The vehicle's trigger handler in a small yard: a kinematic box for the bus, a destination
// volume, a parking bay with a sprite, a bus stop and a volume with no tag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/people/boarding_walk.h"
#include "game/world/vehicle_visuals.h"
#include "platform/core/log.h"
#include "platform/physics/colliders.h"
#include "platform/render/render_data.h"
#include "trigger_fixture.h"

using namespace triggertest;

namespace {

constexpr glm::vec3 kOutside{0, 1, -20};
constexpr glm::vec3 kInDestination{0, 1, 10};
constexpr glm::vec3 kInBay{20, 1, 0};
constexpr glm::vec3 kAtStop{-20, 1, 0};
constexpr glm::vec3 kInUntagged{0, 1, 20};

class CarTriggerTest : public TriggerTest {
 protected:
  void SetUp() override {
    TriggerTest::SetUp();
    loadScene("Yard");
    engine->step();
    bus = node("/Bus")->getComponent<VECarTriggerHandler>();
    ASSERT_NE(bus.get(), nullptr);
  }
  platform::Color bayColour() { return node("/Bay")->getComponent<platform::SpriteRenderer>()->color; }
  static bool green(const platform::Color& c) {
    return c.r == 0 && c.g == 1 && std::abs(c.b - 2.0f / 255.0f) < 1e-6f && c.a == 1;
  }
  static bool white(const platform::Color& c) { return c == platform::Color{1, 1, 1, 1}; }

  platform::Ref<VECarTriggerHandler> bus;
};

TEST_F(CarTriggerTest, TheHandlerOfTheLastVehicleIsTheInstance) {
  EXPECT_EQ(VECarTriggerHandler::instance.get(), bus.get());
}

TEST_F(CarTriggerTest, EnteringTheDestinationRaisesArrivalOnceWhileTheVehicleStays) {
  Counter arrivals(VECarTriggerHandler::onCarReached);
  moveTo("/Bus", kInDestination);
  engine->step();
  EXPECT_EQ(arrivals.count, 1) << "at once, in the step it entered";
  engine->stepSeconds(4);
  EXPECT_EQ(arrivals.count, 1) << "standing in the volume raises nothing more";
  moveTo("/Bus", kOutside);
  engine->stepSeconds(0.5);
  moveTo("/Bus", kInDestination);
  engine->step();
  EXPECT_EQ(arrivals.count, 2) << "each entry is an arrival; the flow ends the level on the first";
}

// Parking: three one-second checks of scaled time after the entry; `leaveAt` / `reenterAt` are
// seconds after the entry (negative: never), `pauseAt` stops time for 10 s.
TEST_F(CarTriggerTest, ParkingArrivesAfterThreeChecksInsideTheBay) {
  struct Case {
    const char* name;
    double leaveAt, reenterAt, pauseAt;
    double arrivalAt;  // seconds of play after the entry; negative: none within 8 s
    int counter;       // parkingTimeCounter at the end
    bool bayWhite;     // the bay's tint at the end (else green); a bay put away reports the
                       // vehicle's exit, so it is white again under its inactive node
  } cases[] = {
      {"stays in the bay", -1, -1, -1, 3.0, 3, true},
      {"leaves after 1.5 s and stays out", 1.5, -1, -1, -1, 1, true},
      {"leaves at 0.5 s: no check finds it", 0.5, -1, -1, -1, 0, true},
      {"out at 1.5 s, back at 2.5 s: the new attempt parks 3 s after it", 1.5, 2.5, -1, 5.5, 4, true},
      {"paused at 1.5 s for 10 s: the attempt waits, then completes", -1, -1, 1.5, 3.0, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Counter arrivals(VECarTriggerHandler::onCarReached);
    moveTo("/Bus", kInBay);
    engine->step();  // the step that reports the entry
    ASSERT_TRUE(bus->parkingFlag);
    ASSERT_TRUE(green(bayColour()));
    double arrivedAt = -1;
    bool paused = false;
    for (double played = 0; played < 8.0;) {
      if (c.leaveAt >= 0 && std::abs(played - c.leaveAt) < 1e-6) moveTo("/Bus", kOutside);
      if (c.reenterAt >= 0 && std::abs(played - c.reenterAt) < 1e-6) moveTo("/Bus", kInBay);
      if (c.pauseAt >= 0 && !paused && std::abs(played - c.pauseAt) < 1e-6) {
        paused = true;
        platform::Time::setTimeScale(0);
        engine->stepSeconds(10);
        EXPECT_EQ(arrivals.count, 0) << "nothing advances at time scale 0";
        EXPECT_TRUE(activeAt("/Bay"));
        platform::Time::setTimeScale(1);
      }
      const bool inside = bus->parkingFlag;
      engine->stepSeconds(0.25);
      played += 0.25;
      if (inside && bus->parkingFlag) {
        EXPECT_TRUE(green(bayColour())) << "green while the vehicle is in the bay";
      }
      if (arrivals.count > 0 && arrivedAt < 0) arrivedAt = played;
    }
    if (c.arrivalAt < 0) {
      EXPECT_EQ(arrivals.count, 0);
      EXPECT_TRUE(activeAt("/Bay"));
    } else {
      EXPECT_EQ(arrivals.count, 1);
      // The last check lands within the quarter second that ends at the expected time.
      EXPECT_NEAR(arrivedAt, c.arrivalAt, 0.25 + 1e-6);
      EXPECT_FALSE(activeAt("/Bay")) << "a completed bay is put away";
    }
    EXPECT_EQ(bus->parkingTimeCounter, c.counter);
    EXPECT_EQ(white(bayColour()), c.bayWhite);
  }
}

// Parked means the whole footprint (the 2 x 4 m box) inside the 4 x 6 m bay and nearly stopped:
// the bus is held at a pose and speed for 5 s; only a parked one turns the bay green and arrives.
TEST_F(CarTriggerTest, OnlyABusWhollyInsideTheBayAndNearlyStillParks) {
  struct Case {
    const char* name;
    glm::vec3 position;
    float yaw;        // degrees
    float speedKmh;   // along its heading
    bool parks;
  } cases[] = {
      {"wholly inside, still", kInBay, 0, 0, true},
      {"wholly inside, creeping at 1 km/h", kInBay, 0, 1.0f, true},
      {"nose 7 cm over the line", kInBay + glm::vec3(0, 0, -4.93f), 0, 0, false},
      {"tail 10 cm out at the far end", kInBay + glm::vec3(0, 0, 1.1f), 0, 0, false},
      {"wholly inside, rolling at 4.6 km/h", kInBay, 0, 4.6f, false},
      {"turned 45 degrees: corners over the side lines", kInBay, 45, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Counter arrivals(VECarTriggerHandler::onCarReached);
    auto* bus = node("/Bus");
    auto* body = bus->getComponent<platform::Rigidbody>();
    body->isKinematic = false;  // driven
    const glm::quat heading = platform::eulerToQuat({0, c.yaw, 0});
    const glm::vec3 velocity = heading * glm::vec3(0, 0, c.speedKmh / 3.6f);
    bool everGreen = false;
    for (int frame = 0; frame < 5 * 60; ++frame) {
      bus->setPosition(c.position);  // held there, moving as a driven bus would
      bus->setRotation(heading);
      body->setVelocity(velocity);
      engine->step();
      everGreen = everGreen || green(bayColour());
    }
    EXPECT_EQ(arrivals.count, c.parks ? 1 : 0);
    EXPECT_EQ(everGreen, c.parks) << "the bay turns green only for a parked bus";
    EXPECT_EQ(activeAt("/Bay"), !c.parks);
  }
}

TEST_F(CarTriggerTest, TheBusStopHoldsTheVehicleForOneSecondAndSeatsThePassengerOfTheLevel) {
  struct Case {
    int level;
    int passenger;
  } cases[] = {{7, 0}, {9, 0}, {10, 3}, {2, 2}, {0, 2}, {14, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level index " + std::to_string(c.level));
    SetUp();
    GTSessionManager::_selectedLvl() = c.level;
    auto* body = node("/Bus")->getComponent<platform::Rigidbody>();
    body->isKinematic = false;  // a driven vehicle
    moveTo("/Bus", kAtStop);
    engine->step();
    EXPECT_TRUE(body->isKinematic) << "held where it stopped";
    engine->stepSeconds(0.9);
    EXPECT_FALSE(activeAt("/Bus/Seated")) << "nobody boards before the second is up";
    EXPECT_TRUE(activeAt("/Level/Waiting"));
    EXPECT_TRUE(body->isKinematic);
    engine->stepSeconds(0.2);
    EXPECT_TRUE(activeAt("/Bus/Seated"));
    EXPECT_FALSE(activeAt("/Level/Waiting")) << "the stop is left empty";
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(activeAt("/Bus/Seated/P" + std::to_string(p)), p == c.passenger) << "seat " << p;
    EXPECT_FALSE(body->isKinematic) << "let go after the second";
  }
  GTSessionManager::_selectedLvl() = 1;
}

// A bus with doors and a boarding walk: the doors open, the stop's people walk in, and the bus
// is held until they are in and the doors have shut, past the second a bus without them waits.
TEST_F(CarTriggerTest, ABusWithDoorsHoldsTheStopUntilThePeopleHaveWalkedInAndTheDoorsShut) {
  GTSessionManager::_selectedLvl() = 0;
  platform::Node* busNode = node("/Bus");
  auto* doors = platform::Node::create("Doors", busNode)->addComponent<VehicleDoors>();
  doors->leaves = {DoorLeaf{platform::Node::create("Leaf", doors->node()), {0.1f, 0, 0.5f}}};
  auto* walk = busNode->addComponent<BoardingWalk>();
  walk->door = platform::Node::create("Door", busNode);
  walk->door->setLocalPosition({2, 0, 0});
  walk->inside = platform::Node::create("Inside", busNode);
  walk->speed = 2;
  for (int i = 0; i < 2; ++i) {
    platform::Node* f = platform::Node::create("F" + std::to_string(i), busNode);
    f->setActive(false);
    walk->figures.push_back(f);
  }
  platform::Node* waiting = platform::Node::create("Waiting", node("/Stop"));
  for (int i = 0; i < 2; ++i) platform::Node::create("W" + std::to_string(i), waiting)->setLocalPosition({6, 0, 1.0f * i});
  auto* body = busNode->getComponent<platform::Rigidbody>();
  body->isKinematic = false;
  engine->step();
  moveTo("/Bus", kAtStop);
  engine->step();
  ASSERT_TRUE(body->isKinematic);
  EXPECT_TRUE(doors->isOpen());
  EXPECT_TRUE(walk->busy());
  EXPECT_FALSE(waiting->child(0)->activeSelf()) << "the person became a walking figure";
  engine->stepSeconds(1.1);
  EXPECT_TRUE(activeAt("/Bus/Seated")) << "seated at the second, as without doors";
  EXPECT_TRUE(body->isKinematic) << "still walking in (about 6 m at 2 m/s)";
  engine->stepSeconds(2.5);
  EXPECT_FALSE(walk->busy());
  EXPECT_FALSE(doors->isOpen()) << "closing once they are in";
  EXPECT_TRUE(body->isKinematic) << "until the doors are shut";
  engine->stepSeconds(1.0);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_FLOAT_EQ(doors->openness(), 0.0f);
  GTSessionManager::_selectedLvl() = 1;
}

TEST_F(CarTriggerTest, AtTheDestinationTheSeatedPassengersWalkOutOfTheBus) {
  platform::Node* busNode = node("/Bus");
  auto* walk = busNode->addComponent<BoardingWalk>();
  walk->door = platform::Node::create("Door", busNode);
  walk->inside = platform::Node::create("Inside", busNode);
  for (int i = 0; i < 4; ++i) {
    platform::Node* f = platform::Node::create("F" + std::to_string(i), busNode);
    f->setActive(false);
    walk->figures.push_back(f);
  }
  node("/Bus/Seated")->setActive(true);
  for (int p = 0; p < 4; ++p) node("/Bus/Seated/P" + std::to_string(p))->setActive(p == 1 || p == 3);
  Counter arrivals(VECarTriggerHandler::onCarReached);
  engine->step();
  moveTo("/Bus", kInDestination);
  engine->step();
  EXPECT_EQ(arrivals.count, 1);
  EXPECT_FALSE(activeAt("/Bus/Seated/P1"));
  EXPECT_FALSE(activeAt("/Bus/Seated/P3"));
  int walking = 0;
  for (const auto& f : walk->figures) walking += f->activeSelf() ? 1 : 0;
  EXPECT_EQ(walking, 2) << "one figure for each passenger who was aboard";
}

TEST_F(CarTriggerTest, AVehiclePutAwayDuringTheBusStopComesBackFree) {
  auto* body = node("/Bus")->getComponent<platform::Rigidbody>();
  body->isKinematic = false;
  moveTo("/Bus", kAtStop);
  engine->step();
  ASSERT_TRUE(body->isKinematic);
  node("/Bus")->setActive(false);  // a vehicle change puts it away mid-stop
  EXPECT_FALSE(body->isKinematic);
  engine->stepSeconds(2);
  moveTo("/Bus", kOutside);  // placed elsewhere for its next leg
  node("/Bus")->setActive(true);
  engine->step();
  EXPECT_FALSE(body->isKinematic);
}

TEST_F(CarTriggerTest, AVolumeWithoutATagCausesNothing) {
  platform::log::Capture log;
  Counter arrivals(VECarTriggerHandler::onCarReached);
  moveTo("/Bus", kInUntagged);
  engine->stepSeconds(4);
  EXPECT_EQ(arrivals.count, 0);
  EXPECT_FALSE(bus->parkingFlag);
  EXPECT_TRUE(white(bayColour()));
  EXPECT_TRUE(log.entries().empty()) << log.entries().front().text;
}

TEST_F(CarTriggerTest, BadVehicleDataIsOneErrorNamingTheFieldAndTheRestGoesOn) {
  platform::log::Capture log;
  // A van without guide arrow, boarding marker or body, and a bay without a sprite.
  auto* van = platform::Node::create("Van");
  van->setPosition({-40, 1, -40});
  van->addComponent<platform::BoxCollider>()->size = {2, 2, 4};
  van->addComponent<VECarTriggerHandler>();
  auto* bay = platform::Node::create("BareBay");
  bay->setTag("Parking");
  bay->setPosition({-40, 1, 40});
  auto* volume = bay->addComponent<platform::BoxCollider>();
  volume->isTrigger = true;
  volume->size = {4, 3, 6};
  engine->step();
  EXPECT_EQ(log.count("/Van VECarTriggerHandler.arrow: not set"), 1u);
  EXPECT_EQ(log.count("/Van VECarTriggerHandler.carPoint: not set"), 1u);
  EXPECT_TRUE(log.contains("level index ")) << "the level is named";

  Counter arrivals(VECarTriggerHandler::onCarReached);
  van->setPosition(kAtStop);
  engine->stepSeconds(1.5);
  EXPECT_EQ(log.count("/Van VECarTriggerHandler.PassengersPoint: the vehicle has no Rigidbody"), 2u)
      << "once when held, once when let go";
  EXPECT_TRUE(activeAt("/Bus/Seated")) << "the stop still seats its passenger (in the bus's handler)";

  van->setPosition({-40, 1, 40});
  engine->stepSeconds(3.5);
  EXPECT_EQ(log.count("VECarTriggerHandler.Parking: the bay /BareBay carries no SpriteRenderer"), 1u);
  EXPECT_EQ(arrivals.count, 1) << "parking works without the tint";
}

}  // namespace

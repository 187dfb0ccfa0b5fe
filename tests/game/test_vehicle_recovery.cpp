// The world's edge and the rescue of a stranded vehicle, in the real Gameplay scene: level 2
// (index 1) starts at the wheel of the bus at the depot, facing south down its first leg.
// The bus is put in trouble (turned over, dropped under the world, driven into the city's
// barrier, or nothing at all and the RESET key) and must come back upright, standing, at the
// last route point it passed, facing the next one; the driving UI says what happened.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/world/switch_state.h"
#include "game/world/vehicle_recovery.h"
#include "platform/input/input.h"
#include "platform/physics/colliders.h"
#include "platform/vehicle/vehicle.h"
#include "tests/game/game_fixture.h"

namespace {

using Reason = VehicleRecovery::Reason;

glm::quat yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

class RecoveryTest : public gametest::GameplayTest {
 protected:
  void SetUp() override {
    assetsDir.clear();  // the whole city: its edge, roads and route are what recovery acts on
    GameplayTest::SetUp();
    openLevel(1);
    startPlay();
    seconds(1);  // the start pose's checkpoint is passed: the arrow points at CP2
    auto* board = SwitchState::instance.get();
    ASSERT_NE(board, nullptr);
    bus = board->drivenVehicle();
    ASSERT_NE(bus, nullptr);
    recovered = VehicleRecovery::onRecovered.connect(this, [this](Reason r) { reasons.push_back(r); });
  }
  void TearDown() override {
    platform::Input::internal::clearAxis("Vertical");
    platform::Input::internal::clearAxis("Horizontal");
    recovered.disconnect();
    GameplayTest::TearDown();
  }

 public:
  void seconds(double s) {
    for (int i = 0; i < static_cast<int>(std::lround(s * 60)); ++i) engine->step();
  }
  glm::vec3 position() const { return bus->node()->position(); }
  glm::vec3 forward() const { return bus->node()->rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 up() const { return bus->node()->rotation() * glm::vec3(0, 1, 0); }

  platform::VehicleController* bus = nullptr;
  std::vector<Reason> reasons;
  platform::Connection recovered;
};

// Each trouble, how long it lasts before the rescue, and where the bus comes back: the start
// pose's checkpoint (225, 60) facing CP2 to the south.
TEST_F(RecoveryTest, TroublesPutTheBusBackOnItsRouteUprightAndFacingOn) {
  struct Case {
    const char* name;
    std::function<void(RecoveryTest&)> trouble;
    Reason reason;
    double notBefore, by;  // seconds after the trouble began
  };
  const Case cases[] = {
      {"turned over",
       [](RecoveryTest& t) {
         t.bus->placeAt(t.position() + glm::vec3(30, 1.5f, 0), glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 0, 1)));
       },
       Reason::UpsideDown, 2.5, 4.5},
      {"dropped under the world",
       [](RecoveryTest& t) { t.bus->placeAt({100, -10, 100}, yaw(0)); }, Reason::BelowGround, 0.5, 2.0},
      // The west end of the east-west road at z = 0: across the last junction is the city's
      // barrier. The bus drives into it, stops there and spins its wheels.
      {"driven into the city's barrier",
       [](RecoveryTest& t) {
         t.bus->placeAt({-235, 1.85f, 0}, yaw(270));
         platform::Input::internal::setAxis("Vertical", 1);
       },
       Reason::Stuck, 5.0, 14.0},
      {"the RESET key", [](RecoveryTest&) { platform::Input::internal::setKey("backspace", true); },
       Reason::ResetKey, 0, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reasons.clear();
    c.trouble(*this);
    double t = 0;
    while (reasons.empty() && t < c.by + 0.5) {
      engine->step();
      t += 1.0 / 60;
      platform::Input::internal::setKey("backspace", false);
      if (c.reason == Reason::Stuck) {
        EXPECT_GT(position().x, -258.0f) << "the barrier stops the bus at the road's edge";
      }
    }
    platform::Input::internal::clearAxis("Vertical");
    ASSERT_EQ(reasons.size(), 1u) << "no rescue within " << c.by << " s";
    EXPECT_EQ(reasons[0], c.reason);
    EXPECT_GE(t, c.notBefore) << "a short trouble is left alone";
    EXPECT_LE(t, c.by);
    EXPECT_EQ(gametest::textAt("/Canvas/DrivingUI/Notice"), VehicleRecovery::message(c.reason));
    EXPECT_TRUE(gametest::activeAt("/Canvas/DrivingUI/Notice"));
    seconds(1.5);
    EXPECT_NEAR(position().x, 225, 0.3f);
    EXPECT_NEAR(position().z, 60, 0.3f);
    EXPECT_GT(up().y, 0.99f) << "upright";
    EXPECT_LT(forward().z, -0.99f) << "facing the route on, south";
    EXPECT_LT(std::abs(bus->speedKmh()), 1.0f);
    EXPECT_EQ(reasons.size(), 1u) << "once";
  }
  seconds(3);
  EXPECT_FALSE(gametest::activeAt("/Canvas/DrivingUI/Notice")) << "the notice goes after a while";
}

// Once the bus has passed CP2 at (225, 0) the rescue puts it there, facing CP3 to the east.
TEST_F(RecoveryTest, TheRescuePointMovesOnWithTheRoute) {
  bus->placeAt({225, 1.85f, 2}, yaw(180));
  seconds(1);
  ASSERT_FALSE(gametest::activeAt("/Levels/Level2/CP2")) << "CP2 passed";
  bus->placeAt({240, 1.85f, -80}, yaw(45));
  platform::Input::internal::setKey("backspace", true);
  engine->step();
  platform::Input::internal::setKey("backspace", false);
  seconds(1);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_NEAR(position().x, 225, 0.3f);
  EXPECT_NEAR(position().z, 0, 0.3f);
  EXPECT_GT(forward().x, 0.99f) << "facing CP3 at (260, 0)";
}

// A bump or a slow push is left alone: a bus standing on the hand brake with the pedal down,
// and a bus pushed against nothing for less than the stuck time.
TEST_F(RecoveryTest, AShortOrHeldStandstillIsNoTrouble) {
  platform::Input::internal::setKey("space", true);
  platform::Input::internal::setAxis("Vertical", 1);
  seconds(8);
  platform::Input::internal::setKey("space", false);
  EXPECT_TRUE(reasons.empty()) << "the hand brake holds it on purpose";
  seconds(3);
  EXPECT_TRUE(reasons.empty()) << "driving off is no trouble";
}

// Behind the pause panel time stands: neither an overturned bus nor the RESET key does
// anything until play goes on, and then the clock picks up where it was.
TEST_F(RecoveryTest, NothingIsRescuedWhilePaused) {
  click("PAUSE");
  bus->placeAt(position() + glm::vec3(0, 1.5f, 0), glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 0, 1)));
  platform::Input::internal::setKey("backspace", true);
  engine->step();
  platform::Input::internal::setKey("backspace", false);
  seconds(10);
  EXPECT_TRUE(reasons.empty());
  click("CONTINUE");
  seconds(5);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], Reason::UpsideDown);
}

// The driving UI reads the speedometer and the gear lever of the bus being driven.
TEST_F(RecoveryTest, TheDrivingUiShowsSpeedAndGear) {
  EXPECT_EQ(gametest::textAt("/Canvas/DrivingUI/Gear"), "N");
  EXPECT_EQ(gametest::textAt("/Canvas/DrivingUI/Speed"), "0 km/h");
  platform::Input::internal::setAxis("Vertical", 1);
  seconds(4);
  const int kmh = static_cast<int>(std::lround(bus->speedKmh()));
  EXPECT_GT(kmh, 10);
  EXPECT_EQ(gametest::textAt("/Canvas/DrivingUI/Speed"), std::to_string(kmh) + " km/h");
  EXPECT_EQ(gametest::textAt("/Canvas/DrivingUI/Gear"), "D");
  platform::Input::internal::setAxis("Vertical", -1);
  seconds(8);
  EXPECT_EQ(gametest::textAt("/Canvas/DrivingUI/Gear"), "R");
  EXPECT_LT(bus->speedKmh(), -1.0f);
  EXPECT_EQ(gametest::textAt("/Canvas/DrivingUI/Speed"),
            std::to_string(std::lround(-bus->speedKmh())) + " km/h") << "a speedometer has no sign";
}

// The on-foot driver can't leave the city either: walked west from the road's end, the barrier
// stops him; from the open ground behind the airport, the boundary wall does.
TEST_F(RecoveryTest, TheEdgeStopsAWalker) {
  struct Case {
    const char* name;
    glm::vec3 from;
    float stopsBefore;  // the x he may not pass
  };
  const Case cases[] = {
      {"the barrier at the road's end", {-250, 0.2f, 60}, -256.0f},
      {"the boundary wall", {-280, 0.2f, 260}, -300.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* walker = platform::Node::create("Walker");
    walker->setPosition(c.from);
    auto* cc = walker->addComponent<platform::CharacterController>();
    cc->center = {0, 0.9f, 0};
    cc->radius = 0.3f;
    cc->height = 1.8f;
    engine->step();
    for (int i = 0; i < 60 * 40; ++i) {
      cc->Move(glm::vec3(-0.05f, -0.05f, 0));  // 3 m/s west, held on the ground
      engine->step();
    }
    EXPECT_GT(walker->position().x, c.stopsBefore);
    EXPECT_LT(walker->position().x, c.stopsBefore + 3) << "he got as far as the edge";
    platform::destroy(walker);
  }
}

}  // namespace

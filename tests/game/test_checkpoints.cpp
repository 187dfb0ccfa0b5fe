// Checkpoint chains, the seated passengers and the guide arrow, in the Route fixture: a bus
// tagged "Player" (kinematic box) with its guide arrow and seated passengers, a chain of three
// checkpoints (the second starts the airplane) ending at the level's destination, and an
// untagged van.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "game/level/arrow_pointing.h"
#include "game/level/check_points_script.h"
#include "game/level/passenger_handler.h"
#include "game/state/ve_level_parameters.h"
#include "platform/core/log.h"
#include "platform/physics/colliders.h"
#include "trigger_fixture.h"

using namespace triggertest;

namespace {

// Reference point for parking vehicles clear of the volumes: passThrough leaves them 30 further
// back, at {0, 1, -50}.
const glm::vec3 kStart{0, 1, -20};

// The path must name an existing node, since the result of the lookup is used unchecked.
glm::vec3 at(std::string_view path) { return node(path)->position(); }

// Counts entries of level Error only, so warnings and plain messages don't disturb the expected
// totals.
size_t errors(const platform::log::Capture& log) {
  size_t n = 0;
  for (const auto& e : log.entries()) n += e.level == platform::log::Level::Error ? 1 : 0;
  return n;
}

class CheckpointTest : public TriggerTest {
 protected:
  // Table tests call this again for each row to get a fresh scene. The step lets the level's
  // components start, and the arrow is looked up anew because the earlier one belonged to the
  // previous scene.
  void SetUp() override {
    TriggerTest::SetUp();
    loadScene("Route");
    engine->step();
    arrow = node("/Level/Bus/Arrow")->getComponent<ArrowPointing>();
    ASSERT_NE(arrow.get(), nullptr);
  }
  // Drives `who` into the volume at `path` (by its position, whether active or not) and out.
  void passThrough(std::string_view who, std::string_view path) {
    // Two frames inside give the physics time to report the entry and the scripts time to react.
    // Moving out and stepping once more ends the overlap, so a later visit to the same volume
    // counts as a new entry.
    moveTo(who, at(path));
    engine->step();
    engine->step();
    moveTo(who, kStart + glm::vec3(0, 0, -30));
    engine->step();
  }
  // Gives an arrow without a target a printable name, so the tables can compare plain strings.
  std::string targetName() { return arrow->target ? arrow->target->name() : "<none>"; }

  platform::Ref<ArrowPointing> arrow;
};

TEST_F(CheckpointTest, OnlyTheNextCheckpointCanBePassedAndTheArrowFollowsTheChain) {
  struct Case {
    const char* name;
    std::vector<std::string> route;  // volumes driven through, in order; "Van:" drives the van
    // Names are joined by spaces, so the single name expected in every row also proves that the
    // other nodes of the chain are inactive.
    std::string active;              // the chain's nodes active at the end (CP1 CP2 CP3 Goal)
    std::string target;              // the arrow's target at the end
    // Passing CP2 is what raises it, hence 1 for every route that gets past CP2 and 0 for the
    // rest.
    int airplanes;                   // OnStartAnim raises
  } cases[] = {
      {"nothing passed", {}, "CP1", "<none>", 0},
      {"in order to the end", {"CP1", "CP2", "CP3"}, "Goal", "Goal", 1},
      {"first two", {"CP1", "CP2"}, "CP3", "CP3", 1},
      {"out of order: the inactive ones are ignored", {"CP3", "CP2", "CP1"}, "CP2", "CP2", 0},
      {"a passed checkpoint does nothing again", {"CP1", "CP1", "CP2", "CP1"}, "CP3", "CP3", 1},
      {"an untagged collider passes without effect", {"Van:CP1"}, "CP1", "<none>", 0},
      {"after the van the bus still passes", {"Van:CP1", "CP1"}, "CP2", "CP2", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Built per row after the scene is reloaded, so the count starts from zero.
    Counter airplanes(CheckPointsScript::OnStartAnim);
    for (const auto& stop : c.route) {
      // rfind with position 0 is a starts-with test. "Van:CP1" becomes "/Level/CP1" once the four
      // characters of the prefix are dropped.
      if (stop.rfind("Van:", 0) == 0)
        passThrough("/Level/Van", "/Level/" + stop.substr(4));
      else
        passThrough("/Level/Bus", "/Level/" + stop);
    }
    // For the route CP3, CP2, CP1 the first two visits meet inactive volumes; only CP1 counts,
    // which leaves "CP2" here and as the arrow's target.
    std::string active;
    for (const char* n : {"CP1", "CP2", "CP3", "Goal"})
      if (activeAt(std::string("/Level/") + n)) active += (active.empty() ? "" : " ") + std::string(n);
    EXPECT_EQ(active, c.active);
    EXPECT_EQ(targetName(), c.target);
    EXPECT_EQ(airplanes.count, c.airplanes);
  }
}

TEST_F(CheckpointTest, ACheckpointWithoutTheAirplaneFlagNeverStartsIt) {
  // Cleared after the level has started, so the flag has to be read when the checkpoint is passed.
  // The chain must still run through to Goal without it.
  node("/Level/CP2")->getComponent<CheckPointsScript>()->airplaneAnim = false;
  Counter airplanes(CheckPointsScript::OnStartAnim);
  for (const char* cp : {"CP1", "CP2", "CP3"}) passThrough("/Level/Bus", std::string("/Level/") + cp);
  EXPECT_EQ(airplanes.count, 0);
  EXPECT_TRUE(activeAt("/Level/Goal"));
}

TEST_F(CheckpointTest, FromTheNextFrameTheArrowLooksAtTheNewCheckpoint) {
  moveTo("/Level/Bus", at("/Level/CP1"));
  // This frame passes CP1 and changes the target; the heading is checked only after the next one,
  // when the arrow has had a frame to turn to it.
  engine->step();
  ASSERT_EQ(targetName(), "CP2");
  engine->step();
  // Measured from the arrow's own position, which has moved to CP1 together with the bus.
  const glm::vec3 want = glm::normalize(at("/Level/CP2") - arrow->node()->position());
  // A dot product of two unit vectors above 0.9999 means they are less than about 0.9 degrees
  // apart.
  EXPECT_GT(glm::dot(arrow->node()->forward(), want), 0.9999f);
}

// The arrow's heading for targets around it; `turns` false: it keeps the heading it had.
TEST_F(CheckpointTest, TheArrowTurnsItsForwardAxisToItsTarget) {
  struct Case {
    glm::vec3 target;  // relative to the arrow
    // False for targets straight above, straight below or at the arrow itself, where there is no
    // horizontal direction to turn to.
    bool turns;
  } cases[] = {
      {{10, 0, 0}, true}, {{0, 0, -10}, true},  {{-3, 0, 4}, true}, {{5, -2, 5}, true},
      {{0, 2, 30}, true}, {{0, 10, 0}, false},  {{0, -4, 0}, false}, {{0, 0, 0}, false},
  };
  auto* pole = platform::Node::create("Pole");
  // Placed away from the world origin, so a heading computed from the target's world position
  // instead of the offset would show up as wrong.
  pole->setPosition({50, 3, 50});
  auto* pointer = pole->addComponent<ArrowPointing>();
  auto* mark = platform::Node::create("Mark");
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.target.x << "," << c.target.y << "," << c.target.z);
    // Every row starts facing +Z, so a row that must not turn has a known heading to keep and
    // inherits nothing from the row before.
    pole->setRotation(glm::quat(1, 0, 0, 0));
    mark->setPosition(pole->position() + c.target);
    pointer->SetTarget(mark);
    engine->step();
    const glm::vec3 f = pole->forward();
    // Normalising the zero offset of the {0, 0, 0} row would divide by zero and spread NaN into
    // the rotation.
    EXPECT_FALSE(std::isnan(f.x) || std::isnan(f.y) || std::isnan(f.z));
    const glm::vec3 want = c.turns ? glm::normalize(c.target) : glm::vec3(0, 0, 1);
    EXPECT_GT(glm::dot(f, want), 0.9999f);
    if (c.turns) {
      // A right axis perpendicular to world up means the arrow pitches and turns but does not
      // roll, even for a target above or below it such as {5, -2, 5}.
      EXPECT_NEAR(glm::dot(pole->right(), glm::vec3(0, 1, 0)), 0.0f, 1e-4f) << "world up stays up";
    }
  }
  pointer->target = nullptr;  // no target: the arrow stays as it is
  pole->setRotation(glm::quat(1, 0, 0, 0));
  engine->step();
  EXPECT_GT(glm::dot(pole->forward(), glm::vec3(0, 0, 1)), 0.9999f);
}

TEST_F(CheckpointTest, PassengersBoardByLevelAndStop) {
  struct Case {
    const char* name;
    int level;
    // Gates only boarding on foot: level 13 without it seats nobody, while a bus stop in level 7
    // without it still seats passenger 0.
    bool havePassengers;
    // Gates both ways of boarding; without the group neither call shows anyone.
    bool waitingGroup;  // the level names its waiting passengers
    int busStop;        // -1: boarding on foot (SetPassengers), else SetPassengers1(busStop)
    // On foot all four seats show, except in level 13, which shows only 1 and 2. A bus stop shows
    // just the passenger it names, in level 13 too.
    const char* seated; // visible seated passengers ("" with the group still hidden: "-")
  } cases[] = {
      {"on foot, any level", 2, true, true, -1, "0123"},
      {"on foot, level 13", 13, true, true, -1, "12"},
      {"on foot without _havePassengers", 13, false, true, -1, "-"},
      {"on foot without waiting passengers", 2, true, false, -1, "-"},
      {"bus stop, passenger 3", 2, true, true, 3, "3"},
      {"bus stop, passenger 0 in level 13", 13, true, true, 0, "0"},
      {"bus stop without _havePassengers still seats", 7, false, true, 0, "0"},
      {"bus stop without waiting passengers", 7, true, false, 0, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The selected level lives outside the scene, so reloading doesn't reset it; it is put back to
    // 1 after the loop for the tests that follow.
    GTSessionManager::_selectedLvl() = c.level;
    auto* level = VELevelParameters::instance.get();
    ASSERT_NE(level, nullptr);
    level->_havePassengers = c.havePassengers;
    if (!c.waitingGroup) level->_passengers = nullptr;
    auto* seats = PassengerHandler::instance.get();
    // After each reload the shared instance must be the handler of the new bus, not one left from
    // the previous row.
    ASSERT_EQ(seats, node("/Level/Bus")->getComponent<PassengerHandler>());
    if (c.busStop < 0)
      seats->SetPassengers();
    else
      seats->SetPassengers1(c.busStop);
    std::string seated;
    // Seats are looked at only when their group is visible; a hidden group leaves the string
    // empty, which is compared as "-".
    if (activeAt("/Level/Bus/Seated"))
      for (int p = 0; p < 4; ++p)
        if (activeAt("/Level/Bus/Seated/P" + std::to_string(p))) seated += std::to_string(p);
    EXPECT_EQ(seated.empty() ? "-" : seated, c.seated);
    // The two groups swap: the waiting passengers disappear exactly when someone is seated, and
    // stay when boarding did nothing.
    EXPECT_EQ(activeAt("/Level/Waiting"), std::string(c.seated) == "-");
  }
  GTSessionManager::_selectedLvl() = 1;
}

TEST_F(CheckpointTest, RemovePassengersKeepsTheTwoNamedSeats) {
  auto* seats = PassengerHandler::instance.get();
  // The group starts hidden, and a seat can't be active in the scene under a hidden parent, so it
  // is shown first.
  node("/Level/Bus/Seated")->setActive(true);
  // The arguments are the seats to keep: P0 and P3 stay visible, P1 and P2 go.
  seats->RemovePassengers(0, 3);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(activeAt("/Level/Bus/Seated/P" + std::to_string(p)), p == 0 || p == 3) << p;
}

// Bad level data: one error naming the level and the field when the level starts, and play
// goes on without a crash.
TEST_F(CheckpointTest, BadChainsAreNamedOnceWhenTheLevelStarts) {
  struct Case {
    const char* name;
    // An empty string stands for no successor and becomes a null reference below.
    const char* nextOfLast;  // what CP3 names as its successor
    const char* error;       // "" for none
  } cases[] = {
      {"a gap: a plain node", "Plain", "/Level/CP3 CheckPointsScript.nextCheckPoint: /Level/Plain carries no CheckPointsScript"},
      {"a successor without a volume", "Bare", "/Level/CP3 CheckPointsScript.nextCheckPoint: /Level/Bare has no trigger collider"},
      {"a loop back to the first", "CP1", "/Level/CP3 CheckPointsScript.nextCheckPoint: /Level/CP1 was passed earlier"},
      {"the destination ends it", "Goal", ""},
      {"no successor", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls the base SetUp, not this fixture's, which would load the scene and step it. The chain
    // has to be changed before the first frame, because that is when the level checks it.
    TriggerTest::SetUp();
    // Starts capturing before the load, so errors logged while loading also count towards the
    // total.
    platform::log::Capture log;
    loadScene("Route");
    auto* level = node("/Level");
    // Plain lacks the script altogether, while Bare has the script but no collider, so each one
    // triggers a different message.
    platform::Node::create("Plain", level)->setActive(false);
    auto* bare = platform::Node::create("Bare", level);
    bare->addComponent<CheckPointsScript>();
    bare->setActive(false);
    node("/Level/CP3")->getComponent<CheckPointsScript>()->nextCheckPoint =
        *c.nextOfLast ? node(std::string("/Level/") + c.nextOfLast) : nullptr;
    engine->step();
    if (*c.error) {
      EXPECT_EQ(log.count(c.error), 1u);
      EXPECT_TRUE(log.contains("level /Level")) << "the level is named";
    }
    // The guard matters because back() on an empty list is undefined; with entries present, a
    // failure prints the last one.
    EXPECT_EQ(errors(log), *c.error ? 1u : 0u) << (log.entries().empty() ? "" : log.entries().back().text);
    // Drives the whole chain even when its end is bad. In the loop row CP3 names CP1 as its
    // successor, and CP1 must still stay inactive afterwards.
    for (const char* cp : {"CP1", "CP2", "CP3"}) passThrough("/Level/Bus", std::string("/Level/") + cp);
    EXPECT_FALSE(activeAt("/Level/CP1")) << "a loop never brings a passed checkpoint back";
    EXPECT_FALSE(activeAt("/Level/CP3"));
    EXPECT_EQ(errors(log), *c.error ? 1u : 0u) << "passing logs nothing more";
  }
}

TEST_F(CheckpointTest, FewerThanFourSeatedPassengersIsNamedAndTheStopStillServes) {
  platform::log::Capture log;
  auto* van = node("/Level/Van");
  auto* group = platform::Node::create("Seated", van);
  group->setActive(false);
  auto* seats = van->addComponent<PassengerHandler>();
  seats->passengers = group;
  // Two entries where the handler needs four: the count is reported once when it starts, and
  // asking for seat 3 later is reported separately.
  seats->passengersArray = {platform::Node::create("P0", group), platform::Node::create("P1", group)};
  engine->step();
  EXPECT_EQ(log.count("/Level/Van PassengerHandler.passengersArray: holds 2; the seats need 4"), 1u);
  EXPECT_EQ(PassengerHandler::instance.get(), seats) << "the last started handler";
  // The missing seat is logged rather than fatal: the group is still shown, and P0 and P1 are
  // hidden because neither is the one asked for.
  seats->SetPassengers1(3);
  EXPECT_EQ(log.count("PassengerHandler.passengersArray: has no seated passenger 3"), 1u);
  EXPECT_TRUE(group->activeInHierarchy());
  EXPECT_FALSE(activeAt("/Level/Van/Seated/P0"));
  EXPECT_FALSE(activeAt("/Level/Van/Seated/P1"));
}

}  // namespace

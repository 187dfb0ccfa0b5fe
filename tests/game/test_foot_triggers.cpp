// The on-foot character's triggers and the cut-scene actor's, in a small level: a kinematic box
// walks into the boarding point, the intermediate cut-scene point and the destination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/state/ve_level_parameters.h"
#include "game/world/switch_state.h"
#include "platform/anim/animator.h"
#include "platform/core/collider.h"
#include "platform/core/log.h"
#include "trigger_fixture.h"

using namespace triggertest;

namespace {

// Every test starts in the Walk scene with one frame already run. From there a test moves a node
// onto a volume, steps the engine and checks what the entry changed.
class FootTriggerTest : public TriggerTest {
 protected:
  void SetUp() override {
    TriggerTest::SetUp();
    loadScene("Walk");
    engine->step();
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use both
    // instances without a null check.
    ASSERT_NE(SwitchState::instance.get(), nullptr);
    ASSERT_NE(VELevelParameters::instance.get(), nullptr);
  }
  // Puts the player straight at the volume's position and runs one frame, so the entry has been
  // handled when this returns. The volume's node is looked up even while it is hidden, which the
  // second visit to CutScenePoint relies on.
  void walkTo(const char* volume) {
    moveTo("/Level/Player", node(std::string("/Level/") + volume)->position());
    engine->step();
  }
};

TEST_F(FootTriggerTest, WalkingIntoTheBoardingPointPutsThePlayerAtTheWheel) {
  // Boarding reaches the vehicle through the switchboard; without a level flow it names what
  // it misses (the game manager) and goes on.
  ASSERT_TRUE(activeAt("/Level/PlayerSteps"));
  ASSERT_FALSE(activeAt("/Level/Destination"));
  Counter arrivals(VEPlayerTriggerHandler::onPlayerRached);
  walkTo("CarPoint");
  EXPECT_FALSE(activeAt("/Level/CarPoint")) << "the boarding volume (the level's marker) is hidden";
  EXPECT_FALSE(activeAt("/Level/PlayerSteps"));
  EXPECT_TRUE(activeAt("/Level/BusSteps"));
  EXPECT_TRUE(activeAt("/Level/Destination"));
  EXPECT_TRUE(activeAt("/Level/Bus/Arrow")) << "the guide arrow shows";
  EXPECT_TRUE(activeAt("/Level/Bus/Driver")) << "the current vehicle's driver shows";
  EXPECT_TRUE(SwitchState::instance->atTheWheel());
  EXPECT_FALSE(activeAt("/Level/Player")) << "the character is put away";
  EXPECT_TRUE(activeAt("/VehicleCanvas"));
  // Boarding must not count as an arrival, though both start from the same character entering a
  // volume.
  EXPECT_EQ(arrivals.count, 0);
}

TEST_F(FootTriggerTest, TheIntermediateCutScenePointRaisesItsEventBeforeShowingTheWay) {
  struct Seen {
    bool carPoint, destination, volume;
  };
  std::vector<Seen> seen;
  // The handler takes its snapshot while the event is being raised, because by the time walkTo
  // returns the markers have already switched and the order can no longer be seen. It writes to
  // seen by reference; seen is declared first and so is destroyed after connection.
  auto connection = VEPlayerTriggerHandler::onIntermediateCutScene.connect(this, [&] {
    seen.push_back({activeAt("/Level/CarPoint"), activeAt("/Level/Destination"), activeAt("/Level/CutScenePoint")});
  });
  walkTo("CutScenePoint");
  // Fatal, since the checks below index seen[0].
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].carPoint) << "the boarding marker is hidden after the event";
  EXPECT_FALSE(seen[0].destination) << "the destination is shown after the event";
  EXPECT_FALSE(seen[0].volume) << "the volume hides itself before raising it";
  EXPECT_FALSE(activeAt("/Level/CarPoint"));
  EXPECT_TRUE(activeAt("/Level/Destination"));
  EXPECT_FALSE(activeAt("/Level/PlayerSteps"));
  EXPECT_TRUE(activeAt("/Level/BusSteps"));
  EXPECT_FALSE(SwitchState::instance->atTheWheel()) << "the flow seats the player when the cut-scene ends";
  // The volume is gone: walking out and back raises nothing more.
  moveTo("/Level/Player", {0, 1, 0});
  engine->stepSeconds(0.5);
  walkTo("CutScenePoint");
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(FootTriggerTest, ArrivingOnFootRaisesTheEventAndHidesThreeSeatedCharacters) {
  // The destination starts hidden and this test skips the boarding that would show it, so it is
  // switched on by hand.
  node("/Level/Destination")->setActive(true);
  Counter arrivals(VEPlayerTriggerHandler::onPlayerRached);
  walkTo("Destination");
  EXPECT_EQ(arrivals.count, 1);
  for (const char* seat : {"/Level/Bus/Seat0", "/Level/Bus/Seat1", "/Level/Bus/Seat2"})
    EXPECT_FALSE(activeAt(seat)) << seat;
  engine->stepSeconds(2);
  EXPECT_EQ(arrivals.count, 1) << "standing there raises nothing more";
}

TEST_F(FootTriggerTest, ArrivingWithFewerThanThreeSeatsHidesThoseThereAndSaysSo) {
  platform::log::Capture log;
  auto& seats = node("/Level/Bus")->getComponent<VECarTriggerHandler>()->sittingCharactersInBuggy;
  // Only Seat0 stays in the list. Seat1 still exists in the scene but is no longer listed, so it
  // must stay visible below. The reference matters: resizing a copy would leave the component with
  // its full list.
  seats.resize(1);
  node("/Level/Destination")->setActive(true);
  Counter arrivals(VEPlayerTriggerHandler::onPlayerRached);
  walkTo("Destination");
  EXPECT_EQ(arrivals.count, 1);
  EXPECT_FALSE(activeAt("/Level/Bus/Seat0"));
  EXPECT_TRUE(activeAt("/Level/Bus/Seat1"));
  // Two seats are missing, yet one message is expected: it reports the list's size, not each gap.
  EXPECT_EQ(log.count("level /Level: /Level/Bus VECarTriggerHandler.sittingCharactersInBuggy: holds 1; "
                      "a level that ends on foot needs 3"),
            1u);
}

TEST_F(FootTriggerTest, AnUntaggedOrMistaggedDestinationIsNamedWhenTheCharacterStarts) {
  struct Case {
    const char* tag;
    bool trigger;
    const char* error;  // null: no error
  } cases[] = {
      {"Destination", true, nullptr},
      {"Parking", true, nullptr},
      {"Untagged", true, "Level VELevelParameters._destination: /Level/Destination is tagged \"Untagged\""},
      {"Destination", false, "Level VELevelParameters._destination: /Level/Destination has no trigger collider"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.trigger ? " trigger" : " solid"));
    // SetUp has already run the character's first frame, so each case needs a fresh engine for the
    // check at its start to run again.
    startEngine();
    // Capturing begins before the load, so messages from both the load and the first frame are
    // counted.
    platform::log::Capture log;
    // The destination as the level data gives it, before the character's first frame.
    std::string error;
    ASSERT_TRUE(platform::SceneManager::loadSceneNow("Walk", &error)) << error;
    auto* destination = node("/Level/Destination");
    destination->setTag(c.tag);
    destination->getComponent<platform::Collider>()->isTrigger = c.trigger;
    engine->step();
    size_t errors = 0;
    // Each entry adds 0 or 1. Counting every mention of the field, not just the expected text,
    // makes a second complaint about the same destination fail the case.
    for (const auto& e : log.entries()) errors += e.text.find("_destination") != std::string::npos;
    if (!c.error) {
      EXPECT_EQ(errors, 0u);
    } else {
      EXPECT_EQ(errors, 1u);
      EXPECT_TRUE(log.contains(c.error));
    }
  }
}

TEST_F(FootTriggerTest, ACutSceneActorPlaysItsAnimationAtEachMarkedPoint) {
  auto* animator = node("/Level/Actor")->getComponent<platform::Animator>();
  ASSERT_EQ(animator->currentState(), "walk");
  moveTo("/Level/Actor", node("/Level/Mark")->position());
  engine->step();
  EXPECT_EQ(animator->currentState(), "wave");
  EXPECT_TRUE(animator->isPlaying());
  // The state has to end first, or the final isPlaying check would pass on the first playback.
  engine->stepSeconds(2.5);  // the one-shot state ends
  ASSERT_FALSE(animator->isPlaying());
  moveTo("/Level/Actor", {0, 1, -10});
  // This frame lets the actor be seen outside the mark. Without it both moves would fall between
  // two frames and there would be no new entry.
  engine->step();
  moveTo("/Level/Actor", node("/Level/Mark")->position());
  engine->step();
  EXPECT_TRUE(animator->isPlaying()) << "another entry plays it again";
}

}  // namespace

// The footstep trail on a small fixture (tests/game/fixtures/people/scenes/Trail): the agent
// chosen by height, a trail that ends short of its end, a shorter second trail over a longer
// first one, the level-relative start, and the missing pieces that end a trail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/people/footsteps_agent.h"
#include "people_fixture.h"
#include "platform/core/log.h"

using namespace peopletest;
using platform::nav::NavMeshAgent;

namespace {

class TrailTest : public PeopleTest {
 protected:
  void SetUp() override {
    PeopleTest::SetUp();
    open("Trail");
    trail = &component<footsteps_agent>("/Trail");
  }

  // Lays a trail between two points and waits until it is complete.
  void lay(const glm::vec3& from, const glm::vec3& to) {
    trail->letsStart123(from, to);
    ASSERT_TRUE(run(30, [&] { return !trail->trailRunning(); })) << "the trail never completed";
  }

  std::vector<platform::Node*> shown() {
    std::vector<platform::Node*> out;
    for (const auto& child : node("/Foots")->children())
      if (child->activeSelf()) out.push_back(child.get());
    return out;
  }

  footsteps_agent* trail = nullptr;
};

TEST_F(TrailTest, AssignAgentPicksTheAgentNearestInHeightAndKeepsTheFirstOnATie) {
  struct Case {
    float height;
    const char* chosen;
  };
  // The agents stand at heights 0 (first in the list) and 6.
  const Case cases[] = {{5.2f, "/AgentUpper"}, {3.0f, "/AgentGround"}, {-2.0f, "/AgentGround"},
                        {6.0f, "/AgentUpper"},  {0.0f, "/AgentGround"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    ASSERT_TRUE(trail->assignAgent(glm::vec3(3, c.height, 3)));
    ASSERT_NE(trail->navAgent.get(), nullptr);
    EXPECT_EQ(trail->navAgent->node()->path(), c.chosen);
    EXPECT_TRUE(trail->navAgent->isStopped());
  }
}

TEST_F(TrailTest, NoAgentWithinRangeIsOneErrorAndNoTrail) {
  platform::log::Capture log;
  EXPECT_FALSE(trail->assignAgent(glm::vec3(0, 5000, 0)));
  EXPECT_EQ(trail->navAgent.get(), nullptr);
  trail->letsStart123(glm::vec3(0, 5000, 0), glm::vec3(10, 5000, 0));
  EXPECT_FALSE(trail->trailRunning());
  EXPECT_EQ(log.count("listAgents: no agent within 1000 m"), 2u);
}

TEST_F(TrailTest, TheTrailEndsOneAndAHalfMetresShortOfItsEnd) {
  const glm::vec3 end(15, 0, 0);
  lay(glm::vec3(-15, 0, 0), end);
  NavMeshAgent& agent = *trail->navAgent.get();
  EXPECT_EQ(agent.node()->path(), "/AgentGround");
  EXPECT_TRUE(agent.isStopped());
  EXPECT_LT(glm::distance(agent.node()->position(), end), footsteps_agent::kEndDistance);
  const auto foots = shown();
  ASSERT_GT(foots.size(), 20u);
  EXPECT_EQ(static_cast<int>(foots.size()), trail->index);
  // Every footprint lies at least 1.5 m short of the end, the last within one spacing of that.
  for (auto* f : foots) EXPECT_GE(glm::distance(f->position(), end), footsteps_agent::kEndDistance);
  const float spacing = agent.speed * trail->timeF;
  EXPECT_LT(glm::distance(foots.back()->position(), end), footsteps_agent::kEndDistance + spacing + 0.1f);
  // In order along the way, a quarter of a second of walking apart, facing the way.
  for (size_t i = 1; i < foots.size(); ++i) {
    EXPECT_GT(foots[i]->position().x, foots[i - 1]->position().x);
    EXPECT_NEAR(glm::distance(foots[i]->position(), foots[i - 1]->position()), spacing, 0.15f) << i;
  }
  EXPECT_GT(foots.back()->forward().x, 0.9f);
  // Complete: nothing more is laid and the footprints stay.
  run(3);
  EXPECT_EQ(shown().size(), foots.size());
}

TEST_F(TrailTest, AShorterSecondTrailHidesTheFirstTrailsSurplusFootprints) {
  lay(glm::vec3(-15, 0, 0), glm::vec3(15, 0, 0));
  const size_t first = shown().size();
  platform::Node* const firstFoot = node("/Foots")->child(0);
  lay(glm::vec3(0, 0, -6), glm::vec3(0, 0, 4));
  const auto second = shown();
  ASSERT_LT(second.size(), first);
  ASSERT_GT(second.size(), 3u);
  EXPECT_EQ(node("/Foots")->childCount(), first) << "the pool is reused, not grown";
  EXPECT_EQ(node("/Foots")->child(0), firstFoot);
  // Only the used slots, the first ones, are shown again; each lies on the second trail.
  for (size_t i = 0; i < node("/Foots")->childCount(); ++i)
    EXPECT_EQ(node("/Foots")->child(i)->activeSelf(), i < second.size()) << i;
  for (auto* f : second) EXPECT_NEAR(f->position().x, 0.0f, 0.3f);
}

TEST_F(TrailTest, AnUpperFloorTrailUsesTheUpperAgent) {
  lay(glm::vec3(34, 6, -6), glm::vec3(46, 6, 6));
  EXPECT_EQ(trail->navAgent->node()->path(), "/AgentUpper");
  for (auto* f : shown()) EXPECT_NEAR(f->position().y, 6.0f, 0.3f);
}

TEST_F(TrailTest, LetsStartBeginsAtTheLevelsVehicleStartAtTimeScaleTen) {
  trail->letsStart(glm::vec3(10, 0, -2));
  EXPECT_EQ(platform::Time::timeScale(), 10.0);
  EXPECT_LT(glm::distance(at("/Start"), glm::vec3(-10, 0, 2)), 0.01f) << "_carPos + offsetPlayerPosition";
  ASSERT_TRUE(run(10, [&] { return !trail->trailRunning(); }));
  EXPECT_LT(distance("/AgentGround", "/End"), footsteps_agent::kEndDistance);
  EXPECT_LT(glm::distance(node("/Foots")->child(0)->position(), glm::vec3(-10, 0, 2)), 1.2f);
  platform::Time::setTimeScale(1);
}

TEST_F(TrailTest, AtTimeScaleTenTheTrailIsLaidTenTimesAsFastAtTheSameSpacing) {
  // Frames short enough that a quarter of a second of game time spans many of them at either
  // scale: the spacing is the walk of timeF, not of a frame.
  frame = 1.0 / 600.0;
  struct Result {
    double realSeconds;
    float spacing;
  };
  auto layAt = [&](bool fast) {
    const double begin = platform::Time::unscaledTime();
    if (fast) {
      trail->letsStart(glm::vec3(10, 0, -2));  // from (-10, 0, 2): 20 m along x, at time scale 10
    } else {
      trail->letsStart123(glm::vec3(-10, 0, 2), glm::vec3(10, 0, -2));
    }
    EXPECT_TRUE(run(30, [&] { return !trail->trailRunning(); }));
    const double seconds = platform::Time::unscaledTime() - begin;
    platform::Time::setTimeScale(1);
    const auto foots = shown();
    float sum = 0;
    for (size_t i = 1; i < foots.size(); ++i) sum += glm::distance(foots[i]->position(), foots[i - 1]->position());
    return Result{seconds, sum / static_cast<float>(foots.size() - 1)};
  };
  const Result normal = layAt(false), fast = layAt(true);
  EXPECT_NEAR(fast.spacing, normal.spacing, 0.05f);
  EXPECT_NEAR(normal.spacing, 3.5f * trail->timeF, 0.1f);
  EXPECT_NEAR(fast.realSeconds * 10, normal.realSeconds, 0.1 * normal.realSeconds);
}

TEST_F(TrailTest, UndoAllFootsStopsTheAgentAndHidesTheTrail) {
  trail->letsStart123(glm::vec3(-15, 0, 0), glm::vec3(15, 0, 0));
  run(2);
  ASSERT_TRUE(trail->trailRunning());
  ASSERT_FALSE(shown().empty());
  trail->undoAllFoots();
  EXPECT_FALSE(trail->trailRunning());
  EXPECT_TRUE(shown().empty());
  EXPECT_TRUE(trail->navAgent->isStopped());
  run(1);
  EXPECT_TRUE(shown().empty());
}

TEST_F(TrailTest, APoolWithoutATemplateEndsTheTrailWithOneError) {
  trail->footPrefab = nullptr;
  platform::log::Capture log;
  trail->letsStart123(glm::vec3(-15, 0, 0), glm::vec3(15, 0, 0));
  run(2);
  EXPECT_FALSE(trail->trailRunning());
  EXPECT_EQ(log.count("footPrefab: not set"), 1u);
}

TEST_F(TrailTest, GoToThisTransformTakesTheEndNowAndTheStartFromTheLevel) {
  trail->goToThisTransform123(node("/End"));
  run(0.1);
  ASSERT_NE(trail->startPos.get(), nullptr);
  EXPECT_EQ(trail->startPos->path(), "/Level/PlayerPos");
  EXPECT_EQ(trail->endPos->path(), "/End");
}

TEST_F(TrailTest, ALevelsTrailComesWithItsOnFootLegAndGoesWhenThePlayerBoards) {
  auto& leg = component<footsteps_agent>("/LegTrail");
  auto shownIn = [&](const char* pool) {
    int n = 0;
    for (const auto& child : node(pool)->children()) n += child->activeSelf();
    return n;
  };
  run(2);
  EXPECT_FALSE(leg.trailRunning()) << "another level is being played";
  node("/Leg")->setActive(true);  // this level starts
  run(1);
  EXPECT_TRUE(leg.trailRunning());
  EXPECT_GT(shownIn("/LegFoots"), 0);
  ASSERT_TRUE(run(10, [&] { return !leg.trailRunning(); }));
  EXPECT_LT(distance("/AgentLeg", "/LegEnd"), footsteps_agent::kEndDistance);
  const int laid = shownIn("/LegFoots");
  run(2);
  EXPECT_EQ(shownIn("/LegFoots"), laid) << "complete, it stays while the player walks";
  node("/Leg/Steps")->setActive(false);  // the player boarded: the on-foot guide goes
  run(0.1);
  EXPECT_EQ(shownIn("/LegFoots"), 0);
  node("/Leg/Steps")->setActive(true);
  run(1);
  EXPECT_EQ(shownIn("/LegFoots"), 0) << "once per level";
}

}  // namespace

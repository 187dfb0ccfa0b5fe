// Which figure a person shows: the pedestrian prefabs carry a walking figure (the person model
// with its walk) and a still one, and their animator's states switch between the two, so a
// figure that stops does not walk on the spot. Runs the real prefabs on the Walks fixture.
#include <gtest/gtest.h>

#include <string>

#include "people_fixture.h"
#include "platform/anim/animator.h"

namespace {

using peopletest::PeopleTest;
using peopletest::node;

class FiguresTest : public PeopleTest {
 protected:
  void SetUp() override {
    PeopleTest::SetUp();
    open("Walks");
  }

  // "walking", "still", or what is wrong (neither or both shown).
  std::string shown(const std::string& person) {
    const bool walking = node((person + "/Walking").c_str())->activeInHierarchy();
    const bool still = node((person + "/Standing").c_str())->activeInHierarchy();
    if (walking == still) return walking ? "both" : "neither";
    return walking ? "walking" : "still";
  }
};

TEST_F(FiguresTest, WalkersShowTheWalkingFigureAndWatchersTheStillOne) {
  const struct {
    const char* person;
    const char* figure;
  } cases[] = {{"/Strider", "walking"}, {"/OneWay", "walking"}, {"/Idle0", "still"}, {"/Idle1", "still"}};
  run(0.5);
  for (const auto& c : cases) EXPECT_EQ(shown(c.person), c.figure) << c.person;
}

TEST_F(FiguresTest, AWalkerThatStopsShowsTheStillFigureAndWalksAgainAfter) {
  auto& animator = component<platform::Animator>("/Strider");
  run(0.5);
  ASSERT_EQ(shown("/Strider"), "walking");
  animator.SetBool("walk", false);
  run(0.2);
  EXPECT_EQ(shown("/Strider"), "still");
  animator.SetBool("walk", true);
  run(0.2);
  EXPECT_EQ(shown("/Strider"), "walking");
}

TEST_F(FiguresTest, EachStateOfThePedestrianShowsItsFigure) {
  const struct {
    const char* state;
    const char* figure;
  } cases[] = {// each still state after the walk, so a state that switched nothing shows up
               {"walk_fwd", "walking"}, {"idle", "still"},        {"walk_fwd", "walking"},
               {"lookingdown", "still"}, {"walk_fwd", "walking"}, {"talking", "still"}};
  auto& animator = component<platform::Animator>("/Idle0");
  for (const auto& c : cases) {
    animator.SetBool("walk", std::string(c.figure) == "walking");  // so no transition leaves the state
    animator.Play(c.state);
    engine->step(frame);
    EXPECT_EQ(shown("/Idle0"), c.figure) << c.state;
  }
}

}  // namespace

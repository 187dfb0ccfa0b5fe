// Physics from scene data: a scene of every component loads and runs, and bad shape or body
// fields fail the load with one error naming the file, node and field.
#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/core/scene_data.h"
#include "platform/core/world_dump.h"
#include "tests/platform/physics_fixtures.h"

namespace {

using physicstest::World;

// Runs physics from scene data in two ways. A named scene is loaded through the scene manager,
// stepped until its bodies rest, and checked by node positions and by the counts in the world
// dump. Faulty components are instead written into a small JSON scene, which must parse but be
// refused when built, leaving neither nodes nor colliders behind.
TEST(PhysicsScenes, AYardOfEveryComponentLoadsAndSettles) {
  World w;
  std::string error;
  ASSERT_TRUE(platform::SceneManager::loadSceneNow("PhysicsYard", &error)) << error;
  w.steps(200);
  auto* crate = platform::SceneManager::findNode("/Crate");
  auto* ball = platform::SceneManager::findNode("/Ball");
  // Both are dereferenced below, so a missing node has to end the test here.
  ASSERT_TRUE(crate && ball);
  EXPECT_NEAR(crate->position().y, 0.5f, 0.02f) << "rests on the mesh ground";
  EXPECT_NEAR(ball->position().y, 0.25f, 0.02f);
  EXPECT_EQ(crate->layer(), 2);
  const auto dump = platform::dumpWorld();
  EXPECT_EQ(dump["physics"]["bodies"], 3);
  EXPECT_EQ(dump["physics"]["colliders"], 6);
  EXPECT_EQ(dump["physics"]["triggers"], 1);
  // Counts pairs with a trigger: the crate and the ball resting on the ground add nothing to it.
  EXPECT_EQ(dump["physics"]["touching"], 2) << "the zone holds the crate and the ground";
  // The door swings shut on its hinge and stays within its limits.
  auto* door = platform::SceneManager::findNode("/Door")->getComponent<platform::HingeJoint>();
  ASSERT_TRUE(door);
  EXPECT_GE(door->angle(), -91.0f);
  EXPECT_LE(door->angle(), 1.0f);
}

TEST(PhysicsScenes, BadShapeAndBodyFieldsFailTheLoad) {
  struct Case {
    const char* component;
    // The end of the message only; the file and node before it are the same for every case.
    const char* error;
  };
  // In the index message the first 2 is the value and the second its place in the list: with two
  // vertices, only 0 and 1 are valid.
  const Case cases[] = {
      {R"({"type": "BoxCollider", "size": [1, 0, 1]})", "BoxCollider.size: must be positive on every axis"},
      {R"({"type": "BoxCollider", "size": [1, 1, -2]})", "BoxCollider.size: must be positive on every axis"},
      {R"({"type": "SphereCollider", "radius": 0})", "SphereCollider.radius: must be positive"},
      {R"({"type": "CapsuleCollider", "height": -1})", "CapsuleCollider.height: must be positive"},
      {R"({"type": "CapsuleCollider", "direction": 3})", "CapsuleCollider.direction: must be 0 (X), 1 (Y) or 2 (Z)"},
      {R"({"type": "CharacterController", "radius": 0})", "CharacterController.radius: must be positive"},
      {R"({"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0]], "indices": [0, 1, 2]})",
       "MeshCollider.indices: 2 at 2 is not a vertex (there are 2)"},
      {R"({"type": "MeshCollider", "vertices": [[0, 0, 0]], "indices": [0, 0]})",
       "MeshCollider.indices: must be whole triangles (three indices each)"},
      {R"({"type": "Rigidbody", "mass": -1})", "Rigidbody.mass: must not be negative"},
  };
  World w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    const std::string text =
        std::string(R"({"nodes": [{"name": "Yard", "children": [{"name": "Crate", "components": [)") + c.component + "]}]}]}";
    std::string error;
    auto parsed = platform::scene_data::parse(text, "yard.scene.json", &error);
    // The text is well-formed JSON, so parsing accepts it and the bad value comes to light in
    // build().
    ASSERT_TRUE(parsed) << error;
    platform::Scene scene("yard");
    EXPECT_FALSE(platform::scene_data::build(*parsed, scene, &error));
    // Compares the whole text, so a second error added to the first would fail too.
    EXPECT_EQ(error, std::string("yard.scene.json: node \"/Yard/Crate\": ") + c.error);
    EXPECT_TRUE(scene.roots().empty());
  }
  w.steps(1);
  // The world outlives the loop, so this one count covers what any of the cases might have left.
  EXPECT_EQ(w.physics.counts().colliders, 0) << "nothing of a refused scene is left in the world";
}

}  // namespace

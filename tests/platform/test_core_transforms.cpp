// World transforms are cached per node: every case reads the whole rig first (so each node
// holds a cached value), changes something, and checks what a node reads afterwards. A cache
// that misses an invalidation shows up as the old value.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/node.h"
#include "tests/platform/core_fixtures.h"

using namespace platform;

namespace {

// grand (root, origin) > parent (0,0,10) > child (1,0,0) > leaf (0,1,0); other (100,0,0), yaw 90.
struct Rig {
  // Members are initialized in the order they are declared, so each parent has to stand above its
  // children.
  Node* grand = Node::create("grand");
  Node* parent = Node::create("parent", grand);
  Node* child = Node::create("child", parent);
  Node* leaf = Node::create("leaf", child);
  Node* other = Node::create("other");
  Rig() {
    // These positions are local. In the world, child is at (1,0,10) and leaf at (1,1,10), the
    // values from which the table's results are worked out.
    parent->setLocalPosition({0, 0, 10});
    child->setLocalPosition({1, 0, 0});
    leaf->setLocalPosition({0, 1, 0});
    other->setLocalPosition({100, 0, 0});
    other->setLocalEulerAngles({0, 90, 0});
  }
  // Position, rotation and matrix are each read because a position read alone does not refresh a
  // node's own matrix. The results are thrown away; filling the caches is the point.
  void readAll() const {
    for (Node* n : {grand, parent, child, leaf, other}) {
      (void)n->position();
      (void)n->rotation();
      (void)n->localToWorld();
    }
  }
  // The table names its nodes because a rig does not exist until a test runs. An unknown name
  // gives null, which the test asserts against.
  Node* byName(const std::string& name) const {
    for (Node* n : {grand, parent, child, leaf, other})
      if (n->name() == name) return n;
    return nullptr;
  }
};

struct TransformCase {
  const char* name;
  // Applied once, after the caches are filled. Some rows also read inside it to leave a chosen mix
  // of fresh and stale nodes.
  std::function<void(Rig&)> change;
  const char* node;
  glm::vec3 position;
  glm::vec3 euler;  // degrees, as eulerAngles() reports them (0..360)
};

// GoogleTest finds this by overload lookup. Without it, a failing row would be printed as raw
// bytes.
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class WorldTransform : public ::testing::TestWithParam<TransformCase> {};

void expectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << what << " axis " << i;
}

TEST_P(WorldTransform, ReadsFollowEveryChange) {
  coretest::CoreEngine e;
  Rig rig;
  rig.readAll();
  GetParam().change(rig);
  Node* n = rig.byName(GetParam().node);
  ASSERT_NE(n, nullptr);
  expectNear(n->position(), GetParam().position, "position");
  // Column 3 of a glm matrix holds the translation. It is checked beside position() because the
  // two are refreshed separately and one could be stale while the other is right.
  expectNear(glm::vec3(n->localToWorld()[3]), GetParam().position, "matrix translation");
  glm::vec3 euler = n->eulerAngles();
  // An angle of zero may come back as just under 360 through rounding. 359.9995 becomes -0.0005,
  // which is within the 0.001 allowed around 0.
  for (int i = 0; i < 3; ++i)
    if (euler[i] > 359.999f) euler[i] -= 360.0f;
  expectNear(euler, GetParam().euler, "rotation");
}

// Expected values follow the chain from the root down. With grand turned by yaw 90, child's
// (1,0,10) becomes (10,0,-1): the 10 along Z goes to X and the 1 along X goes to -Z. Under other
// with the local pose kept, child lands at (100,0,-1) and leaf one higher at (100,1,-1). With
// moveTo, child takes other's position itself, so leaf is at (100,1,0).
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldTransform,
    ::testing::Values(
        TransformCase{"nothing_moved", [](Rig&) {}, "leaf", {1, 1, 10}, {0, 0, 0}},
        TransformCase{"parent_moved", [](Rig& r) { r.parent->setLocalPosition({0, 0, 20}); }, "child", {1, 0, 20},
                      {0, 0, 0}},
        TransformCase{"grandparent_moved", [](Rig& r) { r.grand->setLocalPosition({5, 0, 0}); }, "leaf",
                      {6, 1, 10}, {0, 0, 0}},
        // Yaw 90 turns +Z into +X and +X into -Z (left-handed, +Z forward).
        TransformCase{"grandparent_turned", [](Rig& r) { r.grand->setLocalEulerAngles({0, 90, 0}); }, "child",
                      {10, 0, -1}, {0, 90, 0}},
        TransformCase{"grandparent_rotation_set_as_quaternion",
                      [](Rig& r) { r.grand->setLocalRotation(eulerToQuat({0, 90, 0})); }, "leaf", {10, 1, -1},
                      {0, 90, 0}},
        TransformCase{"parent_rotated_in_world", [](Rig& r) { r.parent->setEulerAngles({0, 0, 90}); }, "child",
                      {0, 1, 10}, {0, 0, 90}},
        TransformCase{"grandparent_scaled", [](Rig& r) { r.grand->setLocalScale({2, 2, 2}); }, "leaf", {2, 2, 20},
                      {0, 0, 0}},
        TransformCase{"parent_placed_in_world", [](Rig& r) { r.parent->setPosition({3, 0, 3}); }, "child",
                      {4, 0, 3}, {0, 0, 0}},
        TransformCase{"parent_moved_twice_unread",
                      [](Rig& r) {
                        r.parent->setLocalPosition({0, 0, 20});
                        // Nothing is read since the first move, so the nodes below are already
                        // stale. The second value must still win.
                        r.parent->setLocalPosition({0, 0, 30});
                      },
                      "leaf", {1, 1, 30}, {0, 0, 0}},
        // The parent is read (and cached again) between the two moves; its children are not.
        TransformCase{"parent_read_between_ancestor_moves",
                      [](Rig& r) {
                        r.parent->setLocalPosition({0, 0, 20});
                        (void)r.parent->position();
                        // The parent is fresh again here while child and leaf are still stale from
                        // the first move. Both moves have to show in leaf: y is 5 + 1 and z is 20.
                        r.grand->setLocalPosition({0, 5, 0});
                      },
                      "leaf", {1, 6, 20}, {0, 0, 0}},
        // Only the leaf is read between the moves, which refreshes its ancestors on the way.
        TransformCase{"leaf_read_between_ancestor_moves",
                      [](Rig& r) {
                        r.grand->setLocalPosition({0, 5, 0});
                        (void)r.leaf->position();
                        // The read above made the whole chain to leaf fresh, so this move has to
                        // invalidate it again from the middle.
                        r.parent->setLocalPosition({0, 0, 20});
                      },
                      "leaf", {1, 6, 20}, {0, 0, 0}},
        // A position read refreshes the ancestors' matrices, not the node's own matrix nor the
        // ancestors' positions: both must still come out right afterwards.
        TransformCase{"leaf_moved_after_only_its_position_was_read",
                      [](Rig& r) {
                        r.grand->setLocalPosition({0, 5, 0});
                        (void)r.leaf->position();
                        // The new local height adds to the grandparent's move: 5 + 2 = 7.
                        r.leaf->setLocalPosition({0, 2, 0});
                      },
                      "leaf", {1, 7, 10}, {0, 0, 0}},
        TransformCase{"ancestor_read_after_a_leaf_position_read",
                      [](Rig& r) {
                        r.grand->setLocalPosition({0, 5, 0});
                        (void)r.leaf->position();
                      },
                      "parent", {0, 5, 10}, {0, 0, 0}},
        TransformCase{"sibling_subtree_moved", [](Rig& r) { r.other->setLocalPosition({0, 0, 0}); }, "leaf",
                      {1, 1, 10}, {0, 0, 0}},
        TransformCase{"reparented_keeping_world_pose", [](Rig& r) { r.child->setParent(r.other, true); }, "leaf",
                      {1, 1, 10}, {0, 0, 0}},
        TransformCase{"reparented_keeping_local_pose", [](Rig& r) { r.child->setParent(r.other, false); }, "leaf",
                      {100, 1, -1}, {0, 90, 0}},
        TransformCase{"reparented_then_new_parent_moved",
                      [](Rig& r) {
                        r.child->setParent(r.other, false);
                        (void)r.leaf->position();
                        // The leaf was cached at (100,1,-1) under its new parent, so this move
                        // must travel down the new link. Just the 100 along X disappears; the yaw
                        // stays.
                        r.other->setLocalPosition({0, 0, 0});
                      },
                      "leaf", {0, 1, -1}, {0, 90, 0}},
        TransformCase{"old_parent_moved_after_reparenting",
                      [](Rig& r) {
                        r.child->setParent(r.other, true);
                        // The child has left this parent, so the 50 must not reach leaf, which
                        // keeps its world position.
                        r.parent->setLocalPosition({0, 0, 50});
                      },
                      "leaf", {1, 1, 10}, {0, 0, 0}},
        TransformCase{"made_a_root", [](Rig& r) { r.child->setParent(nullptr, false); }, "leaf", {1, 1, 0},
                      {0, 0, 0}},
        TransformCase{"moved_to_a_pose", [](Rig& r) { r.child->moveTo(*r.other); }, "leaf", {100, 1, 0},
                      {0, 90, 0}},
        TransformCase{"looking_at_a_point",
                      [](Rig& r) { r.child->lookAt({11, 0, 10}); },  // from (1,0,10): straight along +X
                      "child", {1, 0, 10}, {0, 90, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorldTransform, AChildCreatedUnderAMovedParentStartsAtTheParentsPose) {
  coretest::CoreEngine e;
  Node* root = Node::create("root");
  root->setLocalPosition({1, 2, 3});
  (void)root->position();
  // Created after root's position was cached and given no local position, so it must start at the
  // parent's (1,2,3).
  Node* kid = Node::create("kid", root);
  expectNear(kid->position(), {1, 2, 3}, "position");
  // The kid's position was cached by the check above, so this move must also invalidate a child
  // that was added late.
  root->setLocalPosition({0, 0, 0});
  expectNear(kid->position(), {0, 0, 0}, "position after the parent moved");
}

}  // namespace

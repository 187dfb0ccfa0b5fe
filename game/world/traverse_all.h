// traverseALL: a set-up behaviour on the root of a piece of scenery or a prop hierarchy. It runs
// once, over its own node and the descendants that are active (an inactive node's subtree is
// left alone), in the mode `whatDoYouWantToDo` gives:
//
//   def (0), on create:  every collider becomes a trigger, and the Rigidbody and HingeJoint on
//                        its node are destroyed. The hierarchy still reports overlaps but no
//                        longer collides or moves by physics. The bodies are made kinematic at
//                        once as well, since destroying waits for the end of the frame and the
//                        first fixed step must not move them.
//   setColliders (1), on start:  every MeshRenderer whose node has no collider of any kind is
//                        counted and given a MeshCollider; a node whose collider can't be made
//                        (the renderer carries no triangles to collide with) is moved under the
//                        direct child "ziddi", or to the top of the scene without one. The count
//                        of meshes that lacked a collider is logged.
//   testTraverser (2), on start:  funcTraverse(own node) logs three lines: the direct children,
//                        the mesh renderers and the nodes (itself included) of the hierarchy.
//
// Another value of `whatDoYouWantToDo` is logged as one error and does nothing. Main thread only.
#pragma once

#include <cstdint>

#include "platform/core/node.h"

class traverseALL final : public platform::Behaviour {
  BD_TYPE(traverseALL)
 public:
  enum class types_ : int32_t { def = 0, setColliders = 1, testTraverser = 2 };

  types_ whatDoYouWantToDo = types_::def;

  void fields(platform::FieldVisitor& v) override { v("whatDoYouWantToDo", whatDoYouWantToDo); }

  void funcTraverse(platform::Node& tr);

 protected:
  void awake() override;
  void start() override;

 private:
  void makeTriggers();
  void addMeshColliders();
};

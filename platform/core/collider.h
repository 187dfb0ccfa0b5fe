// Colliders as the core sees them: the component a trigger report names.
//
// The physics module (platform/physics) derives its shapes from `Collider` and reports trigger
// contacts through Engine::reportTrigger during a fixed step; the engine dispatches them after
// the step as onTriggerEnter/Stay/Exit(other) to the behaviours on both nodes. The core knows
// no shape, body or world: only that a collider is a component that may be a trigger.
#pragma once

#include "platform/core/node.h"

namespace platform {

class Collider : public Component {
 public:
  bool isTrigger = false;
  bool enabled = true;
  void fields(FieldVisitor& v) override {
    v("isTrigger", isTrigger);
    v("enabled", enabled);
  }
};

}  // namespace platform

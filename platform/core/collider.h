// Colliders as the core sees them: the component a trigger report names.
//
// The physics module (platform/physics) derives its shapes from `Collider` and reports trigger
// contacts through Engine::reportTrigger during a fixed step; the engine dispatches them after
// the step as onTriggerEnter/Stay/Exit(other) to the behaviours on both nodes. The core knows
// no shape, body or world: only that a collider is a component that may be a trigger.
//
// `isTrigger` and `enabled` read and assign as plain bools (`collider->enabled = false`), but
// an assignment that changes one, on a node active in the hierarchy, tells the modules
// (Module::componentEnabledChanged): physics looks at a collider again only when told, so an
// unchanged one costs it nothing per step.
#pragma once

#include "platform/core/node.h"

namespace platform {

class Collider : public Component {
 public:
  class Flag {
   public:
    Flag(Collider& owner, bool value) : owner_(owner), value_(value) {}
    Flag(const Flag&) = delete;
    operator bool() const { return value_; }
    Flag& operator=(bool value) {
      if (value != value_) {
        value_ = value;
        owner_.flagChanged();
      }
      return *this;
    }
    Flag& operator=(const Flag& other) { return *this = other.value_; }

   private:
    Collider& owner_;
    bool value_;
  };

  Flag isTrigger{*this, false};
  Flag enabled{*this, true};
  void fields(FieldVisitor& v) override {
    bool trigger = isTrigger, on = enabled;
    v("isTrigger", trigger);
    v("enabled", on);
    isTrigger = trigger;
    enabled = on;
  }

 private:
  void flagChanged();
};

}  // namespace platform

// ArrowPointing: the guide arrow over a vehicle. Every frame it turns its node to look at
// `target` (world up as up), so the player sees where the route goes on: the level's
// destination at the start, the next checkpoint once one is passed, the successor of the
// "ChangeCar" checkpoint after a vehicle change. `target` may be empty (the arrow then keeps
// its last rotation), and so does a target straight above or below the arrow, or on it, where
// no heading can be taken. Other behaviours set `target` directly or through SetTarget.
//
// pointAt(arrowNode, target) is the shared way the trigger handlers and the level flow aim the
// arrow of a vehicle: false when `arrowNode` is empty or carries no ArrowPointing (the caller
// logs which level field is wrong). Main thread only; no allocation per frame.
#pragma once

#include "platform/core/node.h"

class ArrowPointing final : public platform::Behaviour {
  BD_TYPE(ArrowPointing)
 public:
  platform::Ref<platform::Node> target;  // may be empty

  void SetTarget(platform::Node* nextTarget) { target = nextTarget; }
  static bool pointAt(const platform::Ref<platform::Node>& arrowNode, const platform::Ref<platform::Node>& nextTarget);

  void fields(platform::FieldVisitor& v) override { v("target", target); }

 protected:
  void update() override;
};

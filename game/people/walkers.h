// Pedestrians that walk between fixed points (platform/nav NavMeshAgent on their own node).
// "Arrived" is a straight distance under 1 m (people_common.h). Main thread only.
//
// RandomWalk: `instance` is the latest created. On start it waits, however long that takes,
//   until a level's parameters exist (VELevelParameters::instance), then warps to waypoint 0,
//   heads for waypoint `index` (1) and sets the animator bool "walk" once, to whether more than
//   1 m is left. Each frame it re-sends waypoint `index` and, arrived, turns: index 0 goes to 1,
//   any other value down by one (so a larger start index walks down to 0 and then goes back
//   and forth between 0 and 1). A missing waypoint skips the frame.
//
// WalkingAround: heads for `_WalkingPoints[index]` (1) on start. Each frame its turn-back counter
//   `timee` grows by the fixed physics step length (0.02 s), once per rendered frame whatever the
//   frame's length or the time scale; arrived and with `timee` past 1.3 it resets the counter
//   and flips index 0 <-> 1. While it is arrived it re-sends the destination every frame, so one
//   that arrives sooner waits there. `DontStart` is kept as data; nothing reads it.
//
// WalkToAPoint: on start heads once for the position of `target`.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/node.h"

namespace platform {
class Animator;
namespace nav {
class NavMeshAgent;
}
}  // namespace platform

class RandomWalk final : public platform::Behaviour {
  BD_TYPE(RandomWalk)
 public:
  static inline platform::Ref<RandomWalk> instance;

  platform::Ref<platform::nav::NavMeshAgent> agent;
  platform::Ref<platform::Animator> anim;
  std::vector<platform::Ref<platform::Node>> walkingPoints;
  int32_t index = 1;
  bool DontStart = true;

  void fields(platform::FieldVisitor& v) override {
    v("walkingPoints", walkingPoints);
    v("index", index);
    v("DontStart", DontStart);
  }
  void setDestinationIndex() { index = index == 0 ? index + 1 : index - 1; }

 protected:
  void awake() override { instance = this; }
  void start() override;
  void update() override;

 private:
  platform::Routine waitForTheLevel();
};

class WalkingAround final : public platform::Behaviour {
  BD_TYPE(WalkingAround)
 public:
  static constexpr float kTurnBackSeconds = 1.3f;

  std::vector<platform::Ref<platform::Node>> _WalkingPoints;  // points 0 and 1
  platform::Ref<platform::nav::NavMeshAgent> agent;
  int32_t index = 1;
  bool DontStart = true;
  float timee = 0;

  void fields(platform::FieldVisitor& v) override {
    v("_WalkingPoints", _WalkingPoints);
    v("index", index);
    v("DontStart", DontStart);
  }
  void inspect(platform::FieldVisitor& v) override {
    fields(v);
    v("timee", timee);
  }
  void setDestinationIndex() {
    timee = 0;
    index = index == 0 ? 1 : 0;
  }

 protected:
  void start() override;
  void update() override;
};

class WalkToAPoint final : public platform::Behaviour {
  BD_TYPE(WalkToAPoint)
 public:
  platform::Ref<platform::nav::NavMeshAgent> agent;
  platform::Ref<platform::Animator> anim;
  platform::Ref<platform::Node> target;

  void fields(platform::FieldVisitor& v) override { v("target", target); }

 protected:
  void start() override;
};

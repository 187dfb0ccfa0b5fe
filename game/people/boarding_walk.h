// BoardingWalk: passengers walking into a vehicle at a stop and out of it at their destination,
// on the vehicle's root node. `figures` are walking people (children of the vehicle, inactive
// until they walk; models/person_*_walk); `door` is the point on the ground outside the door,
// `inside` the point past the door, in the aisle, where a boarding figure is gone from view.
//
//   board(group)   each active person of the waiting `group` (its active children, up to the
//                  number of figures) is hidden and a figure in its place walks to the door and
//                  in; returns how many walk.
//   alight(count)  `count` figures step out of the door and walk kWalkAway metres from it.
//   busy()         while any figure walks.
//
// Figures walk at `speed` (m/s, scaled time) along straight legs, turned the way they walk, in
// the vehicle's space: the vehicle stands still while they walk (the bus stop holds it). A
// figure that is walking when board() or alight() is called again starts over.
// Main thread only; nothing is allocated per frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/node.h"

class BoardingWalk final : public platform::Behaviour {
  BD_TYPE(BoardingWalk)
 public:
  static constexpr float kWalkAway = 4.0f;

  std::vector<platform::Ref<platform::Node>> figures;
  platform::Ref<platform::Node> door;
  platform::Ref<platform::Node> inside;
  float speed = 1.4f;

  int32_t board(platform::Node& group);
  int32_t alight(int32_t count);
  bool busy() const;

  void fields(platform::FieldVisitor& v) override {
    v("figures", figures);
    v("door", door);
    v("inside", inside);
    v("speed", speed);
  }

 protected:
  void update() override;

 private:
  struct Walk {
    std::array<glm::vec3, 3> legs{};  // points to reach, in the vehicle's space
    int32_t next = 0, count = 0;      // the leg walked now; how many
  };
  // Starts figure `i` at `from` along `legs` (vehicle space).
  void walk(size_t i, const glm::vec3& from, std::initializer_list<glm::vec3> legs);
  glm::vec3 local(const glm::vec3& world) const;
  std::vector<Walk> walks_;
};

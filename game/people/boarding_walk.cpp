/*
 * Moves a fixed set of reusable figures along short paths through a door. board and alight fill in
 * the legs and show the figures, update then advances them each frame and hides those that have
 * finished, and busy reports whether one is still showing. Positions are kept in this node's local
 * space, so walks go along when the node moves.
 */
#include "game/people/boarding_walk.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "platform/core/time.h"

glm::vec3 BoardingWalk::local(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(node()->localToWorld()) * glm::vec4(world, 1.0f));
}

void BoardingWalk::walk(size_t i, const glm::vec3& from, std::initializer_list<glm::vec3> legs) {
  // Grown to match `figures`, so the same index serves both lists.
  if (walks_.size() < figures.size()) walks_.resize(figures.size());
  auto* figure = figures[i].get();
  if (!figure) return;
  Walk& w = walks_[i];
  w.count = 0;
  for (const glm::vec3& p : legs)
    if (w.count < static_cast<int32_t>(w.legs.size())) w.legs[static_cast<size_t>(w.count++)] = p;
  w.next = 0;
  figure->setLocalPosition(from);
  figure->setActive(true);
}

int32_t BoardingWalk::board(platform::Node& group) {
  const auto* d = door.get();
  const auto* in = inside.get();
  if (!d || !in) return 0;
  const glm::vec3 doorAt = local(d->position()), insideAt = local(in->position());
  size_t started = 0;
  for (const auto& child : group.children()) {
    // People beyond the number of figures stay visible in the group, and the returned count leaves
    // them out.
    if (started == figures.size()) break;
    if (!child->activeSelf()) continue;
    const glm::vec3 from = local(child->position());
    // The waiting person is hidden as a figure appears on the same spot, so it looks like one
    // person setting off.
    child->setActive(false);
    walk(started, from, {doorAt, insideAt});  // from the pavement's height down to the road's
    ++started;
  }
  return static_cast<int32_t>(started);
}

int32_t BoardingWalk::alight(int32_t count) {
  const auto* d = door.get();
  const auto* in = inside.get();
  if (!d || !in) return 0;
  const glm::vec3 doorAt = local(d->position()), insideAt = local(in->position());
  // Points from the inside to the door with height left out. The two must differ horizontally,
  // since a zero vector has no direction.
  const glm::vec3 out = glm::normalize(glm::vec3(doorAt.x - insideAt.x, 0, doorAt.z - insideAt.z));
  int32_t started = 0;
  for (size_t i = 0; i < figures.size() && started < count; ++i, ++started) {
    // Each walks off at its own angle, so they don't march in a file.
    const float spread = (static_cast<float>(started) - 1.0f) * 0.7f;
    const glm::vec3 side(-out.z, 0, out.x);
    // Walkers 0, 1 and 2 get spreads of -0.7, 0 and 0.7, so they end 1.4 to one side, straight
    // ahead and 1.4 to the other.
    walk(i, insideAt, {doorAt, doorAt + out * kWalkAway + side * spread * 2.0f});
  }
  return started;
}

bool BoardingWalk::busy() const {
  for (const auto& f : figures)
    if (const auto* n = f.get(); n && n->activeSelf()) return true;
  return false;
}

void BoardingWalk::update() {
  const float step = speed * static_cast<float>(platform::Time::deltaTime());
  for (size_t i = 0; i < walks_.size() && i < figures.size(); ++i) {
    auto* figure = figures[i].get();
    if (!figure || !figure->activeSelf()) continue;
    Walk& w = walks_[i];
    // Hiding the figure is what marks its walk as over for busy.
    if (w.next >= w.count) {
      figure->setActive(false);
      continue;
    }
    const glm::vec3 at = figure->localPosition();
    const glm::vec3 to = w.legs[static_cast<size_t>(w.next)];
    const glm::vec3 d = to - at;
    const float flat = std::hypot(d.x, d.z);
    // Snaps to the leg's end instead of stepping past it; the rest of the step is dropped.
    if (flat <= step || flat < 1e-4f) {
      figure->setLocalPosition(to);
      ++w.next;
      continue;
    }
    // Speed counts along the ground and height follows in proportion: for d = (3, -0.5, 4) and
    // step 1, flat is 5, so a fifth of d is covered, 0.1 of it downwards.
    figure->setLocalPosition(at + d * (step / std::max(flat, step)));
    figure->setLocalRotation(glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0, 1, 0)));
  }
}

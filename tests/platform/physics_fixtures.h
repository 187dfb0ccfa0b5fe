// Shared pieces of the physics tests: an engine with the standard modules (physics among
// them), small scene builders, and a behaviour that records the trigger reports it gets.
#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/node.h"
#include "platform/physics/physics.h"
#include "tests/platform/core_fixtures.h"

namespace physicstest {

struct World {
  coretest::CoreEngine e;
  platform::PhysicsModule& physics = *e.engine.module<platform::PhysicsModule>();
  // Runs whole fixed steps: one 0.02 s frame each.
  void steps(int n) {
    for (int i = 0; i < n; ++i) e.engine.step(0.02);
  }
};

inline platform::BoxCollider* box(const std::string& name, const glm::vec3& position, const glm::vec3& size,
                                  bool trigger = false, int layer = 0) {
  auto* n = platform::Node::create(name);
  n->setPosition(position);
  n->setLayer(layer);
  auto* b = n->addComponent<platform::BoxCollider>();
  b->size = size;
  b->isTrigger = trigger;
  return b;
}

// A floor 40 m wide whose top is at `top`.
inline platform::BoxCollider* floor(float top = 0, const std::string& name = "Floor") {
  return box(name, {0, top - 0.5f, 0}, {40, 1, 40});
}

inline platform::Rigidbody* body(platform::Collider* c, float mass = 1) {
  auto* rb = c->node()->addComponent<platform::Rigidbody>();
  rb->mass = mass;
  return rb;
}

// Every trigger report reaching its node, as "enter Other", "stay Other", "exit Other".
class TriggerLog : public platform::Behaviour {
  BD_TYPE(TriggerLog)
 public:
  std::vector<std::string> seen;
  // The phases with repeats of a phase folded: "enter Box, stay Box, exit Box".
  std::string summary() const {
    std::string out, last;
    for (const auto& s : seen) {
      if (s == last) continue;
      out += (out.empty() ? "" : ", ") + s;
      last = s;
    }
    return out;
  }

 protected:
  void onTriggerEnter(platform::Collider& other) override { seen.push_back("enter " + other.node()->name()); }
  void onTriggerStay(platform::Collider& other) override { seen.push_back("stay " + other.node()->name()); }
  void onTriggerExit(platform::Collider& other) override { seen.push_back("exit " + other.node()->name()); }
};

}  // namespace physicstest

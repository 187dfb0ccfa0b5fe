/*
 * Makes a scene copy for each simulated car and person, then on each fixed step feeds the
 * simulation and poses the copies from its results. Copies and simulation entries are matched by
 * index alone, so run() adds to both in the same order. Within a step, gather() refills the player
 * boxes, view and keep-clear boxes, the simulation steps on them, show() writes poses and lamps,
 * and guardSidewalks() reuses the player boxes for walkers the simulation does not hold. show()
 * reads the simulation without a null check, so it may run only once run() has created it.
 */
#include "game/traffic/traffic_system.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/people/people_common.h"
#include "game/traffic/traffic_density.h"
#include "game/world/switch_state.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/scene_data.h"
#include "platform/core/time.h"
#include "platform/nav/nav.h"
#include "platform/physics/colliders.h"

using platform::Node;

namespace {

glm::vec2 ground(const glm::vec3& p) { return {p.x, p.z}; }

// A node looking straight up or down has almost no ground direction, and normalising that would
// give NaN, so it falls back to +z.
glm::vec2 flatForward(const Node& n) {
  const glm::vec2 f = ground(n.forward());
  return glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec2(0, 1);
}

// Half length and half width of a node's box collider, scaled.
glm::vec2 halfSize(const Node& n) {
  // Length is taken along z and width along x: a box 1.8 wide and 4.3 long gives {2.15, 0.9}, the
  // same as the fallback below. Only the node's own scale counts.
  if (auto* box = n.getComponent<platform::BoxCollider>()) {
    const glm::vec3 s = box->size * n.localScale();
    return {s.z * 0.5f, s.x * 0.5f};
  }
  return {2.15f, 0.9f};
}

// Yaw is measured from +z, hence atan2(x, z): forward (1, 0) gives 90 degrees. Pitch is applied
// first, so a figure tips about its own side axis whichever way it faces.
glm::quat yawPitch(glm::vec2 forward, float pitchDeg) {
  const float yaw = std::atan2(forward.x, forward.y);
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(glm::radians(pitchDeg), glm::vec3(1, 0, 0));
}

}  // namespace

void TrafficSystem::inspect(platform::FieldVisitor& v) {
  fields(v);
  int32_t onRoad = 0, moving = 0, takenAway = 0;
  double time = 0;
  if (sim_) {
    for (const auto& car : sim_->vehicles()) {
      onRoad += car.onRoad;
      moving += car.onRoad && car.speed > 0.5f;
    }
    takenAway = sim_->takenAway();
    time = sim_->time();
  }
  v("time", time);
  v("onRoad", onRoad);
  v("moving", moving);
  v("takenAway", takenAway);
}

void TrafficSystem::start() {
  if (sim_) return;  // already started by run()
  const traffic::Density d = traffic::density();
  if (d == traffic::Density::Off) return;
  const auto text = platform::assets::textResource(lanes);
  if (!text) {
    platform::log::error("TrafficSystem: no lane graph resources/" + lanes + ".json");
    return;
  }
  std::string error;
  auto graph = traffic::LaneGraph::parse(*text, &error);
  if (!graph) {
    platform::log::error("TrafficSystem: resources/" + lanes + ".json: " + error);
    return;
  }
  run(std::move(*graph), d == traffic::Density::Low ? lowVehicles : normalVehicles);
}

void TrafficSystem::run(traffic::LaneGraph graph, int32_t vehicles) {
  std::vector<Node*> cars, walkers;
  for (const auto& t : vehicleTemplates)
    if (t) cars.push_back(t.get());
  for (const auto& t : personTemplates)
    if (t) walkers.push_back(t.get());
  if (cars.empty() && vehicles > 0) {
    platform::log::error("TrafficSystem on " + node()->path() + ": no vehicleTemplates to copy");
    return;
  }
  // Read before the graph is moved into the simulation below, after which it can no longer be
  // asked.
  const size_t crossings = graph.crossings.size();
  sim_ = std::make_unique<traffic::Sim>(std::move(graph), static_cast<uint32_t>(seed));
  Node* carRoot = Node::create("Vehicles", node());
  for (int32_t i = 0; i < vehicles; ++i) {
    Node* from = cars[static_cast<size_t>(i) % cars.size()];
    const glm::vec2 half = halfSize(*from);
    sim_->addVehicle(half.x, half.y);
    // Shown by index: a copy that failed keeps its place as an empty entry.
    Node* copy = platform::scene_data::instantiate(*from, carRoot);
    if (copy) copy->setName("Vehicle" + std::to_string(i));
    vehicles_.push_back(shownVehicle(copy, from->localPosition().y));
  }
  if (!walkers.empty() && people > 0 && crossings > 0) {
    Node* personRoot = Node::create("People", node());
    for (int32_t k = 0; k < people; ++k) {
      // Round the crossings, then again a step further across each zebra's width.
      const size_t c = static_cast<size_t>(k) % crossings;
      // With 8 crossings, people 0 to 7 stand at -0.9, 8 to 15 at -0.3, then 0.3 and 0.9; person
      // 32 starts again at -0.9.
      const float lateral = -0.9f + 0.6f * static_cast<float>((static_cast<size_t>(k) / crossings) % 4);
      sim_->addPerson(static_cast<int32_t>(c), lateral);
      Node* copy = platform::scene_data::instantiate(*walkers[static_cast<size_t>(k) % walkers.size()], personRoot);
      if (copy) copy->setName("Person" + std::to_string(k));
      // The flag starts true although a person starts out waiting, so the first show() sees a
      // difference and switches from the walking to the standing figure.
      people_.push_back({copy, copy ? copy->find("Walking") : nullptr, copy ? copy->find("Standing") : nullptr, 0, true});
    }
  }
  players_.reserve(8);
  clear_.reserve(keepClear.size());
  // Must come before placeAll(), which keeps new cars away from the player boxes collected here.
  gather();
  sim_->placeAll(players_);
  // -1 equals no signal, so the first showLights() sets the lamps of each head that has a light.
  shownSignal_.assign(lightHeads.size(), -1);
  lamps_.assign(lightHeads.size(), {});
  for (size_t h = 0; h < lightHeads.size(); ++h)
    if (Node* head = lightHeads[h].get())
      lamps_[h] = {head->find("Green/On"), head->find("Amber/On"), head->find("Red/On")};
  stumbling_.assign(sidewalkPeople.size(), 0.0f);
  show(0);
}

// The tyres a copy's wheels hold. The wheel model is 1 m across: a tyre's radius is half its scale.
TrafficSystem::Shown TrafficSystem::shownVehicle(Node* copy, float height) {
  Shown shown{copy, {}, {}, height, true};
  if (!copy) return shown;
  for (size_t i = 0; i < copy->childCount(); ++i) {
    Node* wheel = copy->child(i);
    Node* tyre = wheel->name().starts_with("Wheel") ? wheel->find("Tyre") : nullptr;
    if (!tyre) continue;
    shown.tyres.emplace_back(tyre);
    // The floor keeps show() from dividing by zero for a tyre scaled to nothing. One radius serves
    // the whole vehicle, taken from the last tyre found.
    shown.tyreRadius = std::max(0.05f, 0.5f * tyre->localScale().y);
  }
  return shown;
}

void TrafficSystem::gather() {
  players_.clear();
  SwitchState* board = SwitchState::instance.get();
  Node* viewer = nullptr;
  if (board) {
    for (const auto& ref : board->currentCars) {
      Node* car = ref.get();
      if (!car || !car->activeInHierarchy()) continue;
      const glm::vec2 half = halfSize(*car);
      traffic::Obstacle o;
      o.box = {ground(car->position()), flatForward(*car), half.x, half.y};
      // Without a Rigidbody the velocity stays zero, so the vehicle counts as a standing obstacle.
      if (auto* body = car->getComponent<platform::Rigidbody>()) o.velocity = ground(body->velocity());
      players_.push_back(o);
      if (!viewer) viewer = car;
    }
    if (Node* car = board->car.get(); car && car->activeInHierarchy()) viewer = car;
    else if (Node* c = board->pCharacter.get(); c && c->activeInHierarchy()) viewer = c;
  }
  // With no viewer the previous view is kept, so sight tests go on from the last known place.
  if (viewer) view_ = {ground(viewer->position()), flatForward(*viewer)};
  clear_.clear();
  for (const auto& ref : keepClear)
    if (Node* n = ref.get(); n && n->activeInHierarchy()) {
      const glm::vec2 half = halfSize(*n);
      clear_.push_back({ground(n->position()), flatForward(*n), half.x, half.y});
    }
}

void TrafficSystem::fixedUpdate() {
  if (!sim_) return;
  gather();
  const auto dt = static_cast<float>(platform::Time::fixedDeltaTime());
  sim_->step(dt, players_, view_, clear_);
  show(dt);
  guardSidewalks(dt);
}

void TrafficSystem::guardSidewalks(float dt) {
  // Stops or releases the agent and tips both figures, whichever is showing. The person's own node
  // stays upright, so its position and heading remain the agent's.
  auto setDown = [](Node& person, bool down) {
    if (auto* agent = person.getComponent<platform::nav::NavMeshAgent>()) agent->setStopped(down);
    for (const char* figure : {"Walking", "Standing"})
      if (Node* f = person.find(figure)) f->setLocalRotation(yawPitch({0, 1}, down ? 85.0f : 0.0f));
  };
  for (size_t i = 0; i < sidewalkPeople.size() && i < stumbling_.size(); ++i) {
    Node* n = sidewalkPeople[i].get();
    if (!n || !n->activeInHierarchy()) continue;
    const glm::vec3 at = n->position();
    const traffic::Dodge d = traffic::dodge(ground(at), players_, dt);
    // A further hit while the person is down does not restart the 2.5 seconds; being moved out of
    // the vehicle's way below still goes on.
    if (d.hit && stumbling_[i] <= 0) {
      stumbling_[i] = 2.5f;
      setDown(*n, true);
    }
    if (d.step != glm::vec2(0.0f)) people::placeAt(*n, at + glm::vec3(d.step.x, 0, d.step.y));
    // The countdown runs only while positive, so the person is stood up once, on the step that
    // reaches zero. An inactive person is skipped above and its time stands still.
    if (stumbling_[i] > 0 && (stumbling_[i] -= dt) <= 0) setDown(*n, false);
  }
}

void TrafficSystem::show(float dt) {
  const auto& cars = sim_->vehicles();
  for (size_t i = 0; i < vehicles_.size() && i < cars.size(); ++i) {
    Shown& shown = vehicles_[i];
    Node* n = shown.node.get();
    if (!n) continue;
    const traffic::Vehicle& car = cars[i];
    // Shown entries start as on, so a car that found no free place is hidden by the first call.
    if (car.onRoad != shown.on) {
      n->setActive(car.onRoad);
      shown.on = car.onRoad;
    }
    if (!car.onRoad) continue;
    n->setPosition({car.position.x, shown.height, car.position.y});
    n->setRotation(yawPitch(car.forward, 0));
    if (car.speed <= 0 || shown.tyres.empty()) continue;
    // Angle is distance over radius: 7 m/s for 0.02 s on a 0.35 m tyre adds 0.4 radians. Wrapping
    // at a full turn keeps the sum small, so float precision does not fade over a long drive.
    shown.roll = std::fmod(shown.roll + car.speed * dt / shown.tyreRadius, glm::two_pi<float>());
    const glm::quat turned = glm::angleAxis(shown.roll, glm::vec3(1, 0, 0));
    for (const auto& tyre : shown.tyres)
      if (Node* t = tyre.get()) t->setLocalRotation(turned);
  }
  const auto& walkers = sim_->people();
  for (size_t i = 0; i < people_.size() && i < walkers.size(); ++i) {
    Node* n = people_[i].node.get();
    if (!n) continue;
    const traffic::Person& p = walkers[i];
    const float walk = sim_->walkLength(p.crossing);
    // The first and last 1.5 m of the walk are raised pavement: on a 10 m walk a person at 1 m or
    // 9 m stands 0.15 up, one at 5 m on the road.
    const bool onKerb = p.along < 1.5f || p.along > walk - 1.5f;
    n->setPosition({p.position.x, onKerb ? 0.15f : 0.0f, p.position.y});
    n->setRotation(yawPitch(p.facing, 85.0f * p.tilt));
    // A stumbling person is not Crossing, so it is the standing figure that tips over.
    const bool walking = p.state == traffic::Person::State::Crossing;
    if (walking != people_[i].on) {
      if (Node* w = people_[i].walking.get()) w->setActive(walking);
      if (Node* s = people_[i].standing.get()) s->setActive(!walking);
      people_[i].on = walking;
    }
  }
  showLights();
}

void TrafficSystem::showLights() {
  const auto& g = sim_->graph();
  for (size_t h = 0; h < lightHeads.size(); ++h) {
    // Head 6 belongs to light 1 (6 / 4) and, with remainder 2, to phase 1. Heads beyond the
    // graph's lights are left as they are.
    const size_t light = h / 4;
    if (light >= g.lights.size()) break;
    const int32_t phase = (h % 4) < 2 ? 0 : 1;
    const auto signal = static_cast<int8_t>(sim_->signalAt(g.lights[light].junction, phase));
    if (signal == shownSignal_[h]) continue;
    shownSignal_[h] = signal;
    for (int8_t k = 0; k < 3; ++k)
      if (Node* on = lamps_[h][static_cast<size_t>(k)].get()) on->setActive(k == signal);
  }
}

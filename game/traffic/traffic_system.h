// TrafficSystem: the city's traffic and the people at its zebra crossings, in the world. It
// runs a traffic::Sim (traffic_sim.h, which says how they drive and walk) over the lane graph
// named by `lanes` (assets/resources/traffic/<lanes>.json) and shows it:
//   - start: reads the density setting (traffic_density.h). Off: nothing more happens. Low or
//     Normal: `lowVehicles` or `normalVehicles` copies of `vehicleTemplates`, taken in turn,
//     under a "Vehicles" child of this node, placed on free stretches of road away from the
//     player's vehicles; `people` copies of `personTemplates`, dealt to the crossings in turn,
//     under "People". A template's BoxCollider gives the vehicle's size; its height stays
//     the template's. Copies are tagged as their templates are (the traffic's "Traffic").
//   - every fixed step: the player's vehicles (the switchboard's active `currentCars`, by
//     their BoxCollider and Rigidbody) and the view (the vehicle the player drives, else the
//     character on foot, else the first active vehicle) go to the simulation; each vehicle's
//     node takes its pose, and its kinematic Rigidbody pushes the player's vehicle as a
//     moving car does; a person's node shows "Walking" or "Standing" and tips over while it
//     stumbles. A vehicle the simulation has taken off the roads is hidden until it is placed
//     again.
//   - `sidewalkPeople` (the city's walkers and watchers, moved by their navigation agents) step
//     aside from a player's vehicle coming at them as the crossing people do; one it reaches
//     stops, its figure ("Walking" and "Standing") tipped over for 2.5 s, and gets up.
//   - `keepClear`: volumes (the levels' bus stops) traffic does not stand in while they are
//     active, by their BoxCollider.
//   - `lightHeads` are four a light, in the graph's order of lights: the heads facing north-
//     and southbound traffic (phase 0), then east- and westbound (phase 1). Each head's lamps
//     "Red", "Amber" and "Green" show their "On" child while lit.
// A graph that does not load, or missing templates, are one logged error and no traffic.
// `instance` is the latest started; the autopilot reads the lights and the traffic from it.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/traffic/traffic_sim.h"
#include "platform/core/node.h"

class TrafficSystem final : public platform::Behaviour {
  BD_TYPE(TrafficSystem)
 public:
  static inline platform::Ref<TrafficSystem> instance;

  std::string lanes;
  std::vector<platform::Ref<platform::Node>> vehicleTemplates;
  std::vector<platform::Ref<platform::Node>> personTemplates;
  std::vector<platform::Ref<platform::Node>> lightHeads;
  std::vector<platform::Ref<platform::Node>> keepClear;
  std::vector<platform::Ref<platform::Node>> sidewalkPeople;
  int32_t lowVehicles = 30;
  int32_t normalVehicles = 70;
  int32_t people = 32;
  int32_t seed = 20;

  void fields(platform::FieldVisitor& v) override {
    v("lanes", lanes);
    v("vehicleTemplates", vehicleTemplates);
    v("personTemplates", personTemplates);
    v("lightHeads", lightHeads);
    v("keepClear", keepClear);
    v("sidewalkPeople", sidewalkPeople);
    v("lowVehicles", lowVehicles);
    v("normalVehicles", normalVehicles);
    v("people", people);
    v("seed", seed);
  }
  void inspect(platform::FieldVisitor& v) override;

  // The running simulation; null when traffic is off or did not load.
  const traffic::Sim* sim() const { return sim_.get(); }
  traffic::Sim* sim() { return sim_.get(); }
  // Starts the traffic on `graph` now, whatever the setting (tests and benchmarks).
  void run(traffic::LaneGraph graph, int32_t vehicles);

 protected:
  void awake() override { instance = this; }
  void start() override;
  void fixedUpdate() override;

 private:
  struct Shown {
    platform::Ref<platform::Node> node;
    platform::Ref<platform::Node> walking, standing;
    float height = 0;
    bool on = true;  // a vehicle: shown; a person: its walking figure shown
    // A vehicle's tyres ("Wheel<i>/Tyre"), turned about their axle (x) by the distance driven.
    std::vector<platform::Ref<platform::Node>> tyres;
    float tyreRadius = 0.5f;
    float roll = 0;  // radians
  };
  static Shown shownVehicle(platform::Node* copy, float height);
  void gather();
  void show(float dt);
  void showLights();
  void guardSidewalks(float dt);

  std::unique_ptr<traffic::Sim> sim_;
  std::vector<Shown> vehicles_;
  std::vector<Shown> people_;
  std::vector<traffic::Obstacle> players_;
  std::vector<traffic::Footprint> clear_;
  traffic::View view_;
  std::vector<int8_t> shownSignal_;
  std::vector<std::array<platform::Ref<platform::Node>, 3>> lamps_;  // by head: the On of Green, Amber, Red
  std::vector<float> stumbling_;  // by sidewalkPeople: seconds left on the ground
};

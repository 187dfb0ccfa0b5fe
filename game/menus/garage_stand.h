// GarageStand: the garage's bus, the real model turning on a stand under the game's light.
// `view` (the stand and its camera) is shown only while `controller`'s panel is open; while it
// is, `turntable` turns about its up axis at `degreesPerSecond` (unscaled time, so it turns in
// a paused menu too) and `body` is painted with `colors[controller->vehicalIndex]`, the
// livery of the bus in focus (an index past the table keeps the last colour). The carousel's
// flat pictures stay for the sliding and the padlock; the scene gives them no colour.
// Main thread only.
#pragma once

#include <vector>

#include "platform/core/node.h"
#include "platform/render/render_data.h"

class VehicalSelectionController;

class GarageStand final : public platform::Behaviour {
  BD_TYPE(GarageStand)
 public:
  platform::Ref<VehicalSelectionController> controller;
  platform::Ref<platform::Node> view;
  platform::Ref<platform::Node> turntable;
  platform::Ref<platform::MeshRenderer> body;
  std::vector<platform::Color> colors;
  float degreesPerSecond = 20.0f;

  void fields(platform::FieldVisitor& v) override {
    v("controller", controller);
    v("view", view);
    v("turntable", turntable);
    v("body", body);
    v("colors", colors);
    v("degreesPerSecond", degreesPerSecond);
  }

 protected:
  void update() override;
};

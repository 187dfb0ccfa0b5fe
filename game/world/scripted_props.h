// Props of the gameplay scene that react to the game.
//
// ActiveAirplaneAnim: while enabled it listens to CheckPointsScript::OnStartAnim and shows
//   `airplane` (whose animator plays when its node is activated). Disabled before the
//   checkpoint is passed, the airplane is never shown.
//
// AccidentScript: a ragdoll figure (jointed rigid bodies) stands frozen, as placed or animated,
//   until DisableComponents lets it fall. disableRagdoll(trans, val) sets the kinematic flag of
//   the Rigidbody on the node of every collider on `trans` and its active descendants; a
//   collider whose node has no Rigidbody is a set-up fault, logged once per call with the node.
//   DisableComponents is for scene events (a collision handler, an animation event): it lets
//   the bodies go, disables the NavMeshAgent on `trans` (if any) and plays the animator state
//   "idle" on `trans`.
//
// ChangeBusMaterial: on start paints the shared materials `mats` (material names) with the
//   livery of the vehicle chosen in the garage (prefs "kKEYSELECTEDVEHICAL", default 0):
//   `colors[index]` as main colour when `useColor`, `textures[index]` as main texture when
//   `useTexture`, both when both are set. The materials are shared, so every renderer naming
//   one is repainted. An index outside a table, or a material that can't be found, is one logged
//   error naming the field; that part of the livery is skipped.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/node.h"

class ActiveAirplaneAnim final : public platform::Behaviour {
  BD_TYPE(ActiveAirplaneAnim)
 public:
  platform::Ref<platform::Node> airplane;

  void fields(platform::FieldVisitor& v) override { v("airplane", airplane); }
  void startAnim();

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  platform::Connection onStartAnim_;
};

class AccidentScript final : public platform::Behaviour {
  BD_TYPE(AccidentScript)
 public:
  static inline platform::Ref<AccidentScript> instance;

  // true: frozen (kinematic, driven by animation); false: simulated.
  void disableRagdoll(platform::Node& trans, bool val);
  void DisableComponents(platform::Node& trans);

 protected:
  void awake() override;
};

class ChangeBusMaterial final : public platform::Behaviour {
  BD_TYPE(ChangeBusMaterial)
 public:
  bool useColor = false;
  bool useTexture = false;
  std::vector<platform::Color> colors;    // by vehicle index
  std::vector<platform::Sprite> textures; // by vehicle index
  std::vector<std::string> mats;          // shared material names

  void fields(platform::FieldVisitor& v) override {
    v("useColor", useColor);
    v("useTexture", useTexture);
    v("colors", colors);
    v("textures", textures);
    v("mats", mats);
  }
  void changeColor(int32_t index);
  void changeTexture(int32_t index);

 protected:
  void start() override;

 private:
  // Calls `paint` on every material of `mats` that can be found; logs the others.
  template <class Paint>
  void repaint(Paint&& paint);
};

// The autopilot (`busduty --autopilot`): a quality-check player that plays the current level
// the way a person would, through the same controls, so a headless run shows whether a level
// can be won in its time.
//
// WHAT IT USES
//   Only what a player has: the active screens and their buttons (pressed with a tap at the
//   button's centre through the canvas hit-test, as scripted clicks are, so a covered button is
//   not reached), the named axes "Horizontal" and "Vertical" and the "space" key (hand brake),
//   and what the screen shows: the vehicle the player sits in, its speed and handling (wheelbase,
//   steering lock), the guide arrow's target, the marked volumes of the world (checkpoints, bus stops, the vehicle-change point,
//   the boarding marker, bays and destinations), the camera's heading on foot. It raises no
//   game event and writes no game field.
//
// WHAT IT DOES, EACH FRAME (before the engine steps it)
//   1. The level-complete or level-failed panel is up: it lets go of every control, holds the
//      hand brake, says once how it ended and with how many seconds on the clock, and is done.
//   2. A story, objective or controls-tutorial screen is up: it presses its NEXT, OK or GOT IT
//      (one tap at a time, half a second apart, as a person reads) and leaves the controls
//      at rest.
//   3. At the wheel: it drives the route. The next route point is the guide arrow's target
//      when that is a checkpoint, stop or change point; when the arrow shows the final
//      destination, the nearest marked checkpoint, bus stop or change point not yet reached
//      comes first. Each leg is the straight line from the last route point to the next, and
//      the vehicle follows it by pure pursuit (autopilot_drive.h) at a planned speed: cruising
//      on the straight, slowing before each route point (the turn after it is not known yet)
//      and more before a bus stop (which holds the bus while the passengers board), and
//      braking to stand still in a parking bay with the hand brake on for its three one-second
//      checks. A stop or change point the vehicle has been over counts as served, also when it
//      lay under a checkpoint the arrow showed. A vehicle that has not moved for two seconds
//      although it was given throttle reverses for two, steering the other way, and tries
//      again; a bay that has not taken the vehicle after six seconds standing in it (or that
//      it overshot) is left backwards and entered again. In the city's traffic
//      (game/traffic/traffic_system.h) it stops before a junction whose light shows red to its
//      heading (or amber, when it can still stop), and behind a traffic vehicle or a person on a
//      crossing in its way; after four seconds waiting for a vehicle (one that may be waiting
//      for the bus in turn) it heeds no vehicle for three, nudging past as a driver would.
//   4. On foot: it walks straight to the boarding marker (or the cut-scene point, or an on-foot
//      destination), turning the character through the camera-relative axes.
//   5. Otherwise (a cut-scene, a loading screen) it leaves the controls at rest.
//
// It looks the scene over when the scene changes and every second after, keeping Refs to what
// it found (never a pointer that could outlive its node), so a frame allocates nothing but the
// log line of a new route point. The same run gives the same result: it reads only the game's
// fixed-step state and its own clock.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "app/autopilot_drive.h"
#include "platform/core/node.h"

namespace platform {
class Button;
class Text;
class VehicleController;
class Scene;
}  // namespace platform

class ArrowPointing;
class GTGamePlayUIManager;
class SwitchState;

namespace app {

class Autopilot {
 public:
  enum class Outcome { Playing, Won, Lost };

  Autopilot();
  // Before a frame at unscaled time `now`: feeds the controls and queues taps.
  void beforeFrame(double now);
  // After the frame: reads what the taps it queued did.
  void afterFrame();

  Outcome outcome() const { return outcome_; }
  // The seconds the HUD's clock showed when the level ended; -1 while playing.
  int secondsLeft() const { return secondsLeft_; }

 private:
  // A marked volume of the world, by what a player takes it for.
  enum class Mark { Checkpoint, Stop, ChangeCar, PlayerPoint, Destination, Bay, CarPoint, CutScenePoint };
  struct Marker {
    platform::Ref<platform::Node> node;
    Mark mark;
  };
  enum class Phase { Cruise, Dwell, Reverse, LeaveBay };

  void scan();
  void scanNode(platform::Node& node);
  bool readResult();
  bool pressScreens(double now);
  void rest(bool handBrake);
  void drive(platform::VehicleController& vehicle);
  void walk(platform::Node& character);
  void chooseGoal(platform::VehicleController& vehicle, const drive::Pose& pose);
  platform::Node* arrowTarget(const platform::Node& vehicle) const;
  const Marker* markerOf(const platform::Node* node) const;
  bool reached(const platform::Node& node) const;
  bool inside(const platform::Node& volume, glm::vec2 point, float margin) const;
  void setGoal(platform::Node* goal, Mark mark, glm::vec2 from);
  float trafficKmh(platform::VehicleController& vehicle, const drive::Pose& pose, float speedKmh, double t);

  // What the last look found.
  platform::Scene* scannedScene_ = nullptr;
  double lastScan_ = -1;
  std::vector<platform::Ref<platform::Button>> buttons_;
  std::vector<platform::Ref<platform::Text>> texts_;
  std::vector<platform::Ref<platform::VehicleController>> vehicles_;
  std::vector<platform::Ref<ArrowPointing>> arrows_;
  std::vector<Marker> markers_;
  platform::Ref<SwitchState> switchboard_;
  platform::Ref<GTGamePlayUIManager> hud_;

  // Screens.
  uint64_t pendingTap_ = 0;
  bool tapPending_ = false;
  double nextPress_ = 0;

  // Driving.
  platform::Ref<platform::VehicleController> vehicle_;
  platform::Ref<platform::Node> goal_;
  Mark goalMark_ = Mark::Destination;
  platform::Ref<platform::Node> arrowSeen_;  // the arrow's target when the goal was chosen
  drive::Leg leg_;
  std::vector<platform::Ref<platform::Node>> reached_;  // stops and change points already served
  Phase phase_ = Phase::Cruise;
  double phaseSince_ = 0;   // scaled time the phase began
  double slowSince_ = -1;   // scaled time since the vehicle has stood although given throttle
  float lastSteer_ = 0;
  double now_ = 0;
  double trafficWaitSince_ = -1;  // scaled time it began waiting for a traffic vehicle
  double nudgeUntil_ = -1;        // until then it heeds no traffic vehicle (it nudges past)
  bool trafficHold_ = false;      // this frame: within reach of a red light's line or a standing obstacle

  // Walking.
  platform::Ref<platform::Node> walkTarget_;
  glm::vec2 walkedFrom_{0.0f};
  double walkCheck_ = 0;
  double sidestepUntil_ = -1;

  Outcome outcome_ = Outcome::Playing;
  int secondsLeft_ = -1;
  std::string lastSaid_;
  void say(const std::string& line);
};

}  // namespace app

#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <glm/geometric.hpp>

#include "game/hud/gt_game_play_ui_manager.h"
#include "game/level/arrow_pointing.h"
#include "game/level/check_points_script.h"
#include "game/state/gt_constants.h"
#include "game/traffic/traffic_system.h"
#include "game/world/switch_state.h"
#include "platform/core/collider.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/colliders.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

namespace app {

using platform::Node;

namespace {
// The buttons that move a player on from the screens before and during play.
constexpr const char* kMoveOnLabels[] = {"NEXT", "OK", "GOT IT"};
constexpr double kPressPause = 0.5;  // unscaled seconds between two presses, as a person reads
constexpr double kRescan = 1.0;      // unscaled seconds between two looks over the scene

// Driving plan, km/h and m/s^2.
constexpr float kCruiseKmh = 42;
constexpr float kRoutePointKmh = 16;   // through a checkpoint or change point: a turn may follow
constexpr float kDestinationKmh = 20;  // into a destination volume
constexpr float kDecel = 1.6f;
constexpr float kStopKmh = 8;         // into a bus stop, which holds the bus a second
constexpr double kBayPatience = 6.0;   // three checks a second apart, and some margin
constexpr float kBayStop = 0.35f;      // m short of the bay's centre where the brakes go on
constexpr double kStuckAfter = 2.0;
constexpr double kReverseFor = 2.0;
// The city's traffic.
constexpr float kLightLook = 70;      // m ahead where a junction's light is heeded
constexpr float kLightStopBack = 14.5f;  // m from a lit junction's centre to where the bus's front stops
constexpr float kLightDecel = 1.5f;
constexpr float kHoldWithin = 2.0f;   // m short of where it must stop: brakes full and holds
constexpr float kTrafficLook = 30;    // m ahead where traffic and people in the bus's way are heeded
constexpr float kTrafficRoom = 3.5f;  // m kept to what stands in the way
constexpr float kTrafficDecel = 3.0f;
constexpr double kTrafficPatience = 4.0;  // s waiting for a traffic vehicle before nudging past
constexpr double kNudgeFor = 3.0;

glm::vec2 ground(const glm::vec3& p) { return {p.x, p.z}; }

// Depth-first search for an exact, case-sensitive label. Inactive children are skipped with their
// whole subtree, so a button whose caption is hidden does not match.
bool shows(const Node& n, const char* label) {
  if (auto* t = n.getComponent<platform::Text>(); t && t->isActiveAndEnabled() && t->text == label) return true;
  for (const auto& c : n.children())
    if (c->activeInHierarchy() && shows(*c, label)) return true;
  return false;
}

bool pressable(const platform::Button* b) {
  return b && b->interactable && b->isActiveAndEnabled() && b->node()->activeInHierarchy();
}

// Looks at the node's own components, not its children's. A collider that is disabled during a
// scan keeps its node out of the markers until a later scan.
bool hasTrigger(const Node& n) {
  for (const auto& c : n.components())
    if (auto* col = dynamic_cast<const platform::Collider*>(c.get()); col && col->isTrigger && col->enabled) return true;
  return false;
}

// The three controls are written together, so a hand brake held by one state is released as soon
// as another passes false.
void setControls(float horizontal, float vertical, bool handBrake) {
  platform::Input::internal::setAxis("Horizontal", horizontal);
  platform::Input::internal::setAxis("Vertical", vertical);
  platform::Input::internal::setKey("space", handBrake);
}
}  // namespace

// clear() keeps a vector's capacity, so with this room reserved the repeated scans normally refill
// the lists without allocating.
Autopilot::Autopilot() {
  buttons_.reserve(64);
  texts_.reserve(256);
  vehicles_.reserve(16);
  arrows_.reserve(16);
  markers_.reserve(256);
  reached_.reserve(16);
}

// Drops only a line equal to the one just before it, so callers may repeat a message each frame;
// two alternating messages would both be logged every time.
void Autopilot::say(const std::string& line) {
  if (line == lastSaid_) return;
  lastSaid_ = line;
  platform::log::info("autopilot: " + line);
}

// ---- Looking the scene over ----

void Autopilot::scan() {
  // The lists are rebuilt whole, so a Marker pointer taken from markers_ must not be kept across a
  // scan.
  buttons_.clear();
  texts_.clear();
  vehicles_.clear();
  arrows_.clear();
  markers_.clear();
  hud_.reset();
  switchboard_ = SwitchState::instance;
  platform::Scene* persistent = platform::SceneManager::persistentScene();
  platform::Scene* active = platform::SceneManager::activeScene();
  // The persistent scene may itself be the active one; the null entry then keeps its objects from
  // being listed twice.
  for (platform::Scene* s : {persistent, active == persistent ? nullptr : active})
    if (s)
      for (const auto& root : s->roots()) scanNode(*root);
  scannedScene_ = active;
}

void Autopilot::scanNode(Node& n) {
  for (const auto& c : n.components()) {
    platform::Component* component = c.get();
    if (auto* b = dynamic_cast<platform::Button*>(component))
      buttons_.emplace_back(b);
    else if (auto* t = dynamic_cast<platform::Text*>(component))
      texts_.emplace_back(t);
    else if (auto* v = dynamic_cast<platform::VehicleController*>(component))
      vehicles_.emplace_back(v);
    else if (auto* a = dynamic_cast<ArrowPointing*>(component))
      arrows_.emplace_back(a);
    else if (auto* h = dynamic_cast<GTGamePlayUIManager*>(component))
      hud_ = h;
  }
  // Tags are tried before the script, so a tagged trigger that also carries CheckPointsScript
  // takes the tag's mark. A trigger matching neither is not recorded.
  if (hasTrigger(n)) {
    namespace tag = GTConstants;
    const std::string& t = n.tag();
    std::optional<Mark> mark;
    if (t == tag::kTagDestination) mark = Mark::Destination;
    else if (t == tag::kTagParking) mark = Mark::Bay;
    else if (t == tag::kTagPassengersPoint) mark = Mark::Stop;
    else if (t == tag::kTagChangeCar) mark = Mark::ChangeCar;
    else if (t == tag::kTagPlayerPoint) mark = Mark::PlayerPoint;
    else if (t == tag::kTagCarPoint) mark = Mark::CarPoint;
    else if (t == tag::kTagPlayIntermediateCutScene) mark = Mark::CutScenePoint;
    else if (n.getComponent<CheckPointsScript>()) mark = Mark::Checkpoint;
    if (mark) markers_.push_back({platform::Ref<Node>(&n), *mark});
  }
  // Inactive children are visited too, which lets a panel or marker that is switched on between
  // scans be used at once. In return, users of the lists must check activity themselves.
  for (const auto& child : n.children()) scanNode(*child);
}

// The result points into markers_ and holds until the next scan; null means the node is no marked
// volume.
const Autopilot::Marker* Autopilot::markerOf(const Node* node) const {
  if (!node) return nullptr;
  for (const auto& m : markers_)
    if (m.node.get() == node) return &m;
  return nullptr;
}

bool Autopilot::reached(const Node& node) const {
  return std::any_of(reached_.begin(), reached_.end(), [&](const auto& r) { return r.get() == &node; });
}

// Whether `point` (ground plane) lies over the volume's box, grown by `margin` metres.
bool Autopilot::inside(const Node& volume, glm::vec2 point, float margin) const {
  // A volume without a box collider is treated as a square reaching 2 m each way from its
  // position.
  glm::vec3 half(2.0f), centre(0.0f);
  if (auto* box = volume.getComponent<platform::BoxCollider>()) {
    half = box->size * 0.5f * volume.localScale();
    centre = box->center;
  }
  const glm::vec3 p = volume.position();
  // The offset is measured along the volume's own axes flattened to the ground, so a volume turned
  // about the vertical is tested correctly. With a half width of 2 m, a margin of 0.5 accepts up
  // to 2.5 m sideways and -0.5 only 1.5 m.
  const glm::vec3 f = volume.forward(), r = volume.right();
  const glm::vec2 c = ground(p) + ground(r) * centre.x + ground(f) * centre.z;
  const glm::vec2 d = point - c;
  const float x = glm::dot(d, glm::normalize(ground(r)));
  const float z = glm::dot(d, glm::normalize(ground(f)));
  return std::abs(x) <= half.x + margin && std::abs(z) <= half.z + margin;
}

// ---- Screens ----

bool Autopilot::readResult() {
  auto* hud = hud_.get();
  if (!hud || !hud->mainpanel || !hud->mainpanel->activeInHierarchy() || !hud->titleText) return false;
  const std::string& title = hud->titleText->text;
  if (title != "LEVEL COMPLETE" && title != "LEVEL FAILED") return false;  // the pause panel
  outcome_ = title == "LEVEL COMPLETE" ? Outcome::Won : Outcome::Lost;
  const std::string left = hud->totalTimeText ? hud->totalTimeText->text : std::string();
  // atoi reads the leading digits, so "12.5" gives 12 and text with no leading number gives 0; -1
  // is kept for a missing or empty clock.
  secondsLeft_ = left.empty() ? -1 : std::atoi(left.c_str());
  say(std::string(outcome_ == Outcome::Won ? "the level is won" : "the level is lost") + " with " + left +
      " seconds left on the clock");
  return true;
}

bool Autopilot::pressScreens(double now) {
  // True means the frame belongs to a screen. A tap without an outcome yet blocks further taps, so
  // one button is not pressed twice.
  if (tapPending_) return true;
  // Labels are the outer loop, so a NEXT anywhere is pressed before an OK.
  for (const char* label : kMoveOnLabels)
    for (const auto& ref : buttons_) {
      platform::Button* b = ref.get();
      if (!pressable(b) || !shows(*b->node(), label)) continue;
      // Waiting out the pause still claims the frame; returning false here would let the vehicle
      // or character move behind the open screen.
      if (now < nextPress_) return true;
      auto* ui = platform::Engine::currentModule<platform::UiModule>();
      if (!ui) return false;
      pendingTap_ = ui->tap(platform::Ref<Node>(b->node()));
      tapPending_ = true;
      nextPress_ = now + kPressPause;
      say(std::string("pressing ") + label + " on " + b->node()->path());
      return true;
    }
  return false;
}

void Autopilot::afterFrame() {
  if (!tapPending_) return;
  auto* ui = platform::Engine::currentModule<platform::UiModule>();
  platform::TapOutcome outcome;
  if (!ui) {
    // Without the UI module no outcome can arrive, and a tap left pending would hold the controls
    // at rest for good.
    tapPending_ = false;
    return;
  }
  // No outcome yet: the tap stays pending and is asked for again after the next frame.
  if (!ui->takeTapOutcome(pendingTap_, outcome)) return;
  tapPending_ = false;
  if (outcome.result != platform::TapOutcome::Result::Clicked) {
    say("the tap did not reach its button: " + outcome.describe());
    nextPress_ = now_ + 1.0;  // an ad or a fade over it: look again in a second
  }
}

// ---- The frame ----

void Autopilot::beforeFrame(double now) {
  // Kept for afterFrame, which is given no time of its own.
  now_ = now;
  // lastScan_ starts at -1, so even a first frame at time 0 is a full second late and scans.
  if (platform::SceneManager::activeScene() != scannedScene_ || now - lastScan_ >= kRescan) {
    scan();
    lastScan_ = now;
  }
  // Once an outcome is stored the panel is not read again, so the result stands even if the panel
  // later closes.
  if (outcome_ != Outcome::Playing || readResult()) {
    setControls(0, 0, true);
    return;
  }
  if (pressScreens(now)) {
    setControls(0, 0, false);
    return;
  }
  for (const auto& ref : vehicles_)
    if (auto* v = ref.get(); v && v->isEntered() && v->node()->activeInHierarchy()) {
      drive(*v);
      return;
    }
  SwitchState* board = switchboard_.get();
  if (Node* character = board ? board->pCharacter.get() : nullptr; character && character->activeInHierarchy()) {
    walk(*character);
    return;
  }
  setControls(0, 0, false);
}

// ---- At the wheel ----

Node* Autopilot::arrowTarget(const Node& vehicle) const {
  // An arrow mounted on the driven vehicle wins; otherwise the first active arrow with a target,
  // in scan order, is used.
  Node* any = nullptr;
  for (const auto& ref : arrows_) {
    ArrowPointing* a = ref.get();
    if (!a || !a->node()->activeInHierarchy() || !a->target) continue;
    if (a->node()->isDescendantOf(&vehicle)) return a->target.get();
    if (!any) any = a->target.get();
  }
  return any;
}

void Autopilot::setGoal(Node* goal, Mark mark, glm::vec2 from) {
  // Every new goal starts in Cruise with the stuck timer cleared. A null goal gets a leg of no
  // length, whose direction falls back to the vehicle's heading.
  goal_ = goal;
  goalMark_ = mark;
  leg_ = {from, goal ? ground(goal->position()) : from};
  phase_ = Phase::Cruise;
  phaseSince_ = platform::Time::time();
  slowSince_ = -1;
  if (goal) say("driving to " + goal->path());
}

void Autopilot::chooseGoal(platform::VehicleController& vehicle, const drive::Pose& pose) {
  Node* arrow = arrowTarget(*vehicle.node());
  // Remembered even when another marker becomes the goal. drive compares the arrow with this value
  // and not with the goal, so passing over the arrow's target does not trigger a new choice each
  // frame.
  arrowSeen_ = arrow;
  // The leg starts where the last route point was, on the road; the first at the vehicle.
  const Node* last = goal_.get();
  const glm::vec2 from = last ? ground(last->position()) : pose.position;
  const Marker* shown = markerOf(arrow);
  // Checkpoints are not put into reached_; they stop qualifying when their node goes inactive. The
  // other three kinds also drop out once served.
  auto onTheWay = [&](const Marker& m) {
    return (m.mark == Mark::Checkpoint || m.mark == Mark::Stop || m.mark == Mark::ChangeCar ||
            m.mark == Mark::PlayerPoint) &&
           m.node && m.node->activeInHierarchy() && !reached(*m.node.get());
  };
  if (shown && onTheWay(*shown)) return setGoal(arrow, shown->mark, from);
  const Marker* nearest = nullptr;
  float best = 1e30f;
  for (const auto& m : markers_)
    if (onTheWay(m))
      if (float d = glm::length(ground(m.node->position()) - pose.position); d < best) {
        best = d;
        nearest = &m;
      }
  if (nearest) return setGoal(nearest->node.get(), nearest->mark, from);
  // An arrow target that is no known marker is approached as a destination, so without stopping at
  // it.
  if (arrow && arrow->activeInHierarchy()) return setGoal(arrow, shown ? shown->mark : Mark::Destination, from);
  // No arrow (or it still shows what was just passed): the nearest destination or bay in sight.
  for (const auto& m : markers_)
    if ((m.mark == Mark::Bay || m.mark == Mark::Destination) && m.node && m.node->activeInHierarchy())
      if (float d = glm::length(ground(m.node->position()) - pose.position); d < best) {
        best = d;
        nearest = &m;
      }
  setGoal(nearest ? nearest->node.get() : nullptr, nearest ? nearest->mark : Mark::Destination, from);
}

void Autopilot::drive(platform::VehicleController& vehicle) {
  Node* node = vehicle.node();
  drive::Pose pose;
  pose.position = ground(node->position());
  const glm::vec2 f = ground(node->forward());
  pose.forward = glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec2(0, 1);
  const double t = platform::Time::time();
  const float speed = vehicle.speedKmh();

  if (vehicle_.get() != &vehicle) {
    // At the wheel of another vehicle: the change point it came from is served.
    if (vehicle_ && goal_ && goalMark_ == Mark::ChangeCar) reached_.emplace_back(goal_);
    vehicle_ = &vehicle;
    goal_.reset();
    setGoal(nullptr, Mark::Destination, pose.position);
  }
  // A stop, change point or get-out point the vehicle has been over is served, whether it was
  // the goal or lay on the way to one (a stop under a checkpoint's gate).
  for (const auto& m : markers_)
    if ((m.mark == Mark::Stop || m.mark == Mark::ChangeCar || m.mark == Mark::PlayerPoint) && m.node &&
        m.node->activeInHierarchy() && !reached(*m.node.get()) && inside(*m.node.get(), pose.position, 0.5f))
      reached_.emplace_back(m.node);
  Node* goal = goal_.get();
  const bool goalGone = !goal || !goal->activeInHierarchy() || (goal && reached(*goal));
  if (phase_ == Phase::Cruise && (goalGone || arrowTarget(*node) != arrowSeen_.get())) {
    chooseGoal(vehicle, pose);
    goal = goal_.get();
  }
  if (!goal) {
    setControls(0, 0, true);
    return;
  }
  leg_.to = ground(goal->position());

  // Wheelbase and steering lock: what the driver knows of the vehicle.
  float front = -1e9f, rear = 1e9f;
  for (const auto& w : vehicle.wheels) {
    if (w.steer) front = std::max(front, w.position.z);
    else rear = std::min(rear, w.position.z);
  }
  const float wheelbase = front > rear ? front - rear : 3.0f;
  const bool stopsThere = goalMark_ == Mark::Bay;
  const float remaining = drive::remainingAlong(pose, leg_);

  switch (phase_) {
    case Phase::Dwell: {
      setControls(0, speed > 1.0f ? -1.0f : 0.0f, true);
      if (t - phaseSince_ >= kBayPatience) {
        say("the bay did not take the vehicle: leaving it to enter again");
        phase_ = Phase::LeaveBay;
        phaseSince_ = t;
      }
      return;
    }
    case Phase::LeaveBay:
    case Phase::Reverse: {
      const bool done = phase_ == Phase::Reverse ? t - phaseSince_ >= kReverseFor
                                                 : remaining > 14.0f || t - phaseSince_ >= 8.0;
      if (!done) {
        setControls(phase_ == Phase::Reverse ? -lastSteer_ : 0.0f, -1.0f, false);
        return;
      }
      if (phase_ == Phase::LeaveBay) {
        setGoal(goal, goalMark_, pose.position);  // a fresh, straight run into the bay
        return;
      }
      phase_ = Phase::Cruise;  // back to the same leg
      slowSince_ = -1;
      break;
    }
    case Phase::Cruise:
      break;
  }

  // At the bay's centre: brake and hold. The bay parks only a vehicle wholly inside it, and a
  // car has little room to spare in its bay, so the stop aims at the centre itself.
  if (stopsThere && remaining < kBayStop) {
    phase_ = Phase::Dwell;
    phaseSince_ = t;
    setControls(0, speed > 1.0f ? -1.0f : 0.0f, true);
    return;
  }
  if (goalMark_ == Mark::Bay && remaining < -3.0f) {  // overshot the bay: back into it
    phase_ = Phase::LeaveBay;
    phaseSince_ = t;
  }

  const float mps = std::max(speed, 0.0f) / 3.6f;
  const float lookahead = std::clamp(5.0f + 0.6f * mps, 6.0f, 16.0f);
  const float steer = drive::pursuitSteering(pose, leg_, lookahead, wheelbase, vehicle.maxSteerAngle);
  float endKmh = kRoutePointKmh;
  if (stopsThere) endKmh = 0;
  if (goalMark_ == Mark::Destination) endKmh = kDestinationKmh;
  if (goalMark_ == Mark::Stop) endKmh = kStopKmh;
  float wanted = std::min(kCruiseKmh, drive::approachKmh(remaining - (stopsThere ? 0.5f : 0.0f), endKmh, kDecel));
  if (stopsThere) wanted = std::max(wanted, remaining > kBayStop ? 3.0f : 0.0f);  // creep the last metres
  wanted = std::min(wanted, std::max(9.0f, kCruiseKmh - std::abs(steer) * 34.0f));  // slow in the turn
  wanted = std::min(wanted, trafficKmh(vehicle, pose, speed, t));
  if (trafficHold_) {  // at the line or behind what is in the way: stand on the brakes
    lastSteer_ = steer;
    slowSince_ = -1;
    setControls(steer, speed > 1.0f ? -1.0f : 0.0f, true);
    return;
  }
  const float throttle = drive::pedal(speed, wanted);
  lastSteer_ = steer;

  // Stuck: throttle given, nothing moves (a kerb, a wall, another vehicle).
  if (throttle > 0.2f && std::abs(speed) < 1.0f) {
    if (slowSince_ < 0) slowSince_ = t;
    if (t - slowSince_ >= kStuckAfter) {
      say("stuck near " + goal->path() + ": reversing");
      phase_ = Phase::Reverse;
      phaseSince_ = t;
      slowSince_ = -1;
    }
  } else if (std::abs(speed) > 2.0f) {
    slowSince_ = -1;
  }
  setControls(steer, throttle, false);
}

// The most the bus may drive for the city's traffic: stopping at a red light (or an amber one
// it can still stop for) before the junction ahead, and behind a traffic vehicle or person in
// its way. Waiting long for a vehicle (one that waits for the bus in turn) it nudges on.
float Autopilot::trafficKmh(platform::VehicleController& vehicle, const drive::Pose& pose, float speedKmh, double t) {
  const TrafficSystem* system = TrafficSystem::instance.get();
  const traffic::Sim* sim = system ? system->sim() : nullptr;
  trafficHold_ = false;
  if (!sim) return kCruiseKmh;
  glm::vec2 half(6.0f, 1.25f);
  if (auto* box = vehicle.node()->getComponent<platform::BoxCollider>()) half = {box->size.z * 0.5f, box->size.x * 0.5f};
  const glm::vec2 side(pose.forward.y, -pose.forward.x);
  const float mps = std::max(speedKmh, 0.0f) / 3.6f;
  float most = kCruiseKmh;
  const traffic::LaneGraph& g = sim->graph();
  for (const auto& light : g.lights) {
    const glm::vec2 rel = g.junctions[static_cast<size_t>(light.junction)].centre - pose.position;
    const float along = glm::dot(rel, pose.forward);
    if (std::abs(glm::dot(rel, side)) > 6.0f || along < 0 || along > kLightLook) continue;
    const int32_t phase = std::abs(pose.forward.y) >= std::abs(pose.forward.x) ? 0 : 1;
    const traffic::Signal signal = sim->signalAt(light.junction, phase);
    const float toLine = along - kLightStopBack - half.x;
    if (signal == traffic::Signal::Green || toLine < -0.5f) continue;
    if (signal == traffic::Signal::Amber && toLine < mps * mps / (2 * kLightDecel)) continue;
    most = std::min(most, drive::approachKmh(std::max(toLine, 0.0f), 0, kLightDecel));
    trafficHold_ |= toLine < kHoldWithin;
  }
  bool waitingForCar = false;
  if (t >= nudgeUntil_) {
    auto heed = [&](glm::vec2 at, float halfLength, float halfWidth, float speedAlong, bool car) {
      const glm::vec2 rel = at - pose.position;
      const float along = glm::dot(rel, pose.forward);
      if (along <= 0 || along > kTrafficLook + half.x) return;
      if (std::abs(glm::dot(rel, side)) > half.y + halfWidth + 0.4f) return;
      const float gap = along - half.x - halfLength - kTrafficRoom;
      const float kmh = drive::approachKmh(std::max(gap, 0.0f), std::max(speedAlong, 0.0f) * 3.6f, kTrafficDecel);
      if (kmh < most) {
        most = kmh;
        waitingForCar = car;
      }
      trafficHold_ |= gap < kHoldWithin && speedAlong < 0.5f;
    };
    for (const auto& car : sim->vehicles())
      if (car.onRoad) heed(car.position, car.halfLength, car.halfWidth, glm::dot(car.forward, pose.forward) * car.speed, true);
    for (const auto& p : sim->people())
      if (p.onRoad(sim->walkLength(p.crossing))) heed(p.position, 0.3f, 0.3f, 0, false);
  }
  if (!waitingForCar || mps > 1.0f) {
    trafficWaitSince_ = -1;
  } else if (trafficWaitSince_ < 0) {
    trafficWaitSince_ = t;
  } else if (t - trafficWaitSince_ > kTrafficPatience) {
    say("waited long for traffic: nudging on");
    nudgeUntil_ = t + kNudgeFor;
    trafficWaitSince_ = -1;
  }
  return most;
}

// ---- On foot ----

void Autopilot::walk(Node& character) {
  const glm::vec2 at = ground(character.position());
  // What a person on foot heads for: the boarding marker, else the cut-scene point, else the
  // nearest destination on foot.
  Node* target = nullptr;
  float best = 1e30f;
  // The kinds are searched in order of priority, and distance decides only within one kind: a far
  // boarding marker beats a destination close by.
  for (Mark wanted : {Mark::CarPoint, Mark::CutScenePoint, Mark::Destination}) {
    for (const auto& m : markers_)
      if (m.mark == wanted && m.node && m.node->activeInHierarchy())
        if (float d = glm::length(ground(m.node->position()) - at); d < best) {
          best = d;
          target = m.node.get();
        }
    if (target) break;
  }
  if (!target) {
    setControls(0, 0, false);
    return;
  }
  const double t = platform::Time::time();
  if (t >= walkCheck_) {
    // Every second and a half: no progress means something is in the way; step aside a second.
    if (glm::length(at - walkedFrom_) < 0.3f && walkCheck_ > 0) sidestepUntil_ = t + 1.0;
    walkedFrom_ = at;
    walkCheck_ = t + 1.5;
  }
  if (walkTarget_.get() != target) {
    walkTarget_ = target;
    say("walking to " + target->path());
  }
  float heading = drive::headingOf(ground(target->position()) - at);
  if (t < sidestepUntil_) heading += 70;
  // Without a camera the axes are worked out as if it faced +z.
  float cameraHeading = 0;
  if (Node* camera = switchboard_ ? switchboard_->mainCamera.get() : nullptr)
    cameraHeading = camera->localEulerAngles().y;
  // With the camera at 90 and the target at 135 degrees the turn is 45: vertical 1, horizontal
  // 0.5. The sidestep makes it 115, beyond a right angle, so vertical becomes -1 and horizontal 65
  // / 90.
  const drive::WalkAxes axes = drive::walkAxes(cameraHeading, heading);
  setControls(axes.horizontal, axes.vertical, false);
}

}  // namespace app

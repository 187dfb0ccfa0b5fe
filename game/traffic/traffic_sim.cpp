/*
 * Moves cars along a lane graph and people over its zebra crossings in steps of dt seconds. Each
 * step first rebuilds shared lists in index(): cars per lane sorted by distance, occupied
 * crossings, and cars waiting at junctions. Cars are then handled one by one: pushed aside by a
 * player's vehicle, or given a speed by drive, moved by advance and put in the world by settle.
 * People walk last and consult the same lists. A car that stays stuck is taken off the road once
 * out of sight, and placeOne seeks it a new spot in later steps.
 */
#include "game/traffic/traffic_sim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace traffic {

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kArriveWithin = 8.0f;  // metres before its stop line a car counts as arrived
constexpr float kKerbBack = 1.5f;      // a person waits this far behind the kerb
constexpr float kZebraHalf = 1.5f;
// Applied once per step and not scaled by dt, so the speed of separation depends on the step
// length.
constexpr float kSeparatePerStep = 0.05f;  // metres a pushed car moves out of what pushes it, a step

glm::vec2 perp(glm::vec2 d) { return {d.y, -d.x}; }  // to the right of d

// The intelligent driver model's acceleration towards `limit` with `gap` metres to something
// moving at `leader` m/s (no leader: gap infinite).
float idm(const Settings& k, float v, float limit, float gap, float leader) {
  // 1 at a standstill, 0 at the limit and negative above it: 5 m/s under a limit of 10 gives 1 -
  // 1/16 = 0.94. The floor of 0.1 keeps a zero limit from dividing by zero.
  const float free = 1.0f - std::pow(v / std::max(limit, 0.1f), 4.0f);
  if (gap == kInf) return k.accel * free;
  // The wanted gap grows with speed and with how fast the leader is being closed on. The inner max
  // stops a leader that pulls away from shrinking it below minGap.
  const float want = k.minGap + std::max(0.0f, v * k.headway + v * (v - leader) / (2.0f * std::sqrt(k.accel * k.brake)));
  // A gap of zero or less, when the two already overlap, becomes 5 cm: the term below squares it,
  // so a large negative gap would otherwise read as a large free one.
  const float g = std::max(gap, 0.05f);
  return k.accel * (free - (want / g) * (want / g));
}
}  // namespace

// Measures p along the box's own axes, which needs `forward` to be a unit vector. The two grow
// values widen the box on both sides.
bool Footprint::contains(glm::vec2 p, float growLength, float growWidth) const {
  const glm::vec2 d = p - centre;
  return std::abs(glm::dot(d, forward)) <= halfLength + growLength &&
         std::abs(glm::dot(d, perp(forward))) <= halfWidth + growWidth;
}

// Separating axis test: two rectangles are apart exactly when their shadows on one of their four
// side directions don't meet. ra and rb are half the length of each shadow, so one axis with the
// centres further apart than ra + rb settles it.
bool overlap(const Footprint& a, const Footprint& b) {
  const glm::vec2 axes[4] = {a.forward, perp(a.forward), b.forward, perp(b.forward)};
  const glm::vec2 d = b.centre - a.centre;
  for (const glm::vec2& axis : axes) {
    const float ra = a.halfLength * std::abs(glm::dot(a.forward, axis)) + a.halfWidth * std::abs(glm::dot(perp(a.forward), axis));
    const float rb = b.halfLength * std::abs(glm::dot(b.forward, axis)) + b.halfWidth * std::abs(glm::dot(perp(b.forward), axis));
    if (std::abs(glm::dot(d, axis)) > ra + rb) return false;
  }
  return true;
}

// Adds up the sideways step away from every vehicle that matters and leaves moving the person to
// the caller. Vehicles slower than 1.5 m/s are ignored, so people don't shy from a parked one.
Dodge dodge(glm::vec2 at, std::span<const Obstacle> players, float dt) {
  Dodge out;
  for (const auto& o : players) {
    const float speed = glm::length(o.velocity);
    if (speed < 1.5f) continue;
    if (glm::length(at - o.box.centre) > o.box.halfLength + speed * 2 + 4) continue;
    const glm::vec2 side = perp(o.box.forward);
    const float across = glm::dot(at - o.box.centre, side);
    const float sign = across >= 0 ? 1.0f : -1.0f;
    if (o.box.contains(at, 0.3f, 0.3f)) {
      out.hit = out.threatened = true;
      // Out through the nearer side in one go, to 0.4 m clear of it: with a half width of 1 and
      // the person 0.6 m from the middle, the step is 0.8 m. It isn't scaled by dt, unlike the
      // dodge below.
      out.step += side * sign * std::max(o.box.halfWidth + 0.4f - std::abs(across), 0.0f);
      continue;
    }
    Footprint ahead = o.box;
    // Moving the centre and growing the half length by the same amount leaves the rear where it
    // was and pushes the front 1.5 s of travel ahead: 15 m at 10 m/s.
    ahead.centre += o.box.forward * (speed * 0.75f);
    ahead.halfLength += speed * 0.75f;
    if (ahead.contains(at, 0.0f, 0.9f)) {
      out.threatened = true;
      out.step += side * sign * 3.0f * dt;
    }
  }
  return out;
}

bool Person::onRoad(float walk) const {
  // `walk` includes the waiting strip behind both kerbs, so the road counts from 0.3 m before one
  // kerb to 0.3 m past the other. For an 8 m crossing walk is 11, and the range is 1.2 to 9.8.
  return (state == State::Crossing || state == State::Stumbled) && along > kKerbBack - 0.3f &&
         along < walk - kKerbBack + 0.3f;
}

Sim::Sim(LaneGraph graph, uint32_t seed, Settings settings)
    : graph_(std::move(graph)), settings_(settings), rng_(seed ? seed : 1) {
  // The tables below are derived from the graph once and indexed by its lane, crossing and
  // junction numbers without a range check, so the graph must have valid references before it gets
  // here. The zero seed is replaced above because the generator would return 0 for ever from it.
  const size_t lanes = graph_.lanes.size();
  onLane_.resize(lanes);
  turning_.assign(lanes, 0);
  for (size_t i = 0; i < lanes; ++i) {
    const Lane& l = graph_.lanes[i];
    onLane_[i].reserve(8);
    if (l.isConnector() && l.points.size() >= 2) {
      const glm::vec2 a = glm::normalize(l.points[1] - l.points[0]);
      const glm::vec2 b = glm::normalize(l.points.back() - l.points[l.points.size() - 2]);
      // A connector whose first and last directions differ by more than about 26 degrees (cosine
      // below 0.9) is a turn, and drive holds cars on it to the lower speed.
      turning_[i] = glm::dot(a, b) < 0.9f;
    }
  }
  crossingLanes_.resize(graph_.crossings.size());
  for (size_t i = 0; i < lanes; ++i)
    for (const auto& span : graph_.lanes[i].crossings)
      crossingLanes_[static_cast<size_t>(span.crossing)].emplace_back(static_cast<int32_t>(i), span);
  occupied_.assign(graph_.crossings.size(), 0);
  // A crossing belongs to the junction of the connectors over it; a zebra that runs along z
  // lies across an east-west road (phase 1).
  crossingLight_.assign(graph_.crossings.size(), {-1, 0});
  for (size_t c = 0; c < graph_.crossings.size(); ++c) {
    const Crossing& cr = graph_.crossings[c];
    const bool alongZ = std::abs(cr.to.x - cr.from.x) < std::abs(cr.to.y - cr.from.y);
    for (const auto& [lane, span] : crossingLanes_[c])
      if (graph_.lanes[static_cast<size_t>(lane)].isConnector())
        crossingLight_[c] = {graph_.lanes[static_cast<size_t>(lane)].junction, alongZ ? 1 : 0};
  }
  waiting_.resize(graph_.junctions.size());
  for (auto& w : waiting_) w.reserve(16);
}

// Xorshift generator on one shared state. Placing and people's waits draw from it in turn, so
// adding or reordering a call changes what follows for the same seed.
uint32_t Sim::random() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return rng_;
}

int32_t Sim::addVehicle(float halfLength, float halfWidth) {
  Vehicle v;
  v.halfLength = halfLength;
  v.halfWidth = halfWidth;
  // The low bit is set so the car's own xorshift state can't be zero, from which it would never
  // move.
  v.rng = random() | 1u;
  vehicles_.push_back(v);
  return static_cast<int32_t>(vehicles_.size() - 1);
}

int32_t Sim::addPerson(int32_t crossing, float lateral) {
  if (graph_.crossings.empty()) return -1;
  Person p;
  p.crossing = std::clamp(crossing, 0, static_cast<int32_t>(graph_.crossings.size()) - 1);
  p.lateral = std::clamp(lateral, -kZebraHalf + 0.3f, kZebraHalf - 0.3f);
  p.dir = (random() & 1) ? 1 : -1;
  p.along = p.dir > 0 ? 0.0f : walkLength(p.crossing);
  // First wait of 1 to 7 s, so people added together don't set off together.
  p.timer = 1.0f + static_cast<float>(random() % 6000) / 1000.0f;
  people_.push_back(p);
  // A step of no time with no players only works out position and facing: the timer is still at
  // least 1, so the person stays waiting.
  walk(people_.back(), 0.0f, {});
  return static_cast<int32_t>(people_.size() - 1);
}

float Sim::walkLength(int32_t crossing) const {
  const Crossing& c = graph_.crossings[static_cast<size_t>(crossing)];
  return glm::length(c.to - c.from) + 2 * kKerbBack;
}

Signal Sim::signalAt(int32_t junction, int32_t phase) const {
  if (junction < 0) return Signal::Green;
  const int32_t light = graph_.junctions[static_cast<size_t>(junction)].light;
  if (light < 0) return Signal::Green;
  return graph_.lights[static_cast<size_t>(light)].signal(phase, time_);
}

// Anything within 25 m counts as seen, even behind the viewer, so cars don't vanish or appear
// close by. Beyond that the angle to view.forward decides, up to sightRange.
bool Sim::outOfSight(glm::vec2 p, const View& view) const {
  const glm::vec2 d = p - view.position;
  const float dist = glm::length(d);
  if (dist > settings_.sightRange) return true;
  if (dist <= 25.0f) return false;
  return glm::dot(d / dist, view.forward) < std::cos(glm::radians(settings_.sightHalfAngle));
}

// ---- Placing ----

void Sim::chooseNext(Vehicle& car) {
  // route[0] is known; route[1] follows from it.
  car.route[1] = -1;
  // Leaves route[1] at -1 when there is no lane to follow, which readers of the route take as its
  // end.
  if (car.route[0] < 0) return;
  const auto& next = graph_.lanes[static_cast<size_t>(car.route[0])].next;
  if (next.empty()) return;
  car.rng ^= car.rng << 13;
  car.rng ^= car.rng >> 17;
  car.rng ^= car.rng << 5;
  car.route[1] = next[car.rng % next.size()];
}

void Sim::settle(Vehicle& car) {
  glm::vec2 dir;
  const glm::vec2 p = graph_.lanes[static_cast<size_t>(car.lane)].pointAt(car.s, &dir);
  // The push is kept apart from the lane position, so a shoved car keeps its place in the lane
  // order and can drift back as the push shrinks.
  car.position = p + car.push;
  car.forward = dir;
}

bool Sim::place(int32_t v, int32_t lane, float s) {
  if (v < 0 || v >= static_cast<int32_t>(vehicles_.size()) || lane < 0 ||
      lane >= static_cast<int32_t>(graph_.lanes.size()))
    return false;
  Vehicle& car = vehicles_[static_cast<size_t>(v)];
  const Lane& l = graph_.lanes[static_cast<size_t>(lane)];
  car.onRoad = true;
  car.lane = lane;
  car.s = std::clamp(s, 0.0f, l.length);
  car.speed = 0;
  car.stuckFor = car.pushedFor = 0;
  car.push = {0, 0};
  car.arrivedAt = -1;
  // route[0] has to be drawn before chooseNext, which picks route[1] from that lane's successors.
  car.route[0] = -1;
  if (!l.next.empty()) {
    car.rng ^= car.rng << 13;
    car.rng ^= car.rng >> 17;
    car.rng ^= car.rng << 5;
    car.route[0] = l.next[car.rng % l.next.size()];
  }
  chooseNext(car);
  settle(car);
  return true;
}

// Draws up to 24 random spots and takes the first that passes every test. On false the car stays
// off the road, and step tries again next time. Without `hidden` the spot may be in plain view.
bool Sim::placeOne(int32_t v, std::span<const Obstacle> keepClear, const View* hidden) {
  const Vehicle& car = vehicles_[static_cast<size_t>(v)];
  const int32_t lanes = static_cast<int32_t>(graph_.lanes.size());
  if (lanes == 0) return false;
  for (int tries = 0; tries < 24; ++tries) {
    const int32_t lane = static_cast<int32_t>(random() % static_cast<uint32_t>(lanes));
    const Lane& l = graph_.lanes[static_cast<size_t>(lane)];
    // Keeps the whole car 2 m clear of both lane ends: on a 30 m lane with a half length of 2 the
    // room is 22, so s falls between 4 and 26.
    const float room = l.length - 2 * (car.halfLength + 2.0f);
    if (l.isConnector() || room <= 0) continue;
    if (l.light < 0 && random() % 3 != 0) continue;  // lanes to lit junctions (downtown) are busier
    const float s = car.halfLength + 2.0f + room * static_cast<float>(random() % 1000) / 1000.0f;
    const glm::vec2 p = l.pointAt(s);
    if (hidden && !outOfSight(p, *hidden)) continue;
    bool clear = true;
    for (const auto& o : keepClear)
      if (glm::length(o.box.centre - p) < 30.0f) clear = false;
    for (const auto& other : vehicles_)
      if (other.onRoad && glm::length(other.position - p) < other.halfLength + car.halfLength + 8.0f) clear = false;
    for (const auto& span : l.crossings)
      if (s + car.halfLength > span.from - 2 && s - car.halfLength < span.to + 2) clear = false;
    if (!clear) continue;
    place(v, lane, s);
    return true;
  }
  return false;
}

void Sim::placeAll(std::span<const Obstacle> keepClear) {
  // Each car placed here is on the road for the next one's distance test, so they don't land on
  // top of each other.
  for (size_t v = 0; v < vehicles_.size(); ++v)
    if (!vehicles_[v].onRoad) placeOne(static_cast<int32_t>(v), keepClear, nullptr);
}

// ---- The step ----

void Sim::index() {
  // Clearing keeps each list's memory, so refilling it every step seldom allocates.
  for (auto& list : onLane_) list.clear();
  for (size_t v = 0; v < vehicles_.size(); ++v)
    if (vehicles_[v].onRoad) onLane_[static_cast<size_t>(vehicles_[v].lane)].push_back(static_cast<int32_t>(v));
  for (auto& list : onLane_)
    if (list.size() > 1)
      std::sort(list.begin(), list.end(), [&](int32_t a, int32_t b) {
        // Ascending distance lets drive stop at the first car ahead of it.
        return vehicles_[static_cast<size_t>(a)].s < vehicles_[static_cast<size_t>(b)].s;
      });
  std::fill(occupied_.begin(), occupied_.end(), 0);
  for (const auto& p : people_)
    if (p.onRoad(walkLength(p.crossing))) occupied_[static_cast<size_t>(p.crossing)] = 1;
  // Who waits at which junction: cars near the end of a road lane, about to take a connector,
  // whose light lets them try.
  for (auto& w : waiting_) w.clear();
  for (size_t v = 0; v < vehicles_.size(); ++v) {
    Vehicle& car = vehicles_[v];
    if (!car.onRoad) continue;
    const Lane& l = graph_.lanes[static_cast<size_t>(car.lane)];
    const int32_t c = car.route[0];
    if (l.isConnector() || c < 0 || !graph_.lanes[static_cast<size_t>(c)].isConnector()) {
      car.arrivedAt = -1;
      continue;
    }
    const float toLine = l.length - car.s - car.halfLength;
    if (toLine > kArriveWithin) {
      car.arrivedAt = -1;
      continue;
    }
    // Set once and kept while the car waits, so mayEnter can let cars go in order of arrival.
    if (car.arrivedAt < 0) car.arrivedAt = time_;
    const int32_t j = graph_.lanes[static_cast<size_t>(c)].junction;
    // Cars at a red light stay out of the list; otherwise they would hold up crossing traffic that
    // has green.
    if (signalAt(j, l.phase) != Signal::Red) waiting_[static_cast<size_t>(j)].push_back(static_cast<int32_t>(v));
  }
}

// Decides whether a car may pass from its approach lane onto a connector: first the light, then
// cars already on a conflicting connector, then cars that arrived earlier and want one.
bool Sim::mayEnter(int32_t v, int32_t approach, int32_t connector, float toLine) const {
  const Vehicle& car = vehicles_[static_cast<size_t>(v)];
  const Lane& in = graph_.lanes[static_cast<size_t>(approach)];
  const Lane& via = graph_.lanes[static_cast<size_t>(connector)];
  const Signal signal = signalAt(via.junction, in.phase);
  // Distance to stop at one and a half times the usual braking. At 6 m/s with brake 2 it is 36 / 6
  // = 6 m, so on amber a car 5 m from the line goes on and one 7 m away stops.
  const float stopping = car.speed * car.speed / (2.0f * settings_.brake * 1.5f);
  // A front already half a metre over the line isn't stopped by red, as it would stand in the
  // junction.
  if (signal == Signal::Red && toLine > -0.5f) return false;
  if (signal == Signal::Amber && toLine > stopping) return false;
  for (int32_t c : via.conflicts)
    if (!onLane_[static_cast<size_t>(c)].empty()) return false;
  // A car not yet near the line ranks a second later than now, behind everyone who waits.
  const double mine = car.arrivedAt < 0 ? time_ + 1.0 : car.arrivedAt;
  for (int32_t w : waiting_[static_cast<size_t>(via.junction)]) {
    if (w == v) continue;
    const Vehicle& other = vehicles_[static_cast<size_t>(w)];
    if (other.lane == approach) continue;
    // Equal arrival times go to the lower index, so two cars never both give way to each other.
    const bool first = other.arrivedAt < mine || (other.arrivedAt == mine && w < v);
    if (first && std::find(via.conflicts.begin(), via.conflicts.end(), other.route[0]) != via.conflicts.end())
      return false;
  }
  return true;
}

// Follows the route past the end of the lane: at s = 18 on a 20 m lane, 5 m ahead is 3 m into
// route[0]. Where the route ends, pointAt clamps to the last point.
glm::vec2 Sim::pathPoint(const Vehicle& car, float ahead, glm::vec2* dir) const {
  float s = car.s + ahead;
  int32_t lane = car.lane;
  for (int k = 0; k < 2; ++k) {
    const Lane& l = graph_.lanes[static_cast<size_t>(lane)];
    if (s <= l.length || car.route[static_cast<size_t>(k)] < 0) return l.pointAt(s, dir);
    s -= l.length;
    lane = car.route[static_cast<size_t>(k)];
  }
  return graph_.lanes[static_cast<size_t>(lane)].pointAt(s, dir);
}

// Sets only the speed; advance does the moving. Every obstacle proposes an acceleration and the
// lowest one wins, so the order of the checks doesn't matter, except that the keep-clear boxes
// come last because they need `standing`.
void Sim::drive(int32_t v, float dt, std::span<const Obstacle> players, std::span<const Footprint> keepClear) {
  Vehicle& car = vehicles_[static_cast<size_t>(v)];
  const Settings& k = settings_;
  float limit = graph_.lanes[static_cast<size_t>(car.lane)].isConnector() && turning_[static_cast<size_t>(car.lane)]
                    ? k.turn
                    : k.cruise;
  float accel = idm(k, car.speed, limit, kInf, 0);
  float standing = kInf;  // metres from the front to the nearest thing that stands in the way
  auto brakeFor = [&](float gap, float speed) {
    accel = std::min(accel, idm(k, car.speed, limit, gap, speed));
    if (speed < 1.0f) standing = std::min(standing, gap);
  };
  // A line to stop at rather than a car to keep a distance from: the front comes to rest half a
  // metre before it.
  auto stopAt = [&](float distance) { brakeFor(distance + k.minGap - 0.5f, 0); };
  // Cleared on each call because step reads it to tell waiting at a light from being stuck.
  car.heldByLight = false;

  // Along the lane it is on and the two it will take.
  float base = 0;
  int32_t lane = car.lane;
  for (int step = 0; step < 3 && lane >= 0 && base - car.s < k.lookahead; ++step) {
    const Lane& l = graph_.lanes[static_cast<size_t>(lane)];
    // `base` is the distance from the start of the car's lane to the start of lane l. With s = 10
    // and a half length of 2, a point 5 m into the next lane after a 50 m one is 50 + 5 - 10 - 2 =
    // 43 m from the front.
    auto ahead = [&](float s) { return base + s - car.s - car.halfLength; };  // front to point s
    for (int32_t o : onLane_[static_cast<size_t>(lane)]) {
      if (o == v) continue;
      const Vehicle& other = vehicles_[static_cast<size_t>(o)];
      if (step == 0 && other.s <= car.s) continue;
      brakeFor(ahead(other.s) - other.halfLength, other.speed);
      break;  // the first on the lane is the one that matters
    }
    for (const auto& span : l.crossings)
      if (occupied_[static_cast<size_t>(span.crossing)] && ahead(span.from) > 0.3f) stopAt(ahead(span.from) - 0.5f);
    const int32_t next = step == 0 ? car.route[0] : step == 1 ? car.route[1] : -1;
    // The route knows two lanes beyond the current one. On the third, `next` is -1 only for lack
    // of knowledge, and without the step test it would be taken for a dead end.
    if (!l.isConnector() && step < 2) {
      const float toLine = ahead(l.length);
      if (next < 0) {
        stopAt(toLine);  // a lane that goes nowhere
      } else if (graph_.lanes[static_cast<size_t>(next)].isConnector() && !mayEnter(v, lane, next, toLine)) {
        stopAt(toLine);
        if (signalAt(graph_.lanes[static_cast<size_t>(next)].junction, l.phase) != Signal::Green) car.heldByLight = true;
      }
    }
    base += l.length;
    lane = next;
  }
  // The player's vehicles on its way.
  const float reach = std::min(k.lookahead, 8.0f + car.speed * 3.0f);
  for (const auto& o : players) {
    if (glm::length(o.box.centre - car.position) > reach + o.box.halfLength + car.halfLength + 4) continue;
    const bool sameWay = glm::dot(o.box.forward, car.forward) > 0.5f;
    // A vehicle going the same way gets a wider berth, half a metre more on each side, than one
    // that crosses or comes towards the car.
    const float grow = car.halfWidth + (sameWay ? 0.9f : 0.4f);
    for (float d = 0; d <= reach; d += 1.0f) {
      glm::vec2 dir;
      const glm::vec2 p = pathPoint(car, car.halfLength + d, &dir);
      if (o.box.contains(p, 0.5f, grow)) {
        // Only the speed along the car's path counts. An oncoming vehicle gives a negative value,
        // which is raised to 0 and so treated as standing.
        brakeFor(d, std::max(0.0f, glm::dot(o.velocity, dir)));
        break;
      }
    }
  }
  // Not into a keep-clear box it could not leave again.
  for (const auto& box : keepClear) {
    // With nothing standing ahead the car won't have to stop inside a box, so it may cross them
    // all.
    if (standing == kInf) break;
    if (glm::length(box.centre - car.position) > k.lookahead + box.halfLength + box.halfWidth) continue;
    // `in` and `out` are where the path enters and leaves the box. The car needs its length plus
    // minGap beyond `out`: with out = 12, a half length of 2 and minGap 2, anything standing
    // nearer than 18 m makes it wait before the box.
    float in = -1, out = k.lookahead;
    for (float d = 0; d <= k.lookahead; d += 1.0f) {
      const bool inside = box.contains(pathPoint(car, car.halfLength + d, nullptr), 0.0f, car.halfWidth);
      if (inside && in < 0) in = d;
      if (!inside && in >= 0) {
        out = d;
        break;
      }
    }
    // Sampled a metre apart: the box begins somewhere in the metre before `in`. A front already
    // in it (in 0) drives on through.
    if (in >= 1.0f && standing < out + 2 * car.halfLength + k.minGap) stopAt(in - 1.0f);
  }
  // Braking is capped at 8 m/s², and speed never goes below zero, so a car can't reverse. The
  // upper clamp also cuts the speed at once when the car enters a slower lane.
  car.speed = std::clamp(car.speed + std::max(accel, -8.0f) * dt, 0.0f, limit * 1.05f);
}

void Sim::advance(Vehicle& car, float dt) {
  car.s += car.speed * dt;
  // Loops because one step can cross more than one short lane; the distance left over carries into
  // the next.
  for (;;) {
    const Lane& l = graph_.lanes[static_cast<size_t>(car.lane)];
    if (car.s <= l.length) break;
    if (car.route[0] < 0) {
      car.s = l.length;
      car.speed = 0;
      break;
    }
    car.s -= l.length;
    car.lane = car.route[0];
    car.route[0] = car.route[1];
    // A new lane means a new junction to queue for, so the old arrival time must not count there.
    car.arrivedAt = -1;
    chooseNext(car);
  }
}

bool Sim::pushedBy(Vehicle& car, std::span<const Obstacle> players, float dt) {
  bool hit = false;
  for (const auto& o : players) {
    if (glm::length(o.velocity) < 0.5f) continue;
    Footprint grown = o.box;
    grown.halfLength += 0.05f;
    grown.halfWidth += 0.05f;
    // The box is grown by 5 cm so that a car just moved out of it still counts as touched.
    if (!overlap(car.footprint(), grown)) continue;
    hit = true;
    // Carried along with the vehicle, and a little out of it each step: the physics world takes
    // a kinematic body's velocity from its move, so a jump would fling what it touches.
    glm::vec2 away = car.position - o.box.centre;
    // Normalizing a zero vector gives no direction, so with both centres in one spot the car goes
    // to the right.
    away = glm::length(away) > 1e-3f ? glm::normalize(away) : perp(o.box.forward);
    car.push += o.velocity * dt + away * kSeparatePerStep;
    // step skips settle for a pushed car, so its position must be moved here along with its push.
    car.position += o.velocity * dt + away * kSeparatePerStep;
  }
  if (hit) {
    car.speed = 0;
    // Restarts at each contact, so the car stands still for the full time after the last one.
    car.pushedFor = settings_.pushedSeconds;
  }
  return hit;
}

void Sim::walk(Person& p, float dt, std::span<const Obstacle> players) {
  const Crossing& c = graph_.crossings[static_cast<size_t>(p.crossing)];
  const float length = walkLength(p.crossing);
  const glm::vec2 u = glm::normalize(c.to - c.from);
  // `along` counts from here, behind the `from` kerb, and runs to `length` behind the other; dir
  // only says which way it changes.
  const glm::vec2 start = c.from - u * kKerbBack;
  switch (p.state) {
    case Person::State::Waiting:
      p.timer -= dt;
      // The timer stays at or below zero while the road isn't clear, so the check repeats every
      // step.
      if (p.timer <= 0 && clearToCross(p.crossing, players)) p.state = Person::State::Crossing;
      break;
    case Person::State::Crossing:
      p.along += static_cast<float>(p.dir) * settings_.walkSpeed * dt;
      if (p.along <= 0 || p.along >= length) {
        p.along = std::clamp(p.along, 0.0f, length);
        // Turns round at the far side, ready to walk back after a wait of 5 to 14 s.
        p.dir = -p.dir;
        p.state = Person::State::Waiting;
        p.timer = 5.0f + static_cast<float>(random() % 9000) / 1000.0f;
      }
      break;
    case Person::State::Stumbled:
      p.timer -= dt;
      // Down at once, a moment on the ground, up over the last second.
      p.tilt = std::clamp(p.timer, 0.0f, 1.0f);
      if (p.timer <= 0) {
        p.tilt = 0;
        p.state = p.before;
      }
      break;
  }
  const glm::vec2 base = start + u * p.along + perp(u) * p.lateral;
  // Out of the way of a player's vehicle that comes at them; knocked over by one that reaches them.
  const Dodge d = dodge(base + p.aside, players, dt);
  // A hit on someone already down doesn't restart the timer or overwrite `before`, which would
  // leave them stumbling back into Stumbled.
  if (d.hit && p.state != Person::State::Stumbled) {
    p.before = p.state;
    p.state = Person::State::Stumbled;
    p.timer = 2.5f;
    p.tilt = 1;
  }
  p.aside += d.step;
  const bool threatened = d.threatened;
  if (!threatened && p.state != Person::State::Stumbled) {
    const float n = glm::length(p.aside);
    // Drifts back to the walking line at 0.8 m/s, and lands on it exactly when less than one step
    // remains.
    p.aside = n > 0.8f * dt ? p.aside * (1.0f - 0.8f * dt / n) : glm::vec2(0.0f);
  }
  p.position = base + p.aside;
  p.facing = u * static_cast<float>(p.dir);
}

// Reads the lane lists, so index() must have run for this step. Every test must pass: no fast
// player near, the lights, and no car on or close to the zebra.
bool Sim::clearToCross(int32_t crossing, std::span<const Obstacle> players) const {
  const Crossing& c = graph_.crossings[static_cast<size_t>(crossing)];
  const glm::vec2 mid = (c.from + c.to) * 0.5f;
  for (const auto& o : players)
    if (glm::length(o.velocity) > 1.0f && glm::length(o.box.centre - mid) < o.box.halfLength + 15.0f) return false;
  if (const auto [junction, phase] = crossingLight_[static_cast<size_t>(crossing)]; junction >= 0) {
    const int32_t light = graph_.junctions[static_cast<size_t>(junction)].light;
    if (light >= 0) {
      const Light& l = graph_.lights[static_cast<size_t>(light)];
      // Cars over this zebra must have red and the other phase enough green left to finish the
      // walk. While both are red greenLeft is 0, so with a positive walkGreenLeft nobody sets off
      // then.
      if (l.signal(phase, time_) != Signal::Red || l.greenLeft(1 - phase, time_) < settings_.walkGreenLeft) return false;
    }
  }
  for (const auto& [lane, span] : crossingLanes_[static_cast<size_t>(crossing)]) {
    for (int32_t v : onLane_[static_cast<size_t>(lane)]) {
      const Vehicle& car = vehicles_[static_cast<size_t>(v)];
      if (car.s - car.halfLength < span.to + 0.5f && car.s + car.halfLength > span.from - 0.5f) return false;
      // A slow or halted car before the zebra doesn't hold people back; once they are on the road,
      // drive stops it for them.
      if (car.s < span.from && span.from - car.s < settings_.clearDistance && car.speed > 0.5f) return false;
    }
  }
  return true;
}

void Sim::step(float dt, std::span<const Obstacle> players, const View& view, std::span<const Footprint> keepClear) {
  // Time moves first, so arrival times and signals in this step share one clock.
  time_ += dt;
  index();
  for (size_t v = 0; v < vehicles_.size(); ++v) {
    Vehicle& car = vehicles_[v];
    if (!car.onRoad) {
      placeOne(static_cast<int32_t>(v), players, &view);
      continue;
    }
    // A pushed car skips driving and settling, which keeps its facing and the position pushedBy
    // gave it.
    if (pushedBy(car, players, dt)) continue;
    if (car.pushedFor > 0) {
      car.pushedFor -= dt;
      car.speed = 0;
    } else {
      drive(static_cast<int32_t>(v), dt, players, keepClear);
      const float n = glm::length(car.push);  // back onto its lane as it drives on
      // The push shrinks by 1 m/s, and only while the car drives, so it stays where it was shoved
      // until pushedFor runs out.
      if (n > 0) car.push = n > 1.0f * dt ? car.push * (1.0f - 1.0f * dt / n) : glm::vec2(0.0f);
    }
    advance(car, dt);
    settle(car);
    // Any movement above 0.3 m/s, or a light that holds the car, starts the count again.
    car.stuckFor = car.speed < 0.3f && !car.heldByLight ? car.stuckFor + dt : 0.0f;
    if (car.stuckFor > settings_.stuckSeconds && outOfSight(car.position, view)) {
      car.onRoad = false;
      ++takenAway_;
    }
  }
  for (auto& p : people_) walk(p, dt, players);
}

}  // namespace traffic

/*
 * Turns the JSON text of a road network into a LaneGraph and answers position and signal questions
 * about it. parse copies lanes, junctions, crossings and lights out of the document, then calls
 * measure and last fault, because fault rejects lanes whose length is still zero. The distances
 * that measure stores in `at` are what pointAt searches later, so points changed by hand need a
 * new measure first. Lights keep no running state: signal and greenLeft both work from the given
 * time through intoPhase, so they agree with each other.
 */
#include "game/traffic/lane_graph.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/json/json.h"

namespace traffic {

using platform::JsonNode;

glm::vec2 Lane::pointAt(float s, glm::vec2* direction) const {
  // With fewer than two points there is no segment to measure on, so the answer is the lone point,
  // or the origin, facing (0, 1).
  if (points.size() < 2) {
    if (direction) *direction = {0, 1};
    return points.empty() ? glm::vec2(0.0f) : points[0];
  }
  s = std::clamp(s, 0.0f, length);
  // Ends on the segment from i - 1 to i that holds s; the loop stops at the last segment, so i
  // stays a valid index. With at = 0, 5, 11 and s = 7, i is 2 and the point lies 2 m past
  // points[1].
  size_t i = 1;
  while (i + 1 < points.size() && at[i] < s) ++i;
  const glm::vec2 a = points[i - 1], b = points[i];
  const float seg = at[i] - at[i - 1];
  // Two points in one spot would divide by nearly zero, so such a segment gets a fixed direction.
  const glm::vec2 d = seg > 1e-6f ? (b - a) / seg : glm::vec2(0, 1);
  if (direction) *direction = d;
  return a + d * (s - at[i - 1]);
}

namespace {
// Seconds into `phase`'s own half-cycle: phase 0 owns the first half of the cycle, phase 1 the
// second.
double intoPhase(const Light& light, int32_t phase, double time) {
  // fmod keeps the sign of its first argument, so a negative sum is lifted by one cycle into
  // range.
  double t = std::fmod(time + light.offset, static_cast<double>(Light::kCycle));
  if (t < 0) t += Light::kCycle;
  // Phase 1 is the same clock moved by half the 34 s cycle: at t = 20 it is (20 + 17) mod 34 = 3 s
  // into its green.
  return phase == 0 ? t : std::fmod(t + Light::kCycle / 2, static_cast<double>(Light::kCycle));
}
}  // namespace

float Light::greenLeft(int32_t phase, double time) const {
  const double mine = intoPhase(*this, phase, time);
  return mine < kGreen ? static_cast<float>(kGreen - mine) : 0.0f;
}

Signal Light::signal(int32_t phase, double time) const {
  const double mine = intoPhase(*this, phase, time);
  // What is left of the cycle after green and amber is red: 0 to 12 green, 12 to 15 amber, 15 to
  // 34 red. The other phase turns green at 17, which leaves 2 s with both red.
  if (mine < kGreen) return Signal::Green;
  if (mine < kGreen + kAmber) return Signal::Amber;
  return Signal::Red;
}

void LaneGraph::measure() {
  for (auto& lane : lanes) {
    // Points (0, 0), (3, 4), (3, 10) give at = 0, 5, 11 and length 11.
    lane.at.assign(lane.points.size(), 0.0f);
    for (size_t i = 1; i < lane.points.size(); ++i)
      lane.at[i] = lane.at[i - 1] + glm::length(lane.points[i] - lane.points[i - 1]);
    lane.length = lane.at.empty() ? 0.0f : lane.at.back();
  }
}

std::string LaneGraph::fault() const {
  const auto count = [](size_t n) { return static_cast<int32_t>(n); };
  for (size_t i = 0; i < lanes.size(); ++i) {
    const Lane& l = lanes[i];
    const std::string at = "lanes[" + std::to_string(i) + "]";
    // Tested on the lengths from measure, so a graph built by hand fails here until measure has
    // run.
    if (l.points.size() < 2 || l.length <= 0) return at + ": needs two points and a length";
    for (int32_t n : l.next)
      if (n < 0 || n >= count(lanes.size())) return at + ".next: no lane " + std::to_string(n);
    for (int32_t c : l.conflicts)
      if (c < 0 || c >= count(lanes.size())) return at + ".conflicts: no lane " + std::to_string(c);
    // Only the upper bound is tested for junction and light, as a negative number means the lane
    // has none.
    if (l.junction >= count(junctions.size())) return at + ".junction: no junction " + std::to_string(l.junction);
    if (l.light >= count(lights.size())) return at + ".light: no light " + std::to_string(l.light);
    if (l.phase != 0 && l.phase != 1) return at + ".phase: 0 or 1";
    for (const auto& c : l.crossings)
      if (c.crossing < 0 || c.crossing >= count(crossings.size()))
        return at + ".crossings: no crossing " + std::to_string(c.crossing);
  }
  for (size_t k = 0; k < lights.size(); ++k)
    if (lights[k].junction < 0 || lights[k].junction >= count(junctions.size()))
      return "lights[" + std::to_string(k) + "].junction: no junction " + std::to_string(lights[k].junction);
  return {};
}

namespace {

bool readPoint(const JsonNode& n, glm::vec2& out) {
  auto x = n[size_t{0}].asNumber(), z = n[size_t{1}].asNumber();
  if (!n.isArray() || n.count() != 2 || !x || !z) return false;
  out = {static_cast<float>(*x), static_cast<float>(*z)};
  return true;
}

bool readInt(const JsonNode& n, int32_t& out) {
  auto v = n.asNumber();
  // The bound keeps the cast inside int32_t's range, and a fraction is refused, not rounded.
  if (!v || *v != std::floor(*v) || std::abs(*v) > 1e9) return false;
  out = static_cast<int32_t>(*v);
  return true;
}

bool readInts(const JsonNode& n, std::vector<int32_t>& out) {
  // A null node passes here, while any other value that is not an array is an error.
  if (!n.isNull() && !n.isArray()) return false;
  out.resize(n.count());
  for (size_t i = 0; i < n.count(); ++i)
    if (!readInt(n[i], out[i])) return false;
  return true;
}

}  // namespace

std::optional<LaneGraph> LaneGraph::parse(std::string_view text, std::string* error) {
  std::string why;
  const JsonNode doc = JsonNode::parse(text, &why);
  auto fail = [&](const std::string& what) -> std::optional<LaneGraph> {
    if (error) *error = what;
    return std::nullopt;
  };
  if (doc.isNull()) return fail(why);
  LaneGraph g;
  const JsonNode lanes = doc["lanes"];
  if (!lanes.isArray() || lanes.count() == 0) return fail("lanes: a list of lanes is needed");
  g.lanes.resize(lanes.count());
  for (size_t i = 0; i < lanes.count(); ++i) {
    const JsonNode l = lanes[i];
    Lane& lane = g.lanes[i];
    const std::string at = "lanes[" + std::to_string(i) + "]";
    const JsonNode pts = l["points"];
    lane.points.resize(pts.count());
    for (size_t p = 0; p < pts.count(); ++p)
      if (!readPoint(pts[p], lane.points[p])) return fail(at + ".points[" + std::to_string(p) + "]: not [x, z]");
    if (!readInts(l["next"], lane.next)) return fail(at + ".next: not a list of lane numbers");
    if (!readInts(l["conflicts"], lane.conflicts)) return fail(at + ".conflicts: not a list of lane numbers");
    if (!readInt(l["junction"], lane.junction)) return fail(at + ".junction: not a number");
    if (!readInt(l["light"], lane.light)) return fail(at + ".light: not a number");
    if (!readInt(l["phase"], lane.phase)) return fail(at + ".phase: not a number");
    const JsonNode spans = l["crossings"];
    for (size_t c = 0; c < spans.count(); ++c) {
      CrossingSpan span;
      auto s0 = spans[c][1].asNumber(), s1 = spans[c][2].asNumber();
      if (!readInt(spans[c][size_t{0}], span.crossing) || !s0 || !s1)
        return fail(at + ".crossings[" + std::to_string(c) + "]: not [crossing, from, to]");
      span.from = static_cast<float>(*s0);
      span.to = static_cast<float>(*s1);
      lane.crossings.push_back(span);
    }
  }
  const JsonNode junctions = doc["junctions"];
  for (size_t j = 0; j < junctions.count(); ++j) {
    Junction jn;
    if (!readPoint(junctions[j]["centre"], jn.centre) || !readInt(junctions[j]["light"], jn.light))
      return fail("junctions[" + std::to_string(j) + "]: needs a centre [x, z] and a light");
    g.junctions.push_back(jn);
  }
  const JsonNode crossings = doc["crossings"];
  for (size_t c = 0; c < crossings.count(); ++c) {
    Crossing cr;
    if (!readPoint(crossings[c]["from"], cr.from) || !readPoint(crossings[c]["to"], cr.to))
      return fail("crossings[" + std::to_string(c) + "]: needs from and to as [x, z]");
    g.crossings.push_back(cr);
  }
  const JsonNode lights = doc["lights"];
  for (size_t k = 0; k < lights.count(); ++k) {
    Light light;
    auto offset = lights[k]["offset"].asNumber();
    if (!readInt(lights[k]["junction"], light.junction) || !offset)
      return fail("lights[" + std::to_string(k) + "]: needs a junction and an offset");
    light.offset = static_cast<float>(*offset);
    g.lights.push_back(light);
  }
  g.measure();
  if (std::string f = g.fault(); !f.empty()) return fail(f);
  return g;
}

}  // namespace traffic

// Clip files and sampling: values between keys, before the first and after the last, looping
// wrap, rotation along the shorter arc, stepped activity, and the faults a clip file can have.
#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/quaternion.hpp>

#include "platform/anim/clip.h"

namespace {

using platform::Clip;
using platform::TrackProperty;

// A parse failure is recorded with its reason but null is still returned, so callers assert on the
// result before they dereference it.
std::shared_ptr<const Clip> clipOf(const std::string& text) {
  std::string error;
  auto clip = platform::parseClip(text, "test", &error);
  EXPECT_TRUE(clip) << error;
  return clip;
}

// A one-shot clip with its keys away from both ends, so "before" and "after" are real.
const char* kOneShot = R"({"length": 3, "loop": false, "tracks": [
  {"path": "A", "property": "position", "keys": [{"time": 0.5, "value": [0, 0, 0]}, {"time": 1.5, "value": [10, 0, 0]},
                                                 {"time": 2.5, "value": [10, 4, 0]}]},
  {"path": "A", "property": "active", "keys": [{"time": 0.5, "value": false}, {"time": 1, "value": true}]},
  {"path": "A", "property": "scale", "keys": [{"time": 1, "value": [1, 1, 1]}, {"time": 1, "value": [2, 2, 2]}]}]})";
// y climbs 8 in 2 s, so inside a round it is simply 4 times the clip time, which makes wrapped
// results easy to work out.
const char* kLoop = R"({"length": 2, "loop": true, "tracks": [
  {"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [0, 8, 0]}]}]})";
// The two yaws are 340 degrees apart as plain numbers but only 20 degrees apart as directions.
const char* kTurn = R"({"length": 1, "loop": false, "tracks": [
  {"path": "", "property": "rotation", "keys": [{"time": 0, "value": [0, 170, 0]}, {"time": 1, "value": [0, -170, 0]}]}]})";

TEST(AnimClips, SampleBetweenBeforeAndAfterTheirKeysAndWrapWhenLooping) {
  const auto oneShot = clipOf(kOneShot);
  const auto loop = clipOf(kLoop);
  ASSERT_TRUE(oneShot && loop);
  // The track number follows the order in the JSON: 0 is position and 2 is scale. At 1.0 s the
  // position is halfway between its keys at 0.5 and 1.5, giving x 5. The loop at 21 s has done ten
  // rounds of 2 s and is 1 s into the next, giving y 4.
  const struct {
    const char* what;
    const Clip* clip;
    size_t track;
    double seconds;  // the state's running time
    glm::vec3 expected;
  } cases[] = {
      {"between keys", oneShot.get(), 0, 1.0, {5, 0, 0}},
      {"between the second pair", oneShot.get(), 0, 2.0, {10, 2, 0}},
      {"before the first key", oneShot.get(), 0, 0.2, {0, 0, 0}},
      {"after the last key", oneShot.get(), 0, 2.9, {10, 4, 0}},
      {"past a one-shot clip's length holds its end", oneShot.get(), 0, 40.0, {10, 4, 0}},
      {"two keys at one time jump", oneShot.get(), 2, 1.0, {2, 2, 2}},
      {"just before a jump", oneShot.get(), 2, 0.99, {1, 1, 1}},
      {"a loop inside its first round", loop.get(), 0, 0.5, {0, 2, 0}},
      {"a loop wraps past its length", loop.get(), 0, 2.5, {0, 2, 0}},
      {"a loop many rounds on", loop.get(), 0, 21.0, {0, 4, 0}},
  };
  for (const auto& c : cases) {
    // Two stages: clipTime turns running time into time within the clip, wrapping a loop and
    // holding a one-shot at its end, and sampleVector then looks up the keys. For example, 2.5 s
    // in the loop becomes 0.5 s and samples to y 2.
    const float t = platform::clipTime(*c.clip, c.seconds);
    const glm::vec3 v = platform::sampleVector(c.clip->tracks[c.track], t);
    EXPECT_NEAR(v.x, c.expected.x, 1e-4) << c.what;
    EXPECT_NEAR(v.y, c.expected.y, 1e-4) << c.what;
    EXPECT_NEAR(v.z, c.expected.z, 1e-4) << c.what;
  }
}

TEST(AnimClips, ActivityStepsAtItsKeys) {
  const auto clip = clipOf(kOneShot);
  ASSERT_TRUE(clip);
  const auto& track = clip->tracks[1];
  // Sampling below relies on this being the activity track; reordering the JSON stops the test
  // here instead of giving puzzling values.
  ASSERT_EQ(track.property, TrackProperty::Active);
  // These are clip times, passed without clipTime. Time 0 lies before the first key at 0.5 and
  // takes that key's value; 0.99 still has the old value, so nothing is blended or rounded, and
  // the key at 1 counts from exactly 1.
  const struct {
    float t;
    bool active;
  } cases[] = {{0.0f, false}, {0.99f, false}, {1.0f, true}, {2.9f, true}};
  for (const auto& c : cases) EXPECT_EQ(platform::sampleActive(track, c.t), c.active) << c.t;
}

TEST(AnimClips, RotationTakesTheShorterArcAcross180Degrees) {
  const auto clip = clipOf(kTurn);
  ASSERT_TRUE(clip);
  // From yaw 170 to yaw -170 the short way passes 180 (facing -Z); Euler lerp would pass 0 (+Z).
  const struct {
    float t;
    float yaw;
  } cases[] = {{0.0f, 170}, {0.5f, 180}, {0.25f, 175}, {1.0f, 190}};
  for (const auto& c : cases) {
    // Directions are compared, not angles, because 190 and -170 are different numbers for one
    // rotation. Turning +Z by a yaw gives x = sin and z = cos.
    const glm::vec3 forward = platform::sampleRotation(clip->tracks[0], c.t) * glm::vec3(0, 0, 1);
    const float yaw = glm::radians(c.yaw);
    EXPECT_NEAR(forward.x, std::sin(yaw), 1e-4) << c.t;
    EXPECT_NEAR(forward.z, std::cos(yaw), 1e-4) << c.t;
  }
}

TEST(AnimClips, AMalformedFileNamesTheFieldAtFault) {
  // Each text has a single fault, so the result doesn't hang on the order of the checks. None of
  // them sets "loop" and none is reported for it, so that key is optional, while an unknown key is
  // an error and not ignored.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"length": 1, "tracks": [{"path": "", "property": "position",
           "keys": [{"time": 0.5, "value": [0, 0, 0]}, {"time": 0.25, "value": [1, 0, 0]}]}]})",
       "tracks[0].keys[1].time: 0.25 comes before the previous key's 0.5: keys must be in time order"},
      {R"({"length": 1, "tracks": [{"path": "", "property": "position", "keys": [{"time": 2, "value": [0, 0, 0]}]}]})",
       "tracks[0].keys[0].time: 2 is outside the clip's 0..1"},
      {R"({"length": 1, "tracks": [{"path": "/Root/A", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})",
       "tracks[0].path: \"/Root/A\" must be relative to the animator's node"},
      {R"({"length": 1, "tracks": [{"path": "", "property": "colour", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})",
       "tracks[0].property: expected \"position\", \"rotation\", \"scale\" or \"active\""},
      {R"({"length": 1, "tracks": [{"path": "", "property": "active", "keys": [{"time": 0, "value": [1, 0, 0]}]}]})",
       "tracks[0].keys[0].value: expected true or false"},
      {R"({"length": 1, "tracks": [{"path": "", "property": "scale", "keys": []}]})",
       "tracks[0].keys: expected an array of at least one key"},
      {R"({"length": -1, "tracks": []})", "length: expected a number of seconds, 0 or more"},
      {R"({"length": 1, "tracks": [], "speed": 2})", "clip: unknown key \"speed\""},
      {"{\"length\": 1,", "not valid JSON; check it with a JSON linter"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::parseClip(c.text, "bad", &error)) << c.error;
    // Compared in full, so rewording a message means changing this table. The name "bad" handed to
    // parseClip isn't part of the text.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace

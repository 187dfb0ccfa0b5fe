/*
 * Turns a clip's JSON text into a Clip and samples its tracks at a given time. Parsing descends
 * from the document to each track to each key; the first fault comes back up as false with its
 * text kept in the parser, so the caller gets a complete clip or null. Sampling relies on what
 * parsing established: times never decrease, and the value list that fits the track's property has
 * one entry per time. The samplers look up the key at or before the clip time and, except for
 * active flags, blend towards the next.
 */
#include "platform/anim/clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/core/node.h"

namespace platform {

namespace {

using json = nlohmann::json;

// %g keeps error texts short: 1.5 prints as "1.5", where std::to_string would print "1.500000".
std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

struct ClipParser {
  std::string error;

  // Keeps the first fault and returns false, so a check can report and leave with one `return
  // fail(...)`.
  bool fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = where + ": " + what;
    return false;
  }

  // Callers test is_object() first: key() on the iterator of an array throws.
  bool onlyKeys(const json& object, std::initializer_list<const char*> known, const std::string& where) {
    for (auto it = object.begin(); it != object.end(); ++it)
      if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
        return fail(where, "unknown key \"" + it.key() + "\"");
    return true;
  }

  bool readKey(const json& key, Track& track, const std::string& where, float length) {
    if (!key.is_object()) return fail(where, "a key is {\"time\": seconds, \"value\": ...}");
    if (!onlyKeys(key, {"time", "value"}, where)) return false;
    auto time = key.find("time");
    if (time == key.end() || !time->is_number()) return fail(where + ".time", "expected a number of seconds");
    const float t = time->get<float>();
    if (!std::isfinite(t) || t < 0 || t > length)
      return fail(where + ".time", number(t) + " is outside the clip's 0.." + number(length));
    if (!track.times.empty() && t < track.times.back())
      return fail(where + ".time", number(t) + " comes before the previous key's " + number(track.times.back()) + ": keys must be in time order");
    auto value = key.find("value");
    if (value == key.end()) return fail(where + ".value", "missing");
    if (track.property == TrackProperty::Active) {
      if (!value->is_boolean()) return fail(where + ".value", "expected true or false");
      track.flags.push_back(value->get<bool>() ? 1 : 0);
    } else {
      // The size is tested before the elements, since indexing a const JSON array past its end is
      // undefined.
      if (!value->is_array() || value->size() != 3 || !(*value)[0].is_number() || !(*value)[1].is_number() ||
          !(*value)[2].is_number())
        return fail(where + ".value", "expected an array of three numbers");
      const glm::vec3 v{(*value)[0].get<float>(), (*value)[1].get<float>(), (*value)[2].get<float>()};
      if (track.property == TrackProperty::Rotation)
        track.rotations.push_back(eulerToQuat(v));
      else
        track.vectors.push_back(v);
    }
    // Pushed after every check has passed and the value is stored, so times and values stay
    // equally long and back() above is the previous key's time.
    track.times.push_back(t);
    return true;
  }

  bool readTrack(const json& entry, Track& track, const std::string& where, float length) {
    if (!entry.is_object()) return fail(where, "a track is {\"path\", \"property\", \"keys\"}");
    if (!onlyKeys(entry, {"path", "property", "keys"}, where)) return false;
    auto path = entry.find("path");
    if (path == entry.end() || !path->is_string()) return fail(where + ".path", "expected a node path text");
    track.path = path->get<std::string>();
    if (!track.path.empty() && track.path[0] == '/')
      return fail(where + ".path", "\"" + track.path + "\" must be relative to the animator's node");
    // The property has to be settled before the keys are read, because readKey picks the value's
    // form and list by it. A missing or non-text property ends in the same error as an unknown
    // word.
    auto property = entry.find("property");
    const std::string p = property != entry.end() && property->is_string() ? property->get<std::string>() : "";
    if (p == "position") track.property = TrackProperty::Position;
    else if (p == "rotation") track.property = TrackProperty::Rotation;
    else if (p == "scale") track.property = TrackProperty::Scale;
    else if (p == "active") track.property = TrackProperty::Active;
    else return fail(where + ".property", "expected \"position\", \"rotation\", \"scale\" or \"active\"");
    auto keys = entry.find("keys");
    if (keys == entry.end() || !keys->is_array() || keys->empty())
      return fail(where + ".keys", "expected an array of at least one key");
    for (size_t i = 0; i < keys->size(); ++i)
      if (!readKey((*keys)[i], track, where + ".keys[" + std::to_string(i) + "]", length)) return false;
    return true;
  }
};

// The index of the last key at or before t (0 when t is before the first key).
size_t keyAt(const Track& track, float t) {
  // With times 0, 1, 1, 2 and t = 1, upper_bound gives index 3 and the result is 2: the later of
  // two equal keys wins, so a jump shows its new value at its own time.
  auto it = std::upper_bound(track.times.begin(), track.times.end(), t);
  return it == track.times.begin() ? 0 : static_cast<size_t>(it - track.times.begin()) - 1;
}

// How far t is from key i to key i + 1, 0..1; 0 past the last key.
float between(const Track& track, size_t i, float t) {
  if (i + 1 >= track.times.size()) return 0;
  const float span = track.times[i + 1] - track.times[i];
  // Keys at 1 and 3 with t = 1.5 give 0.25. Before the first key the quotient is negative and
  // clamps to 0, which holds the first value; two keys at the same time would divide by zero,
  // hence the span test.
  return span > 0 ? std::clamp((t - track.times[i]) / span, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

std::shared_ptr<const Clip> parseClip(std::string_view text, std::string name, std::string* error) {
  auto fail = [&](const std::string& what) -> std::shared_ptr<const Clip> {
    if (error) *error = what;
    return nullptr;
  };
  // The last argument turns parse exceptions off; bad text yields a discarded value instead.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("not valid JSON; check it with a JSON linter");
  if (!doc.is_object()) return fail("expected {\"length\", \"loop\", \"tracks\"}");
  ClipParser p;
  if (!p.onlyKeys(doc, {"length", "loop", "tracks"}, "clip")) return fail(p.error);
  auto clip = std::make_shared<Clip>();
  clip->name = std::move(name);
  auto length = doc.find("length");
  if (length == doc.end() || !length->is_number() || !std::isfinite(length->get<float>()) || length->get<float>() < 0)
    return fail("length: expected a number of seconds, 0 or more");
  // Stored before the tracks are read, because each key's time is checked against it.
  clip->length = length->get<float>();
  if (auto loop = doc.find("loop"); loop != doc.end()) {
    if (!loop->is_boolean()) return fail("loop: expected true or false");
    clip->loop = loop->get<bool>();
  }
  auto tracks = doc.find("tracks");
  if (tracks == doc.end() || !tracks->is_array()) return fail("tracks: expected an array");
  clip->tracks.resize(tracks->size());
  for (size_t i = 0; i < tracks->size(); ++i)
    if (!p.readTrack((*tracks)[i], clip->tracks[i], "tracks[" + std::to_string(i) + "]", clip->length))
      return fail(p.error);
  return clip;
}

float clipTime(const Clip& clip, double seconds) {
  // Also keeps a zero length away from fmod, which would return NaN.
  if (clip.length <= 0 || seconds <= 0) return 0;
  // At length 2, 5 seconds wrap to 1, while a one-shot clip stays at 2. The remainder is taken in
  // double so a long-running loop keeps its precision.
  if (clip.loop) return static_cast<float>(std::fmod(seconds, static_cast<double>(clip.length)));
  return static_cast<float>(std::min(seconds, static_cast<double>(clip.length)));
}

glm::vec3 sampleVector(const Track& track, float t) {
  if (track.vectors.empty()) return glm::vec3(0.0f);
  const size_t i = keyAt(track, t);
  const float f = between(track, i, t);
  // f is above 0 only when key i + 1 exists, so the second index stays in range.
  return f > 0 ? glm::mix(track.vectors[i], track.vectors[i + 1], f) : track.vectors[i];
}

glm::quat sampleRotation(const Track& track, float t) {
  if (track.rotations.empty()) return glm::quat(1, 0, 0, 0);
  const size_t i = keyAt(track, t);
  const float f = between(track, i, t);
  // glm::slerp (unlike glm::mix) flips the far key's sign when needed: the shorter arc.
  return f > 0 ? glm::normalize(glm::slerp(track.rotations[i], track.rotations[i + 1], f)) : track.rotations[i];
}

bool sampleActive(const Track& track, float t) {
  if (track.flags.empty()) return true;
  // No blend here: the flag of the key found holds until the next key's time.
  return track.flags[keyAt(track, t)] != 0;
}

}  // namespace platform

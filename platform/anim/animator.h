// Animators: named parameters, states that play keyframed clips (clip.h), transitions.
//
// SCENE DATA (an Animator component entry)
//   {"type": "Animator", "defaultState": "idle", "playOnEnable": true, "unscaledTime": false,
//    "floats": [{"name": "Speed", "value": 0}], "bools": [{"name": "walk", "value": false}],
//    "states": [{"name": "idle", "clip": "people/idle",
//                "transitions": [{"to": "walk_fwd", "conditions": [{"parameter": "Speed", "greater": 0.1}]}]},
//               {"name": "walk_fwd", "clip": "people/walk",
//                "transitions": [{"to": "idle", "conditions": [{"parameter": "Speed", "less": 0.1}]}]}]}
//   A clip is named, not written out: assets/anim/<clip>.clip.json, read once per run and shared
//   by every animator naming it, which keeps scene files short and one door clip serves every
//   door. A condition holds exactly one test: "greater" or "less" (strictly) for a float, "is"
//   for a bool. A transition with "atEnd": true also waits for its one-shot state to end; with
//   no conditions it is taken as soon as it is looked at (at the end, with atEnd).
//   "defaultState" empty: the first state. A state without a clip holds the pose and never plays.
//
// LOAD CHECK  A track whose path names no node below the animator's node, a clip file that is
//   missing or malformed (keys out of time order ...), a transition to an unknown state, a
//   condition on an unknown parameter, or an unknown default state fails the scene load with
//   one error: `file: node "/Gate": Animator.states[0].clip: ...`.
//
// PLAYING
//   - The animator takes its states' clips and track nodes when it is created (awake); states
//     added or renamed later are not seen.
//   - playOnEnable (default true): each time the animator becomes enabled on an active node it
//     enters its default state from the start (a cut-scene or the airplane plays when its node
//     is activated). false: it waits in its default state, not playing, until `Play` or a
//     transition, and a disable/enable pauses and resumes it.
//   - `Play(state)` enters the state from its start and writes its first pose at once, unless
//     that state is already playing (then it goes on: calling it every frame is harmless). An
//     unknown name logs once per name and is ignored, as do unknown parameter names.
//   - Each frame, in the module's frame call (before start and the fixed steps, so update()
//     and physics see this frame's pose): the current state's transitions are looked at in
//     order and the first whose conditions all hold is taken (one per frame, so two states
//     whose conditions both hold can't loop within a frame); then the state's time advances
//     by the frame's scaled delta (unscaled with `unscaledTime`: a cut-scene shown at time
//     scale 0 freezes unless so marked) and its pose is written to the track nodes' local
//     position, rotation, scale and active flag.
//   - A one-shot state that reaches its length writes its last pose, stops playing (the nodes
//     are free to move again) and raises `ended` with its name after every animator was
//     advanced. A looping state never ends.
//
// No allocation per frame once warm (except the first log line for an unknown name).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/clip.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/node.h"

namespace platform {

class AnimModule;

struct AnimFloat {
  std::string name;
  float value = 0;
  void fields(FieldVisitor& v) {
    v("name", name);
    v("value", value);
  }
};

struct AnimBool {
  std::string name;
  bool value = false;
  void fields(FieldVisitor& v) {
    v("name", name);
    v("value", value);
  }
};

struct AnimCondition {
  std::string parameter;
  std::optional<float> greater;
  std::optional<float> less;
  std::optional<bool> is;
  void fields(FieldVisitor& v) {
    v("parameter", parameter);
    v("greater", greater);
    v("less", less);
    v("is", is);
  }
};

struct AnimTransition {
  std::string to;
  bool atEnd = false;
  std::vector<AnimCondition> conditions;
  void fields(FieldVisitor& v) {
    v("to", to);
    v("atEnd", atEnd);
    v("conditions", conditions);
  }
};

struct AnimState {
  std::string name;
  std::string clip;  // assets/anim/<clip>.clip.json
  std::vector<AnimTransition> transitions;
  void fields(FieldVisitor& v) {
    v("name", name);
    v("clip", clip);
    v("transitions", transitions);
  }
};

class Animator final : public Behaviour {
  BD_TYPE(Animator)
 public:
  std::vector<AnimFloat> floats;
  std::vector<AnimBool> bools;
  std::vector<AnimState> states;
  std::string defaultState;
  bool playOnEnable = true;
  bool unscaledTime = false;

  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;  // 0 for an unknown name
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;    // false for an unknown name
  void Play(const std::string& state);

  // The current state's name; empty before the animator was created or when it has no states.
  const std::string& currentState() const;
  bool isPlaying() const { return playing_; }
  // How far the current state is through its clip, 0..1 (a loop: within the current round).
  float normalizedTime() const;
  // A one-shot state reached its end; the argument is the state's name.
  Event<const std::string&> ended;

  // The first fault of this animator's data against its nodes, as "field: why"; empty when fine.
  std::string check(AnimModule& module) const;

  void fields(FieldVisitor& v) override {
    v("defaultState", defaultState);
    v("playOnEnable", playOnEnable);
    v("unscaledTime", unscaledTime);
    v("floats", floats);
    v("bools", bools);
    v("states", states);
  }
  void inspect(FieldVisitor& v) override;

 protected:
  void awake() override;
  void onEnable() override;

 private:
  friend class AnimModule;
  struct BoundCondition {
    int32_t floatIndex = -1, boolIndex = -1;
    std::optional<float> greater, less;
    std::optional<bool> is;
  };
  struct BoundTransition {
    int32_t to = -1;
    bool atEnd = false;
    std::vector<BoundCondition> conditions;
  };
  struct BoundState {
    std::shared_ptr<const Clip> clip;
    std::vector<Ref<Node>> targets;  // one per clip track; null where the path named no node
    std::vector<BoundTransition> transitions;
  };

  std::string bindInto(AnimModule* module, std::vector<BoundState>& out) const;
  void bind();
  int32_t stateIndex(std::string_view name) const;
  int32_t floatIndex(std::string_view name) const;
  int32_t boolIndex(std::string_view name) const;
  void enter(int32_t state);
  void writePose();
  bool holds(const BoundTransition& t) const;
  // Moves the animator on by one frame; true when a one-shot state just ended.
  bool advance(double seconds);
  void warnOnce(char kind, std::string_view name, const char* what) const;

  std::vector<BoundState> bound_;
  mutable std::vector<std::string> warned_;  // kind letter + name, logged once each
  int32_t default_ = -1;
  int32_t current_ = -1;
  double time_ = 0;
  bool playing_ = false;
  bool ended_ = false;  // the current one-shot state ran to its end
};

// The animation module: registers Animator, checks animators when a scene loads, keeps the
// clips of the run, and advances every live animator once per frame (see PLAYING above).
class AnimModule final : public Module {
 public:
  const char* name() const override { return "anim"; }
  void attach(Engine& engine) override;
  void frame(double unscaledDelta) override;
  void detach(Engine&) override;

  // A clip by name, read from assets/anim/<name>.clip.json on first use and kept for the run.
  // Null with *error ("anim/x.clip.json: tracks[0].keys: ...") when missing or malformed.
  std::shared_ptr<const Clip> clip(std::string_view name, std::string* error = nullptr);

  void track(Animator& animator);

 private:
  struct Loaded {
    std::shared_ptr<const Clip> clip;
    std::string error;
  };
  std::map<std::string, Loaded, std::less<>> clips_;
  std::vector<Ref<Animator>> live_;
  std::vector<std::pair<Ref<Animator>, int32_t>> endedQueue_;
};

}  // namespace platform

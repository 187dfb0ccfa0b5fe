/*
 * Plays keyframe clips on a node and its descendants through a state machine driven by float and
 * bool parameters. An Animator first turns the names in its states, transitions and conditions
 * into indexes and node references, then works from that bound copy while playing. AnimModule
 * caches the clips, keeps the list of enabled animators and advances them once per frame: each may
 * take a transition, moves its time on and writes its pose. Ends of clips are queued during that
 * pass and raised as events only after it, so handlers can't disturb the loop.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/application.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/time.h"

namespace platform {

namespace {

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The parameter of `list` called `name`; null when there is none.
template <class List>
auto* findParameter(List& list, std::string_view name) {
  for (auto& p : list)
    if (p.name == name) return &p;
  // Must have the same pointer type as &p for auto to deduce one return type. decltype doesn't
  // evaluate list[0], so an empty list is fine.
  return static_cast<decltype(&list[0])>(nullptr);
}

}  // namespace

// ---- binding -------------------------------------------------------------------------------

std::string Animator::check(AnimModule& module) const {
  // Binds into a throwaway copy, so checking leaves the playing state untouched; the clips it asks
  // for do stay in the module's cache.
  std::vector<BoundState> scratch;
  return bindInto(&module, scratch);
}

// Fills `out` (one entry per state) and returns the first fault as "field: why"; a faulty piece
// is left unbound (a null clip, a null target, a transition to -1) so the rest still plays.
std::string Animator::bindInto(AnimModule* module, std::vector<BoundState>& out) const {
  std::string fault;
  // Keeps only the first fault, while binding goes on through the remaining pieces.
  auto note = [&](std::string what) {
    if (fault.empty()) fault = std::move(what);
  };
  // Entries share their index with `states`, which lets current_ address both lists.
  out.assign(states.size(), {});
  for (size_t i = 0; i < states.size(); ++i) {
    const AnimState& s = states[i];
    const std::string at = "states[" + std::to_string(i) + "]";
    if (s.name.empty()) note(at + ".name: a state needs a name");
    // Names must be unique because stateIndex returns the first match: a later state with the same
    // name could not be reached by Play or a transition.
    for (size_t j = 0; j < i; ++j)
      if (states[j].name == s.name) note(at + ".name: " + inQuotes(s.name) + " is also the name of states[" + std::to_string(j) + "]");
    BoundState& b = out[i];
    // An empty clip name is no fault; such a state simply has nothing to play.
    if (!s.clip.empty()) {
      std::string why;
      b.clip = module ? module->clip(s.clip, &why) : nullptr;
      if (!module) why = "no animation module in this run";
      if (!b.clip) note(at + ".clip: " + why);
    }
    if (b.clip) {
      // Parallel to the clip's tracks; writePose looks up targets[i] for tracks[i].
      b.targets.resize(b.clip->tracks.size());
      for (size_t t = 0; t < b.clip->tracks.size(); ++t) {
        const std::string& path = b.clip->tracks[t].path;
        Node* target = node() ? node()->find(path) : nullptr;
        if (!target)
          note(at + ".clip: " + inQuotes(s.clip) + " tracks[" + std::to_string(t) + "].path: no node " + inQuotes(path) +
               " below this node");
        b.targets[t] = target;
      }
    }
    b.transitions.resize(s.transitions.size());
    for (size_t k = 0; k < s.transitions.size(); ++k) {
      const AnimTransition& t = s.transitions[k];
      const std::string tat = at + ".transitions[" + std::to_string(k) + "]";
      BoundTransition& bt = b.transitions[k];
      bt.to = stateIndex(t.to);
      bt.atEnd = t.atEnd;
      if (bt.to < 0) note(tat + ".to: no state " + inQuotes(t.to));
      bt.conditions.resize(t.conditions.size());
      for (size_t m = 0; m < t.conditions.size(); ++m) {
        const AnimCondition& c = t.conditions[m];
        const std::string cat = tat + ".conditions[" + std::to_string(m) + "]";
        BoundCondition& bc = bt.conditions[m];
        bc.greater = c.greater;
        bc.less = c.less;
        bc.is = c.is;
        // {greater: 0.1, less: 0.9} counts 2 tests and disables the whole transition. A range is
        // written as two conditions, since all conditions must hold together.
        const int tests = int(c.greater.has_value()) + int(c.less.has_value()) + int(c.is.has_value());
        if (tests != 1) {
          note(cat + ": needs exactly one of \"greater\", \"less\" or \"is\"");
          bt.to = -1;
        } else if (c.is) {
          bc.boolIndex = boolIndex(c.parameter);
          if (bc.boolIndex < 0) note(cat + ".parameter: no bool parameter " + inQuotes(c.parameter));
        } else {
          bc.floatIndex = floatIndex(c.parameter);
          if (bc.floatIndex < 0) note(cat + ".parameter: no float parameter " + inQuotes(c.parameter));
        }
      }
    }
  }
  if (!defaultState.empty() && stateIndex(defaultState) < 0) note("defaultState: no state " + inQuotes(defaultState));
  return fault;
}

void Animator::bind() {
  const std::string fault = bindInto(Engine::currentModule<AnimModule>(), bound_);
  if (!fault.empty()) log::error("Animator " + (node() ? node()->path() : std::string("?")) + ": " + fault);
  // An empty name picks the first state. An unknown one gives -1 here and falls back to state 0 on
  // the next line, so -1 remains only when there are no states.
  default_ = defaultState.empty() ? (states.empty() ? -1 : 0) : stateIndex(defaultState);
  if (default_ < 0 && !states.empty()) default_ = 0;
}

int32_t Animator::stateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int32_t>(i);
  return -1;
}
int32_t Animator::floatIndex(std::string_view name) const {
  for (size_t i = 0; i < floats.size(); ++i)
    if (floats[i].name == name) return static_cast<int32_t>(i);
  return -1;
}
int32_t Animator::boolIndex(std::string_view name) const {
  for (size_t i = 0; i < bools.size(); ++i)
    if (bools[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

// ---- parameters and Play -------------------------------------------------------------------

void Animator::warnOnce(char kind, std::string_view name, const char* what) const {
  // The key is the kind letter plus the name, such as "fSpeed", so SetFloat and GetFloat share one
  // report for the same missing parameter. This keeps a call made every frame from flooding the
  // log.
  for (const auto& w : warned_)
    if (w.size() == name.size() + 1 && w[0] == kind && std::string_view(w).substr(1) == name) return;
  warned_.push_back(kind + std::string(name));
  log::error("Animator " + (node() ? node()->path() : std::string("?")) + ": " + what + " " + inQuotes(name) +
             "; ignored");
}

// Only stores the value; transitions see it at the next advance. Conditions hold indexes into this
// list, so its order must not change after binding.
void Animator::SetFloat(std::string_view name, float value) {
  if (auto* p = findParameter(floats, name)) p->value = value;
  else warnOnce('f', name, "no float parameter");
}
float Animator::GetFloat(std::string_view name) const {
  if (const auto* p = findParameter(floats, name)) return p->value;
  return warnOnce('f', name, "no float parameter"), 0.0f;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (auto* p = findParameter(bools, name)) p->value = value;
  else warnOnce('b', name, "no bool parameter");
}
bool Animator::GetBool(std::string_view name) const {
  if (const auto* p = findParameter(bools, name)) return p->value;
  return warnOnce('b', name, "no bool parameter"), false;
}

void Animator::Play(const std::string& state) {
  // Only a changed number of states triggers a new bind here; editing a state in place does not.
  if (bound_.size() != states.size()) bind();  // played before its node was ever active
  const int32_t i = stateIndex(state);
  if (i < 0) return warnOnce('s', state, "Play: no state");
  // Asking for the state that is already playing doesn't restart it, so Play may be called every
  // frame. A state whose clip has ended does start again.
  if (i == current_ && playing_) return;
  enter(i);
  // Applies time 0 at once instead of waiting for the next frame.
  writePose();
}

const std::string& Animator::currentState() const {
  // Static, so that a reference can be returned when there is no current state.
  static const std::string none;
  return current_ >= 0 && current_ < static_cast<int32_t>(states.size()) ? states[current_].name : none;
}

float Animator::normalizedTime() const {
  if (current_ < 0 || current_ >= static_cast<int32_t>(bound_.size())) return 0;
  const Clip* clip = bound_[current_].clip.get();
  // A clip without length can't be divided by: it reports 0 until it has ended, then 1. Otherwise
  // 0.5 s into a 2 s clip gives 0.25.
  if (!clip || clip->length <= 0) return ended_ ? 1.0f : 0.0f;
  return std::clamp(static_cast<float>(time_ / clip->length), 0.0f, 1.0f);
}

void Animator::inspect(FieldVisitor& v) {
  fields(v);
  // Playback values are handed over as local copies, so a visitor that writes to them doesn't
  // change what plays.
  std::string state = currentState();
  float normalized = normalizedTime();
  bool playing = playing_;
  v("state", state);
  v("normalizedTime", normalized);
  v("playing", playing);
}

// ---- playing -------------------------------------------------------------------------------

void Animator::awake() {
  // Has to come first, because bind computes default_.
  bind();
  current_ = default_;
  playing_ = ended_ = false;
  time_ = 0;
}

void Animator::onEnable() {
  if (auto* module = Engine::currentModule<AnimModule>()) module->track(*this);
  // Enabling again restarts from the default state, while parameters keep their values. With
  // playOnEnable off the animator is still tracked, so transitions out of its current state can
  // start it.
  if (playOnEnable && default_ >= 0) {
    enter(default_);
    writePose();
  }
}

// Doesn't write a pose; the callers do so afterwards. A state without a clip never plays and so
// never ends, which means an atEnd transition can't leave it.
void Animator::enter(int32_t state) {
  current_ = state;
  time_ = 0;
  playing_ = state < static_cast<int32_t>(bound_.size()) && bound_[state].clip != nullptr;
  ended_ = false;
}

// All conditions must hold. A transition with no conditions and atEnd off holds at once.
bool Animator::holds(const BoundTransition& t) const {
  if (t.to < 0 || (t.atEnd && !ended_)) return false;
  for (const auto& c : t.conditions) {
    if (c.boolIndex >= 0) {
      if (bools[c.boolIndex].value != *c.is) return false;
    } else if (c.floatIndex >= 0) {
      const float value = floats[c.floatIndex].value;
      // Both limits are strict: a value of exactly 0.1 fails "greater 0.1". Written as a negated
      // comparison, the test also fails for NaN.
      if (c.greater && !(value > *c.greater)) return false;
      if (c.less && !(value < *c.less)) return false;
    } else {
      return false;  // a condition on a parameter that isn't there never holds
    }
  }
  return true;
}

void Animator::writePose() {
  if (current_ < 0 || current_ >= static_cast<int32_t>(bound_.size())) return;
  const BoundState& s = bound_[current_];
  if (!s.clip) return;
  const Clip& clip = *s.clip;
  const float t = clipTime(clip, time_);
  for (size_t i = 0; i < clip.tracks.size(); ++i) {
    Node* n = s.targets[i].get();
    // The target was not found when binding or has been destroyed since; the other tracks still
    // play.
    if (!n) continue;
    const Track& track = clip.tracks[i];
    switch (track.property) {
      case TrackProperty::Position: n->setLocalPosition(sampleVector(track, t)); break;
      case TrackProperty::Rotation: n->setLocalRotation(sampleRotation(track, t)); break;
      case TrackProperty::Scale: n->setLocalScale(sampleVector(track, t)); break;
      case TrackProperty::Active: n->setActive(sampleActive(track, t)); break;
    }
  }
}

// Returns true only in the call in which a clip reaches its end, which is what makes the module
// queue one ended event.
bool Animator::advance(double seconds) {
  if (current_ < 0 || current_ >= static_cast<int32_t>(bound_.size())) return false;
  // The first transition that holds wins, so their listed order is their priority. At most one is
  // taken per call, and the state entered then advances by the same `seconds`.
  for (const auto& t : bound_[current_].transitions)
    if (holds(t)) {
      enter(t.to);
      break;
    }
  if (!playing_) return false;
  const Clip* clip = bound_[current_].clip.get();
  const double length = clip ? clip->length : 0.0;
  time_ += seconds;
  if (clip && clip->loop && length > 0) {
    // Carries the overshoot into the next round: with length 2, 1.9 + 0.3 = 2.2 becomes 0.2.
    time_ = std::fmod(time_, length);
  } else if (time_ >= length) {
    // Clamped so the exact last pose is written even when a frame oversteps the end. A looping
    // clip of zero length also comes here and ends on its first advance.
    time_ = length;
    writePose();
    // Later calls now stop at the playing_ test, so the end isn't reported twice. atEnd
    // transitions see ended_ from the next call on.
    playing_ = false;
    ended_ = true;
    return true;
  }
  writePose();
  return false;
}

// ---- module --------------------------------------------------------------------------------

void AnimModule::attach(Engine& engine) {
  registerType<Animator>().method("Play", &Animator::Play);
  live_.reserve(64);
  endedQueue_.reserve(16);
  // The module calls check with itself, and an empty string means no fault; components of other
  // types pass that way.
  engine.addLoadCheck([this](const Component& c) -> std::string {
    const auto* animator = dynamic_cast<const Animator*>(&c);
    return animator ? animator->check(*this) : std::string();
  });
}

void AnimModule::detach(Engine&) {
  // Animators that still hold a clip keep it alive through their own shared_ptr.
  live_.clear();
  clips_.clear();
}

// Failures are cached like clips: a missing file is looked for once, and later requests get the
// same error until detach. The name "door/open" reads anim/door/open.clip.json below the assets
// folder.
std::shared_ptr<const Clip> AnimModule::clip(std::string_view name, std::string* error) {
  auto it = clips_.find(name);
  if (it == clips_.end()) {
    Loaded loaded;
    const std::string file = "anim/" + std::string(name) + ".clip.json";
    if (!assets::isAssetName(name)) {
      loaded.error = "clip name " + inQuotes(name) + " must be a relative name below assets/anim, without \"..\"";
    } else if (auto text = assets::readAsset((Application::assetsDir() / file).string())) {
      std::string why;
      loaded.clip = parseClip(*text, std::string(name), &why);
      if (!loaded.clip) loaded.error = file + ": " + why;
    } else {
      loaded.error = file + ": not found in the assets folder";
    }
    it = clips_.emplace(std::string(name), std::move(loaded)).first;
  }
  // Also overwrites the caller's string on success, then with an empty text.
  if (error) *error = it->second.error;
  return it->second.clip;
}

void AnimModule::track(Animator& animator) {
  const Ref<Animator> ref(&animator);
  // An animator disabled and enabled again before the next clean-up is still listed; a second
  // entry would advance it twice per frame.
  if (std::find(live_.begin(), live_.end(), ref) == live_.end()) live_.push_back(ref);
}

void AnimModule::frame(double unscaledDelta) {
  // A time scale of 0 freezes the animators on scaled time, while those with unscaledTime keep
  // running.
  const double scaledDelta = unscaledDelta * Time::timeScale();
  // Index loop: a clip that activates a node may enable another animator, which joins the list.
  for (size_t i = 0; i < live_.size(); ++i) {
    Animator* a = live_[i].get();
    if (!a || !a->isActiveAndEnabled()) continue;
    // The state index is stored with the event, since a handler run earlier may move this animator
    // to another state before its own event is raised.
    if (a->advance(a->unscaledTime ? unscaledDelta : scaledDelta)) endedQueue_.emplace_back(live_[i], a->current_);
  }
  // Done after the loop so that no index shifts during it. A disabled animator dropped here comes
  // back through onEnable.
  std::erase_if(live_, [](const Ref<Animator>& r) {
    const Animator* a = r.get();
    return !a || !a->isActiveAndEnabled();
  });
  // After every pose was written: a handler may play, activate or destroy what it likes.
  for (size_t i = 0; i < endedQueue_.size(); ++i) {
    // Resolved again for each entry, because an earlier handler may have destroyed this animator.
    Animator* a = endedQueue_[i].first.get();
    const int32_t state = endedQueue_[i].second;
    if (a && state >= 0 && state < static_cast<int32_t>(a->states.size())) a->ended.raise(a->states[state].name);
  }
  endedQueue_.clear();
}

}  // namespace platform

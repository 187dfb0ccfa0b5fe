// Audio sources.
//
// An AudioSource plays one clip, once or looping, at its pitch (its playback speed). Play state is kept here from the clip's
// length and the unscaled frame clock, so headless runs and tests see the same `isPlaying()` a
// person would hear; a device backend (the window build) only mixes what is playing. While the
// global audio pause (listener.h) is on, positions stand still.
//
// The engine's AudioModule keeps the playing sources and the pause, and moves every playing
// source on at the start of each frame. Without it sources still keep their play flag but never
// advance.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/listener.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"

namespace platform {

class AudioSource;

class AudioModule final : public Module {
 public:
  const char* name() const override { return "audio"; }
  void attach(Engine&) override;
  void frame(double unscaledDelta) override;

  void startPlaying(AudioSource& source);
  // Sources playing right now, for a device backend to mix.
  const std::vector<Ref<AudioSource>>& playingSources() const { return playing_; }
  bool paused = false;  // the global audio pause (listener.h)

 private:
  std::vector<Ref<AudioSource>> playing_;
};

class AudioSource final : public Behaviour {
  BD_TYPE(AudioSource)
 public:
  AudioClip clip;
  bool loop = false;
  bool playOnAwake = false;
  float volume = 1.0f;
  bool mute = false;
  // Playback speed: 2 plays the clip twice as fast and an octave higher. It may change while
  // playing (an engine's note); playbackRate() is what is used, kept to 0.1 .. 4.
  float pitch = 1.0f;
  float playbackRate() const { return pitch >= 0.1f ? (pitch <= 4.0f ? pitch : 4.0f) : (pitch > 0 ? 0.1f : 1.0f); }

  void play();  // from the start; cuts off what was playing
  void stop();
  bool isPlaying() const { return playing_; }
  double position() const { return position_; }
  // Rises with every play(), so a mixer tells a restart from a clip that plays on.
  uint32_t playCount() const { return playCount_; }

  void fields(FieldVisitor& v) override {
    v("clip", clip);
    v("loop", loop);
    v("playOnAwake", playOnAwake);
    v("volume", volume);
    v("mute", mute);
    v("pitch", pitch);
  }
  void inspect(FieldVisitor& v) override {
    fields(v);
    v("isPlaying", playing_);
  }

 protected:
  void awake() override;
  void onDisable() override;

 private:
  friend class AudioModule;
  bool playing_ = false;
  double position_ = 0;
  uint32_t playCount_ = 0;
};


}  // namespace platform

// Audio sources.
//
// An AudioSource plays one clip, once or looping. Play state is kept here from the clip's
// length and the unscaled frame clock, so headless runs and tests see the same `isPlaying()` a
// person would hear; a device backend (the window build) only mixes what is playing. While the
// global audio pause (listener.h) is on, positions stand still.
#pragma once

#include "platform/audio/listener.h"
#include "platform/core/node.h"

namespace platform {

void audioAdvance(double seconds);

class AudioSource final : public Behaviour {
  BD_TYPE(AudioSource)
 public:
  AudioClip clip;
  bool loop = false;
  bool playOnAwake = false;
  float volume = 1.0f;
  bool mute = false;

  void play();  // from the start; cuts off what was playing
  void stop();
  bool isPlaying() const { return playing_; }
  double position() const { return position_; }

  void fields(FieldVisitor& v) override {
    v("clip", clip);
    v("loop", loop);
    v("playOnAwake", playOnAwake);
    v("volume", volume);
    v("mute", mute);
  }
  void inspect(FieldVisitor& v) override {
    fields(v);
    v("isPlaying", playing_);
  }

 protected:
  void awake() override;
  void onDisable() override;

 private:
  friend void audioAdvance(double);
  bool playing_ = false;
  double position_ = 0;
};

namespace audio {
// Moves every playing source on by `seconds` (the engine calls it once per frame).
void advance(double seconds);
// Sources playing right now, for a device backend to mix.
const std::vector<Ref<AudioSource>>& playingSources();
}  // namespace audio

}  // namespace platform

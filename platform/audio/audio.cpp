/*
 * Keeps each source's play state on the frame clock. Playing a source that has a clip enters it in
 * the module's list, and frame() moves listed sources on by seconds times playback rate. Stopping
 * only clears the flag; the entry leaves in the sweep that ends the next frame().
 */
#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/core/registry.h"

namespace platform {

void AudioSource::awake() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::play() {
  position_ = 0;
  ++playCount_;
  if (!clip) {
    playing_ = false;
    return;
  }
  if (auto* audio = Engine::currentModule<AudioModule>()) audio->startPlaying(*this);
  playing_ = true;
}

void AudioSource::stop() {
  playing_ = false;
  position_ = 0;
}

void AudioModule::attach(Engine&) {
  registerType<AudioSource>().method("Play", &AudioSource::play).method("Stop", &AudioSource::stop);
  playing_.reserve(16);
}

void AudioModule::startPlaying(AudioSource& source) {
  const Ref<AudioSource> ref(&source);
  if (std::find(playing_.begin(), playing_.end(), ref) == playing_.end()) playing_.push_back(ref);
}

void AudioModule::frame(double seconds) {
  for (auto& ref : playing_) {
    AudioSource* s = ref.get();
    if (!s || !s->playing_ || paused) continue;
    s->position_ += seconds * s->playbackRate();
    if (s->clip && s->position_ >= s->clip->length) {
      // The overshoot carries into the next round: in a 2 s clip, 1.9 + 0.3 lands on 0.2. A
      // zero-length clip ends even when looping, since the subtraction would never finish.
      if (s->loop && s->clip->length > 0)
        while (s->position_ >= s->clip->length) s->position_ -= s->clip->length;
      else
        s->playing_ = false;
    }
  }
  std::erase_if(playing_, [](const Ref<AudioSource>& r) {
    const AudioSource* s = r.get();
    return !s || !s->isPlaying();
  });
}

namespace AudioListener {
void setPause(bool paused) {
  if (auto* audio = Engine::currentModule<AudioModule>()) audio->paused = paused;
}
bool pause() {
  auto* audio = Engine::currentModule<AudioModule>();
  return audio && audio->paused;
}
}  // namespace AudioListener

}  // namespace platform

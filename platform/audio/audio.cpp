#include "platform/audio/audio.h"

#include <algorithm>

namespace platform {

namespace {
std::vector<Ref<AudioSource>> g_playing;
}

void AudioSource::awake() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::play() {
  position_ = 0;
  if (!clip) {
    playing_ = false;
    return;
  }
  const Ref<AudioSource> self(this);
  if (std::find(g_playing.begin(), g_playing.end(), self) == g_playing.end()) g_playing.push_back(self);
  playing_ = true;
}

void AudioSource::stop() {
  playing_ = false;
  position_ = 0;
}

void audioAdvance(double seconds) {
  const bool paused = AudioListener::pause();
  for (auto& ref : g_playing) {
    AudioSource* s = ref.get();
    if (!s || !s->playing_) continue;
    if (paused) continue;
    s->position_ += seconds;
    if (s->clip && s->position_ >= s->clip->length) {
      if (s->loop && s->clip->length > 0)
        while (s->position_ >= s->clip->length) s->position_ -= s->clip->length;
      else
        s->playing_ = false;
    }
  }
  std::erase_if(g_playing, [](const Ref<AudioSource>& r) {
    const AudioSource* s = r.get();
    return !s || !s->isPlaying();
  });
}

namespace audio {
void advance(double seconds) { audioAdvance(seconds); }
const std::vector<Ref<AudioSource>>& playingSources() { return g_playing; }
}  // namespace audio

}  // namespace platform

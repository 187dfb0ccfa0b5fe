/*
 * Sends the playing sources to an SDL sound device. Each render fills a snapshot on the engine's
 * side and swaps it into a shared slot; SDL's callback, on its own thread, swaps the newest one
 * out and mixes it. The mutex guards just the shared slot and its fresh flag, so neither side
 * waits while the other gathers or mixes.
 */
#include "platform/audio/audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "platform/audio/audio.h"
#include "platform/core/log.h"

namespace platform {

namespace {
// Swaps the buffers themselves: no copy, no allocation, capacities travel with them.
template <class S>
void swapSnapshots(S& a, S& b) {
  a.voices.swap(b.voices);
  std::swap(a.paused, b.paused);
}
}  // namespace

AudioDeviceModule::AudioDeviceModule() {
  // The three buffers trade places through swaps, so each needs the full capacity; with the cap in
  // publish, pushing voices then never reallocates.
  for (Snapshot* s : {&pending_, &shared_, &playing_}) s->voices.reserve(kMaxVoices);
}

AudioDeviceModule::~AudioDeviceModule() { close(); }

void AudioDeviceModule::attach(Engine& engine) {
  engine_ = &engine;
  open();
}

void AudioDeviceModule::detach(Engine&) {
  close();
  engine_ = nullptr;
}

void AudioDeviceModule::render(double) {
  if (isOpen()) publish();
}

bool AudioDeviceModule::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::info(std::string("audio: no sound device (") + SDL_GetError() + "); playing silently");
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDeviceModule::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // A change of sample format is not allowed, so SDL converts if needed and the callback can count
  // on 16-bit samples. Rate, channels and buffer size may differ, which is why format_ is taken
  // from `have`.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have,
      SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (id == 0 || have.freq <= 0 || have.channels == 0) {
    log::info(std::string("audio: no sound device (") + SDL_GetError() + "); playing silently");
    if (id != 0) SDL_CloseAudioDevice(id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_ = id;
  format_ = {.rate = have.freq, .channels = have.channels};
  const char* driver = SDL_GetCurrentAudioDriver();
  log::info("audio: playing through " + std::string(driver ? driver : "?") + " at " + std::to_string(have.freq) +
            " Hz, " + std::to_string(have.channels) + " channels");
  // SDL opens a device paused. It is started last because the callback reads format_.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDeviceModule::close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for a running callback; none starts after it
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(0) == 0) SDL_Quit();  // the last of SDL: its D-Bus connection goes too
}

void AudioDeviceModule::publish() {
  // Clearing here drops the clips of a snapshot the audio thread gave back, on this thread.
  pending_.voices.clear();
  const AudioModule* audio = engine_ ? engine_->module<AudioModule>() : nullptr;
  pending_.paused = audio && audio->paused;
  if (audio)
    for (const Ref<AudioSource>& ref : audio->playingSources()) {
      const AudioSource* s = ref.get();
      if (!s || !s->isPlaying() || !s->clip) continue;
      // Past the cap, sources later in the list are left out of this snapshot.
      if (pending_.voices.size() == kMaxVoices) break;
      const Handle h = s->handle();
      const float volume = s->volume > 0 ? std::min(s->volume, 1.0f) : 0.0f;  // NaN too: silent
      // The key joins slot index and generation: index 3, generation 1 gives 0x300000001. A muted
      // source is still sent, with gain 0.
      pending_.voices.push_back({.clip = s->clip,
                                 .key = (uint64_t{h.index} << 32) | h.generation,
                                 .play = s->playCount(),
                                 .position = s->position(),
                                 .gain = s->mute ? 0.0f : volume,
                                 .loop = s->loop});
    }
  std::lock_guard lock(mutex_);
  // If the callback has not taken the last snapshot, it comes back here unread and is cleared by
  // the next publish: the newest wins.
  swapSnapshots(pending_, shared_);
  fresh_ = true;
}

void AudioDeviceModule::callback(void* self, uint8_t* stream, int bytes) {
  auto* device = static_cast<AudioDeviceModule*>(self);
  // 4096 bytes in stereo are 1024 frames of two 2-byte samples. open() refuses a device with 0
  // channels, so the divisor is not zero.
  const size_t frames = static_cast<size_t>(bytes) / (sizeof(int16_t) * static_cast<size_t>(device->format_.channels));
  device->fill(reinterpret_cast<int16_t*>(stream), frames);
}

void AudioDeviceModule::fill(int16_t* out, size_t frames) {
  {
    std::lock_guard lock(mutex_);
    if (fresh_) {
      swapSnapshots(playing_, shared_);
      // After the swap shared_ holds the snapshot mixed until now, so this has to run before the
      // lock is released and publish can take it.
      audio::carryPositions(shared_.voices, playing_.voices, kMaxVoices);
      fresh_ = false;
    }
  }
  // Mixing needs no lock, as playing_ is touched by the callback alone while the device runs. With
  // nothing fresh, the same snapshot is mixed again.
  audio::mixVoices(playing_.voices, playing_.paused, format_,
                   std::span<int16_t>(out, frames * static_cast<size_t>(format_.channels)), frames);
}

}  // namespace platform

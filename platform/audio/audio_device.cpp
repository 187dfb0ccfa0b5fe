#include "platform/audio/audio_device.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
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

// ALSA prints every step of a failed lookup to stderr (eight lines for a machine without a
// sound card). SDL loads the same libasound, so its handler is ours: while the device opens, the
// messages are kept and the last one joins the one "no sound device" line; afterwards (from the
// audio thread too) each is one log entry.
std::mutex alsaMutex;
std::string* alsaOpening = nullptr;  // guarded by alsaMutex: where messages go during open()

void onAlsaMessage(const char* file, int line, const char* function, int err, const char* format, ...) {
  (void)file, (void)line, (void)function;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string message = text;
  if (err) message += std::string(": ") + snd_strerror(err);
  std::lock_guard lock(alsaMutex);
  if (alsaOpening) *alsaOpening = std::move(message);
  else log::info("audio: ALSA: " + message);
}

// Keeps ALSA's messages for the one line open() writes while it lives.
class AlsaMessagesKept {
 public:
  AlsaMessagesKept() {
    snd_lib_error_set_handler(&onAlsaMessage);
    std::lock_guard lock(alsaMutex);
    alsaOpening = &last_;
  }
  ~AlsaMessagesKept() {
    std::lock_guard lock(alsaMutex);
    alsaOpening = nullptr;
  }
  AlsaMessagesKept(const AlsaMessagesKept&) = delete;
  AlsaMessagesKept& operator=(const AlsaMessagesKept&) = delete;
  // "; libasound: the last message" or nothing.
  std::string detail() {
    std::lock_guard lock(alsaMutex);
    return last_.empty() ? std::string() : "; libasound: " + last_;
  }

 private:
  std::string last_;
};

void logNoDevice(AlsaMessagesKept& alsa) {
  log::info(std::string("audio: no sound device (") + SDL_GetError() + alsa.detail() + "); playing silently");
}
}  // namespace

AudioDeviceModule::AudioDeviceModule() {
  // The three buffers trade places through swaps, so each needs the full capacity; with the cap in
  // publish, pushing voices then never reallocates.
  for (Snapshot* s : {&pending_, &shared_, &playing_}) s->voices.reserve(kMaxVoices);
}

AudioDeviceModule::~AudioDeviceModule() { close(); }

void AudioDeviceModule::attach(Engine& engine) { engine_ = &engine; }

void AudioDeviceModule::frame(double) {
  if (tried_) return;
  tried_ = true;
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
  AlsaMessagesKept alsa;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logNoDevice(alsa);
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
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have,
      SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (id == 0 || have.freq <= 0 || have.channels == 0) {
    logNoDevice(alsa);
    if (id != 0) SDL_CloseAudioDevice(id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_ = id;
  format_ = {.rate = have.freq, .channels = have.channels};
  const char* driver = SDL_GetCurrentAudioDriver();
  log::info("audio: playing through " + std::string(driver ? driver : "?") + " at " + std::to_string(have.freq) +
            " Hz, " + std::to_string(have.channels) + " channels");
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
      if (pending_.voices.size() == kMaxVoices) break;
      const Handle h = s->handle();
      const float volume = s->volume > 0 ? std::min(s->volume, 1.0f) : 0.0f;  // NaN too: silent
      pending_.voices.push_back({.clip = s->clip,
                                 .key = (uint64_t{h.index} << 32) | h.generation,
                                 .play = s->playCount(),
                                 .position = s->position(),
                                 .pitch = s->playbackRate(),
                                 .gain = s->mute ? 0.0f : volume,
                                 .loop = s->loop});
    }
  std::lock_guard lock(mutex_);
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

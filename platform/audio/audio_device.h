// The sound device: an SDL2 audio device that plays what the AudioModule says is playing.
//
// AudioDeviceModule is added after the AudioModule on runs that are not headless (runtime.h).
// It opens the device on its first frame, not on attach: by then the window is open (the app adds
// it after the standard modules), so a run that has no display ends with that one message and
// never wakes the sound system. It starts SDL's audio subsystem only (SDL_InitSubSystem(
// SDL_INIT_AUDIO); the window starts its own) and opens the default device, asking for 48 kHz
// 16-bit stereo and taking the rate and channel count the device prefers. Where none opens (no
// sound server, a display-only machine, a driver that fails), it logs one info line, which
// carries ALSA's last complaint (ALSA's own printing to stderr is routed to the log), and stays
// closed: sources keep their play state from the frame clock as on a headless run, and nothing
// else changes. Detach closes the device and quits the audio subsystem, only if it started it.
//
// Threads: SDL calls the mixer on its own audio thread. Each frame, after every behaviour ran
// (`render`), the main thread copies what plays (clip, position, volume, mute, loop, and the
// global pause) into a snapshot of fixed capacity and swaps it, under a mutex held for a swap,
// into a shared slot; the audio thread swaps the newest snapshot out of that slot and mixes it
// (mixer.h), playing on from its own positions between snapshots. The audio thread never
// touches an engine object, never allocates, and never drops the last hold on a clip: snapshots
// it is done with go back to the main thread through the same slot. At most kMaxVoices sources sound at once; further ones keep their play state unheard.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/core/engine.h"

namespace platform {

class AudioDeviceModule final : public Module {
 public:
  static constexpr size_t kMaxVoices = 32;

  AudioDeviceModule();
  ~AudioDeviceModule() override;
  const char* name() const override { return "audio-device"; }
  void attach(Engine& engine) override;
  void frame(double unscaledDelta) override;
  void render(double alpha) override;
  void detach(Engine& engine) override;

  // True while a device is open (from the first frame on); the format it plays at.
  bool isOpen() const { return device_ != 0; }
  audio::MixFormat format() const { return format_; }

 private:
  struct Snapshot {
    std::vector<audio::MixVoice> voices;  // capacity kMaxVoices, never grown
    bool paused = false;
  };

  bool open();
  void close();
  void publish();
  static void callback(void* self, uint8_t* stream, int bytes);
  void fill(int16_t* out, size_t frames);

  Engine* engine_ = nullptr;
  bool tried_ = false;  // open() ran (on the first frame)
  uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 when closed
  audio::MixFormat format_;

  Snapshot pending_;  // main thread: filled each frame
  std::mutex mutex_;
  Snapshot shared_;  // guarded by mutex_: the newest snapshot, or the one the audio thread gave back
  bool fresh_ = false;  // guarded by mutex_: shared_ is newer than what the audio thread plays
  Snapshot playing_;  // audio thread only (while the device is open)
};

}  // namespace platform

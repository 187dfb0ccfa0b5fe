// The software mixer behind the audio device: pure functions over plain data, so the device's
// callback thread and the tests run the same code.
//
// A MixVoice is one playing source as the main thread last saw it: its clip (held, so the
// samples outlive the source), where in the clip it is, its gain (0 when muted) and whether it
// loops. `mixVoices` writes `frames` frames of interleaved 16-bit output at `format`, summing
// every voice at its position, resampled linearly from the clip's rate times the voice's pitch to the output rate; a
// mono clip goes to every output channel, a stereo clip to left and right (and their mean on a
// mono output). The sum is clipped to the 16-bit range, never wrapped. Each voice's position
// moves on by the time written; a one-shot voice that reaches its clip's end is marked `ended`
// and falls silent, a looping one wraps (inside one buffer if it has to). While `paused`, the
// output is silence and no position moves.
//
// `carryPositions` joins a new snapshot to the voices the device has been playing. A voice that
// is the same play of the same source (same `key`, `play` and clip) keeps the device's own
// position: the device's clock is the one a person hears, so playback runs on smoothly between
// snapshots and never skips back to the frame clock, which runs behind when frames are slow. A
// new play starts where the snapshot says; one that joins past its clip's start fades in over
// kRampSeconds instead of starting with a step. A voice that left the snapshot (stopped, or
// ended by the frame clock a moment before the device got there) stays `stopping` and fades out
// over kRampSeconds, if `next` has room below `capacity`.
//
// Neither function allocates; both are safe on a real-time audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/assets.h"

namespace platform::audio {

struct MixFormat {
  int rate = 48000;
  int channels = 2;
};

struct MixVoice {
  AudioClip clip;
  uint64_t key = 0;   // the source's identity (its handle)
  uint32_t play = 0;  // which play of that source (AudioSource::playCount)
  double position = 0;  // seconds into the clip
  float pitch = 1.0f;   // clip seconds played per second of output
  float gain = 1.0f;    // volume; 0 when muted
  bool loop = false;
  bool ended = false;  // a one-shot that reached its end, or a stopping voice faded out
  float ramp = 1.0f;   // fade level, 0..1
  bool stopping = false;  // gone from the snapshot: fading out
};

inline constexpr double kRampSeconds = 0.005;

// `out` holds at least frames * format.channels samples.
void mixVoices(std::span<MixVoice> voices, bool paused, MixFormat format, std::span<int16_t> out, size_t frames);

void carryPositions(std::span<const MixVoice> previous, std::vector<MixVoice>& next, size_t capacity);

}  // namespace platform::audio

/*
 * Mixes voices into 16-bit output and hands their playback state from one snapshot to the next.
 * mixVoices() adds up the voices for each output frame, then moves every audible voice on once for
 * the whole buffer. carryPositions() gives a new snapshot the positions and fade levels already
 * reached, and keeps dropped voices as stopping ones, which mixVoices() fades to zero and marks
 * ended.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {

namespace {

// Channel `ch` (0 or 1; a mono clip answers its one channel for both) of clip frame `i`. The
// frame after the last is the first again for a loop and silence for a one-shot, so a loop's
// seam interpolates across and a one-shot fades into its end.
float frameSample(const AudioClipAsset& clip, size_t frames, size_t i, bool loop, int ch) {
  if (i >= frames) {
    if (!loop) return 0.0f;
    i %= frames;
  }
  const size_t c = clip.channels > 1 ? static_cast<size_t>(std::min(ch, 1)) : 0;
  return static_cast<float>(clip.samples[i * static_cast<size_t>(clip.channels) + c]);
}

size_t clipFrames(const AudioClipAsset& clip) {
  return clip.channels > 0 ? clip.samples.size() / static_cast<size_t>(clip.channels) : 0;
}

bool audible(const MixVoice& v) {
  return v.clip && !v.ended && v.clip->sampleRate > 0 && clipFrames(*v.clip) > 0;
}

}  // namespace

void mixVoices(std::span<MixVoice> voices, bool paused, MixFormat format, std::span<int16_t> out, size_t frames) {
  std::fill(out.begin(), out.end(), int16_t{0});
  // The buffer is already silent here, and positions and fades stay put, so a paused voice resumes
  // where it was.
  if (paused || format.rate <= 0 || format.channels <= 0) return;
  const size_t channels = static_cast<size_t>(format.channels);
  frames = std::min(frames, out.size() / channels);
  const double outStep = 1.0 / format.rate;
  const float rampStep = static_cast<float>(1.0 / (kRampSeconds * format.rate));
  // The fade level of `v` at output frame `i` of this buffer.
  auto rampAt = [rampStep](const MixVoice& v, size_t i) {
    const float moved = rampStep * static_cast<float>(i);
    return std::clamp(v.stopping ? v.ramp - moved : v.ramp + moved, 0.0f, 1.0f);
  };

  for (size_t i = 0; i < frames; ++i) {
    float left = 0, right = 0;
    for (const MixVoice& v : voices) {
      // Silent voices, NaN gain included, add nothing but still advance in the loop after the mix,
      // so a muted source keeps its place.
      if (!audible(v) || !(v.gain > 0)) continue;
      const AudioClipAsset& clip = *v.clip;
      const size_t n = clipFrames(clip);
      // Worked out from the buffer's start, so rounding doesn't build up: position 0.5 s, pitch 2,
      // output frame 480 at 48000 Hz gives 0.52 s, clip frame 22932 at 44100 Hz.
      double at = (v.position + static_cast<double>(i) * outStep * v.pitch) * clip.sampleRate;  // in clip frames
      if (v.loop)
        at = std::fmod(at, static_cast<double>(n));
      else if (at >= static_cast<double>(n))
        continue;
      const size_t k = static_cast<size_t>(at);
      const float t = static_cast<float>(at - static_cast<double>(k));
      const float gain = v.gain * rampAt(v, i);
      for (int ch = 0; ch < 2; ++ch) {
        const float a = frameSample(clip, n, k, v.loop, ch);
        const float b = frameSample(clip, n, k + 1, v.loop, ch);
        (ch == 0 ? left : right) += gain * (a + (b - a) * t);
      }
    }
    int16_t* frame = &out[i * channels];
    auto clip16 = [](float s) { return static_cast<int16_t>(std::lround(std::clamp(s, -32768.0f, 32767.0f))); };
    // With more than two channels, the rest keep the zeros filled in above.
    if (channels == 1) {
      frame[0] = clip16((left + right) * 0.5f);
    } else {
      frame[0] = clip16(left);
      frame[1] = clip16(right);
    }
  }

  const double elapsed = static_cast<double>(frames) * outStep;
  for (MixVoice& v : voices) {
    if (!audible(v)) continue;
    const double length = static_cast<double>(clipFrames(*v.clip)) / v.clip->sampleRate;
    v.position += elapsed * v.pitch;
    v.ramp = rampAt(v, frames);
    if (v.stopping && v.ramp <= 0) {
      v.ended = true;
    } else if (v.loop) {
      v.position = std::fmod(v.position, length);
    } else if (v.position >= length) {
      v.position = length;
      v.ended = true;
    }
  }
}

namespace {
// The play count is part of the match, so a restarted source is a new voice and its old sound
// fades out beside it.
bool samePlay(const MixVoice& a, const MixVoice& b) { return a.key == b.key && a.play == b.play && a.clip == b.clip; }
}  // namespace

void carryPositions(std::span<const MixVoice> previous, std::vector<MixVoice>& next, size_t capacity) {
  const size_t given = next.size();
  for (size_t i = 0; i < given; ++i) {
    MixVoice& n = next[i];
    const auto p = std::find_if(previous.begin(), previous.end(), [&](const MixVoice& v) { return samePlay(v, n); });
    if (p != previous.end() && !p->stopping) {
      n.position = p->position;
      n.ended = p->ended;
      n.ramp = p->ramp;
    } else {
      // A voice joining mid-clip fades in to avoid a click; one at position 0 starts at full
      // level, keeping its attack.
      n.ramp = n.position > 0 ? 0.0f : 1.0f;
    }
  }
  for (const MixVoice& p : previous) {
    if (p.ended || next.size() >= capacity) continue;
    const auto end = next.begin() + static_cast<std::ptrdiff_t>(given);
    // A voice already stopping is kept even if its play is back in the snapshot: the old one
    // finishes its fade while the new one rises.
    if (std::any_of(next.begin(), end, [&](const MixVoice& v) { return samePlay(v, p); }) && !p.stopping) continue;
    next.push_back(p);
    next.back().stopping = true;
  }
}

}  // namespace platform::audio

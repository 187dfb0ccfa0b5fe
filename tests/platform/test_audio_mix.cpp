// The software mixer as a pure function: small hand-made clips in, 16-bit frames out.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"

namespace {

using platform::AudioClip;
using platform::AudioClipAsset;
using platform::audio::carryPositions;
using platform::audio::MixFormat;
using platform::audio::mixVoices;
using platform::audio::MixVoice;

// Length is in seconds: samples over channels gives frames, and frames over rate gives time. Four
// stereo samples at 4 Hz are 4 / 2 / 4 = 0.5 s. The cast to double comes first so that short clips
// don't truncate to zero; channels and rate must not be zero.
AudioClip clipOf(int rate, int channels, std::vector<int16_t> samples) {
  auto c = std::make_shared<AudioClipAsset>();
  c->name = "test";
  c->sampleRate = rate;
  c->channels = channels;
  c->samples = std::move(samples);
  c->length = static_cast<double>(c->samples.size()) / channels / rate;
  return c;
}

// Mono, so the frame count is also the sample count: 8 frames at 4 Hz last 2 s. With a flat
// signal, the output depends on gain, ramps and clipping but not on the exact read position.
AudioClip constant(int rate, int frames, int16_t value) {
  return clipOf(rate, 1, std::vector<int16_t>(static_cast<size_t>(frames), value));
}

// The position is in seconds, not frames. Fields not named here, such as the key, play and ramp,
// keep their MixVoice defaults, so tests that depend on them set them afterwards.
MixVoice voice(AudioClip clip, float gain = 1.0f, bool loop = false, double position = 0) {
  return {.clip = std::move(clip), .position = position, .gain = gain, .loop = loop};
}

MixVoice pitched(MixVoice v, float pitch) {
  v.pitch = pitch;
  return v;
}

// One row of the table. The expected samples must number frames times the format's channels, and
// positionsAfter needs one entry in seconds for each voice, including a voice with no clip.
struct MixCase {
  std::string name;
  std::vector<MixVoice> voices;
  bool paused;
  MixFormat format;
  size_t frames;
  std::vector<int16_t> expected;  // interleaved
  std::vector<double> positionsAfter;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of a dump of the struct's bytes.
void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }

class Mix : public testing::TestWithParam<MixCase> {};

TEST_P(Mix, WritesTheExpectedFramesAndMovesPositions) {
  // A copy, because the parameter is const and mixing advances the positions inside the voices.
  MixCase c = GetParam();
  // The filler is a value no case expects, so a sample that the mixer left untouched, or added to
  // instead of overwriting, fails the comparison. This matters most where silence is expected.
  std::vector<int16_t> out(c.frames * static_cast<size_t>(c.format.channels), 1234);
  mixVoices(c.voices, c.paused, c.format, out, c.frames);
  EXPECT_EQ(out, c.expected);
  // Fatal on a mismatch, since the loop below indexes positionsAfter by voice.
  ASSERT_EQ(c.voices.size(), c.positionsAfter.size());
  for (size_t i = 0; i < c.voices.size(); ++i)
    EXPECT_NEAR(c.voices[i].position, c.positionsAfter[i], 1e-9) << "voice " << i;
}

// At 4 Hz in and out one frame is 0.25 s: positions below read in quarter seconds.
const MixFormat kMono4{.rate = 4, .channels = 1};
const MixFormat kStereo4{.rate = 4, .channels = 2};

// Some rows hide arithmetic. The clipping case sums to 59800 and gives 32767; clipping after each
// voice would give 32767 - 200 = 32567. The loop is 0.75 s long and goes from 0.25 to 1.5 s, two
// whole lengths, so it ends at 0. The one-shot stops at its length, 0.75, not at 1.25. The 2 Hz
// clip advances half a source frame per output frame, hence 0, 500, 1000, 1500.
INSTANTIATE_TEST_SUITE_P(
    Table, Mix,
    testing::Values(
        MixCase{"TwoSourcesAreSummed", {voice(constant(4, 8, 1000)), voice(constant(4, 8, 300))}, false, kMono4, 2,
                {1300, 1300}, {0.5, 0.5}},
        MixCase{"TheSumIsClippedNotWrapped",
                {voice(constant(4, 8, 30000)), voice(constant(4, 8, 30000)), voice(constant(4, 8, -200))}, false,
                kMono4, 1, {32767}, {0.25, 0.25, 0.25}},
        MixCase{"NegativeSumsClipToo", {voice(constant(4, 8, -30000)), voice(constant(4, 8, -30000))}, false, kMono4, 1,
                {-32768}, {0.25, 0.25}},
        MixCase{"VolumeScales", {voice(constant(4, 8, 1000), 0.5f)}, false, kMono4, 2, {500, 500}, {0.5}},
        MixCase{"AMutedSourceIsSilentButMovesOn", {voice(constant(4, 8, 1000), 0.0f), voice(constant(4, 8, 7))}, false,
                kMono4, 2, {7, 7}, {0.5, 0.5}},
        MixCase{"PauseIsSilenceAndHoldsPositions", {voice(constant(4, 8, 1000), 1.0f, false, 0.5)}, true, kMono4, 3,
                {0, 0, 0}, {0.5}},
        MixCase{"ALoopWrapsInsideOneBuffer", {voice(clipOf(4, 1, {10, 20, 30}), 1.0f, true, 0.25)}, false, kMono4, 5,
                {20, 30, 10, 20, 30}, {0.0}},
        MixCase{"AOneShotEndsInsideTheBuffer", {voice(clipOf(4, 1, {10, 20, 30}), 1.0f, false, 0.25)}, false, kMono4,
                4, {20, 30, 0, 0}, {0.75}},
        MixCase{"AMonoClipFillsBothChannels", {voice(clipOf(4, 1, {100, -100}))}, false, kStereo4, 2,
                {100, 100, -100, -100}, {0.5}},
        MixCase{"AStereoClipKeepsItsSides", {voice(clipOf(4, 2, {100, -50, 200, -60}))}, false, kStereo4, 2,
                {100, -50, 200, -60}, {0.5}},
        MixCase{"AStereoClipOnAMonoOutputIsTheMean", {voice(clipOf(4, 2, {100, -50, 200, 0}))}, false, kMono4, 2,
                {25, 100}, {0.5}},
        MixCase{"UpsamplingInterpolatesLinearly", {voice(clipOf(2, 1, {0, 1000, 2000}))}, false, kMono4, 4,
                {0, 500, 1000, 1500}, {1.0}},
        MixCase{"MoreOutputChannelsThanTwoGetSilenceBeyondTheSides", {voice(clipOf(4, 1, {100}))}, false,
                MixFormat{.rate = 4, .channels = 4}, 1, {100, 100, 0, 0}, {0.25}},
        MixCase{"PitchTwoPlaysEveryOtherFrameAndMovesTwiceAsFar",
                {pitched(voice(clipOf(4, 1, {10, 20, 30, 40, 50, 60})), 2.0f)}, false, kMono4, 3, {10, 30, 50}, {1.5}},
        MixCase{"HalfPitchInterpolatesBetweenFrames", {pitched(voice(clipOf(4, 1, {0, 100, 200}), 1.0f, true), 0.5f)},
                false, kMono4, 4, {0, 50, 100, 150}, {0.5}},
        MixCase{"AVoiceWithoutAClipIsSkipped", {voice(nullptr), voice(constant(4, 4, 5))}, false, kMono4, 1, {5},
                {0.0, 0.25}}),
    [](const auto& info) { return info.param.name; });

TEST(Mix, AOneShotIsMarkedEndedAndStaysSilent) {
  // Two frames of clip against a four-frame buffer, so the end falls in the middle of the first
  // call.
  std::vector<MixVoice> voices{voice(constant(4, 2, 900))};
  std::vector<int16_t> out(4);
  mixVoices(voices, false, kMono4, out, 4);
  EXPECT_EQ(out, (std::vector<int16_t>{900, 900, 0, 0}));
  EXPECT_TRUE(voices[0].ended);
  // The buffer still holds the 900s from the first call, so the zeros below must have been written
  // by this one.
  mixVoices(voices, false, kMono4, out, 4);
  EXPECT_EQ(out, (std::vector<int16_t>(4, 0)));
}

// A 22050 Hz clip mixed at 48000 Hz lasts as long as it did: one second of clip gives one
// second of sound, and a sine keeps its pitch (zero crossings per second).
TEST(Mix, Resampling22050To48000KeepsDurationAndPitch) {
  const int inRate = 22050, outRate = 48000;
  std::vector<int16_t> sine(inRate);
  // 22050 / 441 is exactly 50 samples per period, so the second holds 441 whole cycles.
  for (int i = 0; i < inRate; ++i) sine[static_cast<size_t>(i)] = static_cast<int16_t>(10000 * std::sin(2 * std::numbers::pi * 441.0 * i / inRate));
  std::vector<MixVoice> voices{voice(clipOf(inRate, 1, sine))};
  // Twice the clip's length, so sound that ran on too long would show up in the second half.
  std::vector<int16_t> out(static_cast<size_t>(outRate) * 2 * 2);  // two seconds of stereo
  // Mixed in device-sized buffers, as a callback would.
  for (size_t at = 0; at < out.size(); at += 1024 * 2)
    mixVoices(voices, false, {.rate = outRate, .channels = 2}, std::span(out).subspan(at, std::min<size_t>(2048, out.size() - at)), 1024);
  size_t lastSound = 0, crossings = 0;
  for (size_t f = 0; f + 1 < out.size() / 2; ++f) {
    if (out[f * 2] != 0) lastSound = f;
    // Only the left channel is read. Zero counts as positive, so a sample that lands on zero can't
    // count one crossing twice. Each cycle crosses twice, which gives the 882 expected below.
    if ((out[f * 2] < 0) != (out[(f + 1) * 2] < 0) && f < static_cast<size_t>(outRate)) ++crossings;
  }
  EXPECT_NEAR(static_cast<double>(lastSound), outRate, outRate * 0.002) << "the sound lasts one second";
  EXPECT_NEAR(static_cast<double>(crossings), 2 * 441, 4) << "441 Hz stays 441 Hz";
  EXPECT_TRUE(voices[0].ended);
}

// The device plays on from its own position while the same play of a source goes on, even when
// the frame clock lags far behind; a new play or a new source takes the snapshot's word.
TEST(Mix, CarryPositionsKeepsTheDevicesPositionForTheSamePlay) {
  AudioClip clip = constant(4, 40, 1);  // 10 s
  auto at = [&](uint64_t key, uint32_t play, double position, bool loop = false) {
    MixVoice v = voice(clip, 1.0f, loop, position);
    v.key = key;
    v.play = play;
    return v;
  };
  // The device has finished this one-shot while the snapshot still puts it at 9.98 of 10 s;
  // without the carried flag its last 0.02 s would be played again.
  MixVoice ended = at(6, 1, 10.0);
  ended.ended = true;
  // Voices are matched by key and play together. Source 2 has the same key in both lists but a
  // newer play in the snapshot, so the two don't match; source 5 is missing here altogether.
  const std::vector<MixVoice> device{at(1, 1, 2.05), at(2, 1, 2.05), at(3, 1, 2.9), ended};
  std::vector<MixVoice> snapshot{at(1, 1, 2.0), at(2, 2, 0.0), at(3, 1, 2.0), at(5, 1, 1.0), at(6, 1, 9.98)};
  // Room for the limit passed below, so the old play of source 2 can be appended behind the five
  // entries without the vector growing.
  snapshot.reserve(8);
  carryPositions(device, snapshot, 8);
  ASSERT_EQ(snapshot.size(), 6u) << "the old play of source 2 stays to fade out";
  EXPECT_DOUBLE_EQ(snapshot[0].position, 2.05) << "same play: the device's position";
  EXPECT_DOUBLE_EQ(snapshot[1].position, 0.0) << "played again: from the start";
  EXPECT_DOUBLE_EQ(snapshot[2].position, 2.9) << "the frame clock lagging is no reason to skip back";
  EXPECT_DOUBLE_EQ(snapshot[3].position, 1.0) << "a new source starts where it is";
  EXPECT_TRUE(snapshot[4].ended) << "a one-shot the device finished stays finished";
  EXPECT_EQ(snapshot[5].key, 2u);
  EXPECT_TRUE(snapshot[5].stopping);
  EXPECT_DOUBLE_EQ(snapshot[1].ramp, 1.0) << "from its very start: no fade";
  EXPECT_DOUBLE_EQ(snapshot[3].ramp, 0.0) << "joining mid-clip: fades in";
}

TEST(Mix, ALeftVoiceIsKeptOnlyWhileThereIsRoom) {
  AudioClip clip = constant(4, 40, 1);
  std::vector<MixVoice> device{voice(clip), voice(clip)};
  // Distinct keys make these two separate sources, both gone from the empty snapshot and competing
  // for its single slot.
  device[0].key = 1;
  device[1].key = 2;
  std::vector<MixVoice> snapshot;
  snapshot.reserve(1);
  carryPositions(device, snapshot, 1);
  ASSERT_EQ(snapshot.size(), 1u);
  EXPECT_EQ(snapshot.capacity(), 1u) << "no allocation";
}

// Starting mid-clip and stopping are 5 ms ramps, not steps: a step is a click.
TEST(Mix, VoicesFadeInMidClipAndFadeOutWhenStopped) {
  const MixFormat k1000{.rate = 1000, .channels = 1};  // a 5 ms ramp is 5 frames
  // Starts at frame 10 of 100. The 16 frames mixed in this test stop well short of the clip's end,
  // so the final ended flag can only come from the fade.
  std::vector<MixVoice> voices{voice(constant(1000, 100, 1000), 1.0f, false, 0.01)};
  voices[0].ramp = 0;
  std::vector<int16_t> out(8);
  mixVoices(voices, false, k1000, out, 8);
  // The ramp applies before it advances: the first frame is silent, each one after gains a fifth,
  // and the sixth is at full level.
  EXPECT_EQ(out, (std::vector<int16_t>{0, 200, 400, 600, 800, 1000, 1000, 1000}));
  voices[0].stopping = true;
  mixVoices(voices, false, k1000, out, 8);
  EXPECT_EQ(out, (std::vector<int16_t>{1000, 800, 600, 400, 200, 0, 0, 0}));
  EXPECT_TRUE(voices[0].ended) << "faded out: done";
}

}  // namespace

// The sound device through SDL's own drivers: "disk" writes the mixed output to a file, so a
// played clip can be read back; a driver that doesn't exist stands for a machine without sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_device.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::AudioDeviceModule;
using platform::AudioSource;

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

platform::AudioClip tone(double seconds, int rate = 22050) {
  auto c = std::make_shared<platform::AudioClipAsset>();
  c->name = "tone";
  c->sampleRate = rate;
  c->channels = 1;
  c->samples.resize(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < c->samples.size(); ++i)
    c->samples[i] = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * 440.0 * static_cast<double>(i) / rate));
  c->length = seconds;
  return c;
}

AudioSource* sourceWith(platform::AudioClip clip, bool loop) {
  auto* source = platform::Node::create("speaker")->addComponent<AudioSource>();
  source->clip = std::move(clip);
  source->loop = loop;
  return source;
}

// A windowed engine (it runs at wall time, as the device does) writing its sound to a file.
class DiskDevice : public testing::Test {
 protected:
  void SetUp() override {
    platform::log::setStderrEnabled(false);
    engine_ = std::make_unique<platform::StandardEngine>(platform::EngineConfig{.dataDir = data_.path(), .headless = false},
                                                         platform::RuntimeOptions{.persistentPrefs = false});
    device_ = engine_->module<AudioDeviceModule>();
    ASSERT_NE(device_, nullptr) << "a run that is not headless has the sound device";
    engine_->step();  // the device opens on the first frame
    if (!device_->isOpen()) GTEST_SKIP() << "SDL could not open its disk audio driver here; log: " << logText();
  }
  void TearDown() override { platform::log::setStderrEnabled(true); }

  std::string logText() const {
    std::string all;
    for (const auto& e : capture_.entries()) all += e.text + "\n";
    return all;
  }

  // Closes the device (the file is complete then; device_ is gone) and reads the left channel back.
  std::vector<int16_t> recordedLeft() {
    const int channels = device_->format().channels;
    engine_.reset();
    device_ = nullptr;
    std::ifstream in(out_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels);
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
      int16_t s;
      std::memcpy(&s, &bytes[at], sizeof s);
      left.push_back(s);
    }
    return left;
  }

  static size_t loudFrames(const std::vector<int16_t>& s) {
    size_t n = 0;
    for (int16_t v : s) n += std::abs(v) > 500;
    return n;
  }

  bdtest::TempDir data_;
  std::string out_ = (data_ / "sound.raw").string();
  EnvVar driver_{"SDL_AUDIODRIVER", "disk"};
  EnvVar file_{"SDL_DISKAUDIOFILE", out_};
  platform::log::Capture capture_;
  std::unique_ptr<platform::Engine> engine_;
  AudioDeviceModule* device_ = nullptr;
};

TEST_F(DiskDevice, APlayedClipComesOutForItsLength) {
  const int rate = device_->format().rate;
  engine_->stepFrames(6);  // silence first: nothing plays
  AudioSource* source = sourceWith(tone(0.3), false);
  source->play();
  engine_->stepFrames(40);
  EXPECT_FALSE(source->isPlaying());
  std::vector<int16_t> left = recordedLeft();
  ASSERT_GT(left.size(), static_cast<size_t>(rate) / 2) << "the disk driver wrote about 0.77 s";
  int16_t peak = 0;
  for (int16_t v : left) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
  EXPECT_NEAR(peak, 12000, 600) << "the tone at full volume, not clipped or scaled";
  // A 440 Hz sine is above 500 about 97% of its time.
  EXPECT_NEAR(static_cast<double>(loudFrames(left)) / rate, 0.3 * 0.97, 0.05) << "it sounds as long as the clip";
  EXPECT_LT(loudFrames(std::vector<int16_t>(left.begin(), left.begin() + rate / 20)), 1u) << "nothing before play()";
}

// The device plays a little behind the frame clock, so the frame that sees a one-shot end comes
// before the device has played its last moments; those must still come out, not be cut off.
TEST_F(DiskDevice, AOneShotIsHeardToItsEnd) {
  const int rate = device_->format().rate;
  platform::AudioClip clip = tone(0.4);
  auto& samples = const_cast<std::vector<int16_t>&>(clip->samples);
  const size_t quiet = samples.size() - samples.size() / 10;  // loud only in its last 40 ms
  std::fill(samples.begin(), samples.begin() + static_cast<long>(quiet), int16_t{0});
  AudioSource* source = sourceWith(clip, false);
  source->play();
  engine_->stepFrames(45);
  std::vector<int16_t> left = recordedLeft();
  EXPECT_NEAR(static_cast<double>(loudFrames(left)) / rate, 0.04 * 0.97, 0.006) << "the end of the clip was cut";
}

TEST_F(DiskDevice, TheGlobalPauseSilencesTheDevice) {
  const int rate = device_->format().rate;
  AudioSource* source = sourceWith(tone(1.0), true);
  source->volume = 0.5f;
  source->play();
  engine_->stepFrames(20);
  platform::AudioListener::setPause(true);
  engine_->stepFrames(30);
  platform::AudioListener::setPause(false);
  engine_->stepFrames(20);
  std::vector<int16_t> left = recordedLeft();
  // The longest silent stretch between sound is the pause, about half a second.
  size_t longest = 0, run = 0, first = left.size(), last = 0;
  int16_t peak = 0;
  for (size_t i = 0; i < left.size(); ++i) {
    peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(left[i])));
    if (left[i] != 0) {
      first = std::min(first, i);
      last = i;
    }
  }
  for (size_t i = first; i <= last && first < left.size(); ++i) {
    run = left[i] == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_NEAR(peak, 6000, 400) << "half volume";
  EXPECT_NEAR(static_cast<double>(longest) / rate, 0.5, 0.12);
}

// Every committed clip plays through the device.
TEST_F(DiskDevice, TheGamesClipsComeOut) {
  const char* names[] = {"MMMusic", "GPMusic", "BTNClickSFX", "GameOverSFX", "GameCmpltSFX", "ScreamSoundSFX", "TypingSoundSFX", "PurchaseSFX"};
  std::vector<AudioSource*> sources;
  for (const char* name : names) {
    std::string error;
    platform::AudioClip clip = platform::assets::audioClip(name, &error);
    ASSERT_NE(clip, nullptr) << error;
    sources.push_back(sourceWith(clip, false));
  }
  for (AudioSource* s : sources) {
    s->play();
    engine_->stepFrames(3);
    s->stop();
    engine_->stepFrames(1);
  }
  const size_t rate = static_cast<size_t>(device_->format().rate);
  std::vector<int16_t> left = recordedLeft();
  EXPECT_GT(loudFrames(left), rate / 20);
}

// The largest change of slope between neighbouring samples: a jump in the clip's position (a
// snapshot that set the device back, a restart) shows as a spike far above the music's own.
int maxBend(const std::vector<int16_t>& s, size_t from, size_t to) {
  int most = 0;
  for (size_t i = std::max<size_t>(from, 1); i + 1 < std::min(to, s.size()); ++i)
    most = std::max(most, std::abs(s[i + 1] - 2 * s[i] + s[i - 1]));
  return most;
}

TEST_F(DiskDevice, MusicPlaysOnSmoothlyAcrossFramesAndBuffers) {
  const platform::audio::MixFormat format = device_->format();
  std::string error;
  platform::AudioClip music = platform::assets::audioClip("GPMusic", &error);
  ASSERT_NE(music, nullptr) << error;
  AudioSource* source = sourceWith(music, true);
  source->play();
  engine_->stepFrames(75);
  std::vector<int16_t> left = recordedLeft();
  size_t first = 0;
  while (first < left.size() && left[first] == 0) ++first;
  ASSERT_GT(left.size(), first + static_cast<size_t>(format.rate)) << "a second of music was written";

  // The same second mixed in one go, with no frames or snapshots in between.
  std::vector<platform::audio::MixVoice> alone{{.clip = music, .loop = true}};
  std::vector<int16_t> offline(static_cast<size_t>(format.rate * format.channels));
  platform::audio::mixVoices(alone, false, format, offline, static_cast<size_t>(format.rate));
  std::vector<int16_t> offlineLeft;
  for (size_t i = 0; i < offline.size(); i += static_cast<size_t>(format.channels)) offlineLeft.push_back(offline[i]);

  const int recorded = maxBend(left, first, first + static_cast<size_t>(format.rate));
  const int reference = maxBend(offlineLeft, 0, offlineLeft.size());
  EXPECT_LE(recorded, reference * 3 / 2 + 50) << "a click: the device's output jumps where the clip doesn't";
}

TEST(NoDevice, OneLineAndPlayStateKeepsToTheClock) {
  EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
  bdtest::TempDir data;
  platform::log::Capture capture;
  platform::log::setStderrEnabled(false);
  {
    platform::StandardEngine engine({.dataDir = data.path(), .headless = false}, {.persistentPrefs = false});
    auto* device = engine.module<AudioDeviceModule>();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->isOpen());
    AudioSource* source = sourceWith(tone(0.1), false);
    source->play();
    engine.stepFrames(3);
    EXPECT_TRUE(source->isPlaying());
    engine.stepFrames(5);
    EXPECT_FALSE(source->isPlaying()) << "0.13 s later the 0.1 s clip is over";
  }
  platform::log::setStderrEnabled(true);
  EXPECT_EQ(capture.count("audio:"), 1u);
  EXPECT_TRUE(capture.contains("audio: no sound device"));
}

TEST(NoDevice, AHeadlessRunKeepsNone) {
  EnvVar driver("SDL_AUDIODRIVER", "disk");  // would open, if anything tried
  bdtest::TempDir data;
  platform::log::Capture capture;
  platform::StandardEngine engine({.dataDir = data.path(), .headless = true}, {.persistentPrefs = false});
  EXPECT_EQ(engine.module<AudioDeviceModule>(), nullptr);
  EXPECT_EQ(capture.count("audio:"), 0u);
}

}  // namespace

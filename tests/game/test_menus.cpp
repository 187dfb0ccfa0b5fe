// Sound manager, settings toggles, splash and loading hints.
#include <gtest/gtest.h>

#include <set>

#include "game/menus/gt_settings.h"
#include "platform/render/graphics_preset.h"
#include "game/menus/gt_splash.h"
#include "game/menus/loading_tip_script.h"
#include "game/state/gt_constants.h"
#include "game_fixture.h"
#include "platform/runtime/runtime.h"
#include "platform/core/assets.h"

using namespace gametest;
using Sound = GTSoundManager::SoundName;

namespace {

// Loads the real Menus scene, then hands each case the sound manager and its two sources, one for
// music and one for effects. The sources are held as raw pointers, so they are usable only as long
// as that manager lives; OneSoundManagerServesEveryScene relies on it outliving scene loads.
class SoundTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    loadScene("Menus");
    engine->step();
    sound = GTSoundManager::instance_.get();
    ASSERT_NE(sound, nullptr);
    music = sound->_audioSource.get();
    effects = sound->audioSource_Sounds.get();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(effects, nullptr);
    // The cases tell music from effects by which source plays, so a shared source would make their
    // checks meaningless.
    ASSERT_NE(music, effects);
    // The sound manager is the first root of Menus and leaves the scene during its awake; the
    // roots after it must still come up.
    ASSERT_TRUE(activeAt("/Canvas/MainMenu/Title"));
    // Entering the menus starts their track; the cases below start from silence.
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(clipName(music), "MMMusic");
    music->stop();
    effects->stop();
  }
  static std::string clipName(const platform::AudioSource* s) { return s->clip ? s->clip->name : "<none>"; }

  GTSoundManager* sound = nullptr;
  platform::AudioSource* music = nullptr;
  platform::AudioSource* effects = nullptr;
};

// Each row sets both flags, plays one sound and checks which source took it. For example, GPMusic
// with music flag 1 must put its clip on the music source with looping on, yet stay silent.
// GPMusic with sound flag 7 must still play, because the sound flag governs effects only.
TEST_F(SoundTest, PlayHonoursTheMuteFlagsButAlwaysAssignsTheClip) {
  struct Case {
    Sound name;
    int32_t soundMute, musicMute;
    // Doubles as the expected loop flag: music loops, effects do not.
    bool onMusicSource;
    const char* clip;
    bool plays;
  } cases[] = {
      {Sound::MMMUSIC, 0, 0, true, "MMMusic", true},       {Sound::GPMusic, 0, 1, true, "GPMusic", false},
      {Sound::GPMusic, 7, 0, true, "GPMusic", true},       {Sound::BTNClickSFX, 0, 0, false, "BTNClickSFX", true},
      {Sound::BTNClickSFX, 1, 0, false, "BTNClickSFX", false}, {Sound::GameOverSFX, -1, 0, false, "GameOverSFX", false},
      {Sound::GameCmpltSFX, 0, 1, false, "GameCmpltSFX", true}, {Sound::PurchaseSFX, 0, 0, false, "PurchaseSFX", true},
      {Sound::ScreamSoundSFX, 0, 0, false, "ScreamSoundSFX", true},
      {Sound::TypingSoundSFX, 1, 0, false, "TypingSoundSFX", false},
      {Sound::TypingSoundSFX, 0, 0, false, "TypingSoundSFX", true},
  };
  for (const auto& c : cases) {
    // Rows must not leak into each other. ScreamSoundSFX comes just before the typing rows, and
    // typing is dropped while an effect sounds, so without these stops its clip might never be
    // assigned.
    music->stop();
    effects->stop();
    platform::PlayerPrefs::SetInt(GTConstants::kKEYISSOUNDMUTE, c.soundMute);
    platform::PlayerPrefs::SetInt(GTConstants::kKEYISMUSICMUTE, c.musicMute);
    sound->PlayMusic(c.name);
    auto* source = c.onMusicSource ? music : effects;
    auto* other = c.onMusicSource ? effects : music;
    EXPECT_EQ(clipName(source), c.clip);
    EXPECT_EQ(source->loop, c.onMusicSource) << c.clip;
    EXPECT_EQ(source->isPlaying(), c.plays) << c.clip << " sound " << c.soundMute << " music " << c.musicMute;
    EXPECT_FALSE(other->isPlaying()) << c.clip;
  }
}

TEST_F(SoundTest, UnknownNameDoesNothing) {
  // SetUp left both sources stopped, so either one playing here could only come from this call.
  sound->PlayMusic(static_cast<Sound>(42));
  EXPECT_FALSE(music->isPlaying());
  EXPECT_FALSE(effects->isPlaying());
}

TEST_F(SoundTest, ClickCutsTheChimeButTypingIsDroppedWhileAnEffectPlays) {
  sound->PlayMusic(Sound::GameCmpltSFX);
  // Moves the chime well past zero, so that an untouched clip can be told from one restarted at
  // position 0.
  engine->stepSeconds(0.3);
  const double chimeAt = effects->position();
  ASSERT_GT(chimeAt, 0.2);
  sound->PlayMusic(Sound::TypingSoundSFX);
  EXPECT_EQ(clipName(effects), "GameCmpltSFX") << "typing must not replace a sounding effect";
  // Exact equality holds because no engine step runs between the two position reads.
  EXPECT_DOUBLE_EQ(effects->position(), chimeAt);
  EXPECT_TRUE(effects->isPlaying());

  sound->PlayMusic(Sound::BTNClickSFX);
  EXPECT_EQ(clipName(effects), "BTNClickSFX");
  EXPECT_DOUBLE_EQ(effects->position(), 0.0);
  // Half a second outlasts the click, which leaves the effects source idle, so the same typing
  // call that was dropped above is now accepted.
  engine->stepSeconds(0.5);
  ASSERT_FALSE(effects->isPlaying()) << "the click is short";
  sound->PlayMusic(Sound::TypingSoundSFX);
  EXPECT_EQ(clipName(effects), "TypingSoundSFX");
  EXPECT_TRUE(effects->isPlaying());
  sound->StopSound();
  EXPECT_FALSE(effects->isPlaying());
}

TEST_F(SoundTest, OneSoundManagerServesEveryScene) {
  sound->PlayMusic(Sound::MMMUSIC);
  const platform::Ref<GTSoundManager> first(sound);
  // SetUp already loaded Menus, so this goes to Gameplay, back to Menus and to Gameplay again,
  // covering both a first visit and a return to the starting scene.
  for (const char* next : {"Gameplay", "Menus", "Gameplay"}) {
    loadScene(next);
    // The objects are counted only after these frames, by which time a duplicate manager must have
    // gone.
    engine->stepFrames(2);
    EXPECT_EQ(GTSoundManager::instance_.get(), first.get()) << next;
    std::vector<GTSoundManager*> all;
    platform::SceneManager::findObjectsOfType(all);
    EXPECT_EQ(all.size(), 1u) << "the copy in " << next << " removes itself";
    EXPECT_TRUE(music->isPlaying()) << "the menu track keeps playing across the load to " << next;
    EXPECT_EQ(clipName(music), "MMMusic");
  }
}

TEST_F(SoundTest, SettingsTogglesFlipTheFlagsAndPictures) {
  auto* panel = platform::Node::create("Settings");
  // The panel stays inactive while it is wired up. The pictures are checked straight after
  // activation, so the images, sprites and flags must all be in place before it.
  panel->setActive(false);
  auto* soundImg = platform::Node::create("Sound", panel)->addComponent<platform::Image>();
  auto* musicImg = platform::Node::create("Music", panel)->addComponent<platform::Image>();
  auto* settings = panel->addComponent<GTSettings>();
  // Fills indices 0 to 3 in the order sound on, sound off, music on, music off.
  for (const char* name : {"ui/sound_on", "ui/sound_off", "ui/music_on", "ui/music_off"})
    settings->btnImgList.push_back(platform::assets::sprite(name));
  settings->soundImg = soundImg;
  settings->musicImg = musicImg;
  // Only music is muted; the sound flag is left unset, which counts as on. The first refresh
  // therefore has to show one picture of each kind.
  platform::PlayerPrefs::SetInt(GTConstants::kKEYISMUSICMUTE, 1);
  panel->setActive(true);
  EXPECT_EQ(soundImg->shownSprite()->name, "ui/sound_on");
  EXPECT_EQ(musicImg->shownSprite()->name, "ui/music_off");

  settings->SoundBtnClick();  // off: the click is not heard
  EXPECT_EQ(pref(GTConstants::kKEYISSOUNDMUTE), 1);
  EXPECT_FALSE(effects->isPlaying());
  EXPECT_EQ(soundImg->shownSprite()->name, "ui/sound_off");
  settings->SoundBtnClick();  // on: it is
  EXPECT_EQ(pref(GTConstants::kKEYISSOUNDMUTE), 0);
  EXPECT_TRUE(effects->isPlaying());
  EXPECT_EQ(clipName(effects), "BTNClickSFX");

  // Leaves a different track on the source, so that finding MMMusic after the button press proves
  // the button chose the clip and did not just resume the old one.
  sound->PlayMusic(Sound::GPMusic);  // muted: assigned, silent
  EXPECT_FALSE(music->isPlaying());
  settings->MusicBtnClick();  // on: always the menu track
  EXPECT_EQ(pref(GTConstants::kKEYISMUSICMUTE), 0);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(clipName(music), "MMMusic");
  EXPECT_EQ(musicImg->shownSprite()->name, "ui/music_on");
  settings->MusicBtnClick();  // off: stopped
  EXPECT_EQ(pref(GTConstants::kKEYISMUSICMUTE), 1);
  EXPECT_FALSE(music->isPlaying());
  EXPECT_EQ(musicImg->shownSprite()->name, "ui/music_off");
}

// The graphics button steps Low, Medium, High and round, kept in the prefs, and says which.
TEST(GraphicsSetting, TheButtonStepsThroughThePresetsAndKeepsThem) {
  // Declared before the engine so that it is destroyed after it. A fresh directory also means no
  // preset has been stored.
  bdtest::TempDir dir;
  platform::StandardEngine engine({.dataDir = dir.path(), .headless = true});
  auto* panel = platform::Node::create("Settings");
  panel->setActive(false);
  auto* label = platform::Node::create("Label", panel)->addComponent<platform::Text>();
  auto* settings = panel->addComponent<GTSettings>();
  // Only the label is wired; the sound and music images and the sprite list stay unset, so
  // refreshing and clicking must work without them.
  settings->graphicsText = label;
  panel->setActive(true);
  EXPECT_EQ(label->text, "GRAPHICS: HIGH") << "nothing kept yet: the first run draws at High";
  // Starting from High, the first click wraps to Low, and the fourth wraps again, which is why the
  // stored value below is 0.
  for (const char* want : {"GRAPHICS: LOW", "GRAPHICS: MEDIUM", "GRAPHICS: HIGH", "GRAPHICS: LOW"}) {
    settings->GraphicsBtnClick();
    EXPECT_EQ(label->text, want);
  }
  // The default of -1 separates a missing key from a stored Low, which is 0.
  EXPECT_EQ(platform::PlayerPrefs::GetInt(platform::render::kGraphicsPresetKey, -1), 0);
  platform::PlayerPrefs::SetInt(platform::render::kGraphicsPresetKey, 7);  // out of range: as if none
  // The preference was written behind the panel's back, so the label changes only once it is
  // refreshed.
  settings->UI_Update();
  EXPECT_EQ(label->text, "GRAPHICS: HIGH");
}

TEST(SoundFlags, AnyNonZeroValueMeansMuted) {
  bdtest::TempDir dir;
  platform::StandardEngine engine({.dataDir = dir.path(), .headless = true});
  // Nothing has been written yet, so a missing key must read as not muted.
  EXPECT_TRUE(GTConstants::IsSoundOn());
  EXPECT_TRUE(GTConstants::IsMusicOn());
  // The values rule out narrower tests: 2 would slip past a check for exactly 1, and -1 or
  // INT32_MIN past a check for greater than zero.
  for (int32_t v : {0, 1, -1, 2, INT32_MIN, INT32_MAX}) {
    platform::PlayerPrefs::SetInt(GTConstants::kKEYISSOUNDMUTE, v);
    platform::PlayerPrefs::SetInt(GTConstants::kKEYISMUSICMUTE, v);
    EXPECT_EQ(GTConstants::IsSoundOn(), v == 0) << v;
    EXPECT_EQ(GTConstants::IsMusicOn(), v == 0) << v;
  }
}

// ---- splash ---------------------------------------------------------------------------------

// The splash on its own, without the SDK host the real Splash scene also carries: with no ads
// manager the menus must still come, after the same two seconds.
class SplashTest : public EngineTest {
 protected:
  // Replaces the base SetUp without calling it, so it must create the engine and register the
  // game's types itself before a scene is loaded.
  void SetUp() override {
    engine = platform::makeEngine(platform::EngineConfig{
        .dataDir = dataDir_.path(), .assetsDir = BUSDUTY_TEST_FIXTURES "/game/fixtures/splash", .headless = true});
    game::registerTypes();
  }
  bdtest::TempDir dataDir_{"busduty-splash-test"};
};

TEST_F(SplashTest, LoadsTheMenusAfterTwoSecondsNeverEarlier) {
  loadScene("Splash");
  double switchedAt = -1;
  // The limit of 300 frames is five seconds at 60 frames a second. If the switch never comes,
  // switchedAt stays -1 and the lower bound below fails.
  for (int frame = 0; frame < 300 && switchedAt < 0; ++frame) {
    const double before = platform::Time::time();
    engine->step();
    // The time was read before the step, so one frame is added to get the moment the step ended.
    if (activeSceneName() == "Menus") switchedAt = before + 1.0 / 60.0;
    else EXPECT_EQ(activeSceneName(), "Splash");
  }
  EXPECT_GE(switchedAt, 2.0);
  // Allows about six frames of slack after the two seconds.
  EXPECT_LT(switchedAt, 2.1);
  EXPECT_EQ(platform::SceneManager::findObjectOfType<GTSplash>(), nullptr);
}

// ---- loading hints --------------------------------------------------------------------------

class LoadingTipTest : public EngineTest {
 protected:
  // Builds a loading screen with the given hints, switches it on the given number of times and
  // returns the distinct texts seen.
  std::set<std::string> shownOver(std::vector<std::string> tips, int enables) {
    auto* screen = platform::Node::create("Loading");
    screen->setActive(false);
    auto* text = platform::Node::create("Tip", screen)->addComponent<platform::Text>();
    // Stale text makes the empty list a real check: a script that left the field alone would
    // return this string instead of an empty one.
    text->text = "left over from last time";
    auto* script = screen->addComponent<LoadingTipScript>();
    script->tipField = text;
    script->tips = std::move(tips);
    std::set<std::string> shown;
    for (int i = 0; i < enables; ++i) {
      screen->setActive(true);
      shown.insert(text->text);
      // Switching off again makes the next pass a new activation, and so a new draw.
      screen->setActive(false);
    }
    return shown;
  }
};

// The row without hints expects a set holding one empty string, not an empty set, because the text
// is recorded on every activation.
TEST_F(LoadingTipTest, EveryHintCanBeDrawnTheLastIncluded) {
  struct Case {
    std::vector<std::string> tips;
    std::set<std::string> expect;
  } cases[] = {
      {{"only"}, {"only"}},
      {{"a", "b", "c"}, {"a", "b", "c"}},
      {{}, {""}},
  };
  for (uint32_t seed : {1u, 2u, 99u}) {
    LoadingTipScript::seed(seed);
    // With three hints drawn evenly, the chance of missing one in 200 draws is negligible, and the
    // fixed seeds keep the outcome repeatable.
    for (const auto& c : cases) EXPECT_EQ(shownOver(c.tips, 200), c.expect) << "seed " << seed;
  }
}

TEST_F(LoadingTipTest, TheGameplayLoadingScreenShowsOneOfItsHints) {
  // Chosen before the load so that the scene comes up with a level already selected.
  GTSessionManager::_selectedLvl() = 3;
  loadScene("Gameplay");
  auto* loading = node("/Canvas/Loading");
  auto* script = loading->getComponent<LoadingTipScript>();
  ASSERT_GE(script->tips.size(), 3u);
  loading->setActive(true);
  const std::string tip = textAt("/Canvas/Loading/Tip");
  // The draw is not seeded here, so only membership in the scene's own list can be checked.
  EXPECT_NE(std::find(script->tips.begin(), script->tips.end(), tip), script->tips.end()) << tip;
}

}  // namespace

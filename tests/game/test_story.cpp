// The dialogue typewriter and the frame-rate overlay: on a small dialog built in code, and on
// the Gameplay scene's story screen and diagnostics node.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/story/dialouges_script.h"
#include "game/story/fps_script.h"
#include "platform/audio/audio.h"
#include "platform/ui/canvas.h"
#include "tests/game/game_fixture.h"

namespace {

using platform::Node;

// Typing is driven by enabling the node or the behaviour. The tests then step the engine and read
// three things: the label, the vImpTextFlowing flag, and the global time scale, which drops to 0
// one frame after the flag clears.
class TypewriterTest : public gametest::EngineTest {
 protected:
  // An inactive dialog node with its label and the typewriter.
  dialouges_script* dialog(const std::string& message) {
    // The node is inactive while its fields are set, because enabling it puts the first character
    // on the label at once, before a frame has run.
    Node* n = Node::create("Dialog");
    n->setActive(false);
    label = n->addComponent<platform::Text>();
    // Text that no message contains shows whether the typewriter wrote to the label at all.
    label->text = "left over";
    auto* typist = n->addComponent<dialouges_script>();
    typist->storyMsg = message;
    typist->storyText = label;
    return typist;
  }
  platform::Text* label = nullptr;
};

// Character i appears 0.09 x i s after the node is enabled, on the first frame at or past it.
TEST_F(TypewriterTest, TypesOneCharacterEveryNinetyMilliseconds) {
  // At 60 Hz, 0.09 s is 5.4 frames, so the characters fall due at frames 5.4, 10.8, 16.2 and 21.6
  // and are seen at 6, 11, 17 and 22. Typing that restarted its wait on each whole frame would
  // drift to 6, 12, 18 and 24.
  auto* typist = dialog("HELLO");
  typist->node()->setActive(true);
  struct Step {
    int frames;  // 60 Hz frames since the node was enabled
    const char* shown;
  } steps[] = {{0, "H"}, {5, "H"}, {6, "HE"}, {11, "HEL"}, {16, "HEL"}, {17, "HELL"}, {22, "HELLO"}};
  int run = 0;
  for (const auto& s : steps) {
    // The table counts frames from the start, so each pass steps just the difference from the last
    // one.
    engine->stepFrames(s.frames - run);
    run = s.frames;
    EXPECT_EQ(label->text, s.shown) << "after " << s.frames << " frames";
    EXPECT_TRUE(typist->vImpTextFlowing || label->text == "HELLO");
    EXPECT_EQ(platform::Time::timeScale(), 1.0);
  }
  // The last character has its 0.09 s too: five take 0.45 s (27 frames), then the pause.
  engine->stepFrames(4);
  EXPECT_TRUE(typist->vImpTextFlowing);
  engine->step();
  EXPECT_FALSE(typist->vImpTextFlowing);
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
  // The flag clears on frame 27 and the pause follows on frame 28, so code that watches the flag
  // gets one frame with time still running.
  engine->step();
  EXPECT_EQ(platform::Time::timeScale(), 0.0);  // paused for the player to read
}

// Character index 98 is due at 8.82 s and index 99 at 8.91 s, so 8.85 s must show 99 characters
// and 8.95 s all 100. Waits rounded up to whole frames would fall behind by a different amount at
// each rate.
TEST_F(TypewriterTest, AHundredCharactersTakeNineSecondsAtAnyFrameRate) {
  for (double fps : {60.0, 30.0, 144.0}) {
    SCOPED_TRACE(fps);
    // Each rate gets a newly started engine, since the pass before ended with the time scale at 0.
    startEngine();
    auto* typist = dialog(std::string(100, 'x'));
    typist->node()->setActive(true);
    engine->stepFrames(static_cast<int>(8.85 * fps), 1.0 / fps);
    EXPECT_EQ(label->text.size(), 99u);
    engine->stepFrames(static_cast<int>(0.1 * fps), 1.0 / fps);  // 8.95 s
    EXPECT_EQ(label->text.size(), 100u);
    EXPECT_TRUE(typist->vImpTextFlowing);
    // The three extra frames make up for the casts, which drop part frames, and leave room for the
    // pause a frame after the flag clears. At 30 Hz the total is 265 + 3 + 4 = 272 frames, or 9.07
    // s.
    engine->stepFrames(static_cast<int>(0.05 * fps) + 3, 1.0 / fps);  // past 9 s
    EXPECT_FALSE(typist->vImpTextFlowing);
    EXPECT_EQ(platform::Time::timeScale(), 0.0);
  }
}

TEST_F(TypewriterTest, SkippingPutsTheRestOnTheLabelAndStillPauses) {
  auto* typist = dialog("A long story to skip");
  typist->node()->setActive(true);
  engine->stepFrames(7);
  EXPECT_EQ(label->text, "A ");
  typist->skipText();
  // Skipping shortens the delay in use and leaves the typing itself running. At 0.0001 s each, the
  // 20 characters need 0.002 s, well inside the next 0.0167 s frame, so the usual ending with its
  // flag and pause still follows.
  EXPECT_FLOAT_EQ(typist->typeDelayPMain, 0.0001f);
  engine->step();
  EXPECT_EQ(label->text, "A long story to skip");
  EXPECT_FALSE(typist->vImpTextFlowing);
  engine->step();
  EXPECT_EQ(platform::Time::timeScale(), 0.0);
  // Skipping with nothing being typed changes nothing of the next message.
  typist->skipText();
  // The delay in use is back at typeDelay. Had the idle skip left it at 0.0001, the next message
  // would appear whole on its first frame, not as two characters after six.
  EXPECT_FLOAT_EQ(typist->typeDelayPMain, typist->typeDelay);
  typist->node()->setActive(false);
  typist->node()->setActive(true);
  engine->stepFrames(6);
  EXPECT_EQ(label->text, "A ");
}

TEST_F(TypewriterTest, DisablingStopsWhereItIsAndEnablingStartsOver) {
  auto* typist = dialog("ABCDEFGH");
  typist->node()->setActive(true);
  engine->stepFrames(12);
  EXPECT_EQ(label->text, "ABC");
  typist->node()->setActive(false);
  // A full second passes while disabled, enough for the five missing letters and the pause, so
  // neither may come from a typist that is still running.
  engine->stepFrames(60);
  EXPECT_EQ(label->text, "ABC");
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
  typist->storyMsg = "XY";
  typist->node()->setActive(true);
  // No frame has run since the node was enabled: the new message replaces the old text within the
  // call.
  EXPECT_EQ(label->text, "X");
  engine->stepFrames(6);
  EXPECT_EQ(label->text, "XY");
  // Re-enabling the behaviour alone restarts too, with one typist on the label, not two.
  typist->storyMsg = "PQRS";
  // Six frames is 0.1 s and "XY" needs 0.18 s, so the earlier typing is still under way here and
  // has to be stopped for the restart.
  typist->setEnabled(false);
  typist->setEnabled(true);
  engine->stepFrames(12);
  EXPECT_EQ(label->text, "PQR");
}

TEST_F(TypewriterTest, TypingRunsEvenWhenTheGameWasPausedAndFreezesWithALaterPause) {
  auto* typist = dialog("ABCDEF");
  platform::Time::setTimeScale(0);
  typist->node()->setActive(true);
  // Enabling sets the time scale back to 1 itself. The typing runs on scaled time and would
  // otherwise never pass its first character.
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
  engine->stepFrames(6);
  EXPECT_EQ(label->text, "AB");
  platform::Time::setTimeScale(0);  // someone else pauses: scaled time stands still
  engine->stepFrames(60);
  EXPECT_EQ(label->text, "AB");
  platform::Time::setTimeScale(1);
  // The 60 paused frames count for nothing: 6 + 6 running frames make 0.2 s, past the 0.18 s at
  // which the third character is due and short of the 0.27 s for the fourth.
  engine->stepFrames(6);
  EXPECT_EQ(label->text, "ABC");
}

TEST_F(TypewriterTest, AnEmptyMessageClearsTheLabelAndPauses) {
  auto* typist = dialog("");
  typist->node()->setActive(true);
  // With nothing to type, the label is cleared and the flag is down as soon as the node is
  // enabled, while the pause still waits for the next frame.
  EXPECT_EQ(label->text, "");
  EXPECT_FALSE(typist->vImpTextFlowing);
  engine->step();
  EXPECT_EQ(platform::Time::timeScale(), 0.0);
}

// The apostrophe takes three bytes in UTF-8 and the accented letter two. Typing byte by byte would
// put broken sequences on the label and spend extra delays on them.
TEST_F(TypewriterTest, ACharacterIsAWholeCodePoint) {
  auto* typist = dialog("It\u2019s \xC3\xA9t\xC3\xA9");
  typist->node()->setActive(true);
  const char* shown[] = {"I", "It", "It\u2019", "It\u2019s", "It\u2019s ", "It\u2019s \xC3\xA9"};
  for (const char* s : shown) {
    EXPECT_EQ(label->text, s);
    // Six frames are slightly more than the 5.4 a character needs. The gain of 0.6 a step is
    // harmless for these six entries, but a tenth entry would find one character too many.
    engine->stepFrames(6);
  }
}

TEST_F(TypewriterTest, WithoutALabelTheTimingIsTheSame) {
  auto* typist = dialog("ABC");
  // This clears the typist's own reference. The fixture's pointer still reaches the label, which
  // must keep its old text. Three characters end at 0.27 s, or frame 17, between the two checks
  // below.
  typist->storyText.reset();
  typist->node()->setActive(true);
  engine->stepFrames(16);
  EXPECT_TRUE(typist->vImpTextFlowing);
  engine->stepFrames(2);
  EXPECT_FALSE(typist->vImpTextFlowing);
  EXPECT_EQ(label->text, "left over");
}

TEST_F(TypewriterTest, SpeedSettingGivesTheDelayAndStartDialougesShowsThePanel) {
  auto* typist = dialog("A");
  Node* panel = Node::create("Objective");
  panel->setActive(false);
  typist->objectivePanel = panel;
  typist->typeSpeed = 0.5f;
  typist->node()->setActive(true);
  engine->step();
  EXPECT_FLOAT_EQ(typist->typeDelay, 0.2f);
  EXPECT_EQ(dialouges_script::instance.get(), typist);
  typist->startDialouges();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(dialouges_script::dialouge_runnin());
}

// ---- in the Gameplay scene ----------------------------------------------------------------

class StoryScreenTest : public gametest::GameplayTest {};

TEST_F(StoryScreenTest, TheFirstLevelsStoryIsTypedWithTheTickThenPauses) {
  openLevel(0);
  const std::string full =
      "Today you start as a city bus driver. Before your first duty, the driving class is waiting: walk to your "
      "bus and drive the course checkpoint by checkpoint.";
  const std::string early = gametest::textAt("/Canvas/Story/Text");
  EXPECT_LT(early.size(), 3u);
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // so far is a prefix of the story.
  EXPECT_EQ(full.rfind(early, 0), 0u);
  auto* effects = gametest::node("/SoundManager")->getComponent<platform::AudioSource>();
  ASSERT_NE(effects, nullptr);
  ASSERT_TRUE(effects->clip);
  EXPECT_EQ(effects->clip->name, "TypingSoundSFX");
  // The text is plain ASCII, so its byte count equals its character count. Each character, the
  // last included, takes 0.09 s, and the extra 0.1 s covers the frame on which the pause sets in.
  engine->stepSeconds(0.09 * full.size() + 0.1);
  EXPECT_EQ(gametest::textAt("/Canvas/Story/Text"), full);
  EXPECT_FALSE(effects->isPlaying());
  EXPECT_EQ(platform::Time::timeScale(), 0.0);
  // Both buttons are pressed while the time scale is 0, so this screen has to answer input during
  // the pause. Time runs again once OK is clicked.
  click("NEXT");
  engine->step();
  click("OK");
  EXPECT_EQ(platform::Time::timeScale(), 1.0);
}

// ---- frame-rate overlay -------------------------------------------------------------------

TEST(FpsOverlay, TextAndFontSize) {
  struct Case {
    float average;
    const char* text;
  } texts[] = {{1.0f / 60, "16.7 ms (60 fps)"}, {1.0f / 30, "33.3 ms (30 fps)"}, {0.01f, "10.0 ms (100 fps)"},
               {0.25f, "250.0 ms (4 fps)"},  {0.0f, "0.0 ms (inf fps)"}};
  std::string out;
  for (const auto& c : texts) {
    // The same string is passed each time, so format must replace its contents and not append to
    // them.
    FpsScript::format(c.average, out);
    EXPECT_EQ(out, c.text);
  }
  struct Size {
    int height, font;
  } sizes[] = {{1080, 21}, {720, 14}, {2160, 43}, {100, 2}, {49, 0}};
  for (const auto& s : sizes) EXPECT_EQ(FpsScript::fontSizeFor(s.height), s.font) << s.height;
}

class FpsOverlayTest : public gametest::EngineTest {};

// The average starts at 0 and moves a tenth of the way to each new frame time. The first frame
// therefore gives 16.67 / 10 = 1.67 ms, and after 200 more the remaining error is far below what
// the label shows.
TEST_F(FpsOverlayTest, FollowsTheRealFrameTimeOnTheScreenSize) {
  auto* fps = Node::create("Diagnostics")->addComponent<FpsScript>();
  engine->module<platform::UiModule>()->setScreen({1280, 720});
  engine->step(1.0 / 60);
  // The first pass: a tenth of the first frame, a very large rate.
  EXPECT_EQ(fps->label, "1.7 ms (600 fps)");
  EXPECT_EQ(fps->fontSize, 14);
  EXPECT_EQ(fps->labelRect, glm::vec4(0, 0, 1280, 14));
  engine->stepFrames(200, 1.0 / 60);
  EXPECT_EQ(fps->label, "16.7 ms (60 fps)");
  // A slower frame rate shows within about ten frames; a pause or slow motion not at all.
  platform::Time::setTimeScale(0);
  engine->stepFrames(10, 1.0 / 30);
  // What is left of the old average shrinks by 0.9 a frame. After ten frames 0.35 of the 16.7 ms
  // gap remains, which gives about 27.5 ms. The time scale is 0 throughout, so scaled time would
  // have given a falling value.
  const float tenFrames = 1.0f / 30 + (1.0f / 60 - 1.0f / 30) * std::pow(0.9f, 10.0f);
  EXPECT_NEAR(fps->deltaTime, tenFrames, 1e-5f);
  engine->stepFrames(200, 1.0 / 30);
  EXPECT_EQ(fps->label, "33.3 ms (30 fps)");
  engine->module<platform::UiModule>()->setScreen({1920, 1080});
  engine->step(1.0 / 30);
  EXPECT_EQ(fps->fontSize, 21);
}

TEST_F(FpsOverlayTest, TheGameplaySceneDrawsTheOverlay) {
  loadScene("Gameplay");
  engine->stepFrames(100);
  auto* fps = gametest::node("/Diagnostics")->getComponent<FpsScript>();
  ASSERT_NE(fps, nullptr);
  EXPECT_EQ(fps->label, "16.7 ms (60 fps)");
  EXPECT_EQ(fps->fontSize, 21);
  // What the window draws this frame: the line in the top strip, dark blue.
  const auto labels = engine->module<platform::UiModule>()->guiLabels();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "16.7 ms (60 fps)");
  EXPECT_EQ(labels[0].fontSize, 21);
  EXPECT_EQ(labels[0].color, FpsScript::kColor);
  EXPECT_EQ(labels[0].rect, (platform::Rect{{0, 1059}, {1920, 1080}}));
}

// In a window several fixed steps run for each drawn frame; the overlay shows the rate of the
// frames the player sees (here 20 a second), not the steps' fixed 60.
TEST(FpsOverlayWindow, ShowsTheDrawnFramesRateNotTheStepRate) {
  bdtest::TempDir dataDir("busduty-fps-window");
  auto engine = platform::makeEngine({.dataDir = dataDir.path(), .headless = false});
  game::registerTypes();
  auto* fps = Node::create("Diagnostics")->addComponent<FpsScript>();
  for (int frame = 0; frame < 40; ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    engine->step(1.0 / 60, {.draw = false});
    engine->step(1.0 / 60, {.draw = false});
    engine->step(1.0 / 60, {.draw = true});
  }
  EXPECT_GT(fps->deltaTime, 0.04f) << fps->label;
}

}  // namespace

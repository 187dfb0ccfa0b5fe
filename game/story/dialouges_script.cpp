/*
 * Reveals a message in a label character by character against a clock, from a routine started on
 * enable. A skip request only sets a flag and a delay value; the routine polls the flag, so it
 * alone writes the label.
 */
#include "game/story/dialouges_script.h"

#include "game/menus/gt_sound_manager.h"
#include "platform/core/time.h"

namespace {

// The length of the UTF-8 sequence that starts at `at`, kept inside the text; a stray byte
// counts as one.
size_t codePointLength(const std::string& s, size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (n > s.size() - at) n = s.size() - at;
  // A byte that is no continuation ends the sequence early: E2 41 gives 1, and 41 is typed next.
  // The result is at least 1, so typing always advances.
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return i;
  return n;
}

}  // namespace

void dialouges_script::fields(platform::FieldVisitor& v) {
  v("storyMsg", storyMsg);
  v("storyText", storyText);
  v("allDialougesActorObject", allDialougesActorObject);
  v("text1", text1);
  v("dialT1", dialT1);
  v("typeSpeed", typeSpeed);
  v("typeDelay", typeDelay);
  v("typeDelayPMain", typeDelayPMain);
  v("objectivePanel", objectivePanel);
}

void dialouges_script::inspect(platform::FieldVisitor& v) {
  fields(v);
  v("vImpTextFlowing", vImpTextFlowing);
}

void dialouges_script::onEnable() {
  // Re-enabling the behaviour alone leaves its old routine running: one typist per label.
  stopRoutine(typing_);
  // The message is passed by value, so changing storyMsg midway does not affect the text being
  // typed.
  typing_ = startRoutine(typeTextC(storyText, storyMsg));
}

void dialouges_script::initialize_for_next_level() {
  // A zero speed would make the delay infinite; it then keeps its last value.
  if (typeSpeed != 0.0f) typeDelay = 1.0f / (typeSpeed * 10.0f);
}

void dialouges_script::startDialouges() {
  dialouge_runnin() = true;
  if (auto* panel = objectivePanel.get()) panel->setActive(true);
}

void dialouges_script::skipText() {
  typeDelayPMain = vImpTextFlowing ? kSkippedDelay : typeDelay;
  // Assigned, not just raised, so a call while nothing is being typed leaves no skip pending.
  skipping_ = vImpTextFlowing;
}

platform::Routine dialouges_script::typeTextC(platform::Ref<platform::Text> dial, std::string msg) {
  platform::Time::setTimeScale(1);
  vImpTextFlowing = true;
  typeDelayPMain = typeDelay;
  skipping_ = false;
  if (auto* label = dial.get()) {
    label->text.clear();
    label->text.reserve(msg.size());
  }
  const double begun = platform::Time::time();
  size_t typed = 0;
  for (size_t count = 0; typed < msg.size(); ++count) {
    if (skipping_) {
      // Appends from the first untyped byte, so characters already shown are not repeated.
      if (auto* label = dial.get()) label->text.append(msg, typed);
      break;
    }
    const size_t n = codePointLength(msg, typed);
    if (auto* label = dial.get()) label->text.append(msg, typed, n);
    typed += n;
    if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::TypingSoundSFX);
    // Counted from the start, not from the previous character, so late frames do not add up: after
    // the third character (count 2) the wait ends at begun + 0.27.
    const double due = begun + kCharSeconds * static_cast<double>(count + 1);
    while (!skipping_ && platform::Time::time() < due) co_await platform::NextFrame{};
  }
  if (auto* sound = GTSoundManager::instance_.get()) sound->StopSound();
  vImpTextFlowing = false;
  co_await platform::WaitForSeconds{0.0001};
  platform::Time::setTimeScale(0);
}

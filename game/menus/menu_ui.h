// Small steps every menu screen takes: the click sound (skipped without a sound manager), and
// showing or writing a scene reference that may be empty (an empty one skips the step).
#pragma once

#include <string>

#include "game/menus/gt_sound_manager.h"
#include "game/world/active_hierarchy.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

namespace menu_ui {

inline void play(GTSoundManager::SoundName name) {
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(name);
}
inline void playClick() { play(GTSoundManager::SoundName::BTNClickSFX); }

using world::setActive;

inline void setText(const platform::Ref<platform::Text>& text, std::string value) {
  if (auto* t = text.get()) t->text = std::move(value);
}

}  // namespace menu_ui

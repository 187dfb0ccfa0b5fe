/*
 * Drives the settings panel. Each button handler stores its new value first, then asks for the
 * click sound, and ends in UI_Update, which reads the settings back and rewrites the pictures and
 * labels. The panel keeps no copy of a setting, so a handler that left out the final refresh would
 * leave the display out of step with the stored value.
 */
#include "game/menus/gt_settings.h"

#include <cctype>
#include <string>

#include "game/hud/gt_touch_controls.h"
#include "game/menus/gt_sound_manager.h"
#include "game/menus/menu_ui.h"
#include "game/state/gt_constants.h"
#include "game/traffic/traffic_density.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/render/graphics_preset.h"
#include "platform/render/render_module.h"

namespace {
using platform::render::GraphicsPreset;

// The kept preset; before one is kept (a first run still measuring), what the window draws with.
GraphicsPreset currentPreset() {
  if (auto kept = platform::render::keptPreset()) return *kept;
  if (auto* render = platform::Engine::currentModule<platform::render::RenderModule>()) return render->preset();
  return GraphicsPreset::High;
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF, which a plain char can hold.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An index past the end of the list is logged and leaves the picture as it was.
void showPicture(platform::Image* image, const std::vector<platform::Sprite>& pictures, size_t index) {
  if (!image) return;
  if (index >= pictures.size()) {
    platform::log::error("GTSettings: btnImgList needs 4 pictures (sound on/off, music on/off), it has " +
                         std::to_string(pictures.size()));
    return;
  }
  image->overrideSprite = pictures[index];
}
}  // namespace

void GTSettings::UI_Update() {
  const bool sound = GTConstants::IsSoundOn(), music = GTConstants::IsMusicOn();
  showPicture(soundImg.get(), btnImgList, sound ? 0 : 1);
  showPicture(musicImg.get(), btnImgList, music ? 2 : 3);
  menu_ui::setText(soundLabel, sound ? "SOUND: ON" : "SOUND: OFF");
  menu_ui::setText(musicLabel, music ? "MUSIC: ON" : "MUSIC: OFF");
  if (auto* t = onScreenControlsText.get())
    t->text = std::string("ON-SCREEN CONTROLS: ") + GTTouchControls::modeName(GTTouchControls::mode());
  if (auto* t = trafficText.get()) t->text = std::string("TRAFFIC: ") + traffic::densityName(traffic::density());
  menu_ui::setText(graphicsText, "GRAPHICS: " + upper(platform::render::presetName(currentPreset())));
}

void GTSettings::TrafficBtnClick() {
  traffic::setDensity(traffic::nextDensity(traffic::density()));
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::BTNClickSFX);
  UI_Update();
}

// Low, Medium, High, and round again.
void GTSettings::GraphicsBtnClick() {
  // Steps from the preset in effect, so the first press works before one has been kept. From High,
  // (2 + 1) % 3 = 0 leads back to Low; the 3 must match the number of presets.
  const int next = (static_cast<int>(currentPreset()) + 1) % 3;
  platform::render::setGraphicsPreset(static_cast<GraphicsPreset>(next));
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::BTNClickSFX);
  UI_Update();
}

void GTSettings::OnScreenControlsBtnClick() {
  using Mode = GTTouchControls::Mode;
  const Mode now = GTTouchControls::mode();
  // Auto leads to On, On to Off, and Off back to Auto.
  GTTouchControls::setMode(now == Mode::Auto ? Mode::On : now == Mode::On ? Mode::Off : Mode::Auto);
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::BTNClickSFX);
  UI_Update();
}

void GTSettings::SoundBtnClick() {
  // The key holds a mute flag, the inverse of "on", so sound that is on now stores 1. It is
  // written before PlayMusic, which reads the flag at the call.
  platform::PlayerPrefs::SetInt(GTConstants::kKEYISSOUNDMUTE, GTConstants::IsSoundOn() ? 1 : 0);
  // Heard only when sound is now on; an effect already sounding is not stopped.
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::BTNClickSFX);
  UI_Update();
}

void GTSettings::MusicBtnClick() {
  if (GTConstants::IsMusicOn()) {
    platform::PlayerPrefs::SetInt(GTConstants::kKEYISMUSICMUTE, 1);
    // The flag is read only when a clip is started, so a track already looping has to be stopped
    // here.
    if (auto* sound = GTSoundManager::instance_.get())
      if (auto* music = sound->_audioSource.get()) music->stop();
  } else {
    // Cleared before PlayMusic: with the flag still set, that call would assign the menu track
    // without playing it.
    platform::PlayerPrefs::SetInt(GTConstants::kKEYISMUSICMUTE, 0);
    if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::MMMUSIC);
  }
  // The click goes to the effects source and obeys the sound flag, not the music flag just
  // changed.
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::BTNClickSFX);
  UI_Update();
}

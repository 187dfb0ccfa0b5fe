// GTSettings: the settings panel's toggles, sound effects and music, and the on-screen
// controls setting (Auto, On, Off: game/hud/gt_touch_controls.h), which its button steps
// through and `onScreenControlsText` shows ("ON-SCREEN CONTROLS: AUTO"), the traffic's
// density (Off, Low, Normal: game/traffic/traffic_density.h), shown by `trafficText`
// ("TRAFFIC: NORMAL"), and the graphics preset (Low, Medium, High: platform/render/graphics_preset.h,
// kept in the prefs and applied at once), which its button steps through and `graphicsText`
// shows ("GRAPHICS: HIGH"). Each flips its
// persisted mute flag and shows the state with a picture from `btnImgList` (0 sound on, 1 sound
// off, 2 music on, 3 music off) as the override sprite of `soundImg` / `musicImg`, and in words
// on the optional `soundLabel` / `musicLabel` ("SOUND: ON", "MUSIC: OFF"). Switching
// music back on always starts the menu track. Sound-manager steps are skipped when there is
// none. Main thread only.
#pragma once

#include <vector>

#include "platform/core/node.h"
#include "platform/ui/ui.h"

class GTSettings final : public platform::Behaviour {
  BD_TYPE(GTSettings)
 public:
  std::vector<platform::Sprite> btnImgList;
  platform::Ref<platform::Image> soundImg;
  platform::Ref<platform::Image> musicImg;
  platform::Ref<platform::Text> soundLabel;
  platform::Ref<platform::Text> musicLabel;
  platform::Ref<platform::Text> onScreenControlsText;
  platform::Ref<platform::Text> trafficText;
  platform::Ref<platform::Text> graphicsText;

  void fields(platform::FieldVisitor& v) override {
    v("btnImgList", btnImgList);
    v("soundImg", soundImg);
    v("musicImg", musicImg);
    v("soundLabel", soundLabel);
    v("musicLabel", musicLabel);
    v("onScreenControlsText", onScreenControlsText);
    v("trafficText", trafficText);
    v("graphicsText", graphicsText);
  }

  void UI_Update();
  void SoundBtnClick();
  void MusicBtnClick();
  void OnScreenControlsBtnClick();
  void TrafficBtnClick();
  void GraphicsBtnClick();

 protected:
  void awake() override { UI_Update(); }
};

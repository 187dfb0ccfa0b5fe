/*
 * Attaches the modules shared by every run to an engine and describes, for the dump, what
 * currently covers the scene. The attach calls run in a fixed sequence, and the options decide how
 * preferences are kept and whether a sound device joins. The overlay section is registered as a
 * function, so its ad, banner, alert and audio-pause values are read when it is called, not when
 * the modules are added.
 */
#include "platform/runtime/runtime.h"

#include "platform/ads/sandbox.h"
#include "platform/analytics/analytics.h"
#include "platform/android/java_bridge.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_device.h"
#include "platform/input/input.h"
#include "platform/devtools/devtools.h"
#include "platform/nav/nav_module.h"
#include "platform/net/web_request.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs_module.h"
#include "platform/render/camera.h"
#include "platform/render/render_data.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

namespace platform {

namespace {
nlohmann::ordered_json overlaySection() {
  nlohmann::ordered_json overlay;
  // The key is written in both cases, as null with no ad up, so the section keeps the same shape.
  if (auto ad = ads::shownAd())
    overlay["ad"] = {{"network", ads::networkName(ad->network)}, {"kind", ads::kindName(ad->kind)}, {"unit", ad->unit}};
  else
    overlay["ad"] = nullptr;
  // Set before the loop so the key exists even with no banner up; the loop alone would leave it
  // out.
  overlay["banners"] = nlohmann::ordered_json::array();
  for (const auto& b : ads::visibleBanners())
    overlay["banners"].push_back({{"network", ads::networkName(b.network)}, {"unit", b.unit}, {"width", b.width},
                                  {"height", b.height}, {"position", ads::positionName(b.position)}});
  overlay["alerts"] = android::openAlerts();
  overlay["audioPaused"] = AudioListener::pause();
  return overlay;
}
}  // namespace

void addStandardModules(Engine& engine, const RuntimeOptions& options) {
  engine.addModule<PrefsModule>(options.persistentPrefs);
  engine.addModule<InputModule>();
  engine.addModule<DevToolsModule>();
  engine.addModule<WebModule>();
  engine.addModule<ads::AdsSandboxModule>();
  engine.addModule<analytics::AnalyticsModule>();
  engine.addModule<android::AlertsModule>();
  engine.addModule<AudioModule>();
  if (options.audioDevice && !engine.headless()) engine.addModule<AudioDeviceModule>();
  engine.addModule<UiModule>();
  engine.addModule<AnimModule>();
  engine.addModule<MaterialsModule>();
  engine.addModule<PhysicsModule>();
  engine.addModule<VehicleModule>();
  engine.addModule<nav::NavModule>();
  render::registerRenderTypes(engine);  // scene data may carry cameras in every run
  engine.addDumpSection("overlay", overlaySection);
}

}  // namespace platform

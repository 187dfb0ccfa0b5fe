/*
 * Enters the UI and audio component types in the type registry, with AudioSource's play and stop
 * callable by name.
 */
#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace platform {
void registerEngineTypes() {
  registerType<RectTransform>();
  registerType<Text>();
  registerType<Image>();
  registerType<Button>();
  registerType<AudioSource>().method("Play", &AudioSource::play).method("Stop", &AudioSource::stop);
}
}  // namespace platform

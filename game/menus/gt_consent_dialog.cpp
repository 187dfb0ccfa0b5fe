/*
 * Shows the consent question only while the stored state is Unknown, and turns the tag of the
 * pressed button into the stored answer.
 */
#include "game/menus/gt_consent_dialog.h"

#include "game/menus/gt_sound_manager.h"
#include "platform/core/log.h"
#include "sdk/consent.h"

void GTConsentDialog::start() {
  if (auto* screen = _consentScreen.get()) screen->setActive(sdk::consent() == ConsentState::Unknown);
}

void GTConsentDialog::answer(platform::Node* button) {
  const std::string tag = button ? button->tag() : std::string();
  // A null button reads as an empty tag and is refused like a wrong one, before anything is stored
  // or the dialog hidden.
  if (tag != "1" && tag != "2") {
    platform::log::error("GTConsentDialog: answer needs a button tagged \"1\" (allow) or \"2\" (decline), got \"" + tag +
                         "\"");
    return;
  }
  if (auto* sound = GTSoundManager::instance_.get()) sound->PlayMusic(GTSoundManager::SoundName::BTNClickSFX);
  sdk::setChildDirected(childDirected);
  sdk::setConsent(tag == "1" ? ConsentState::Granted : ConsentState::Denied);
  if (auto* screen = _consentScreen.get()) screen->setActive(false);
}

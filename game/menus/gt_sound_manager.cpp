#include "game/menus/gt_sound_manager.h"

#include "game/state/gt_constants.h"
#include "platform/core/log.h"

void GTSoundManager::fields(platform::FieldVisitor& v) {
  v("_audioSource", _audioSource);
  v("audioSource_Sounds", audioSource_Sounds);
  v("MMMusic", MMMusic);
  v("GPMusic", GPMusic);
  v("BTNClickSFX", BTNClickSFX);
  v("GameOverSFX", GameOverSFX);
  v("GameCmpltSFX", GameCmpltSFX);
  v("ScreamSoundSFX", ScreamSoundSFX);
  v("TypingSoundSFX", TypingSoundSFX);
  v("PurchaseSFX", PurchaseSFX);
}

void GTSoundManager::awake() {
  if (GTSoundManager* live = instance_.get(); live && live != this) {
    // Scenes loaded later carry their own copy; the first one serves the whole run.
    platform::destroy(node());
    return;
  }
  instance_ = this;
  platform::dontDestroyOnLoad(node());
}

void GTSoundManager::start() {
  if (instance_.get() != this) return;  // a copy that is about to go
  audioSource_Sounds = getComponent<platform::AudioSource>();
}

void GTSoundManager::PlayMusic(SoundName name) {
  switch (name) {
    case SoundName::MMMUSIC: return playMusicTrack(MMMusic);
    case SoundName::GPMusic: return playMusicTrack(GPMusic);
    case SoundName::BTNClickSFX: return playEffect(BTNClickSFX);
    case SoundName::GameOverSFX: return playEffect(GameOverSFX);
    case SoundName::GameCmpltSFX: return playEffect(GameCmpltSFX);
    case SoundName::ScreamSoundSFX: return playEffect(ScreamSoundSFX);
    case SoundName::PurchaseSFX: return playEffect(PurchaseSFX);
    case SoundName::TypingSoundSFX: return playTypingEffect(TypingSoundSFX);
  }
}

void GTSoundManager::StopMusic() {
  if (auto* source = _audioSource.get()) source->stop();
}

void GTSoundManager::StopSound() {
  if (auto* source = audioSource_Sounds.get()) source->stop();
}

void GTSoundManager::playMusicTrack(const platform::AudioClip& clip) {
  auto* source = _audioSource.get();
  if (!source) {
    platform::log::error(describe() + ": no music source; set _audioSource in the scene");
    return;
  }
  source->clip = clip;
  source->loop = true;
  if (GTConstants::IsMusicOn()) source->play();
}

void GTSoundManager::playEffect(const platform::AudioClip& clip) {
  auto* source = audioSource_Sounds.get();
  if (!source) {
    platform::log::error(describe() + ": no effects source; give the sound manager's node an AudioSource");
    return;
  }
  source->clip = clip;
  source->loop = false;
  if (GTConstants::IsSoundOn()) source->play();  // cuts off an effect still sounding
}

void GTSoundManager::playTypingEffect(const platform::AudioClip& clip) {
  auto* source = audioSource_Sounds.get();
  if (!source) {
    platform::log::error(describe() + ": no effects source; give the sound manager's node an AudioSource");
    return;
  }
  // The ticking is dropped while another effect sounds. Swapping the clip under a playing
  // source would replace that effect mid-way, so the source is left alone.
  if (source->isPlaying()) return;
  source->clip = clip;
  source->loop = false;
  if (GTConstants::IsSoundOn()) source->play();
}

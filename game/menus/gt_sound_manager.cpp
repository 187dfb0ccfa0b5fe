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
    case SoundName::MMMUSIC: return play(MMMusic, Kind::Music);
    case SoundName::GPMusic: return play(GPMusic, Kind::Music);
    case SoundName::BTNClickSFX: return play(BTNClickSFX, Kind::Effect);
    case SoundName::GameOverSFX: return play(GameOverSFX, Kind::Effect);
    case SoundName::GameCmpltSFX: return play(GameCmpltSFX, Kind::Effect);
    case SoundName::ScreamSoundSFX: return play(ScreamSoundSFX, Kind::Effect);
    case SoundName::PurchaseSFX: return play(PurchaseSFX, Kind::Effect);
    case SoundName::TypingSoundSFX: return play(TypingSoundSFX, Kind::Typing);
  }
}

void GTSoundManager::StopMusic() {
  if (auto* source = _audioSource.get()) source->stop();
}

void GTSoundManager::StopSound() {
  if (auto* source = audioSource_Sounds.get()) source->stop();
}

void GTSoundManager::play(const platform::AudioClip& clip, Kind kind) {
  const bool music = kind == Kind::Music;
  auto* source = (music ? _audioSource : audioSource_Sounds).get();
  if (!source) {
    platform::log::error(describe() + (music ? ": no music source; set _audioSource in the scene"
                                             : ": no effects source; give the sound manager's node an AudioSource"));
    return;
  }
  // The ticking is dropped while another effect sounds. Swapping the clip under a playing
  // source would replace that effect mid-way, so the source is left alone.
  if (kind == Kind::Typing && source->isPlaying()) return;
  source->clip = clip;
  source->loop = music;
  // Muted calls still assign the clip; play() cuts off an effect still sounding.
  if (music ? GTConstants::IsMusicOn() : GTConstants::IsSoundOn()) source->play();
}

// GTSoundManager: the game's one sound player.
//
// It plays a looping music track on `_audioSource` or a one-shot effect on `audioSource_Sounds`
// (the AudioSource of its own node), each chosen by a SoundName, and honours the two persisted
// mute flags, which it reads at every call: a muted call still assigns the clip, it just doesn't
// play.
//
// Lifetime: the first sound manager created claims `instance_` and keeps its node across scene
// loads; a copy in a scene loaded later destroys its own node, so the first one keeps playing.
// Reach it only through `instance_` (a Ref: null once gone):
//     if (auto* s = GTSoundManager::instance_.get()) s->PlayMusic(GTSoundManager::SoundName::GPMusic);
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"
#include "platform/core/node.h"

class GTSoundManager final : public platform::Behaviour {
  BD_TYPE(GTSoundManager)
 public:
  enum class SoundName : int32_t {
    MMMUSIC = 0,
    GPMusic = 1,
    BTNClickSFX = 2,
    GameOverSFX = 3,
    GameCmpltSFX = 4,
    ScreamSoundSFX = 5,
    TypingSoundSFX = 6,
    PurchaseSFX = 7,
  };

  static inline platform::Ref<GTSoundManager> instance_;

  platform::Ref<platform::AudioSource> _audioSource;        // music
  platform::Ref<platform::AudioSource> audioSource_Sounds;  // effects; the own node's source once started
  platform::AudioClip MMMusic;
  platform::AudioClip GPMusic;
  platform::AudioClip BTNClickSFX;
  platform::AudioClip GameOverSFX;
  platform::AudioClip GameCmpltSFX;
  platform::AudioClip ScreamSoundSFX;
  platform::AudioClip TypingSoundSFX;
  platform::AudioClip PurchaseSFX;

  void fields(platform::FieldVisitor& v) override;

  // Plays the music track or the effect `name`; any other value does nothing.
  void PlayMusic(SoundName name);
  void StopMusic();
  void StopSound();

 protected:
  void awake() override;
  void start() override;

 private:
  // Music loops on `_audioSource`; effects and the typing tick play once on
  // `audioSource_Sounds`, the tick only while no effect sounds.
  enum class Kind { Music, Effect, Typing };
  void play(const platform::AudioClip& clip, Kind kind);
};

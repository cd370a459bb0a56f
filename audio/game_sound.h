// GameSound: the sound every subsystem plays, by event. It holds the scene's SoundController
// and MusicPlayer, given once when the scene is wired; without them it is silent (a scene
// built without audio, or a test). The effects and the music themselves live in those two.
#pragma once

#include "engine/component.h"

namespace gw {

class MusicPlayer;
class SoundController;

class GameSound {
  public:
    /// Either may be null: that part stays silent.
    void attach(SoundController* effects, MusicPlayer* music);
    SoundController* effects() const { return effects_.get(); }
    MusicPlayer* music() const { return music_.get(); }

    // ---- Effects ----
    void PlayClickSound();
    void PlayClickBackSound();
    void PlayItemGekauftSound();
    void PlayShopItemAufgerufenSound();
    void PlayItemChooseSound();
    void PlayEarnCoinsSound();
    void PlayMemoAufgedecktSound();
    void PlayMemoZudeckenSound();
    void PlayRightAufgedecktSound(int combo);
    /// True while an effect still sounds.
    bool IsPlaying() const;

    // ---- Music ----
    void PlayGameMusic();

  private:
    Ref<SoundController> effects_;
    Ref<MusicPlayer> music_;
};

}  // namespace gw

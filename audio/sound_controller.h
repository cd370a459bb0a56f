// SoundController: the game's short sound effects, on the object tagged "SoundController".
// One operation per event; every effect goes through PlaySound, which respects the saved
// "Sound" setting. Effects mix on top of each other and never stop one another.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "audio/audio_backend.h"
#include "audio/audio_clip.h"
#include "audio/audio_settings.h"
#include "engine/component.h"

namespace gw {

class SoundController : public ComponentOf<SoundController> {
  public:
    /// backend must outlive the component; settings reads the saved "Sound".
    SoundController(AudioBackend* backend, SettingReader settings);

    // ---- Clips (wired by SoundBank::wire) ----
    AudioClipPtr clickSound;
    AudioClipPtr clickBackSound;
    AudioClipPtr itemGekauftSound;
    std::vector<AudioClipPtr> menuSwitchedSounds;          ///< variants, one drawn per call
    std::vector<AudioClipPtr> memoCardAufgedecktSounds;    ///< variants
    std::vector<AudioClipPtr> memoCardZudeckenSounds;      ///< variants
    std::vector<AudioClipPtr> comboRightAufgedecktSounds;  ///< one per combo step, in order
    std::vector<AudioClipPtr> ticTacSounds;                ///< [0] tic, [1] tac
    AudioClipPtr explosionSound;
    AudioClipPtr vsSound;
    AudioClipPtr shopItemAufgerufenSound;
    AudioClipPtr itemChooseSound;
    AudioClipPtr levelUpSound;
    AudioClipPtr earnXPSound;
    AudioClipPtr earnCoinsSound;
    AudioClipPtr playerInTurnSound;
    AudioClipPtr playersTimeOverSound;
    AudioClipPtr uiNotice;

    // ---- State ----
    bool isTic = false;  ///< the next tic-tac call plays tac when set

    // ---- Playing ----
    /// Plays the clip once on top of whatever plays, unless "Sound" is 0.
    void PlaySound(const AudioClipPtr& _audioClip);
    /// True while an effect is still sounding (the pickers skip their choose sound then).
    bool IsPlaying() const;

    // ---- Effects by event ----
    void PlayClickSound();
    void PlayClickBackSound();
    void PlayItemGekauftSound();
    void PlayMenuSwitchedSound();    ///< a random variant
    void PlayMemoAufgedecktSound();  ///< a random variant
    void PlayMemoZudeckenSound();    ///< a random variant
    /// The clip for this combo count, clamped to the first and the last clip.
    void PlayRightAufgedecktSound(int combo);
    /// Tic, tac, tic, ... starting with tic.
    void PlayTicTacSound();
    void PlayPlayersTimeOver();
    void PlaypPayerInTurnSound();
    void PlayExplosionSound();
    void PlayVSSound();
    void PlayShopItemAufgerufenSound();
    void PlayItemChooseSound();
    void PlayLevelUpSound();
    void PlayEarnXPSound();
    void PlayEarnCoinsSound();
    void PlayUINoticeSound();

    // ---- Tests ----
    /// Makes the variant draws repeatable.
    void setRandomSeed(std::uint32_t seed) { random_.seed(seed); }

    // ---- Component ----
    std::string_view typeName() const override { return "SoundController"; }
    void describe(FieldWriter& out) const override;

  private:
    void playRandom(const std::vector<AudioClipPtr>& variants, const char* listName);

    AudioBackend* backend_;
    SettingReader settings_;
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace gw

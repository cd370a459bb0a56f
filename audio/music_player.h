// MusicPlayer: one piece of music at a time, on the object tagged "MusicPlayer".
// A looping piece restarts exactly at its end through a repeating delayed call
// ("PlayLoop"); each new piece stops the previous one. Follows the saved "Music".
#pragma once

#include <string_view>

#include "audio/audio_backend.h"
#include "audio/audio_clip.h"
#include "audio/audio_settings.h"
#include "engine/component.h"

namespace gw {

class MusicPlayer : public ComponentOf<MusicPlayer> {
  public:
    /// Name of the repeating delayed call that restarts a looping piece.
    static constexpr std::string_view kPlayLoopCall = "PlayLoop";

    /// backend must outlive the component; settings reads the saved "Music".
    MusicPlayer(AudioBackend* backend, SettingReader settings);

    // ---- Clips (wired by SoundBank::wire) ----
    AudioClipPtr menuMusic;
    AudioClipPtr gameMusic;
    AudioClipPtr winMusic;
    AudioClipPtr loseMusic;
    AudioClipPtr levelUpMusic;

    // ---- State ----
    AudioClipPtr currentAudioClip;

    // ---- Playing ----
    /// Unless "Music" is 0: stops what plays, plays the clip from its start and, with
    /// isLoop, again every clip length from now on.
    void PlayMusic(const AudioClipPtr& _audioClip, bool isLoop);
    /// The repeating step: restarts the current clip from its start.
    void PlayLoop();
    /// Cancels the repetitions and stops the music now.
    void StopPlayingMusic();

    // ---- Music by event ----
    void PlayMenuMusic();     ///< repeats
    void PlayGameMusic();     ///< repeats
    void PlayWinMusic();      ///< once
    void PlayLoseMusic();     ///< once
    void PlayLevelUpMusic();  ///< once

    // ---- Component ----
    /// The main scene starts with the menu music.
    void start() override;
    /// The music does not outlive its scene: the next scene's player starts its own.
    void onDestroy() override;
    std::string_view typeName() const override { return "MusicPlayer"; }
    void describe(FieldWriter& out) const override;

  private:
    AudioBackend* backend_;
    SettingReader settings_;
};

}  // namespace gw

/*
 * Plays one clip at a time on the backend's music source and repeats looping ones with a delayed
 * call timed by the clip's length. The event methods go through PlayMusic, which sets
 * currentAudioClip; PlayLoop reads that field at the first start and at each repeat.
 */
#include "audio/music_player.h"

#include <spdlog/spdlog.h>

#include <cassert>

namespace gw {

MusicPlayer::MusicPlayer(AudioBackend* backend, SettingReader settings)
    : backend_(backend), settings_(std::move(settings)) {
    assert(backend_ &&
           "MusicPlayer needs an audio backend (the silent one where there is no device)");
}

void MusicPlayer::PlayMusic(const AudioClipPtr& _audioClip, bool isLoop) {
    if (readSetting(settings_, kMusicSetting) == 0) return;
    // The old repeat must go first, or it would restart the new clip at the old clip's interval.
    cancelInvoke(kPlayLoopCall);
    currentAudioClip = _audioClip;
    PlayLoop();
    if (!currentAudioClip) {
        spdlog::warn("MusicPlayer: a piece of music was played that is not wired");
        return;
    }
    const float length = currentAudioClip->length();
    // A 12 s clip restarts 12 s from now, then at 24 s. The length check keeps an empty clip from
    // repeating at an interval of zero.
    if (isLoop && length > 0.0f)
        invokeRepeating(kPlayLoopCall, length, length, [this] { PlayLoop(); });
}

void MusicPlayer::PlayLoop() {
    backend_->stopMusic();
    if (currentAudioClip) backend_->playMusic(currentAudioClip);
}

void MusicPlayer::StopPlayingMusic() {
    cancelInvoke(kPlayLoopCall);
    backend_->stopMusic();
}

void MusicPlayer::PlayMenuMusic() { PlayMusic(menuMusic, true); }
void MusicPlayer::PlayGameMusic() { PlayMusic(gameMusic, true); }
void MusicPlayer::PlayWinMusic() { PlayMusic(winMusic, false); }
void MusicPlayer::PlayLoseMusic() { PlayMusic(loseMusic, false); }
void MusicPlayer::PlayLevelUpMusic() { PlayMusic(levelUpMusic, false); }

void MusicPlayer::start() { PlayMenuMusic(); }

void MusicPlayer::onDestroy() { backend_->stopMusic(); }

void MusicPlayer::describe(FieldWriter& out) const {
    out.field("currentAudioClip", currentAudioClip ? currentAudioClip->name : std::string());
    out.field("isLooping", isInvoking(kPlayLoopCall));
}

}  // namespace gw

/*
 * Logs calls as events and works out what is sounding from start times and clip lengths. Starting
 * a clip stores both an event and a Playing entry: the lists of names come from the events, the
 * questions about now from the entries, so clear does not silence anything.
 */
#include "audio/recording_audio_backend.h"

#include <algorithm>

namespace gw {

bool RecordingAudioBackend::sounding(const Playing& p) const {
    // The end is exclusive: a 2 s clip started at 1 still sounds at 2.9 but not at 3. A null clip,
    // as in music_ after a stop, never sounds.
    return p.clip && now_ < p.started + static_cast<double>(p.clip->length());
}

void RecordingAudioBackend::playEffect(const AudioClipPtr& clip) {
    if (!clip) return;
    events_.push_back({Kind::Effect, clip->name, now_});
    // Finished entries are dropped here, so the list holds little more than what still sounds.
    std::erase_if(effectsPlaying_, [this](const Playing& p) { return !sounding(p); });
    effectsPlaying_.push_back({clip, now_});
}

bool RecordingAudioBackend::isEffectPlaying() const {
    return std::any_of(effectsPlaying_.begin(), effectsPlaying_.end(),
                       [this](const Playing& p) { return sounding(p); });
}

void RecordingAudioBackend::playMusic(const AudioClipPtr& clip) {
    if (!clip) return;
    events_.push_back({Kind::Music, clip->name, now_});
    music_ = {clip, now_};
}

void RecordingAudioBackend::stopMusic() {
    events_.push_back({Kind::StopMusic, {}, now_});
    music_ = {};
}

bool RecordingAudioBackend::isMusicPlaying() const { return sounding(music_); }

std::vector<std::string> RecordingAudioBackend::effects() const {
    std::vector<std::string> out;
    for (const Event& e : events_) {
        if (e.kind == Kind::Effect) out.push_back(e.clip);
    }
    return out;
}

std::vector<std::string> RecordingAudioBackend::musicStarts() const {
    std::vector<std::string> out;
    for (const Event& e : events_) {
        if (e.kind == Kind::Music) out.push_back(e.clip);
    }
    return out;
}

std::string RecordingAudioBackend::currentMusic() const {
    return sounding(music_) ? music_.clip->name : std::string();
}

}  // namespace gw

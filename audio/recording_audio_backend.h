// RecordingAudioBackend: an AudioBackend for tests that plays nothing and records every
// call in order. Its own manual clock (advance) decides when a clip has finished, so
// "is an effect still playing" can be tested without sleeping.
#pragma once

#include <string>
#include <vector>

#include "audio/audio_backend.h"

namespace gw {

class RecordingAudioBackend final : public AudioBackend {
  public:
    enum class Kind { Effect, Music, StopMusic };
    struct Event {
        Kind kind;
        std::string clip;  ///< empty for StopMusic
        double time;       ///< the backend's clock when it was called
    };

    // ---- AudioBackend ----
    void playEffect(const AudioClipPtr& clip) override;
    bool isEffectPlaying() const override;
    void playMusic(const AudioClipPtr& clip) override;
    void stopMusic() override;
    bool isMusicPlaying() const override;
    bool isAudible() const override { return true; }

    // ---- Clock ----
    /// Moves the backend's clock on; clips end when their length has passed.
    void advance(double seconds) { now_ += seconds; }
    double now() const { return now_; }

    // ---- What was asked ----
    const std::vector<Event>& events() const { return events_; }
    /// Names of the effects played, in order.
    std::vector<std::string> effects() const;
    /// Names of the music clips started, in order.
    std::vector<std::string> musicStarts() const;
    /// The music clip sounding now, or empty.
    std::string currentMusic() const;
    void clear() { events_.clear(); }

  private:
    struct Playing {
        AudioClipPtr clip;
        double started = 0;
    };
    bool sounding(const Playing& p) const;

    double now_ = 0;
    std::vector<Event> events_;
    std::vector<Playing> effectsPlaying_;
    Playing music_;
};

}  // namespace gw

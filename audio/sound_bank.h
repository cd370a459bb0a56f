// SoundBank: every sound effect and piece of music of the game, synthesised once at
// start-up, with a catalogue (name, length, description) for the gallery and the export.
// It also wires the clips into SoundController and MusicPlayer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_clip.h"

namespace gw {

class SoundController;
class MusicPlayer;

/// What a listener should hear in a clip, for the gallery's sound page and the export.
struct ClipInfo {
    std::string name;
    float length = 0.0f;  ///< seconds
    std::string description;
    bool isMusic = false;
    bool isLoop = false;  ///< music that repeats (menu and game)
};

class SoundBank {
  public:
    // ---- Making ----
    /// Synthesises every clip (a few tens of milliseconds in a release build) and logs the time.
    static SoundBank synthesize();

    // ---- Clips ----
    const std::vector<AudioClipPtr>& clips() const { return clips_; }
    /// The clip with this name, or nullptr.
    AudioClipPtr find(std::string_view name) const;
    /// One entry per clip, in the order of clips().
    const std::vector<ClipInfo>& catalogue() const { return catalogue_; }
    /// Wall-clock seconds that synthesize() took.
    double synthesisSeconds() const { return synthesisSeconds_; }

    // ---- Wiring ----
    /// Sets every clip field of the component (its variant lists too).
    void wire(SoundController& sounds) const;
    void wire(MusicPlayer& music) const;

  private:
    void add(AudioClip clip, std::string description, bool isMusic = false, bool isLoop = false);
    std::vector<AudioClipPtr> list(std::string_view prefix) const;

    std::vector<AudioClipPtr> clips_;
    std::vector<ClipInfo> catalogue_;
    double synthesisSeconds_ = 0.0;
};

}  // namespace gw

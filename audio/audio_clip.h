// AudioClip: one synthesised sound or piece of music, mono floating-point samples.
// Clips are made once at start-up by the SoundBank and shared read-only afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace gw {

struct AudioClip {
    std::string name;            ///< unique within the sound bank, also the exported file name
    int sampleRate = 44100;      ///< samples per second
    std::vector<float> samples;  ///< mono, in [-1, 1]

    /// Length in seconds.
    float length() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate)
                              : 0.0f;
    }
};

/// Clips are shared between the bank, the components that play them and the backend's cache.
using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace gw

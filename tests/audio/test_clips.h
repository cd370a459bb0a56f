// Small stand-in clips for the rule tests: named, of a given length, quick to make.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "audio/audio_clip.h"
#include "audio/audio_settings.h"

namespace gw::test {

inline AudioClipPtr fakeClip(const std::string& name, float seconds = 0.2f) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = 1000;
    clip->samples.assign(static_cast<std::size_t>(seconds * 1000.0f), 0.1f);
    return clip;
}

/// The saved settings of a test: every key is 1 until set.
struct FakeSettings {
    std::map<std::string, int, std::less<>> values;
    SettingReader reader() {
        return [this](std::string_view key, int def) {
            auto it = values.find(key);
            return it == values.end() ? def : it->second;
        };
    }
};

}  // namespace gw::test

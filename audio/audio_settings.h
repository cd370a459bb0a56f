// The saved settings that sound, music and vibration follow, and the tags of the objects
// that carry SoundController and MusicPlayer. The saved-data store is reached through a
// reader function, so this folder does not depend on how the store is built.
#pragma once

#include <functional>
#include <string_view>

namespace gw {

// ---- Tags ----
inline constexpr std::string_view kSoundControllerTag = "SoundController";
inline constexpr std::string_view kMusicPlayerTag = "MusicPlayer";

// ---- Saved settings: int, 1 on, 0 off, default 1 ----
inline constexpr std::string_view kSoundSetting = "Sound";
inline constexpr std::string_view kMusicSetting = "Music";
inline constexpr std::string_view kVibrationSetting = "Vibration";
inline constexpr int kSettingOnByDefault = 1;

/// Reads an integer setting from the saved-data store: (key, default) -> value.
/// Read at every call, so a switch in the settings screen counts at once.
using SettingReader = std::function<int(std::string_view key, int defaultValue)>;

/// The value of key, or the default when no reader is wired.
inline int readSetting(const SettingReader& reader, std::string_view key) {
    return reader ? reader(key, kSettingOnByDefault) : kSettingOnByDefault;
}

}  // namespace gw

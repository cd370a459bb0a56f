// Putting the game's sound into a scene: the objects tagged "SoundController" and
// "MusicPlayer" with their clips wired, and playing any clip of the bank on demand for
// the gallery's sound page.
#pragma once

#include <string_view>

#include "audio/audio_backend.h"
#include "audio/audio_settings.h"

namespace gw {

class MusicPlayer;
class Scene;
class SoundBank;
class SoundController;

struct AudioObjects {
    SoundController& sounds;
    MusicPlayer& music;
};

/// Creates the two tagged objects under the scene root. bank and backend must outlive the
/// scene; settings reads the saved "Sound" and "Music" at every call.
AudioObjects addAudioObjects(Scene& scene, const SoundBank& bank, AudioBackend& backend,
                             SettingReader settings);

/// Plays the named clip of the bank once: an effect on top of what plays, a piece of music
/// alone on the music source. False when the bank has no such clip.
bool previewClip(AudioBackend& backend, const SoundBank& bank, std::string_view name);

}  // namespace gw

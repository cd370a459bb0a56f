/*
 * Creates the two tagged objects that carry a scene's effects and music, and plays single clips by
 * name directly on the backend. Both components get the same backend and settings reader, and the
 * bank wires their clips before they are returned. A preview bypasses both components, so the
 * saved settings are not consulted.
 */
#include "audio/audio_objects.h"

#include <algorithm>

#include "audio/music_player.h"
#include "audio/sound_bank.h"
#include "audio/sound_controller.h"
#include "engine/scene.h"

namespace gw {

AudioObjects addAudioObjects(Scene& scene, const SoundBank& bank, AudioBackend& backend,
                             SettingReader settings) {
    GameObject& soundObject = scene.create("SoundController");
    soundObject.setTag(std::string(kSoundControllerTag));
    SoundController& sounds = soundObject.addComponent<SoundController>(&backend, settings);
    bank.wire(sounds);

    GameObject& musicObject = scene.create("MusicPlayer");
    musicObject.setTag(std::string(kMusicPlayerTag));
    // The SoundController was given a copy of settings; this is the last use, so it can be moved.
    MusicPlayer& music = musicObject.addComponent<MusicPlayer>(&backend, std::move(settings));
    bank.wire(music);
    return {sounds, music};
}

bool previewClip(AudioBackend& backend, const SoundBank& bank, std::string_view name) {
    const AudioClipPtr clip = bank.find(name);
    if (!clip) return false;
    const auto& catalogue = bank.catalogue();
    const bool isMusic = std::any_of(catalogue.begin(), catalogue.end(), [&](const ClipInfo& info) {
        return info.name == name && info.isMusic;
    });
    if (isMusic) {
        backend.stopMusic();
        backend.playMusic(clip);
    } else {
        backend.playEffect(clip);
    }
    return true;
}

}  // namespace gw

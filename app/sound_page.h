// The gallery's sound page: one button per clip of the sound bank, so each sound and piece of
// music can be heard on demand.
#pragma once

namespace gw {

class AudioBackend;
class Scene;
class SoundBank;

/// Adds the page to the gallery of scene (after wireGallery); bank and audio outlive the scene.
void addGallerySoundPage(Scene& scene, const SoundBank& bank, AudioBackend& audio);

}  // namespace gw

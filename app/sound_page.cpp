/*
 * Builds a page of buttons under the gallery's canvas, one per entry of the bank's catalogue, and
 * adds it to the Gallery component. The layout is made once; a later tap goes through previewClip,
 * which looks the clip up by name and plays it on the backend.
 */
#include "app/sound_page.h"

#include <cstdio>

#include "app/gallery.h"
#include "audio/audio_objects.h"
#include "audio/sound_bank.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace gw {

void addGallerySoundPage(Scene& scene, const SoundBank& bank, AudioBackend& audio) {
    GameObject* root = scene.find("Gallery_Canvas", true);
    Gallery* gallery = root ? root->getComponent<Gallery>() : nullptr;
    if (!gallery) return;
    GameObject& page = scene.create("gallery_Sounds", root);
    page.addComponent<RectTransform>().stretch();

    const auto& clips = bank.catalogue();
    constexpr int columns = 4;
    const Vec2 cell{300, 62};
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const ClipInfo& info = clips[i];
        // The grid fills row by row. With 4 columns, clip 5 gets column 1 and row 1, so its
        // position is x = 40 + 300 * 1.5 = 490 and y = 96 + 62 * 1.5 = 189.
        const int col = static_cast<int>(i % columns), row = static_cast<int>(i / columns);
        GameObject& b = scene.create("sound_" + info.name, &page);
        b.addComponent<RectTransform>().place(
            {0, 0}, cell - Vec2{14, 12}, {40 + cell.x * (col + 0.5f), 96 + cell.y * (row + 0.5f)});
        auto& img = b.addComponent<Image>();
        const look::ButtonColors& colors =
            info.isMusic ? look::secondaryButton : look::primaryButton;
        img.color = colors.normal;
        img.cornerRadius = look::radiusMedium;
        img.shadow = true;
        // The listener keeps its own copy of the name, while bank and audio are held by reference.
        b.addComponent<Button>().onClick.addListener(
            *gallery, [&audio, &bank, name = info.name] { previewClip(audio, bank, name); });
        GameObject& label = scene.create("sound_" + info.name + "_Text", &b);
        label.addComponent<RectTransform>().stretch(4);
        auto& t = label.addComponent<Text>();
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%.2f s", info.length);
        t.text = info.name + "\n" + seconds;
        t.fontSize = look::textSmall * 0.7f;
        t.color = colors.text;
    }
    // The page and its title are added together, so that both lists keep matching positions.
    gallery->pages.push_back(&page);
    gallery->titles.push_back("Sounds and music (tap to play)");
}

}  // namespace gw

/*
 * Copies the avatars and names of the prepare menu into the versus panel and triggers its opening
 * animation. StartVSPanel shows and fills the panel, StartExplosion shows the explosion, and
 * CloseVSPanel hides both at once without a closing animation. Nothing here times these steps, so
 * the callers set their order and pauses.
 */
#include "screens/vs_panel.h"

#include "audio/sound_controller.h"
#include "engine/animator.h"
#include "engine/ui.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/ui_kit.h"

namespace gw {

void VSPanel::awake() { hooks_ = &ScreenHooks::of(scene()); }

void VSPanel::StartVSPanel() {
    ui_kit::setActive(vsPanel, true);
    // PrepareMenu is looked up on this component's own object; without it the slots keep their
    // earlier pictures, names and visibility.
    auto* prepare = getComponent<PrepareMenu>();
    for (int i = 0; i < 4; ++i) {
        if (prepare) {
            auto* src = prepare->avatarImages[i] ? prepare->avatarImages[i]->getComponent<Image>()
                                                 : nullptr;
            auto* dst = avatarImages[i] ? avatarImages[i]->getComponent<Image>() : nullptr;
            if (src && dst) dst->sprite = src->sprite;
            ui_kit::setText(playersName_Inputfields[i], prepare->playerNamesSuffix[i]);
            // Only the slots that play: a random match has two.
            const bool plays = prepare->isHuman[i] || prepare->isKI[i];
            for (GameObject* o : {avatarImages[i], playersName_Inputfields[i], playerLevels[i]})
                ui_kit::setActive(o, plays);
        }
    }
    if (auto* a = vsPanel ? vsPanel->getComponent<Animator>() : nullptr)
        a->setTrigger(std::string(screen_names::kIsOpen));
    if (auto* s = hooks_ ? hooks_->sound->effects() : nullptr) s->PlayVSSound();
}

void VSPanel::StartExplosion() { ui_kit::setActive(explosion, true); }

void VSPanel::CloseVSPanel() {
    // Hidden as well, or the explosion would already show when the panel next opens.
    ui_kit::setActive(explosion, false);
    ui_kit::setActive(vsPanel, false);
}

}  // namespace gw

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
    ui_kit::setActive(explosion, false);
    auto* prepare = getComponent<PrepareMenu>();
    for (int i = 0; i < 4; ++i) {
        if (prepare) {
            // Only the match's players face each other; an empty slot shows nothing.
            const bool seated = prepare->isHuman[i] || prepare->isKI[i];
            for (GameObject* o : {avatarImages[i], playersName_Inputfields[i], playerLevels[i]})
                ui_kit::setActive(o, seated);
            auto* src = prepare->avatarImages[i] ? prepare->avatarImages[i]->getComponent<Image>()
                                                 : nullptr;
            auto* dst = avatarImages[i] ? avatarImages[i]->getComponent<Image>() : nullptr;
            if (src && dst) dst->sprite = src->sprite;
            ui_kit::setText(playersName_Inputfields[i], prepare->playerNamesSuffix[i]);
        }
    }
    if (auto* a = vsPanel ? vsPanel->getComponent<Animator>() : nullptr)
        a->setTrigger(std::string(screen_names::kIsOpen));
    if (auto* s = hooks_ ? hooks_->sound->effects() : nullptr) s->PlayVSSound();
}

void VSPanel::StartExplosion() { ui_kit::setActive(explosion, true); }

void VSPanel::CloseVSPanel() { ui_kit::setActive(vsPanel, false); }

}  // namespace gw

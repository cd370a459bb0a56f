/*
 * Shows one notice at a time by switching a plate and a panel together and rewriting the same text
 * object. Timed notices go through show(), which also schedules their hiding. A permanent notice
 * sets a flag that show() and HideMeldePanel() test first, so while it is set neither of them
 * touches the panel.
 */
#include "screens/message_panel.h"

#include "audio/sound_controller.h"
#include "engine/ui.h"
#include "screens/screen_names.h"
#include "screens/ui_kit.h"

namespace gw {

namespace {
const Color kNormal = ui_kit::rgba(0, 0, 0, 103);
const Color kWarning = ui_kit::rgba(255, 0, 0, 103);
constexpr std::string_view kHideMeldePanel = "HideMeldePanel";
}  // namespace

// Gives nullptr both when no object carries the tag and when that object has no MessagePanel, so
// callers must test the result.
MessagePanel* MessagePanel::of(Scene& scene) {
    GameObject* gc = scene.findWithTag(screen_names::kTagGameController);
    return gc ? gc->getComponent<MessagePanel>() : nullptr;
}

void MessagePanel::describe(FieldWriter& out) const {
    out.field("isShown", IsShown());
    out.field("text", ui_kit::getText(meldungTxt));
    out.field("isPermanentlyPanelOn", isPermanentlyPanelOn);
}

bool MessagePanel::IsShown() const { return ui_kit::isShown(meldungPanel); }

void MessagePanel::show(const std::string& message, bool warning) {
    if (isPermanentlyPanelOn) return;
    ui_kit::setActive(meldungPlate, true);
    ui_kit::setActive(meldungPanel, true);
    ui_kit::setText(meldungTxt, message);
    ui_kit::setColor(meldungPanel, warning ? kWarning : kNormal);
    // The hide still pending from an earlier notice has to go first: a notice shown 1 second after
    // another would otherwise vanish after 0.5 seconds instead of 1.5.
    cancelInvoke(kHideMeldePanel);
    invoke(kHideMeldePanel, 1.5f, [this] { HideMeldePanel(); });
    if (GameObject* o = scene().findWithTag(screen_names::kTagSoundController)) {
        if (auto* s = o->getComponent<SoundController>()) s->PlayUINoticeSound();
    }
}

void MessagePanel::ShowMeldePanel(const std::string& message) { show(message, false); }

void MessagePanel::ShowWarningMeldePanel(const std::string& message) { show(message, true); }

void MessagePanel::ShowPermanentlyPanel(const std::string& message) {
    ui_kit::setActive(meldungPlate, true);
    ui_kit::setActive(meldungPanel, true);
    ui_kit::setText(meldungTxt, message);
    ui_kit::setColor(meldungPanel, kNormal);
    cancelInvoke(kHideMeldePanel);
    isPermanentlyPanelOn = true;
}

void MessagePanel::HideMeldePanel() {
    if (isPermanentlyPanelOn) return;
    ui_kit::setActive(meldungPanel, false);
    ui_kit::setActive(meldungPlate, false);
}

}  // namespace gw

/*
 * Puts notices on the panel along one path: the public calls for short notices go through show,
 * which either queues a notice behind one of the same frame or has display put it up at once. Each
 * display restarts a single named timer; when that runs out, the next queued notice takes the
 * panel, or panel and plate go off together. The permanent notice raises a flag that both ends of
 * this path test first, so it is neither replaced nor hidden.
 */
#include "screens/message_panel.h"

#include <algorithm>

#include "audio/sound_controller.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/ui_kit.h"

namespace gw {

namespace {
const Color kNormal = ui_kit::rgba(0, 0, 0, 103);
const Color kWarning = ui_kit::rgba(255, 0, 0, 103);
constexpr std::string_view kHideMeldePanel = "HideMeldePanel";
}  // namespace

MessagePanel* MessagePanel::of(Scene& scene) {
    GameObject* gc = scene.findWithTag(screen_names::kTagGameController);
    return gc ? gc->getComponent<MessagePanel>() : nullptr;
}

void MessagePanel::describe(FieldWriter& out) const {
    out.field("isShown", IsShown());
    out.field("text", ui_kit::getText(meldungTxt));
    out.field("isPermanentlyPanelOn", isPermanentlyPanelOn);
}

void MessagePanel::awake() { hooks_ = &ScreenHooks::of(scene()); }

bool MessagePanel::IsShown() const { return ui_kit::isShown(meldungPanel); }

void MessagePanel::show(const std::string& message, bool warning, float seconds) {
    if (isPermanentlyPanelOn) return;
    // Two notices of one moment (a player named as gone, then the match ending for want of
    // players) are both read: the later one follows. A notice of a later frame replaces.
    if (IsShown() && shownFrame_ == engine().frameCount()) {
        // A text already on the panel or waiting in the queue is dropped, so the same message sent
        // twice in one frame is read once, even if the second differs in colour or duration.
        const bool known = ui_kit::getText(meldungTxt) == message ||
                           std::any_of(following_.begin(), following_.end(),
                                       [&](const Notice& n) { return n.message == message; });
        if (!known) following_.push_back({message, warning, seconds});
        return;
    }
    following_.clear();
    display({message, warning, seconds});
}

void MessagePanel::display(const Notice& n) {
    // Also set for a notice taken from the queue, so one that arrives in that very frame waits
    // behind it.
    shownFrame_ = engine().frameCount();
    ui_kit::setActive(meldungPlate, true);
    ui_kit::setActive(meldungPanel, true);
    ui_kit::setText(meldungTxt, n.message);
    ui_kit::setColor(meldungPanel, n.warning ? kWarning : kNormal);
    // The old timer must go first, or it would hide this notice when the previous one's time is
    // up.
    cancelInvoke(kHideMeldePanel);
    invoke(kHideMeldePanel, n.seconds, [this] { HideMeldePanel(); });
    if (auto* s = hooks_ ? hooks_->sound->effects() : nullptr) s->PlayUINoticeSound();
}

void MessagePanel::ShowMeldePanel(const std::string& message) { show(message, false); }

void MessagePanel::ShowWarningMeldePanel(const std::string& message, float seconds) {
    show(message, true, seconds);
}

void MessagePanel::ShowPermanentlyPanel(const std::string& message) {
    ui_kit::setActive(meldungPlate, true);
    ui_kit::setActive(meldungPanel, true);
    ui_kit::setText(meldungTxt, message);
    ui_kit::setColor(meldungPanel, kNormal);
    cancelInvoke(kHideMeldePanel);
    following_.clear();
    isPermanentlyPanelOn = true;
}

void MessagePanel::HideMeldePanel() {
    if (isPermanentlyPanelOn) return;
    if (!following_.empty()) {
        const Notice next = following_.front();
        following_.pop_front();
        display(next);
        return;
    }
    ui_kit::setActive(meldungPanel, false);
    ui_kit::setActive(meldungPlate, false);
}

}  // namespace gw

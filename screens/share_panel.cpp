/*
 * Shows the current room as a link with a QR code, or as a bare room code when there is no link.
 * buildSharePanel creates the widgets and fills the pointers, and has to run before the panel is
 * opened. OpenSharePanel then takes the code from LaunchManager, stores the link in roomLink and
 * arranges the widgets to suit. The copy and share buttons reuse that stored link, while update
 * watches the room and closes the panel once it is gone.
 */
#include "screens/share_panel.h"

#include <spdlog/spdlog.h>

#include <utility>

#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "online/lan_session.h"
#include "online/launch_manager.h"
#include "online/room_link.h"
#include "platform/qr_code.h"
#include "screens/message_panel.h"
#include "screens/screen_hooks.h"
#include "screens/ui_kit.h"
#include "text/translator.h"

namespace gw {

using namespace ui_kit;

namespace {

constexpr const char* kNoLinkText =
    "Other phones cannot reach this game's server, so there is no link to share. Give your "
    "friends the room code:";
constexpr const char* kModulesName = "shareQrModules";
// The same size is written out as 190 by 64 in buildSharePanel. OpenSharePanel places two of the
// three buttons again with this constant, so change both together.
constexpr Vec2 kButtonSize{190, 64};

}  // namespace

// Despite its name, isInRoom is text, and the code is whatever follows its last space: "Blue room
// K7QX" gives "K7QX", and a name without a space is returned whole. An empty result means there is
// no room to share. The cast is there because the lookup is given a scene from a const method.
std::string SharePanel::roomCode() const {
    LaunchManager* lm = LaunchManager::of(const_cast<SharePanel*>(this)->scene());
    if (!lm || !lm->service || !lm->service->inRoom()) return {};
    const std::string& room = lm->isInRoom;
    const size_t at = room.rfind(' ');
    return at == std::string::npos ? room : room.substr(at + 1);
}

void SharePanel::OpenSharePanel() {
    const std::string code = roomCode();
    if (code.empty()) {
        spdlog::info("share: not in a room; nothing to share");
        return;
    }
    // A room on a home-network relay is not where the page's link leads.
    const bool homeNetwork = deps.lan && deps.lan->away;
    // An empty roomLink is the sign for "no link" in the rest of the class: no QR code, no link
    // text and no share button, and copying falls back to the code.
    roomLink = homeNetwork ? std::string() : room_link::RoomLink(deps.linkBase, code);
    std::optional<QrMatrix> qr;
    if (!roomLink.empty()) qr = qrMatrixFor(roomLink);
    if (!roomLink.empty() && !qr) spdlog::warn("share: '{}' does not fit a QR code", roomLink);
    // Exactly one of these two panels is shown, as they fill the same part of the card.
    setActive(shareQrPanel, qr.has_value());
    setActive(shareNoLinkPanel, !qr);
    if (qr) drawModules(*qr);
    setText(shareLinkTxt, roomLink);
    setActive(shareLinkTxt, !roomLink.empty());
    setText(shareCodeTxt, code);
    const bool sheet = deps.shareSheet != nullptr && !roomLink.empty();
    setActive(shareSheetButton, sheet);
    // The buttons stay centred in their row, two or three of them.
    const float gap = sheet ? 210.0f : 110.0f;
    // With the share button in the middle, the outer two stand at -210 and 210, leaving gaps of
    // 20. Without it they move in to -110 and 110, leaving 30.
    for (auto [button, x] : {std::pair{copyRoomLinkButton, -gap}, {closeSharePanelButton, gap}}) {
        if (auto* rt = button ? button->getComponent<RectTransform>() : nullptr)
            rt->place({0.5f, 1}, kButtonSize, {x, -50});
    }
    setActive(sharePanel, true);
}

void SharePanel::drawModules(const QrMatrix& m) {
    if (modules_) {
        modules_->setName("");  // destroyed at the end of the frame; the new one is found
        scene().destroy(modules_);
    }
    modules_ = &group(scene(), *shareQrPanel, kModulesName);
    // The quiet zone counts on both sides: a code of 25 modules divides 400 by 33, about 12.1
    // units a module.
    const float unit = kQrSide / static_cast<float>(m.size + 2 * kQuietZone);
    for (int y = 0; y < m.size; ++y) {
        for (int x = 0; x < m.size;) {
            if (!m.at(x, y)) {
                ++x;
                continue;
            }
            // Dark modules at x 2 to 4 give end 5 and one rectangle 3 units wide, centred 7.5
            // units from the left (4 quiet, 2 skipped, half of 3). One object per run keeps the
            // object count far below one per module.
            int end = x;
            while (end < m.size && m.at(end, y)) ++end;
            const float w = unit * static_cast<float>(end - x);
            // A hair taller than a module, so no seam shows between rows at any scale.
            GameObject& run =
                panel(scene(), *modules_, "qrRun",
                      at(0, 0, w, unit + 0.6f, unit * static_cast<float>(kQuietZone + x) + w / 2,
                         unit * (static_cast<float>(kQuietZone + y) + 0.5f)),
                      Color(0, 0, 0, 1), 0);
            Image* img = run.getComponent<Image>();
            // A shadow would blur the edges a scanner has to find, and the runs have no need to
            // take touches.
            img->shadow = false;
            img->raycastTarget = false;
            x = end;
        }
    }
}

void SharePanel::CloseSharePanel() { setActive(sharePanel, false); }

bool SharePanel::IsSharePanelOpen() const { return isShown(sharePanel); }

// The open check comes first, so the room is looked up only while the panel is showing.
void SharePanel::update(float) {
    if (IsSharePanelOpen() && roomCode().empty()) CloseSharePanel();
}

// Without a link the code is asked for anew, so it is the current room's. With nothing to copy or
// no clipboard function it ends silently, without the message.
void SharePanel::CopyRoomLink() {
    const std::string text = roomLink.empty() ? roomCode() : roomLink;
    if (text.empty() || !deps.setClipboard) return;
    deps.setClipboard(text);
    if (MessagePanel* p = MessagePanel::of(scene()))
        p->ShowMeldePanel(ScreenHooks::of(scene()).translator->GetMeldeTranslation("Copied!"));
}

void SharePanel::ShareRoomLink() {
    // OpenSharePanel already hides the button in these cases; the check also covers a direct call.
    if (roomLink.empty() || !deps.shareSheet) return;
    ScreenHooks& hooks = ScreenHooks::of(scene());
    deps.shareSheet(hooks.translator->GetTranslation("Share Room Name"), roomLink);
    if (MessagePanel* p = MessagePanel::of(scene()))
        p->ShowMeldePanel(hooks.translator->GetMeldeTranslation("Shared Successfully!"));
}

void SharePanel::describe(FieldWriter& out) const {
    out.field("open", IsSharePanelOpen());
    out.field("roomLink", roomLink);
}

SharePanel& buildSharePanel(Scene& scene, GameObject& over, GameObject& controller,
                            ShareDeps deps) {
    auto& sp = controller.addComponent<SharePanel>();
    sp.deps = std::move(deps);
    GameObject* card = nullptr;
    // The root is what gets shown and hidden, while the widgets go on the card that modal() hands
    // back.
    GameObject& root = modal(scene, over, "sharePanel", {660, 690}, &card);
    sp.sharePanel = &root;
    label(scene, *card, "shareTitle", "Share Room Name", at(0.5f, 0, 600, 56, 0, 42),
          look::textHeading, look::ink, true);
    constexpr float kTop = 78;  // the square's upper edge
    // The centre is at 78 + 200 = 278, so the square ends at 478, above the link text that starts
    // at 488.
    GameObject& qr = panel(
        scene, *card, "shareQrPanel",
        at(0.5f, 0, SharePanel::kQrSide, SharePanel::kQrSide, 0, kTop + SharePanel::kQrSide / 2),
        Color::white(), 0);
    qr.getComponent<Image>()->shadow = false;
    qr.getComponent<Image>()->raycastTarget = false;
    sp.shareQrPanel = &qr;
    GameObject& noLink = group(scene, *card, "shareNoLinkPanel");
    label(scene, noLink, "shareNoLinkTxt", kNoLinkText, at(0.5f, 0, 580, 220, 0, 190),
          look::textBody, look::ink, true);
    // The code's text is set on each opening, but it sits inside the no-link group and so appears
    // only with it.
    Text& code = label(scene, noLink, "shareCodeTxt", "", at(0.5f, 0, 580, 110, 0, 380),
                       look::textHeading * 1.6f, look::accentDark);
    code.bold = true;
    sp.shareCodeTxt = &code.gameObject();
    sp.shareNoLinkPanel = &noLink;
    Text& link = label(scene, *card, "shareLinkTxt", "", at(0.5f, 0, 620, 44, 0, 510),
                       look::textSmall, look::inkMuted);
    // A long link stays on one line and may shrink to 0.6 of its size.
    link.wrap = false;
    link.minFontScale = 0.6f;
    sp.shareLinkTxt = &link.gameObject();
    Button& copy = button(scene, *card, "copyRoomLinkButton", "Copy",
                          at(0.5f, 1, 190, 64, -210, -50), look::secondaryButton);
    onClick(copy, sp, [&sp] { sp.CopyRoomLink(); });
    sp.copyRoomLinkButton = &copy.gameObject();
    Button& sheet = button(scene, *card, "shareRoomLinkButton", "Share",
                           at(0.5f, 1, 190, 64, 0, -50), look::primaryButton);
    onClick(sheet, sp, [&sp] { sp.ShareRoomLink(); });
    sp.shareSheetButton = &sheet.gameObject();
    Button& close = button(scene, *card, "closeSharePanelButton", "Close",
                           at(0.5f, 1, 190, 64, 210, -50), look::quietButton);
    onClick(close, sp, [&sp] { sp.CloseSharePanel(); });
    sp.closeSharePanelButton = &close.gameObject();
    return sp;
}

}  // namespace gw

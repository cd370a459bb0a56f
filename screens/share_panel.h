// SharePanel: the lobby's Share button opens it over the screens. It gives the link that
// opens the game in this friends' room on another phone (ORIGIN/#join=CODE), shows it as a
// QR code, copies it, and hands it to the platform's share sheet where there is one. Where no
// other phone can reach this game's server it says so and gives the room code instead.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace gw {

struct LanState;
struct QrMatrix;

/// What the panel is given by the application.
struct ShareDeps {
    /// Where the page is served, as the base of links ("https://host"); empty: nowhere
    /// another phone can reach.
    std::string linkBase;
    std::function<void(const std::string&)> setClipboard;
    /// The platform's share sheet (a title and a text); none: no share button.
    std::function<void(const std::string& title, const std::string& text)> shareSheet;
    /// Home-network play: while our room lives on a home-network relay the link would
    /// lead elsewhere.
    std::shared_ptr<LanState> lan;
};

class SharePanel : public ComponentOf<SharePanel> {
  public:
    std::string_view typeName() const override { return "SharePanel"; }

    /// Modules per side of the quiet zone around the code, as QR readers expect.
    static constexpr int kQuietZone = 4;
    /// The side of the white square, quiet zone included, in canvas units.
    static constexpr float kQrSide = 400;

    // ---- Fields (set by the wiring) ----
    GameObject* sharePanel = nullptr;
    GameObject* shareQrPanel = nullptr;  ///< the white square the modules are drawn on
    GameObject* shareLinkTxt = nullptr;
    GameObject* shareNoLinkPanel = nullptr;  ///< shown in the QR code's place without a link
    GameObject* shareCodeTxt = nullptr;
    GameObject* shareSheetButton = nullptr;
    GameObject* copyRoomLinkButton = nullptr;
    GameObject* closeSharePanelButton = nullptr;
    ShareDeps deps;

    /// The link shown last; empty when the panel said there is none.
    std::string roomLink;

    // ---- Opening ----
    /// Opens the panel for the room we are in (nothing outside a room).
    void OpenSharePanel();
    void CloseSharePanel();
    bool IsSharePanelOpen() const;

    // ---- Buttons ----
    /// Puts the link (without one: the room code) on the clipboard and says so.
    void CopyRoomLink();
    /// Hands the link to the share sheet and says so.
    void ShareRoomLink();

    /// Closes the panel once the room is left: it belongs to the lobby.
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    std::string roomCode() const;
    /// The modules drawn anew for `m`, one dark rectangle per run of dark modules in a row.
    void drawModules(const QrMatrix& m);
    GameObject* modules_ = nullptr;
};

/// Builds the panel over `over` (the canvas) on the controller object and returns it.
SharePanel& buildSharePanel(Scene& scene, GameObject& over, GameObject& controller, ShareDeps deps);

}  // namespace gw

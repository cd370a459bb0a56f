/*
 * Carries a room code given at start through two steps, polled each frame: wait for the title
 * screen and check the code, then wait for the lobby and join. Emptying the shared code ends the
 * work, on success, refusal or cancellation alike.
 */
#include "online/join_at_start.h"

#include <spdlog/spdlog.h>

#include "engine/scene.h"
#include "match/settings.h"
#include "online/launch_manager.h"
#include "online/room_link.h"
#include "text/translator.h"

namespace gw {

void JoinAtStart::update(float) {
    if (!pendingCode || pendingCode->empty()) return;
    LaunchManager* lm = getComponent<LaunchManager>();
    if (!lm) return;
    OnlineScreens& screens = *lm->links.screens;
    // Clearing the code before the message makes the next update return at once, so the notice is
    // shown a single time.
    auto refuse = [&](const char* notice) {
        pendingCode->clear();
        screens.ShowMessage(lm->links.translator->TranslateMelde(notice), true);
    };
    if (step_ == Step::WaitingForTitle) {
        if (!screens.isTitleScreenReady()) return;
        const std::optional<std::string> room = room_link::FriendsRoomForCode(*pendingCode);
        if (!room) {
            spdlog::info("online: the room code given at start is not one");
            refuse(online_names::kBadRoomCode);
            return;
        }
        if (lm->IsKickedFrom(*room)) {
            refuse("You was Kicked!");
            return;
        }
        spdlog::info("online: going online to join '{}'", *room);
        // The checked name is kept for the later frames that wait for the connection; pendingCode
        // stays filled until then, or update would stop at its first line.
        room_ = *room;
        step_ = Step::Connecting;
        Settings::gameMode = Settings::friends;
        if (prepareRelay) prepareRelay();
        lm->ConnectToNexoServer();
        return;
    }
    // The player cancelled the connection: the link is given up with it.
    if (lm->isCancelingConnection) {
        pendingCode->clear();
        return;
    }
    // Connecting spans many frames, so this is tested again on each until all three conditions
    // hold.
    if (!lm->hasBeenConnected || lm->State() != NetState::InLobby || !screens.isOnlineMenuReady())
        return;
    pendingCode->clear();
    Settings::gameMode = Settings::friends;
    lm->JoinFriendsRoom(room_);
}

void JoinAtStart::describe(FieldWriter& out) const {
    out.field("pendingCode", pendingCode ? *pendingCode : std::string());
    out.field("connecting", step_ == Step::Connecting);
}

}  // namespace gw

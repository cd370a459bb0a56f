/*
 * Drives a home-network session, hosted or joined, from the first tap to its end. Hosting starts a
 * relay, points the networking service at it and lets LaunchManager create the friends' room;
 * joining points the service at the chosen host's relay instead. From then on update() watches the
 * service each frame and calls close() when the room is left, online play ends or no room is
 * reached in time. Flags and times live in the shared LanState, so a scene reload picks the
 * session up where it was.
 */
#include "online/lan_session.h"

#include <spdlog/spdlog.h>

#include <random>

#include "engine/scene.h"
#include "match/settings.h"
#include "online/lan_net_service.h"
#include "online/launch_manager.h"
#include "text/translator.h"

namespace gw {

namespace {

// A room that is not entered this long after hosting or joining began was refused.
constexpr double kReachRoomSeconds = 10.0;
// The figure announced to other devices; it must match the 4 that LaunchManager::createNamed()
// passes for a friends' room.
constexpr int kFriendsMaxPlayers = 4;

// 128 bits from the system's generator; it never leaves this machine.
std::string newCreateKey() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string key;
    // Eight draws give their low 16 bits each, lowest hex digit first: 0x1234abcd adds "dcba".
    // That makes 32 digits.
    for (int i = 0; i < 8; ++i) {
        const unsigned v = rd();
        for (int n = 0; n < 4; ++n) key += hex[(v >> (n * 4)) & 0xf];
    }
    return key;
}

}  // namespace

LaunchManager* LanSession::launch() const { return getComponent<LaunchManager>(); }

LanSession* LanSession::of(Scene& scene) {
    GameObject* obj = scene.findWithTag(online_names::kLaunchManagerTag);
    return obj ? obj->getComponent<LanSession>() : nullptr;
}

void LanSession::HostOnThisNetwork() {
    LanState& s = *deps.state;
    LaunchManager* lm = launch();
    if (!lm || !deps.net || !deps.startRelay || s.away) return;
    if (deps.net->inRoom()) return;
    const std::string key = newCreateKey();
    const uint16_t port = deps.startRelay(key);
    // Checked before any state changes, so a relay that cannot start leaves listening and the
    // configured relay as they were.
    if (port == 0) {
        lm->links.screens->ShowMessage(lm->links.translator->TranslateMelde("Can not join Room!"),
                                       false);
        return;
    }
    StopListening();
    // Our game reaches its relay through loopback, so the key never crosses the network.
    deps.net->useRelay("ws://127.0.0.1:" + std::to_string(port), key);
    s.hosting = true;
    s.away = true;
    s.reachedRoom = false;
    s.wasReady = false;
    s.relayPort = port;
    s.awaySince = s.clock;
    // Due at once, but announce() sends nothing until the room is entered.
    s.nextAnnounce = s.clock;
    if (!s.beacon.open(deps.announceTo)) spdlog::warn("lan: the room cannot be announced");
    spdlog::info("lan: hosting on this network, relay on port {}", port);
    Settings::gameMode = Settings::friends;
    lm->hasBeenKicked = false;
    lm->CreateFriendsRoom();
}

void LanSession::StartListening() {
    LanState& s = *deps.state;
    s.listening = true;
    // While hosting, just the wish is recorded; close() calls this again to open the socket.
    if (!s.hosting && !s.listener.isOpen()) s.listener.open(deps.listenPort);
}

void LanSession::StopListening() {
    LanState& s = *deps.state;
    s.listening = false;
    s.listener.close();
    if (!s.rooms.rooms().empty()) {
        s.rooms.clear();
        if (onRoomsChanged) onRoomsChanged();
    }
}

void LanSession::JoinLanRoom(int index) {
    LanState& s = *deps.state;
    LaunchManager* lm = launch();
    const auto& rooms = s.rooms.rooms();
    if (!lm || !deps.net || s.away || index < 0 || index >= static_cast<int>(rooms.size())) return;
    if (deps.net->inRoom()) return;
    // A copy, because `rooms` refers to the live list that update() changes.
    const LanRoom room = rooms[static_cast<size_t>(index)];
    deps.net->useRelay(room.relayAddress());
    s.away = true;
    s.reachedRoom = false;
    s.wasReady = false;
    s.awaySince = s.clock;
    Settings::gameMode = Settings::friends;
    lm->hasBeenKicked = false;
    lm->JoinFriendsRoom(room.announcement.room);
}

void LanSession::close(bool reconnect) {
    LanState& s = *deps.state;
    s.beacon.close();
    if (s.hosting && deps.stopRelay) deps.stopRelay();
    if (s.hosting) spdlog::info("lan: the hosted room closed; relay and announcement stopped");
    // Cleared before StartListening() below, which opens no socket while hosting is set.
    s.hosting = false;
    s.away = false;
    s.relayPort = 0;
    if (deps.net) deps.net->useHome();
    if (s.listening) StartListening();
    // After useHome(), so the connection goes to the configured relay.
    if (reconnect) {
        if (LaunchManager* lm = launch()) lm->ConnectToNexoServer();
    }
}

void LanSession::announce() {
    LanState& s = *deps.state;
    LaunchManager* lm = launch();
    if (!lm || !deps.net->inRoom() || Settings::onlineGameHasAlreadyStarted) return;
    LanAnnouncement a;
    a.appId = deps.appId;
    a.relayPort = s.relayPort;
    a.room = deps.net->roomName();
    a.host = lm->NickName();
    if (a.host.empty()) a.host = "?";
    a.players = static_cast<int>(deps.net->players().size());
    a.maxPlayers = kFriendsMaxPlayers;
    s.beacon.send(EncodeLanAnnouncement(a));
}

void LanSession::update(float dt) {
    if (!deps.state || !deps.net) return;
    LanState& s = *deps.state;
    s.clock += static_cast<double>(dt);
    if (s.listener.isOpen()) {
        bool changed = false;
        s.listener.poll([&](const std::string& from, std::string_view packet) {
            if (auto a = DecodeLanAnnouncement(packet, deps.appId))
                changed |= s.rooms.heard(from, *a, s.clock);
        });
        changed |= s.rooms.expire(s.clock);
        if (changed && onRoomsChanged) onRoomsChanged();
    }
    if (!s.away) return;
    const NetState state = deps.net->state();
    const bool inRoom = deps.net->inRoom();
    // The service is unconnected after useRelay(), so `down` can hold in the first frames; without
    // wasReady the session would close before it had connected.
    if (deps.net->isReady()) s.wasReady = true;
    if (inRoom) s.reachedRoom = true;
    const bool down = state == NetState::Disconnected || state == NetState::Disconnecting;
    // A room that vanished with its connection is not counted as left, so a match that loses its
    // connection stays on this relay and can rejoin.
    if (s.reachedRoom && !inRoom && !down) {
        close(true);  // left the room: back to the configured relay's online menu
        return;
    }
    // Online play was left (or the relay went away) outside a match: the connection logic
    // has already said so and gone to the title screen.
    if (s.wasReady && down && !Settings::onlineGameHasAlreadyStarted) {
        close(false);
        return;
    }
    // reachedRoom stays set once the room was entered, so this limits the first entry alone: begun
    // at clock 30, it gives up after 40.
    if (!s.reachedRoom && s.clock - s.awaySince > kReachRoomSeconds) {
        close(true);
        return;
    }
    if (s.hosting && s.clock >= s.nextAnnounce) {
        s.nextAnnounce = s.clock + lan::kAnnounceInterval;
        announce();
    }
}

void LanSession::onDestroy() {
    // The state outlives the scene: a reload after a match keeps the room.
}

void LanSession::describe(FieldWriter& out) const {
    if (!deps.state) return;
    out.field("hosting", deps.state->hosting);
    out.field("onHomeNetwork", deps.state->away);
    out.field("relayPort", static_cast<int>(deps.state->relayPort));
    out.field("roomsHeard", static_cast<int>(deps.state->rooms.rooms().size()));
}

}  // namespace gw

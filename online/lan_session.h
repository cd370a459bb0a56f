// LanSession: playing on one home network without a server. Hosting starts the game's own
// relay on the local network with a per-session creation key, creates a friends' room on it
// and announces the room by UDP broadcast; the online menu lists the rooms heard and joins
// one with a tap. Everything it opens closes when the host leaves the room or online play.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "online/lan_announcement.h"
#include "online/lan_udp.h"

namespace gw {

class LanNetService;
class LaunchManager;

/// What hosting or joining has opened; lives as long as the process, so a reload of the
/// main scene (after a match) keeps the room and its relay.
struct LanState {
    LanRoomList rooms;
    LanListener listener;
    LanBeacon beacon;
    bool listening = false;
    bool hosting = false;
    bool away = false;  ///< pointed at a home-network relay
    bool reachedRoom = false;
    bool wasReady = false;
    uint16_t relayPort = 0;
    double clock = 0;      ///< seconds of play since the process started
    double awaySince = 0;  ///< when the session started
    double nextAnnounce = 0;
};

/// What the application gives home-network play.
struct LanDeps {
    std::shared_ptr<LanState> state;
    std::shared_ptr<LanNetService> net;
    /// Starts the relay on the local network, taking room creations only with `createKey`;
    /// returns its port, 0 when it cannot.
    std::function<uint16_t(const std::string& createKey)> startRelay;
    std::function<void()> stopRelay;
    std::string appId;
    uint16_t listenPort = lan::kAnnouncePort;
    std::vector<std::string> announceTo;  ///< "ADDRESS:PORT"; empty: broadcast
};

class LanSession : public ComponentOf<LanSession> {
  public:
    std::string_view typeName() const override { return "LanSession"; }

    LanDeps deps;
    /// Called when the list of rooms heard changes.
    std::function<void()> onRoomsChanged;

    // ---- Hosting ----
    /// Starts the relay and the announcement and creates a friends' room there.
    void HostOnThisNetwork();

    // ---- Joining ----
    /// Listens while the online menu is open.
    void StartListening();
    void StopListening();
    const std::vector<LanRoom>& Rooms() const { return deps.state->rooms.rooms(); }
    /// The indexes in Rooms() of the rooms heard under `room`; more than one when two hosts
    /// claim the code.
    std::vector<size_t> RoomsNamed(const std::string& room) const {
        return deps.state->rooms.named(room);
    }
    /// The text of the button of Rooms()[index] (see LanRoomList::label).
    std::string RoomLabel(size_t index) const { return deps.state->rooms.label(index); }
    /// Joins the room at `index` of Rooms() on its host's relay.
    void JoinLanRoom(int index);

    // ---- Component ----
    void update(float dt) override;
    void onDestroy() override;
    void describe(FieldWriter& out) const override;

    /// The scene's LanSession (beside the LaunchManager), or nullptr.
    static LanSession* of(Scene& scene);

  private:
    /// Stops what hosting or joining opened and returns to the configured relay; when
    /// `reconnect`, connects there again.
    void close(bool reconnect);
    void announce();
    LaunchManager* launch() const;
};

}  // namespace gw

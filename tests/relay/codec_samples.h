// Sample values the codec tests encode, so the round trip and the frames cut short carry the
// same room.
#pragma once

#include "relay/protocol/protocol.h"

namespace gw::relay::test {

/// A closed, visible room of four with `properties`, "gameMode" listed in the lobby, and two
/// players: anna, away, and ben, the master.
inline RoomState sampleRoom(const Properties& properties) {
    return RoomState{"Friends HTLAX",
                     false,
                     true,
                     4,
                     20000,
                     properties,
                     {"gameMode"},
                     2,
                     {{1, "anna", false}, {2, "ben", true}}};
}

}  // namespace gw::relay::test

// Who may send a remote call. The relay stamps every call with its sender's actor, so no
// device can speak for another; what is left is to compare that stamp with the slot a call
// names and with the room's master. The slots' actors are the room's actor list
// (`Settings::actorNumbers`, fixed when the match starts; in the lobby the room's list as it
// stands), never an argument of the call.
#pragma once

#include <array>
#include <string_view>

namespace gw {

/// The sender rule of one message.
enum class Sender {
    Master,        ///< the room's master client
    OwnSlot,       ///< the device whose player has the slot the call names
    DriverOfSlot,  ///< the device that drives the slot named (its own, or slot 0's computers)
    SlotZero,      ///< the device of slot 0 (it deals and starts the rematches)
    DriverInTurn,  ///< the device that drives the slot in turn
    Decider,       ///< the driver of the slot named, or the master (a departed or idle player)
    /// The one device whose match state a reconnecting slot (the slot named) takes: the
    /// master, or, for the master itself, the lowest other slot still in the room.
    StateAnswerer,
    Anyone,  ///< any player in the room
};
std::string_view toString(Sender rule);

/// The room as the receiving device sees it when a call arrives.
struct RoomRoles {
    int master = 0;                  ///< the master client's actor; 0 outside a room
    std::array<int, 4> slotActor{};  ///< the actor of each slot; 0 for none
    std::array<bool, 4> isKI{};
    /// The slot's player is in the room (it has not left, nor lost its connection).
    std::array<bool, 4> present{};
    int inTurn = -1;  ///< the slot in turn; -1 outside a match
    /// The slot of `actor`, or -1.
    int slotOf(int actor) const;
};

/// The slot whose state the slot `requester` takes; -1 when none is in the room.
int StateAnswererFor(const RoomRoles& room, int requester);

/// Whether `actor` may send a call of `rule` that names `slot` (ignored by the rules that
/// name none).
bool MaySend(Sender rule, const RoomRoles& room, int actor, int slot);

}  // namespace gw

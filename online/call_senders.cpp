/*
 * Decides from the room's roles whether the actor stamped on a call may send it. MaySend turns
 * that actor into a slot, then tests it against the message's rule; StateAnswererFor settles the
 * one rule that has to pick a single device.
 */
#include "online/call_senders.h"

#include "match/game_controller.h"

namespace gw {

std::string_view toString(Sender rule) {
    switch (rule) {
        case Sender::Master:
            return "the master";
        case Sender::OwnSlot:
            return "the slot's own device";
        case Sender::DriverOfSlot:
            return "the slot's driver";
        case Sender::SlotZero:
            return "the device of slot 0";
        case Sender::DriverInTurn:
            return "the driver of the turn";
        case Sender::Decider:
            return "the turn's driver or the master";
        case Sender::StateAnswerer:
            return "the device that answers for the match state";
        case Sender::Anyone:
            return "anyone";
    }
    return "?";
}

int RoomRoles::slotOf(int actor) const {
    // 0 marks an empty slot, so searching for actor 0 would return the first free slot instead of
    // -1.
    if (actor <= 0) return -1;
    for (int s = 0; s < 4; ++s)
        if (slotActor[static_cast<size_t>(s)] == actor) return s;
    return -1;
}

int StateAnswererFor(const RoomRoles& room, int requester) {
    // `present` is read only in the fallback. With the master in slot 0 asking for itself and slot
    // 1 gone, slot 2 answers if present.
    const int master = room.slotOf(room.master);
    if (master >= 0 && master != requester) return master;
    for (int s = 0; s < 4; ++s)
        if (s != requester && room.present[static_cast<size_t>(s)]) return s;
    return -1;
}

bool MaySend(Sender rule, const RoomRoles& room, int actor, int slot) {
    const int own = room.slotOf(actor);
    const bool isMaster = actor > 0 && actor == room.master;
    // The range check comes first because inTurn is -1 outside a match and `slot` comes from the
    // call.
    const auto drives = [&](int p) {
        return own >= 0 && p >= 0 && p < 4 && GameController::Drives(own, p, room.isKI);
    };
    switch (rule) {
        case Sender::Master:
            return isMaster;
        case Sender::OwnSlot:
            // Without the `own >= 0` test, an actor with no slot would match a call naming slot
            // -1.
            return own >= 0 && own == slot;
        case Sender::DriverOfSlot:
            return drives(slot);
        case Sender::SlotZero:
            return own == 0;
        case Sender::DriverInTurn:
            return drives(room.inTurn);
        case Sender::Decider:
            return isMaster || drives(slot);
        case Sender::StateAnswerer:
            return own >= 0 && own == StateAnswererFor(room, slot);
        case Sender::Anyone:
            return actor > 0;
    }
    return false;
}

}  // namespace gw

// A hostile player of the online tests: a bare relay client that joins a friends' room as a
// guest, reads the match from the calls it receives, and sends what an honest device never
// would (the master's messages, another slot's exit and card turns, counts of 2^31-1, a
// clock 50 ahead). The relay it plays against must let it send many calls a second of real
// time: game time in these tests runs far faster than a player's.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "../relay/relay_fixture.h"

namespace gw::test {

/// The relay option that lets the hostile player keep its pace.
inline const std::vector<std::string> kHostileRelayArgs = {"--max-messages-per-second", "100000"};

struct HostileClient {
    using V = relay::Value;
    using Call = std::pair<std::string, std::vector<V>>;

    relay::test::TestClient client;
    size_t seen = 0;
    int clock = 0, cardTurns = 0, inTurn = 0;
    int slot = -1;  ///< its own slot once the match has started; -1 before

    /// Into the room `room` on the relay at `port`; false when it did not get in.
    bool join(uint16_t port, const std::string& room) {
        relay::ClientSettings cs;
        cs.port = port;
        cs.appId = relay::test::kAppId;
        cs.appVersion = GW_VERSION;  // rooms are shared between equal versions only
        cs.userId = "hostile-" + room;
        cs.nickname = "mallory";
        client.client.connect(cs);
        if (!relay::test::pumpUntil({&client}, [&] { return client.client.isReady(); }))
            return false;
        if (!client.client.joinRoom(room)) return false;
        return relay::test::pumpUntil({&client}, [&] { return client.client.inRoom(); });
    }
    bool inRoom() const { return client.client.inRoom(); }
    /// Takes in what the others sent: the clock and the slot in turn from the ticks, the card
    /// count from the card turns.
    void pump() {
        client.pump();
        for (; seen < client.events.size(); ++seen) {
            const auto* e = std::get_if<relay::event::CallReceived>(&client.events[seen]);
            if (!e || e->call.senderActor == client.client.localActor()) continue;
            const auto& a = e->call.args;
            const auto num = [&](size_t k) { return std::get<int32_t>(a[k]); };
            if (e->call.name == "ReduceTimer" && a.size() == 2) {
                clock = num(0);
                inTurn = num(1);
            }
            if (e->call.name == "DeckeAufMemory" && a.size() == 4) cardTurns = num(2);
            // A forged but fitting state, first of all answers: the board nearly found, the
            // points its own and the turn too.
            if (e->call.name == "RequestedSyncData" && a.size() == 3 && slot >= 0)
                send({{"GetSyncData",
                       {V(slot), V(cardTurns + 1), V(0), V(0), V(5), V(std::string("0|1|2|")),
                        V(std::string(slot == 2 ? "0|0|900|" : "0|900|")),
                        V(std::string(slot == 2 ? "000" : "00")), V(std::string("-1|-1|-1|")),
                        V(num(1)), V(num(0)), V(num(1)), V(std::string()), V(std::string()),
                        V(std::string()), V(std::string("0|0|0|0|0|0|"))}}});
        }
    }
    /// The master's start and choices, sent by a guest in the lobby.
    static std::vector<Call> LobbyCalls() {
        const V s("x");
        return {
            {"GameSizeChanged", {V(4)}},
            {"AddKIPlayer", {V(3)}},
            {"ReceiveGameSettings", {V(4), V(4)}},
            {"ReceivePlayerNamen", {s, s, s, s}},
            {"ReceiveBoolIsKI", {V(true), V(true), V(true), V(true)}},
            {"ReceiveKIDifficults", {V(4), V(4), V(4), V(4)}},
            {"StartGame", {}},
        };
    }
    /// Every forged call of the match, with the clock and card count seen so far.
    std::vector<Call> MatchCalls() const {
        const int other = inTurn == slot ? (slot == 0 ? 1 : 0) : inTurn;  // in play, not its own
        const int own = slot < 0 ? 3 : slot;
        const int t = clock;
        std::vector<Call> calls = ownTurnCalls(own, t);
        std::vector<Call> rest = {
            // another slot's exit
            {"PlayerExitedGame", {V(0)}},
            {"PlayerExitedGame", {V(1)}},
            // card turns for another slot
            {"DeckeAufMemory", {V(0), V(other), V(cardTurns + 1), V(t)}},
            {"DeckeAufMemory", {V(4), V(other), V(cardTurns + 3), V(t)}},
            // a rematch count of 2^31-1
            {"Rematch", {V(INT_MAX)}},
            {"PlayerWantsRematch", {V(own), V(INT_MAX)}},
            // a clock 50 ahead
            {"ReduceTimer", {V(t + 50), V(other)}},
            {"SkipPlayer", {V(other), V(cardTurns + 100), V(t + 50), V(cardTurns)}},
            // INT_MAX counts
            {"IncreaseTimer", {V(INT_MAX)}},
            {"DeckeAufMemory", {V(1), V(own), V(INT_MAX), V(INT_MAX)}},
            {"SkipPlayer", {V(own), V(INT_MAX), V(INT_MAX), V(INT_MAX)}},
            {"ReduceTimer", {V(INT_MAX), V(own)}},
            {"PleaseSynchronise", {V(0), V(INT_MAX)}},
            // counts just ahead, that would send a device into a resynchronisation each time
            {"PleaseSynchronise", {V(0), V(cardTurns + 5)}},
            {"RequestedSyncData", {V(own), V(INT_MAX), V(INT_MAX)}},
            {"GetOnlineRandomTurnZaehler", {V(1), V(INT_MAX)}},
            // the master's and slot 0's messages during the match
            {"ReceiveGameSettings", {V(4), V(4)}},
            {"ReceiveBoolIsKI", {V(true), V(true), V(true), V(true)}},
            {"GetMemories", {V(std::string("1,2,3,")), V(t)}},
            {"StartGame", {}},
        };
        calls.insert(calls.end(), rest.begin(), rest.end());
        return calls;
    }
    /// What it sends as the driver of its own slot: a card of its own out of its turn, and a
    /// clock and a card count far ahead, the signs of missed messages in its turn (its turns
    /// are the honest devices' to tell: it sends them all the time).
    std::vector<Call> ownTurnCalls(int own, int t) const {
        return {{"DeckeAufMemory", {V(2), V(own), V(cardTurns + 1), V(t)}},
                {"ReduceTimer", {V(t + 50), V(own)}},
                {"DeckeAufMemory", {V(3), V(own), V(cardTurns + 3), V(t)}}};
    }
    /// Sends `calls` the way their honest senders would: buffered where those are.
    void send(const std::vector<Call>& calls) {
        for (const auto& [name, args] : calls) {
            const bool buffered = name == "PlayerExitedGame" || name == "Rematch" ||
                                  name == "StartGame" || name == "ReceiveGameSettings";
            const bool ordered = name == "DeckeAufMemory" || name == "ReduceTimer" ||
                                 name == "SkipPlayer" || name == "IncreaseTimer";
            EXPECT_TRUE(client.client.raiseCall(ordered    ? relay::Target::ToAllViaServerBuffered
                                                : buffered ? relay::Target::ToOthersBuffered
                                                           : relay::Target::ToOthers,
                                                name, args))
                << name << " " << relay::toString(client.client.state());
        }
    }
};

}  // namespace gw::test

// The game-rate mode of bench_relay_load: matches of 2-4 players that send what an online
// match sends (a card turn about every 2 s, the turn driver's timer tick every second, quick
// chat now and then, keepalive pings from everyone idle), end after a few minutes and are
// followed by new ones, joining through the relay's moves. Load clients run in as many
// processes as the descriptor limit asks for; every copy of a timed call is timed one way.
#pragma once

#include <string>

namespace gw::relay::load {

struct GameOptions {
    int matches = 1000;           ///< concurrent matches to hold
    double seconds = 20;          ///< measured time
    double matchSeconds = 300;    ///< mean length of a match; a new one follows each end
    double restSeconds = 2;       ///< between a match's end and its players' next one
    int processes = 0;            ///< load processes; 0: as many as the descriptor limit needs
    int threads = 2;              ///< event-loop threads per load process
    int sourceAddresses = 16;     ///< clients connect from 127.0.0.2 onwards, round robin
    double rampPerSecond = 1500;  ///< matches begun per second while filling up
    bool spin = false;            ///< load threads poll instead of sleeping (as --spin)
};

struct GameResult {
    bool ok = false;
    int matches = 0;     ///< asked for
    double playing = 0;  ///< matches playing, mean over the measured time
    double clients = 0;  ///< their players
    double deliveredPerSecond = 0;
    double messagesInPerSecond = 0;
    double p50 = 0, p99 = 0, max = 0;  ///< ms, one way
    double relayCores = 0;             ///< CPU of every relay node together
    double relaySystemCores = 0;       ///< the part of it spent in the kernel
    double redisCores = 0;
    double relayMb = 0, idleMb = 0;
    double startsPerSecond = 0, endsPerSecond = 0, movesPerSecond = 0;
    uint64_t failed = 0;   ///< matches abandoned (a join failed, a connection lost, cut off)
    uint64_t refused = 0;  ///< operations the relay refused (OperationFailed)
};

/// Starts the relays of the current topology, fills them with `o.matches` matches, measures
/// `o.seconds` and stops everything again.
GameResult runGameLoad(const std::string& relayExe, const GameOptions& o);
void print(const GameResult& r);

}  // namespace gw::relay::load

// A device of a multi-process online test: a headless game process with its own saved data,
// driven through the driver, talking to a relay (directly or through a fault proxy), and the
// steps a test takes with several of them: into one friends' match, time passing for all of
// them, and what they end with.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device_process.h"
#include "support/window_harness.h"

namespace gw::test {

class GameDevice {
  public:
    /// `port`: the relay's, or a fault proxy's in front of it.
    GameDevice(const std::string& name, uint16_t port, const std::string& appId)
        : process_("faults", name, port, appId) {}
    bool started() const { return process_.started(); }
    bool alive() { return !killed_ && process_.child().status() == "running"; }
    /// Killed outright: no goodbye to the relay, as a crash or a dead battery.
    void kill() {
        killed_ = true;
        if (process_.child().pid() > 0) ::kill(process_.child().pid(), SIGKILL);
        process_.child().stop();
    }
    std::string cmd(const std::string& line) {
        return alive() ? process_.child().command(line) : "";
    }
    std::string net() { return cmd("net"); }
    std::string match() { return cmd("match"); }
    std::string status() { return process_.child().status(); }

    /// Advances game time in small steps until `done(answer of probe)` holds; bounded.
    bool waitFor(const std::string& probe, const std::function<bool(const std::string&)>& done,
                 int steps = 300) {
        for (int i = 0; i < steps && alive(); ++i) {
            if (done(cmd(probe))) return true;
            cmd("advance 0.05");
        }
        return alive() && done(cmd(probe));
    }
    bool waitState(const std::string& state) {
        return waitFor("net", [&](const std::string& n) { return field(n, "state") == state; });
    }
    std::string room() { return field(net(), "room"); }

  private:
    DeviceProcess process_;
    bool killed_ = false;
};

/// A JSON array of the answer, as text ("[1,2]"), or "".
inline std::string arrayField(const std::string& answer, const std::string& name) {
    return arrayText(answer, name);
}

/// Every live device advances `seconds` of game time, in steps of `step`, one after another.
inline void advanceAll(const std::vector<GameDevice*>& devices, double seconds,
                       double step = 0.05) {
    const std::string line = "advance " + std::to_string(step);
    for (double t = 0; t < seconds - 1e-9; t += step)
        for (GameDevice* d : devices)
            if (d->alive()) d->cmd(line);
}

/// The same, with game time held to real time. Game time on the manual clock runs many times
/// faster than the wall clock; a link delayed by real milliseconds is only the fault a player
/// meets when the match moves at the pace it has for a player.
inline void advanceAllInRealTime(const std::vector<GameDevice*>& devices, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    for (double t = 0; t < seconds - 1e-9; t += 0.05) {
        advanceAll(devices, 0.05);
        std::this_thread::sleep_until(start + std::chrono::duration<double>(t + 0.05));
    }
}

/// Advances every live device until `done` holds for each of them; false after `seconds`.
inline bool advanceAllUntil(const std::vector<GameDevice*>& devices,
                            const std::function<bool(GameDevice&)>& done, double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
        bool all = true;
        for (GameDevice* d : devices)
            if (d->alive() && !done(*d)) all = false;
        if (all) return true;
        advanceAll(devices, 0.05);
    }
    return false;
}

/// Every device opens its lobby, the host opens a friends' room and the guests join it by
/// its code. The room's name, or nothing when a step failed.
inline std::optional<std::string> JoinFriendsRoom(GameDevice& host,
                                                  const std::vector<GameDevice*>& guests) {
    std::vector<GameDevice*> all{&host};
    all.insert(all.end(), guests.begin(), guests.end());
    for (GameDevice* d : all) {
        d->cmd("tap onlineButton");
        if (!d->waitState("inLobby")) return std::nullopt;
        d->cmd("advance 1.5");
    }
    host.cmd("tap hostFriendsRoomButton");
    if (!host.waitState("inRoom")) return std::nullopt;
    std::string room = host.room();
    const std::string code = room.substr(room.rfind(' ') + 1);
    for (GameDevice* g : guests) {
        g->cmd("tap joinFriendsRoomButton");
        g->cmd("advance 0.5");
        g->cmd("tap inputFriendsRoom");
        for (int i = 0; i < 12; ++i) g->cmd("backspace");
        g->cmd("type " + code);
        g->cmd("tap joinRoomButton");
        if (!g->waitState("inRoom")) return std::nullopt;
    }
    return room;
}

/// The host opens a friends' room on the easy board, the guests join by its code, and the
/// host starts; every device plays its turns by itself from then on. `joinOthers` brings
/// players that are no device of the test into the room (it returns how many) before the
/// start. False when a step failed.
inline bool StartFriendsMatch(GameDevice& host, const std::vector<GameDevice*>& guests,
                              const std::function<int(const std::string& room)>& joinOthers = {}) {
    std::vector<GameDevice*> all{&host};
    all.insert(all.end(), guests.begin(), guests.end());
    const auto joined = JoinFriendsRoom(host, guests);
    if (!joined) return false;
    const std::string& room = *joined;
    const size_t want = all.size() + (joinOthers ? static_cast<size_t>(joinOthers(room)) : 0);
    if (!host.waitFor("net", [&](const std::string& n) {
            const std::string p = arrayField(n, "players");
            return static_cast<size_t>(std::count(p.begin(), p.end(), ',')) + 1 == want;
        }))
        return false;
    advanceAll(all, 1.5);  // every lobby has opened
    host.cmd("tap game_Prepare_Panel/gameSizeButtons_0");
    advanceAll(all, 0.3);
    host.cmd("tap playButtonPanel");
    for (GameDevice* d : all)
        if (!d->waitFor("match", [](const std::string& m) { return flag(m, "started"); }))
            return false;
    for (GameDevice* d : all) d->cmd("match auto on");
    return true;
}

/// What every device that finished a match must agree on.
struct MatchOutcome {
    std::string found, scores;
    long long winner = -1;
    bool operator==(const MatchOutcome&) const = default;
};
inline MatchOutcome OutcomeOf(GameDevice& d) {
    const std::string m = d.match();
    return {field(m, "found"), field(m, "scores"), number(m, "winner")};
}
/// The device has come back from a reconnection (at least one resynchronisation, none
/// running).
inline bool Resynchronised(GameDevice& d) {
    const std::string r = d.cmd("resync");
    return number(r, "resyncs") >= 1 && !flag(r, "reconnecting");
}
inline bool Finished(GameDevice& d) { return flag(d.match(), "finished"); }

}  // namespace gw::test

// One device of an online test: a headless game process with its own saved data, driven
// through the driver, against the relay at the given port; and helpers for its answers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "../relay/relay_fixture.h"
#include "device_process.h"
#include "support/window_harness.h"

namespace gw::test {

namespace fs = std::filesystem;

/// How long a device waits in real time for what another process sends.
inline constexpr std::chrono::seconds kNetworkWait{20};

/// One device: a game process with its own saved data.
class Device {
  public:
    Device(const std::string& name, uint16_t port, const std::vector<std::string>& extraArgs = {})
        : process_("online", name, port, relay::test::kAppId, extraArgs) {}
    bool started() const { return process_.started(); }
    /// The device's data folder (its profile).
    const fs::path& dir() const { return process_.dir(); }
    std::string cmd(const std::string& line) { return process_.child().command(line); }
    Child& child() { return process_.child(); }
    std::string net() { return cmd("net"); }
    /// Advances game time in small steps until the `net` answer satisfies `done`: at least
    /// `steps` of them, and on until a real-time deadline, since what is awaited often comes
    /// over the network from a relay or another device that a busy machine starves.
    bool waitFor(const std::function<bool(const std::string&)>& done, int steps = 200) {
        const auto deadline = std::chrono::steady_clock::now() + kNetworkWait;
        for (int i = 0; i < steps || std::chrono::steady_clock::now() < deadline; ++i) {
            if (done(net())) return true;
            cmd("advance 0.05");
        }
        return done(net());
    }
    bool waitState(const std::string& state) {
        return waitFor([&](const std::string& n) { return field(n, "state") == state; });
    }
    std::string room() { return field(net(), "room"); }
    void connect() {
        cmd("tap onlineButton");
        ASSERT_TRUE(waitState("inLobby")) << net();
        cmd("advance 1.5");  // the online menu opens
    }
    /// The join dialog, the typed code and the join button; the answers of the taps.
    std::string joinByCode(const std::string& typed) {
        std::string answers = cmd("tap joinFriendsRoomButton");
        cmd("advance 0.5");
        answers += cmd("tap inputFriendsRoom");
        for (int i = 0; i < 12; ++i) cmd("backspace");
        cmd("type " + typed);
        return answers + cmd("tap joinRoomButton");
    }
    /// Time for a screen switch to finish, as a person would wait.
    void settle() { cmd("advance 1.5"); }

  private:
    DeviceProcess process_;
};

/// Steps every device in turn until `done` holds for all of their `match` answers: at least
/// `steps` times, and on until the real-time deadline while the network is slow.
inline bool stepUntil(const std::vector<Device*>& devices,
                      const std::function<bool(const std::string&)>& done, int steps) {
    const auto deadline = std::chrono::steady_clock::now() + kNetworkWait;
    for (int i = 0; i < steps || std::chrono::steady_clock::now() < deadline; ++i) {
        bool all = true;
        for (Device* d : devices) all = all && done(d->cmd("match"));
        if (all) return true;
        for (Device* d : devices) d->cmd("advance 0.05");
    }
    return false;
}

/// The same match on every device: found cards, scores and the `numbers` named; removed slots
/// too, unless a device may have left the finished match's room already (the others then mark
/// it gone, as they should).
inline void expectSameMatch(const std::vector<Device*>& devices,
                            std::initializer_list<const char*> numbers, bool removed = true) {
    const std::string first = devices.front()->cmd("match");
    for (Device* d : devices) {
        const std::string m = d->cmd("match");
        for (const char* key : {"found", "scores", "removed"}) {
            if (!removed && std::string(key) == "removed") continue;
            EXPECT_EQ(field(m, key), field(first, key)) << key << "\n" << m << "\n" << first;
        }
        for (const char* key : numbers)
            EXPECT_EQ(number(m, key), number(first, key)) << key << "\n" << m << "\n" << first;
    }
}

inline std::string arrayOf(const std::string& answer, const std::string& name) {
    return arrayText(answer, name);
}

inline bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

/// "ab cd" style: the code in lower case with a blank after its second letter.
inline std::string typedStyle(const std::string& code) {
    std::string s;
    for (size_t i = 0; i < code.size(); ++i) {
        if (i == 2) s += ' ';
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    }
    return s;
}

}  // namespace gw::test

// Quick chat between devices: each device its own headless game process, in its own language,
// against a real gallowind-relay on 127.0.0.1 with a free port. A phrase travels as numbers
// and shows in the sender's bubble on every device in that device's language, in the lobby
// and during the match; a muted player's phrases still arrive but no longer show on the
// device that muted them, for the rest of the room.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "../relay/relay_fixture.h"
#include "device_process.h"
#include "support/window_harness.h"

namespace gw::test {
namespace {

namespace fs = std::filesystem;

/// One device with its own saved data; `locale` is the device language of its first start.
class ChatDevice {
  public:
    ChatDevice(const std::string& name, uint16_t port, const std::string& locale)
        : process_("chat", name, port, relay::test::kAppId, {}, {"LC_ALL=" + locale}) {}
    bool started() const { return process_.started(); }
    std::string cmd(const std::string& line) { return process_.child().command(line); }
    /// Advances game time in small steps until `done` holds; bounded.
    bool waitFor(const std::function<bool()>& done, int steps = 200) {
        for (int i = 0; i < steps; ++i) {
            if (done()) return true;
            cmd("advance 0.05");
        }
        return done();
    }
    bool inRoom() { return field(cmd("net"), "state") == "inRoom"; }
    /// What the bubble of place p says ("Lobby" or "Match"); "" while it is hidden.
    std::string bubble(const std::string& where, int p) {
        const std::string n = "_" + where + "_" + std::to_string(p);
        if (!flag(cmd("find chatBubble" + n), "active")) return "";
        return field(cmd("find chatBubbleTxt" + n), "text");
    }
    std::string lobbyBubble(int p) { return bubble("Lobby", p); }
    std::string matchBubble(int p) { return bubble("Match", p); }
    bool playing() {
        const std::string m = cmd("match");
        return flag(m, "online") && flag(m, "started") && flag(m, "timerShown");
    }
    /// Opens the panel and taps the phrase entry k.
    void say(int k) {
        cmd("tap chatsButton");
        cmd("advance 0.2");
        cmd("tap chatObj_" + std::to_string(k));
    }

  private:
    DeviceProcess process_;
};

class QuickChatDevices : public ::testing::Test {
  protected:
    relay::test::RelayProcess relay;
    std::unique_ptr<ChatDevice> device(const std::string& name, const std::string& locale) {
        auto d = std::make_unique<ChatDevice>(name, relay.port(), locale);
        EXPECT_TRUE(d->started());
        return d;
    }
};

TEST_F(QuickChatDevices, PhrasesShowInEachDevicesLanguageAndAMutedPlayerNoLongerShows) {
    auto host = device("host", "en_GB.UTF-8"), guest = device("guest", "de_DE.UTF-8");
    for (ChatDevice* d : {host.get(), guest.get()}) {
        d->cmd("tap onlineButton");
        ASSERT_TRUE(d->waitFor([d] { return field(d->cmd("net"), "state") == "inLobby"; }))
            << d->cmd("net");
        d->cmd("advance 1.5");
    }
    host->cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(host->waitFor([&] { return host->inRoom(); })) << host->cmd("net");
    const std::string room = field(host->cmd("net"), "room");
    guest->cmd("tap joinFriendsRoomButton");
    guest->cmd("advance 0.5");
    guest->cmd("tap inputFriendsRoom");
    for (int i = 0; i < 12; ++i) guest->cmd("backspace");
    guest->cmd("type " + room.substr(room.rfind(' ') + 1));
    guest->cmd("tap joinRoomButton");
    ASSERT_TRUE(guest->waitFor([&] { return guest->inRoom(); })) << guest->cmd("net");
    host->cmd("advance 1.5");
    guest->cmd("advance 1.5");

    // The host (place 0) greets: English at home, German at the guest's.
    host->say(0);
    EXPECT_EQ(host->lobbyBubble(0), "Hello!");
    ASSERT_TRUE(guest->waitFor([&] { return guest->lobbyBubble(0) == "Hallo!"; }))
        << guest->cmd("find chatBubbleTxt_Lobby_0");

    // The guest (place 1) answers.
    guest->say(1);
    EXPECT_EQ(guest->lobbyBubble(1), "Viel Glück!");
    ASSERT_TRUE(host->waitFor([&] { return host->lobbyBubble(1) == "Good luck!"; }))
        << host->cmd("find chatBubbleTxt_Lobby_1");

    // One tap on the guest's bubble mutes the guest on the host.
    host->cmd("tap chatBubble_Lobby_1");
    EXPECT_EQ(host->lobbyBubble(1), "");
    EXPECT_TRUE(flag(host->cmd("find chatMute_Lobby_1"), "active"));
    guest->cmd("advance 3.1");  // the guest's button unlocks
    guest->cmd("advance 0.1");
    guest->say(2);
    EXPECT_EQ(guest->lobbyBubble(1), "Viel Spaß!");
    // The phrase reaches the host, which drops it: the bubble stays empty.
    auto mutedPhrases = [&] { return number(host->cmd("inspect GameController"), "mutedPhrases"); };
    EXPECT_TRUE(host->waitFor([&] {
        EXPECT_EQ(host->lobbyBubble(1), "");
        return mutedPhrases() >= 1;
    })) << host->cmd("inspect GameController");
    EXPECT_EQ(host->lobbyBubble(1), "");

    // The guest still hears the host.
    host->cmd("advance 3.1");
    host->say(3);
    EXPECT_TRUE(guest->waitFor([&] { return guest->lobbyBubble(0) == "Danke!"; }))
        << guest->cmd("find chatBubbleTxt_Lobby_0");

    // In the match the phrases show at the seats, and the mute holds on.
    host->cmd("advance 3.1");
    host->cmd("tap game_Prepare_Panel/playButtonPanel");
    for (int i = 0; i < 400 && !(host->playing() && guest->playing()); ++i) {
        host->cmd("advance 0.05");
        guest->cmd("advance 0.05");
    }
    ASSERT_TRUE(host->playing() && guest->playing()) << host->cmd("match") << guest->cmd("match");
    guest->cmd("advance 3.1");
    host->say(4);
    EXPECT_EQ(host->matchBubble(0), "Well played!");
    EXPECT_TRUE(guest->waitFor([&] { return guest->matchBubble(0) == "Gut gespielt!"; }))
        << guest->cmd("chat");
    guest->say(5);
    EXPECT_EQ(guest->matchBubble(1), "Tschüss!");
    EXPECT_TRUE(host->waitFor([&] {
        EXPECT_EQ(host->matchBubble(1), "");
        return mutedPhrases() >= 2;
    })) << host->cmd("inspect GameController");
    EXPECT_TRUE(flag(host->cmd("find chatMute_Match_1"), "active"));
}

}  // namespace
}  // namespace gw::test

// The home-network announcement: what is read from a packet and what is refused, and the list
// of rooms heard, which forgets a silent room.
#include "online/lan_announcement.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

// Nothing here opens a socket or reads a clock: packets pass straight through the encoder and
// decoder, and a LanRoomList is fed by hand with a sender address, an announcement and a time. The
// tests start from anna() and change one of its fields or a piece of its encoded text, so a
// differing result can be traced to that change. kApp is both the id written into the packets and
// the one the decoder is told to expect.
constexpr const char* kApp = "gallowind";

// Later expectations are spelled out from these values, such as the label "anna  2/4", the relay
// address ending in 40123 and the "port=40123" searched for in the packet, so they have to change
// together.
LanAnnouncement anna() { return {kApp, 40123, "Friends QKWBE", "anna", 2, 4}; }

TEST(LanAnnouncement, WhatIsEncodedIsReadBack) {
    const std::string packet = EncodeLanAnnouncement(anna());
    EXPECT_LE(packet.size(), lan::kMaxPacketBytes);
    // The decoder returns an optional; an empty one is unequal to any announcement, so a refused
    // packet fails here too.
    EXPECT_EQ(DecodeLanAnnouncement(packet, kApp), anna());
}

TEST(LanAnnouncement, PacketsThatAreNotAGoodAnnouncementOfOurAppAreIgnored) {
    const std::string good = EncodeLanAnnouncement(anna());
    // Swaps the first occurrence of `from`. If the encoding no longer contains that text, find
    // gives npos and replace throws std::out_of_range, so a row cannot silently test an unedited
    // packet.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string p = good;
        p.replace(p.find(from), from.size(), to);
        return p;
    };
    struct Case {
        const char* what;
        std::string packet;
        bool read;
    };
    // Most refused rows break one thing. The second port, 40124, is valid by itself, so only the
    // repetition counts; the pad key is unknown, which the colour row shows is accepted, so only
    // its length counts.
    const Case cases[] = {
        {"as sent", good, true},
        {"an unknown key of a later version", good + "colour=blue\n", true},
        {"keys in another order",
         "GWLAN1\nmax=4\nplayers=2\nhost=anna\nroom=Friends QKWBE\n"
         "port=40123\napp=gallowind\n",
         true},
        {"another application id", with("app=gallowind", "app=othergame"), false},
        {"an id that only starts like ours", with("app=gallowind", "app=gallowind2"), false},
        {"no magic line", good.substr(good.find('\n') + 1), false},
        {"another version", with("GWLAN1", "GWLAN2"), false},
        {"empty", "", false},
        {"a line without its end", good.substr(0, good.size() - 1), false},
        {"a line without =", good + "junk\n", false},
        {"a key twice", good + "port=40124\n", false},
        {"no host", with("host=anna\n", ""), false},
        {"an empty host", with("host=anna", "host="), false},
        {"a control character in the host", with("host=anna", "host=an\tna"), false},
        {"port 0", with("port=40123", "port=0"), false},
        {"port above 65535", with("port=40123", "port=65536"), false},
        {"port not a number", with("port=40123", "port=40123x"), false},
        {"a random room", with("room=Friends QKWBE", "room=Random QKWBE"), false},
        {"a room without a code", with("room=Friends QKWBE", "room=Friends "), false},
        {"more players than seats", with("players=2", "players=5"), false},
        {"negative players", with("players=2", "players=-1"), false},
        {"too long", good + "pad=" + std::string(lan::kMaxPacketBytes, 'x') + "\n", false},
        {"binary garbage", std::string("\x93\x01\x02\xff\n", 5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeLanAnnouncement(c.packet, kApp).has_value(), c.read) << c.what;
}

TEST(LanRoomList, ARoomIsKeptWhileHeardAndDroppedWhenSilent) {
    LanRoomList list;
    // heard() returns true when the list to be shown has changed: a new sender here, a new player
    // count below.
    EXPECT_TRUE(list.heard("192.168.1.20", anna(), 0.0));
    EXPECT_FALSE(list.heard("192.168.1.20", anna(), 1.0)) << "the same room again changes nothing";
    LanAnnouncement third = anna();
    third.players = 3;
    EXPECT_TRUE(list.heard("192.168.1.20", third, 2.0)) << "a new count is shown";
    ASSERT_EQ(list.rooms().size(), 1u);
    EXPECT_EQ(list.rooms()[0].announcement.players, 3);
    // The packet carries a port but no address; the address is the one passed to heard() as the
    // sender.
    EXPECT_EQ(list.rooms()[0].relayAddress(), "ws://192.168.1.20:40123");

    // Another device is a room of its own.
    EXPECT_TRUE(list.heard("192.168.1.31", anna(), 2.5));
    EXPECT_EQ(list.rooms().size(), 2u);

    // Age counts from the last packet at 2.0, not the first at 0.0, and the limit is inclusive:
    // 0.1 before it nothing goes, exactly at it the room does. The second host, heard at 2.5, has
    // 0.5 left by then.
    EXPECT_FALSE(list.expire(2.0 + lan::kStaleAfter - 0.1));
    EXPECT_TRUE(list.expire(2.0 + lan::kStaleAfter)) << "silent since 2.0";
    ASSERT_EQ(list.rooms().size(), 1u);
    EXPECT_EQ(list.rooms()[0].address, "192.168.1.31");
    EXPECT_TRUE(list.expire(2.5 + lan::kStaleAfter));
    EXPECT_TRUE(list.rooms().empty());
}

// One machine announcing many rooms keeps one place in the list, so the real room stays on
// it; a copy of a room from another machine shows both hosts' addresses.
TEST(LanRoomList, OneRoomPerHostAndTheAddressesShownWhenTwoHostsClaimOneCode) {
    LanRoomList list;
    list.heard("192.168.1.20", anna(), 0.0);
    // The last round, i = 19, gives port 41019 and the code FAKET ('A' + 19), which the checks
    // below expect.
    for (int i = 0; i < 20; ++i) {
        LanAnnouncement fake = anna();
        fake.relayPort = static_cast<uint16_t>(41000 + i);
        fake.room = "Friends FAKE" + std::string(1, static_cast<char>('A' + i));
        fake.host = "fake";
        list.heard("192.168.1.66", fake, 0.1 * i);
    }
    ASSERT_EQ(list.rooms().size(), 2u) << "the fakes share their sender's one place";
    EXPECT_EQ(list.rooms()[1].announcement.room, "Friends FAKET") << "the last one heard";
    EXPECT_EQ(list.rooms()[1].relayAddress(), "ws://192.168.1.66:41019");
    EXPECT_EQ(list.label(0), "anna  2/4") << "a code nobody else claims shows no address";

    // Same code, host name and counts as the real room, so only the address can tell the two
    // labels apart. It replaces FAKET in place 1, and named() returns places in rooms().
    LanAnnouncement copy = anna();
    copy.relayPort = 40999;
    list.heard("192.168.1.66", copy, 3.0);
    ASSERT_EQ(list.named("Friends QKWBE"), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(list.label(0), "anna  2/4  192.168.1.20");
    EXPECT_EQ(list.label(1), "anna  2/4  192.168.1.66");
    EXPECT_TRUE(list.named("Friends NOONE").empty());
}

TEST(LanRoomList, ANoisyNetworkCannotGrowTheListWithoutEnd) {
    LanRoomList list;
    // The senders all differ and share one time, so neither the one place per host nor staleness
    // can shorten the list; only the cap can.
    for (int i = 0; i < 100; ++i) list.heard("10.0.0." + std::to_string(i), anna(), 0.0);
    EXPECT_EQ(list.rooms().size(), lan::kMaxRooms);
}

}  // namespace
}  // namespace gw

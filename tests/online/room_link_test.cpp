// Room links: where a link leads for a given relay or page address, and which codes from
// outside the game name a room at all.
#include "online/room_link.h"

#include <gtest/gtest.h>

namespace gw::room_link {
namespace {

TEST(RoomLink, LeadsToThePageOnlyWhereAnotherDeviceCanReachIt) {
    const struct {
        const char* relay;
        const char* base;
    } cases[] = {
        {"wss://play.example.org", "https://play.example.org"},
        {"wss://play.example.org:443", "https://play.example.org"},
        {"wss://play.example.org:8443/", "https://play.example.org:8443"},
        {"ws://192.168.1.20:47810", "http://192.168.1.20:47810"},
        {"ws://[2001:db8::5]:47810", "http://[2001:db8::5]:47810"},
        {"ws://127.0.0.1:47810", ""},  // the embedded relay: this machine only
        {"ws://localhost:47810", ""},
        {"ws://[::1]:47810", ""},
        {"ws://0.0.0.0:47810", ""},
        {"http://play.example.org", ""},  // not a relay address
        {"wss://", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WebBaseForRelay(c.relay), c.base) << c.relay;

    EXPECT_EQ(WebBase("https://play.example.org/gallowind/"), "https://play.example.org/gallowind");
    EXPECT_EQ(WebBase("https://play.example.org/#join=OLD"), "https://play.example.org");
    for (const char* refused : {"", "play.example.org", "ftp://x.org", "https://", "https://a b"})
        EXPECT_EQ(WebBase(refused), "") << refused;
    EXPECT_EQ(RoomLink("https://play.example.org", "ABCDE"),
              "https://play.example.org/#join=ABCDE");
    EXPECT_EQ(RoomLink("", "ABCDE"), "");
}

TEST(RoomLink, ACodeFromOutsideIsCleanedAsTypedAndRefusedUnlessItIsLetters) {
    EXPECT_EQ(FriendsRoomForCode("ab cd"), "Friends ABCD");
    EXPECT_EQ(FriendsRoomForCode("HTLAX"), "Friends HTLAX");
    EXPECT_EQ(FriendsRoomForCode(std::string(kMaxCode, 'q')),
              "Friends " + std::string(kMaxCode, 'Q'));
    for (const char* refused :
         {"", "   ", "ab/../cd", "AB12", "ABC%20", "ÄBC", "abc\n", "ABCDEFGHIJKLM"})
        EXPECT_EQ(FriendsRoomForCode(refused), std::nullopt) << refused;
}

}  // namespace
}  // namespace gw::room_link

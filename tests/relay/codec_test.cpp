// The wire format: every message survives a round trip, and the bytes match the example
// written down for other clients.
#include "relay/protocol/codec.h"

#include <gtest/gtest.h>

#include "tests/relay/codec_samples.h"

namespace gw::relay {
namespace {

// Writes each byte as two lowercase digits, pairs parted by one space, so a failed comparison
// shows which byte differs. Bytes are read as unsigned char because a negative value from 0x80 up
// would index outside the digits.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        // The high half comes first: 0xaf gives "a", then "f".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Messages are compared by encoding them again, so the message types need no comparison of their
// own. Each list goes through one shared string, which also shows that a decoder finds where one
// message ends and the next begins without a separator.
TEST(RelayCodec, EveryMessageSurvivesARoundTrip) {
    RoomOptions options;
    // One int, one string and one bool, so that different value types pass through the properties.
    options.properties = {
        {"gameMode", int32_t(1)}, {"title", std::string("Friends")}, {"ranked", false}};
    options.lobbyProperties = {"gameMode"};
    const std::vector<ClientMessage> requests = {
        Hello{1, "app", "0.1.0", "device-1", "anna"},
        Ping{1234567890123ULL},
        SetNickname{"ben"},
        JoinLobby{},
        LeaveLobby{},
        CreateRoom{"Friends HTLAX", options},
        JoinRoom{"Random QKWBE"},
        JoinRandomRoom{{{"gameMode", int32_t(0)}}, 2},
        RejoinRoom{"Friends HTLAX", "00ff"},
        LeaveRoom{},
        SetRoomOpen{false},
        SetRoomVisible{false},
        SetPlayerTtl{20000},
        KickPlayer{3},
        RaiseCall{Target::ToAllViaServerBuffered,
                  "DeckeAufMemory",
                  {int32_t(-7), true, std::string("5,12,")}},
        JoinRandomOrCreate{{{{"gameMode", int32_t(0)}}, 2}, {"Random QKWBE", options}}};
    std::string all;
    // encode appends, so the messages end up back to back in a single frame.
    for (const auto& m : requests) encode(m, all);
    const auto decoded = decodeClientFrame(all);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // Fatal, because the loop below indexes both lists by the same i.
    ASSERT_EQ(decoded.messages.size(), requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        std::string a, b;
        encode(requests[i], a);
        encode(decoded.messages[i], b);
        EXPECT_EQ(a, b) << "request " << i;
        // Besides equal bytes, the decoded variant must hold the same alternative as the request.
        EXPECT_EQ(decoded.messages[i].index(), requests[i].index());
    }

    const RoomState room = test::sampleRoom(options.properties);
    const std::vector<ServerMessage> events = {
        Welcome{1, 5000, 12, 3},
        Bye{DisconnectCause::ServerTimeout, "no message received in time"},
        Pong{99},
        OperationFailed{Op::KickPlayer, ErrorCode::NotMaster, "only the master"},
        LobbyJoined{},
        LobbyLeft{},
        RoomList{true,
                 {{"Random A", 1, 2, true, false, {{"gameMode", int32_t(0)}}},
                  {"Gone", 0, 0, false, true, {}}}},
        LobbyStats{12, 3},
        JoinFailed{Op::JoinRoom, ErrorCode::RoomFull, "room is full"},
        RoomJoined{false, true, 2, "abcd", room},
        RoomLeft{LeaveCause::Kicked},
        PlayerEntered{{3, "cleo", true}, false},
        PlayerLeft{3},
        PlayerInactive{1},
        MasterSwitched{2},
        NicknameChanged{2, "benny"},
        RoomChanged{false, true, 0},
        RemoteCall{2, Target::ToOthersBuffered, 0, "SendMemoPack", {int32_t(4)}}};
    // Without this the encoded requests would still stand in front of the events.
    all.clear();
    for (const auto& m : events) encode(m, all);
    const auto back = decodeServerFrame(all);
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_EQ(back.messages.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        std::string a, b;
        encode(events[i], a);
        encode(back.messages[i], b);
        EXPECT_EQ(a, b) << "event " << i;
    }
}

// Read from the left: 94 opens an array of four, 0f is the operation, 00 the target, af a text of
// 15 bytes ("GameSizeChanged"), 91 an array of one argument, and 03 the number 3.
TEST(RelayCodec, BytesMatchTheDocumentedExample) {
    std::string bytes;
    encode(ClientMessage{RaiseCall{Target::ToAll, "GameSizeChanged", {int32_t(3)}}}, bytes);
    EXPECT_EQ(hex(bytes), "94 0f 00 af 47 61 6d 65 53 69 7a 65 43 68 61 6e 67 65 64 91 03");
}

TEST(RelayCodec, RefusesWhatBreaksTheRules) {
    struct Case {
        std::string name;
        std::string frame;
        std::string error;
    };
    std::string tooMany;
    // Each message is valid by itself, so only their number can get the frame refused.
    for (int i = 0; i < 300; ++i) encode(ClientMessage{LeaveLobby{}}, tooMany);
    std::string extraField;
    encode(ClientMessage{LeaveRoom{}}, extraField);
    // The first byte announces the array's length. Raising it to two and appending a nil keeps the
    // frame well formed, so the refusal comes from the field count and not from a frame cut short.
    extraField[0] = char(0x92);  // [10, nil]
    extraField.push_back(char(0xc0));
    const std::vector<Case> cases = {
        {"empty", "", "empty frame"},
        {"not an array", std::string("\x05", 1), "message must be a non-empty array"},
        {"unknown code", std::string("\x91\x63", 2), "unknown operation 99"},
        {"extra field", extraField, "wrong number of fields"},
        {"invalid UTF-8",
         [] {
             // The nickname is the last thing encoded, so the last byte is its "k". 0xff never
             // occurs in UTF-8, and as the length stays the same, only the text check can object.
             std::string s;
             encode(ClientMessage{SetNickname{"ok"}}, s);
             s[s.size() - 1] = char(0xff);
             return s;
         }(),
         "text is not UTF-8"},
        {"too many messages", tooMany, "too many messages in one frame"},
    };
    for (const auto& c : cases) {
        const auto d = decodeClientFrame(c.frame);
        // Looks for a part of the message, so the decoder may add detail around it. A frame that
        // is accepted with an empty error fails here too.
        EXPECT_NE(d.error.find(c.error), std::string::npos) << c.name << ": " << d.error;
    }
    // Two-byte and three-byte sequences, the last one a zero-width space, are valid text.
    EXPECT_TRUE(isValidUtf8("gr\xc3\xbc\xc3\x9f dich \xe2\x80\x8b"));
    // These two bytes would spell "/" (0x2f), which has a one-byte form.
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));      // overlong
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));  // surrogate
}

}  // namespace
}  // namespace gw::relay

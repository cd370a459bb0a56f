// Hostile frames against the decoder: cut short anywhere, a wrong type in any field, huge
// declared lengths, deep nesting and random bytes. Each is refused without a crash; what
// came before the fault is kept. This test links a build of the codec compiled without
// exceptions, the form the page runs.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "relay/protocol/codec.h"
#include "tests/relay/codec_samples.h"

namespace gw::relay {
namespace {

// ---- Message shapes, written from the protocol's tables ----

enum class Kind { Int, Uint, Bool, Text, Name, Value, Props, List, Record };

// The expected form of one value as a tree, which sample and eachWrongValue walk down. A List must
// hold exactly one item, because both read items[0] without looking at the size. Kinds other than
// List and Record leave items empty.
struct Shape {
    Kind kind;
    std::vector<Shape> items;  ///< List: the element; Record: the fields
};

const Shape kInt{Kind::Int, {}};
const Shape kUint{Kind::Uint, {}};
const Shape kBool{Kind::Bool, {}};
const Shape kText{Kind::Text, {}};
const Shape kName{Kind::Name, {}};
const Shape kProps{Kind::Props, {}};
Shape listOf(const Shape& element) { return {Kind::List, {element}}; }
Shape record(std::vector<Shape> fields) { return {Kind::Record, std::move(fields)}; }

// One message as it travels: an array with the code as its first element and the fields after it.
// The code is not in fields, so the array has fields.size() + 1 elements.
struct Message {
    int code;
    std::vector<Shape> fields;
};

// The order of the fields is their order in the frame. Op 15, for example, is a call: its target,
// its name and a list of values. Op 17 carries the fields of op 8 followed by those of op 6.
const std::vector<Message>& clientMessages() {
    static const std::vector<Message> messages = {
        {1, {kInt, kText, kText, kText, kText}},
        {2, {kUint}},
        {3, {kText}},
        {4, {}},
        {5, {}},
        {6, {kName, kBool, kBool, kInt, kInt, kProps, listOf(kName)}},
        {7, {kName}},
        {8, {kProps, kInt}},
        {9, {kName, kText}},
        {10, {}},
        {11, {kBool}},
        {12, {kBool}},
        {13, {kInt}},
        {14, {kInt}},
        {15, {kUint, kName, listOf({Kind::Value, {}})}},
        {16, {}},
        {17, {kProps, kInt, kName, kBool, kBool, kInt, kInt, kProps, listOf(kName)}},
    };
    return messages;
}

const std::vector<Message>& serverMessages() {
    // Used twice, in the list of 109 and by itself in 111. It stands before the table because the
    // table copies it while being built.
    static const Shape player = record({kInt, kText, kBool});
    static const std::vector<Message> messages = {
        {100, {kInt, kInt, kInt, kInt}},
        {101, {kUint, kText}},
        {102, {kUint}},
        {103, {kUint, kUint, kText}},
        {104, {}},
        {105, {}},
        {106, {kBool, listOf(record({kName, kInt, kInt, kBool, kBool, kProps}))}},
        {107, {kInt, kInt}},
        {108, {kUint, kUint, kText}},
        {109,
         {kBool, kBool, kInt, kText, kName, kBool, kBool, kInt, kInt,
          record({kProps, listOf(kName), kInt}), listOf(player)}},
        {110, {kUint}},
        {111, {player, kBool}},
        {112, {kInt}},
        {113, {kInt}},
        {114, {kInt}},
        {115, {kInt, kText}},
        {116, {kBool, kBool, kInt}},
        {117, {kInt, kUint, kUint, kName, listOf({Kind::Value, {}})}},
        {118, {}},
        {119, {kUint, kName, kText, kUint, kText}},
    };
    return messages;
}

// ---- Bytes, written by hand so that the test does not share the codec's writer ----

std::string arrayHead(size_t n) { return std::string(1, char(0x90 | n)); }

/// A valid value of `shape`, with a list of one element and a map of one entry.
std::string sample(const Shape& shape) {
    switch (shape.kind) {
        case Kind::Int:
        case Kind::Uint:
        case Kind::Value:
            // The single byte 0x01 is the number 1, which is valid as Int, Uint and Value alike.
            return "\x01";
        case Kind::Bool:
            return "\xc3";
        case Kind::Text:
        case Kind::Name:
            // Two literals, because a and b are hex digits: in a single one the escape would run
            // on into them.
            return "\xa2"
                   "ab";
        case Kind::Props:
            return "\x81\xa1k\x01";
        case Kind::List:
            return arrayHead(1) + sample(shape.items[0]);
        case Kind::Record: {
            std::string out = arrayHead(shape.items.size());
            for (const auto& f : shape.items) out += sample(f);
            return out;
        }
    }
    return {};
}

std::string frameOf(const Message& m) {
    // Op 3 with its one Text gives 0x92, 0x03, 0xa2 and the letters ab. The code takes one byte
    // because numbers up to 127 stand for themselves. arrayHead keeps the count in the low four
    // bits, so it reaches 15 elements; the longest message, event 109, has 12.
    std::string out = arrayHead(m.fields.size() + 1) + char(m.code);
    for (const auto& f : m.fields) out += sample(f);
    return out;
}

/// A value in the wrong place, and the kinds for which it is in fact right.
struct Stranger {
    const char* what;
    std::string bytes;
    // Decides where a stranger is left out. A kind missing here would make the tests demand that a
    // valid frame be refused.
    std::vector<Kind> rightFor;
};

// Some entries test limits within a type: empty text is right for Text but not for Name, and -1
// for Int but not for Uint. No entry is right for a Record, not even the empty array, since its
// number of fields is fixed. Bytes that contain zeros are given with their length, because a plain
// literal would end at the first zero.
const std::vector<Stranger>& strangers() {
    using K = Kind;
    static const std::vector<Stranger> all = {
        {"nil", "\xc0", {}},
        {"false", "\xc2", {K::Bool, K::Value}},
        {"1", "\x01", {K::Int, K::Uint, K::Value}},
        {"-1", "\xff", {K::Int, K::Value}},
        {"1.0 as float64", std::string("\xcb\x3f\xf0\0\0\0\0\0\0", 9), {}},
        {"1.0 as float32", std::string("\xca\x3f\x80\0\0", 5), {}},
        {"text", "\xa1x", {K::Text, K::Name, K::Value}},
        {"empty text", "\xa0", {K::Text, K::Value}},
        {"empty array", "\x90", {K::List}},
        {"empty map", "\x80", {K::Props}},
        {"binary", "\xc4\x01x", {}},
        {"extension", std::string("\xd4\x01\0", 3), {}},
    };
    return all;
}

bool rightFor(const Stranger& s, Kind kind) {
    for (Kind k : s.rightFor)
        if (k == kind) return true;
    return false;
}

using Visit = std::function<void(const std::string& bytes, const std::string& where)>;

// Declared ahead because the two functions call each other: a record leads to its fields, and a
// field may be a record or a list of them.
void eachWrongField(const std::vector<Shape>& fields, const std::string& head, const Visit& visit);

/// Every encoding of `shape` with one value in it, itself or a nested one, replaced by a
/// stranger of another type.
void eachWrongValue(const Shape& shape, const Visit& visit) {
    // The value as a whole comes first. An Int field meets 10 of the 12 strangers, a Uint field
    // 11, because -1 is wrong there too.
    for (const auto& s : strangers())
        if (!rightFor(s, shape.kind)) visit(s.bytes, s.what);
    switch (shape.kind) {
        case Kind::Props:
            // An entry with a bad key and a good value, then one with a good key and a bad value.
            // Keys follow the rule for Name, so an empty key is among the bad ones. Together with
            // the map itself replaced, a Props field gives 11 + 11 + 7 = 29 variants.
            eachWrongValue(kName, [&](const std::string& b, const std::string& w) {
                visit("\x81" + b + "\x01", "key: " + w);
            });
            eachWrongValue({Kind::Value, {}}, [&](const std::string& b, const std::string& w) {
                visit("\x81\xa1k" + b, "value: " + w);
            });
            break;
        case Kind::List:
            // The list needs one entry to spoil. If that entry is a record, the walk goes on into
            // its fields.
            eachWrongValue(shape.items[0], [&](const std::string& b, const std::string& w) {
                visit(arrayHead(1) + b, "entry: " + w);
            });
            break;
        case Kind::Record:
            // The head keeps the right number of fields, so a refusal has to come from the spoiled
            // field and not from the count.
            eachWrongField(shape.items, arrayHead(shape.items.size()), visit);
            break;
        default:
            break;
    }
}

/// `head` followed by `fields`, one of them wrong.
void eachWrongField(const std::vector<Shape>& fields, const std::string& head, const Visit& visit) {
    for (size_t i = 0; i < fields.size(); ++i) {
        // The fields around the wrong one are all valid, so nothing else in the frame can be the
        // reason for a refusal. A message without fields visits nothing.
        std::string before = head;
        for (size_t k = 0; k < i; ++k) before += sample(fields[k]);
        std::string after;
        for (size_t k = i + 1; k < fields.size(); ++k) after += sample(fields[k]);
        eachWrongValue(fields[i], [&](const std::string& b, const std::string& w) {
            // The label grows from the inside out: a nil key in the properties of op 6 is reported
            // as "field 5: key: nil".
            visit(before + b + after, "field " + std::to_string(i) + ": " + w);
        });
    }
}

void eachWrongField(const Message& m, const Visit& visit) {
    // The head is the one frameOf writes, so a visited frame differs from the valid one in a
    // single value.
    eachWrongField(m.fields, arrayHead(m.fields.size() + 1) + char(m.code), visit);
}

// The decoders as plain callables (decodeClientFrame has a default argument).
const auto decodeClient = [](std::string_view frame) { return decodeClientFrame(frame); };
const auto decodeServer = [](std::string_view frame) { return decodeServerFrame(frame); };

template <class Decode>
void expectRefused(Decode decode, const std::string& frame, const std::string& what) {
    // Meant for frames whose first message is the faulty one. A whole message before the fault
    // would be kept and fail the second check.
    const auto d = decode(frame);
    EXPECT_FALSE(d.ok()) << what;
    EXPECT_TRUE(d.messages.empty()) << what;
}

// ---- Tests ----

TEST(RelayCodecFuzz, TheHandWrittenFramesAreValid) {
    // The other tests spoil one thing in these frames, and a refusal there shows something only if
    // the unspoiled frame decodes.
    for (const auto& m : clientMessages())
        EXPECT_TRUE(decodeClientFrame(frameOf(m)).ok()) << "op " << m.code;
    for (const auto& m : serverMessages())
        EXPECT_TRUE(decodeServerFrame(frameOf(m)).ok()) << "event " << m.code;
}

TEST(RelayCodecFuzz, AWrongTypeInAnyFieldIsRefused) {
    // Guards against a walk that visits nothing, which would otherwise pass without a single
    // check.
    size_t frames = 0;
    for (const auto& m : clientMessages()) {
        eachWrongField(m, [&](const std::string& frame, const std::string& where) {
            ++frames;
            expectRefused(decodeClient, frame, "op " + std::to_string(m.code) + " " + where);
        });
    }
    for (const auto& m : serverMessages()) {
        eachWrongField(m, [&](const std::string& frame, const std::string& where) {
            ++frames;
            expectRefused(decodeServer, frame, "event " + std::to_string(m.code) + " " + where);
        });
    }
    EXPECT_GT(frames, 1000u);  // the walk reached the nested fields
}

TEST(RelayCodecFuzz, AFieldTooManyOrTooFewIsRefused) {
    for (const auto& m : clientMessages()) {
        std::string more = frameOf(m);
        // The head is raised along with the added nil, so the array itself is well formed and only
        // the number of fields is wrong: op 4 goes from 0x91, 0x04 to 0x92, 0x04, 0xc0.
        more[0] = char(0x90 | (m.fields.size() + 2));
        more += "\xc0";
        expectRefused(decodeClient, more, "op " + std::to_string(m.code) + " one more");
        // No field to take away: the array of such a message holds just its code.
        if (m.fields.empty()) continue;
        Message fewer{m.code, {m.fields.begin(), m.fields.end() - 1}};
        expectRefused(decodeClient, frameOf(fewer), "op " + std::to_string(m.code) + " one fewer");
    }
    // Only a missing field is tried for events. An extra value is not refused everywhere: after
    // LobbyJoined it is stepped over, as NestingIsBoundedWhereverItStarts checks.
    for (const auto& m : serverMessages()) {
        if (m.fields.empty()) continue;
        Message fewer{m.code, {m.fields.begin(), m.fields.end() - 1}};
        expectRefused(decodeServer, frameOf(fewer),
                      "event " + std::to_string(m.code) + " one fewer");
    }
}

template <class Decode, class M>
void expectCutsRefused(Decode decode, const std::vector<M>& messages) {
    // The messages are written one after the other into one frame, and ends holds the offset just
    // behind each of them.
    std::string frame;
    std::vector<size_t> ends;
    for (const auto& m : messages) {
        encode(m, frame);
        ends.push_back(frame.size());
    }
    for (size_t length = 1; length < frame.size(); ++length) {
        const auto d = decode(std::string_view(frame).substr(0, length));
        // Number of messages that fit into the cut whole. With ends at 10 and 14, a cut at 12 must
        // fail but keep one message, while a cut at 10 must succeed with one.
        size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= length) ++whole;
        const bool atBoundary = whole > 0 && ends[whole - 1] == length;
        EXPECT_EQ(d.ok(), atBoundary) << "cut at " << length << ": " << d.error;
        EXPECT_EQ(d.messages.size(), whole) << "cut at " << length;
    }
}

TEST(RelayCodecFuzz, AFrameCutAnywhereKeepsOnlyTheWholeMessages) {
    RoomOptions options;
    // The last letter of the title takes two bytes in UTF-8, so one cut falls in the middle of a
    // character.
    options.properties = {{"gameMode", int32_t(1)}, {"title", std::string("Fr\xc3\xbc")}};
    options.lobbyProperties = {"gameMode"};
    // 1234567890123 and -70000 do not fit the short number forms, so some cuts fall inside a
    // number.
    expectCutsRefused(
        decodeClient,
        std::vector<ClientMessage>{
            Hello{1, "app", "0.1.0", "device-1", "anna"}, Ping{1234567890123ULL},
            CreateRoom{"Friends HTLAX", options}, JoinRandomRoom{{{"gameMode", int32_t(0)}}, 2},
            RejoinRoom{"Friends HTLAX", "00ff"}, SetPlayerTtl{20000}, LeaveRoom{},
            RaiseCall{Target::ToAllViaServerBuffered,
                      "DeckeAufMemory",
                      {int32_t(-70000), true, std::string("5,12,")}},
            JoinRandomOrCreate{{{{"gameMode", int32_t(0)}}, 2}, {"Random QKWBE", options}}});
    const RoomState room = test::sampleRoom(options.properties);
    // Here cuts also fall inside records and the lists within them, after an outer array has begun
    // and before all its elements have arrived.
    expectCutsRefused(
        decodeServer,
        std::vector<ServerMessage>{
            Welcome{1, 5000, 12, 3}, Bye{DisconnectCause::ServerTimeout, "late"}, Pong{1ULL << 40},
            RoomList{true, {{"Random A", 1, 2, true, false, {{"gameMode", int32_t(0)}}}}},
            RoomJoined{false, true, 2, "abcd", room}, PlayerEntered{{3, "cleo", true}, false},
            RemoteCall{2, Target::ToOthersBuffered, 70000, "SendMemoPack", {int32_t(4)}},
            MoveToServer{Op::JoinRoom, "Friends HTLAX", "relay.example", 7350, "/loop/2"},
            LobbyJoined{}});
}

// Takes ints because a braced list of char would reject values above 127 where char is signed.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += char(b);
    return out;
}

TEST(RelayCodecFuzz, HugeDeclaredLengthsAreRefusedBeforeAnythingIsKept) {
    const std::string huge = bytes({0xff, 0xff, 0xff, 0xff});
    const std::string raise = bytes({0x94, 0x0f, 0x00});  // RaiseCall ToAll, then name and args
    struct Case {
        const char* what;
        bool client;
        std::string frame;
    };
    // Each frame is valid up to the huge length, so that the decoder gets as far as reading it. In
    // the players case, the first ten fields of event 109 are filled in and only the list at the
    // end is wrong. Few or no bytes follow the length, so a decoder that reserved memory by it
    // would ask for far more than the frame can hold.
    const std::vector<Case> cases = {
        {"message of 2^32-1 fields", true, "\xdd" + huge + "\x0f"},
        {"call name of 4 GiB", true, raise + "\xdb" + huge + "abc\x90"},
        {"call name of 64 KiB", true, raise + bytes({0xda, 0xff, 0xff}) + "abc\x90"},
        {"2^32-1 arguments", true, raise + "\xa1n\xdd" + huge + "\x01\x01"},
        {"2^32-1 properties", true, bytes({0x93, 0x08, 0xdf}) + huge + "\xa1k\x01\x01"},
        {"2^32-1 rooms", false, bytes({0x93, 0x6a, 0xc3, 0xdd}) + huge},
        {"a million rooms, a few bytes", false,
         bytes({0x93, 0x6a, 0xc3, 0xdd, 0x00, 0x0f, 0xff, 0xff, 0x96})},
        {"2^32-1 players", false,
         bytes({0x9c, 0x6d, 0xc2, 0xc2, 0x01, 0xa0, 0xa1, 'r', 0xc3, 0xc3, 0x02, 0x00, 0x93, 0x80,
                0x90, 0x01, 0xdd}) +
             huge},
        {"text of 4 GiB after LobbyJoined", false, bytes({0x92, 0x68, 0xdb}) + huge},
        {"binary of 4 GiB after LobbyJoined", false, bytes({0x92, 0x68, 0xc6}) + huge},
        {"extension of 4 GiB after LobbyJoined", false, bytes({0x92, 0x68, 0xc9}) + huge + "\x01"},
        {"2^32-1 entries after LobbyJoined", false, bytes({0x92, 0x68, 0xdf}) + huge},
    };
    for (const auto& c : cases) {
        if (c.client)
            expectRefused(decodeClient, c.frame, c.what);
        else
            expectRefused(decodeServer, c.frame, c.what);
    }
}

TEST(RelayCodecFuzz, NestingIsBoundedWhereverItStarts) {
    // Each byte opens an array of one element inside the one before. A decoder that called itself
    // for each level without a limit would run out of stack.
    const std::string deep(100000, char(0x91));
    expectRefused(decodeClient, deep, "arrays from the first byte");
    expectRefused(decodeServer, deep, "arrays from the first byte");
    // The first of the deep arrays takes the place of the argument list, and the second is already
    // its first argument.
    expectRefused(decodeClient, bytes({0x94, 0x0f, 0x00, 0xa1, 'n'}) + deep + "\x01",
                  "arrays as an argument");
    expectRefused(decodeServer, bytes({0x92, 0x68}) + deep + "\x01", "arrays after LobbyJoined");
    // Here each map stands where the map around it expects its first key, so the limit has to hold
    // for keys too.
    expectRefused(decodeServer, bytes({0x92, 0x68}) + std::string(100000, char(0x81)),
                  "maps after LobbyJoined");
    // What follows LobbyJoined is stepped over down to five levels, its own array counted.
    EXPECT_TRUE(decodeServerFrame(bytes({0x92, 0x68, 0x91, 0x91, 0x91, 0x91, 0x01})).ok());
    // One array more than in the accepted frame: five nested ones and the message's own make six.
    expectRefused(decodeServer, bytes({0x92, 0x68, 0x91, 0x91, 0x91, 0x91, 0x91, 0x01}),
                  "six levels");
}

/// Whatever a frame decodes to, written again, decodes to the same.
template <class Decode>
void expectStable(Decode decode, const std::string& frame, const char* side) {
    // Whether the whole frame was accepted does not matter here: messages kept before a fault have
    // to survive being written again as well.
    const auto d = decode(frame);
    std::string again;
    for (const auto& m : d.messages) encode(m, again);
    // No message was kept, so there is nothing to compare.
    if (again.empty()) return;
    const auto back = decode(again);
    ASSERT_TRUE(back.ok()) << side << ": " << back.error;
    std::string third;
    for (const auto& m : back.messages) encode(m, third);
    // Compares the two written forms and leaves out the original frame, which may hold a fault or
    // a cut-off rest.
    EXPECT_EQ(third, again) << side;
}

TEST(RelayCodecFuzz, RandomBytesAndMutatedFramesNeverCrash) {
    // The fixed seed makes a failure repeatable. The raw numbers of mt19937 are the same on each
    // platform, while the standard distributions may differ between libraries.
    std::mt19937 rng(20270103);
    std::vector<std::string> valid;
    for (const auto& m : clientMessages()) valid.push_back(frameOf(m));
    for (const auto& m : serverMessages()) valid.push_back(frameOf(m));
    for (int i = 0; i < 20000; ++i) {
        std::string frame;
        if (i % 2 == 0) {
            // Between 1 and 64 bytes, so the frame is never empty.
            frame.resize(1 + rng() % 64);
            for (char& c : frame) c = char(rng());
        } else {
            const int n = 1 + int(rng() % 3);
            // Frames of both sides are mixed and both decoders get the result, so each also meets
            // codes that belong to the other side.
            for (int k = 0; k < n; ++k) frame += valid[rng() % valid.size()];
            const int flips = 1 + int(rng() % 3);
            // A change may hit the same byte twice or write the value already there, so a frame
            // can stay valid. That does no harm, because the check below does not expect a
            // refusal.
            for (int k = 0; k < flips; ++k) frame[rng() % frame.size()] = char(rng());
            // About one in four is also cut, to a length from 1 byte up to the full frame.
            if (rng() % 4 == 0) frame.resize(1 + rng() % frame.size());
        }
        expectStable(decodeClient, frame, "client");
        expectStable(decodeServer, frame, "server");
        // An ASSERT inside expectStable leaves only that function, so the loop has to stop itself
        // after the first failure.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace gw::relay

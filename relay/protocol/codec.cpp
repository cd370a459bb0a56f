/*
 * Converts relay messages to and from MessagePack. Each message becomes one array whose first
 * entry is its operation or event code, followed by its fields in a fixed order with no names. The
 * encode functions visit the message variant and append to the caller's string, so repeated calls
 * build one frame of several messages, which decodeFrame takes apart again in a loop. Packers and
 * readers mirror each other by position, so a change to a field's order, count or nesting has to
 * be made on both sides. Encoding checks no limits while decoding refuses what exceeds them, which
 * is why fitToLimits exists to shorten the texts of a client message first.
 */
#include "relay/protocol/codec.h"

#include <algorithm>
#include <limits>
#include <msgpack/pack.hpp>

#include "relay/protocol/msgpack_reader.h"

namespace gw::relay {
namespace {

// ---- Writing ----

struct StringSink {
    // A reference, so packed bytes go straight into the caller's string, and the sink must not
    // outlive that string.
    std::string& out;
    // The member msgpack::packer calls for its output. It appends, so whatever the string already
    // holds stays in front of the new bytes.
    void write(const char* data, size_t size) { out.append(data, size); }
};
using Packer = msgpack::packer<StringSink>;

// MessagePack text is a length head followed by raw bytes, and the packer writes the two
// separately. They must be paired with the same size, or every value after them would be read from
// the wrong place.
void packString(Packer& p, std::string_view s) {
    p.pack_str(static_cast<uint32_t>(s.size()));
    p.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
}

// The three alternatives use different MessagePack types, so readValue can tell from the bytes
// alone which one was sent and no extra tag is needed.
void packValue(Packer& p, const Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) {
        p.pack_int32(*i);
    } else if (const auto* b = std::get_if<bool>(&v)) {
        if (*b)
            p.pack_true();
        else
            p.pack_false();
    } else {
        // Whatever is neither integer nor boolean is taken as text. If Value gained a fourth
        // alternative, std::get would throw std::bad_variant_access here until a branch for it was
        // added.
        packString(p, std::get<std::string>(v));
    }
}

void packValues(Packer& p, const std::vector<Value>& values) {
    p.pack_array(static_cast<uint32_t>(values.size()));
    for (const auto& v : values) packValue(p, v);
}

void packProperties(Packer& p, const Properties& props) {
    // A map head counts pairs, not single values: two properties announce 2 and are followed by
    // four values, each key before its value.
    p.pack_map(static_cast<uint32_t>(props.size()));
    for (const auto& [key, value] : props) {
        packString(p, key);
        packValue(p, value);
    }
}

void packStrings(Packer& p, const std::vector<std::string>& list) {
    p.pack_array(static_cast<uint32_t>(list.size()));
    for (const auto& s : list) packString(p, s);
}

// The packer has no call that takes a bool, as true and false are separate one-byte codes. Packing
// the flag as an integer instead would make readBool refuse it.
void packBool(Packer& p, bool b) {
    if (b)
        p.pack_true();
    else
        p.pack_false();
}

// Starts a message. The array size includes the code, hence the extra one, and expectFields makes
// the same addition when reading. A Ping with the time 300 gets a head for 2 entries (byte 92),
// then the code, then 300 as cd 01 2c. The number passed as `fields` must equal the top-level
// values packed afterwards, and a nested array or map counts as one.
void packHead(Packer& p, uint32_t fields, uint8_t code) {
    p.pack_array(fields + 1);
    p.pack_uint8(code);
}

// A player is a nested array of three, so it takes one place in the message or list around it.
// readPlayer demands exactly this size.
void packPlayer(Packer& p, const PlayerInfo& player) {
    p.pack_array(3);
    p.pack_int32(player.actor);
    packString(p, player.nickname);
    packBool(p, player.active);
}

// Visitor with one overload per client message, so a new alternative in ClientMessage does not
// compile until it has an overload here. The field order in each overload is the order
// readClientMessage reads.
struct ClientPacker {
    Packer& p;
    void operator()(const Hello& m) {
        packHead(p, 5, uint8_t(Op::Hello));
        p.pack_int32(m.protocolVersion);
        packString(p, m.appId);
        packString(p, m.appVersion);
        packString(p, m.userId);
        packString(p, m.nickname);
    }
    void operator()(const Ping& m) {
        packHead(p, 1, uint8_t(Op::Ping));
        p.pack_uint64(m.clientTimeMs);
    }
    void operator()(const SetNickname& m) {
        packHead(p, 1, uint8_t(Op::SetNickname));
        packString(p, m.nickname);
    }
    void operator()(const JoinLobby&) { packHead(p, 0, uint8_t(Op::JoinLobby)); }
    void operator()(const LeaveLobby&) { packHead(p, 0, uint8_t(Op::LeaveLobby)); }
    void operator()(const CreateRoom& m) {
        packHead(p, 7, uint8_t(Op::CreateRoom));
        packCreate(m);
    }
    // Writes the seven fields of a room without a head, because CreateRoom and JoinRandomOrCreate
    // both embed them. Having its own name keeps it out of the overloads that std::visit chooses
    // from. A field added here changes the counts of both messages, 7 and 9, here and in
    // readClientMessage.
    void packCreate(const CreateRoom& m) {
        packString(p, m.name);
        packBool(p, m.options.isVisible);
        packBool(p, m.options.isOpen);
        p.pack_int32(m.options.maxPlayers);
        p.pack_int32(m.options.playerTtlMs);
        packProperties(p, m.options.properties);
        packStrings(p, m.options.lobbyProperties);
    }
    void operator()(const JoinRoom& m) {
        packHead(p, 1, uint8_t(Op::JoinRoom));
        packString(p, m.name);
    }
    void operator()(const JoinRandomRoom& m) {
        packHead(p, 2, uint8_t(Op::JoinRandomRoom));
        packProperties(p, m.expectedProperties);
        p.pack_int32(m.expectedMaxPlayers);
    }
    void operator()(const JoinRandomOrCreate& m) {
        // Nine is the two match fields plus the seven of packCreate. They lie flat in the message,
        // not in nested arrays, so the match must come first as the reader expects.
        packHead(p, 9, uint8_t(Op::JoinRandomOrCreate));
        packProperties(p, m.match.expectedProperties);
        p.pack_int32(m.match.expectedMaxPlayers);
        packCreate(m.create);
    }
    void operator()(const RejoinRoom& m) {
        packHead(p, 2, uint8_t(Op::RejoinRoom));
        packString(p, m.name);
        packString(p, m.rejoinToken);
    }
    void operator()(const LeaveRoom&) { packHead(p, 0, uint8_t(Op::LeaveRoom)); }
    void operator()(const SetRoomOpen& m) {
        packHead(p, 1, uint8_t(Op::SetRoomOpen));
        packBool(p, m.isOpen);
    }
    void operator()(const SetRoomVisible& m) {
        packHead(p, 1, uint8_t(Op::SetRoomVisible));
        packBool(p, m.isVisible);
    }
    void operator()(const SetPlayerTtl& m) {
        packHead(p, 1, uint8_t(Op::SetPlayerTtl));
        p.pack_int32(m.playerTtlMs);
    }
    void operator()(const KickPlayer& m) {
        packHead(p, 1, uint8_t(Op::KickPlayer));
        p.pack_int32(m.actor);
    }
    void operator()(const RaiseCall& m) {
        packHead(p, 3, uint8_t(Op::RaiseCall));
        // The target travels as its number, and the reader accepts 0 up to kTargetCount - 1.
        // Renumbering the enumerators therefore changes the protocol.
        p.pack_uint8(uint8_t(m.target));
        packString(p, m.name);
        packValues(p, m.args);
    }
    void operator()(const ClearRoomBuffer&) { packHead(p, 0, uint8_t(Op::ClearRoomBuffer)); }
};

// Counterpart of ClientPacker for what the server sends, read back by readServerMessage under the
// same rule of equal order and count.
struct ServerPacker {
    Packer& p;
    void operator()(const Welcome& m) {
        packHead(p, 4, uint8_t(Ev::Welcome));
        p.pack_int32(m.protocolVersion);
        p.pack_int32(m.timeoutMs);
        p.pack_int32(m.playersOnline);
        p.pack_int32(m.roomCount);
    }
    void operator()(const Bye& m) {
        packHead(p, 2, uint8_t(Ev::Bye));
        p.pack_uint8(uint8_t(m.cause));
        packString(p, m.reason);
    }
    void operator()(const Pong& m) {
        packHead(p, 1, uint8_t(Ev::Pong));
        p.pack_uint64(m.clientTimeMs);
    }
    void operator()(const OperationFailed& m) {
        packHead(p, 3, uint8_t(Ev::OperationFailed));
        p.pack_uint8(uint8_t(m.op));
        p.pack_uint8(uint8_t(m.code));
        packString(p, m.message);
    }
    void operator()(const LobbyJoined&) { packHead(p, 0, uint8_t(Ev::LobbyJoined)); }
    void operator()(const LobbyLeft&) { packHead(p, 0, uint8_t(Ev::LobbyLeft)); }
    void operator()(const RoomList& m) {
        // Two fields, however many rooms follow: the flag and one array that holds all the rooms.
        packHead(p, 2, uint8_t(Ev::RoomList));
        packBool(p, m.full);
        p.pack_array(static_cast<uint32_t>(m.rooms.size()));
        for (const auto& r : m.rooms) {
            // Each room is a nested record of six, the size readRoomInfo insists on. Adding a
            // field to a room changes this number and not the message's own count.
            p.pack_array(6);
            packString(p, r.name);
            p.pack_int32(r.playerCount);
            p.pack_int32(r.maxPlayers);
            packBool(p, r.isOpen);
            packBool(p, r.removed);
            packProperties(p, r.properties);
        }
    }
    void operator()(const LobbyStats& m) {
        packHead(p, 2, uint8_t(Ev::LobbyStats));
        p.pack_int32(m.playersOnline);
        p.pack_int32(m.roomCount);
    }
    void operator()(const JoinFailed& m) {
        packHead(p, 3, uint8_t(Ev::JoinFailed));
        p.pack_uint8(uint8_t(m.op));
        p.pack_uint8(uint8_t(m.code));
        packString(p, m.message);
    }
    void operator()(const RoomJoined& m) {
        // Eleven top-level entries: nine plain values from `created` to `playerTtlMs`, then one
        // nested array of three, then the array of players.
        packHead(p, 11, uint8_t(Ev::RoomJoined));
        packBool(p, m.created);
        packBool(p, m.rejoined);
        p.pack_int32(m.localActor);
        packString(p, m.rejoinToken);
        packString(p, m.room.name);
        packBool(p, m.room.isOpen);
        packBool(p, m.room.isVisible);
        p.pack_int32(m.room.maxPlayers);
        p.pack_int32(m.room.playerTtlMs);
        // Properties, lobby property names and master actor are grouped in an array of their own,
        // which counts as a single field above. The reader opens it with readRecord(r, 3).
        p.pack_array(3);
        packProperties(p, m.room.properties);
        packStrings(p, m.room.lobbyProperties);
        p.pack_int32(m.room.masterActor);
        p.pack_array(static_cast<uint32_t>(m.room.players.size()));
        for (const auto& pl : m.room.players) packPlayer(p, pl);
    }
    void operator()(const RoomLeft& m) {
        packHead(p, 1, uint8_t(Ev::RoomLeft));
        p.pack_uint8(uint8_t(m.cause));
    }
    void operator()(const PlayerEntered& m) {
        packHead(p, 2, uint8_t(Ev::PlayerEntered));
        packPlayer(p, m.player);
        packBool(p, m.rejoined);
    }
    void operator()(const PlayerLeft& m) {
        packHead(p, 1, uint8_t(Ev::PlayerLeft));
        p.pack_int32(m.actor);
    }
    void operator()(const PlayerInactive& m) {
        packHead(p, 1, uint8_t(Ev::PlayerInactive));
        p.pack_int32(m.actor);
    }
    void operator()(const MasterSwitched& m) {
        packHead(p, 1, uint8_t(Ev::MasterSwitched));
        p.pack_int32(m.masterActor);
    }
    void operator()(const NicknameChanged& m) {
        packHead(p, 2, uint8_t(Ev::NicknameChanged));
        p.pack_int32(m.actor);
        packString(p, m.nickname);
    }
    void operator()(const RoomChanged& m) {
        packHead(p, 3, uint8_t(Ev::RoomChanged));
        packBool(p, m.isOpen);
        packBool(p, m.isVisible);
        p.pack_int32(m.playerTtlMs);
    }
    void operator()(const RemoteCall& m) {
        // encodeRemoteCall writes this same layout by hand, so the two must be changed together.
        packHead(p, 5, uint8_t(Ev::RemoteCall));
        p.pack_int32(m.senderActor);
        p.pack_uint8(uint8_t(m.target));
        p.pack_uint32(m.sequence);
        packString(p, m.name);
        packValues(p, m.args);
    }
    void operator()(const MoveToServer& m) {
        packHead(p, 5, uint8_t(Ev::MoveToServer));
        p.pack_uint8(uint8_t(m.op));
        packString(p, m.room);
        packString(p, m.host);
        p.pack_int32(m.port);
        packString(p, m.path);
    }
    void operator()(const RoomBufferCleared&) { packHead(p, 0, uint8_t(Ev::RoomBufferCleared)); }
};

// ---- Reading ----
// Each read names what it expected. The reader keeps the first fault and fails every read
// after it, so a message is checked once, when it has been read.

using Reader = MsgpackReader;

// Narrows a decoded integer to the range lo to hi, both included. On failure it records the fault
// and returns 0, which may itself lie outside the range, so the result counts only while the
// reader is still ok.
int64_t checkedInt(Reader& r, const Reader::Integer& n, int64_t lo, int64_t hi) {
    // Has to come before the cast to a signed type. Otherwise 18446744073709551615 would turn into
    // -1 and pass as a valid int32.
    if (!n.negative && n.magnitude > uint64_t(std::numeric_limits<int64_t>::max())) {
        r.fail("integer out of range");
        return 0;
    }
    const int64_t v = n.negative ? n.value : int64_t(n.magnitude);
    if (v < lo || v > hi) {
        r.fail("integer out of range");
        return 0;
    }
    return v;
}

// Range-checked read used for all signed and narrow integers. The sender may use whichever
// MessagePack integer width it likes, since the value is checked and not its encoding.
int64_t readInt(Reader& r, int64_t lo, int64_t hi) {
    Reader::Integer n;
    if (!r.integer(n)) {
        r.fail("integer expected");
        return 0;
    }
    return checkedInt(r, n, lo, hi);
}

int32_t readInt32(Reader& r) {
    return int32_t(
        readInt(r, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Does not go through checkedInt, whose int64 limit would refuse the upper half of the unsigned
// range. Negative numbers are the one kind of integer turned away here.
uint64_t readUint64(Reader& r) {
    Reader::Integer n;
    if (!r.integer(n) || n.negative) {
        r.fail("unsigned integer expected");
        return 0;
    }
    return n.magnitude;
}

bool readBool(Reader& r) {
    bool b = false;
    if (!r.boolean(b)) r.fail("boolean expected");
    return b;
}

std::string checkedText(Reader& r, std::string_view s, size_t maxBytes) {
    // Limits are in bytes, not characters. The length is tested first, so an oversized text is
    // neither scanned nor copied.
    if (s.size() > maxBytes) {
        r.fail("text too long");
        return {};
    }
    if (!isValidUtf8(s)) {
        r.fail("text is not UTF-8");
        return {};
    }
    // Copies the view into a string of its own, so the decoded message does not depend on the
    // frame's memory.
    return std::string(s);
}

std::string readString(Reader& r, size_t maxBytes) {
    std::string_view s;
    if (!r.text(s)) {
        r.fail("text expected");
        return {};
    }
    return checkedText(r, s, maxBytes);
}

// A text that must not be empty, used for room names, property keys and call names. A failed
// readString also returns an empty string, but the second fail call then changes nothing, because
// the first fault is kept.
std::string readName(Reader& r) {
    std::string s = readString(r, Limits::kMaxNameBytes);
    if (s.empty()) r.fail("empty name");
    return s;
}

/// An array of at most `maxSize` entries; returns how many follow.
uint32_t readArray(Reader& r, size_t maxSize) {
    uint32_t count = 0;
    if (!r.array(count)) {
        r.fail("array expected");
        return 0;
    }
    // Checked before returning because callers reserve memory for the count. The 0 returned on a
    // fault makes their reserve and loop do nothing.
    if (count > maxSize) {
        r.fail("too many entries");
        return 0;
    }
    return count;
}

/// An array of exactly `fields` entries (a record such as a player).
void readRecord(Reader& r, uint32_t fields) {
    // readArray refuses more than `fields` and the comparison refuses fewer, which together make
    // the size exact. For a player, 4 entries give "too many entries" and 2 give "missing field".
    if (readArray(r, fields) < fields) r.fail("missing field");
}

// Tries each permitted type in turn. This relies on a typed read that meets another type returning
// false without consuming the value or recording a fault, or the later attempts could not succeed.
// Floats, nil and nested containers end in the fault at the bottom.
Value readValue(Reader& r) {
    Reader::Integer n;
    if (r.integer(n))
        return int32_t(checkedInt(r, n, std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max()));
    bool b = false;
    if (r.boolean(b)) return b;
    std::string_view s;
    if (r.text(s)) return checkedText(r, s, Limits::kMaxStringArgBytes);
    r.fail("argument must be an integer, a boolean or a text");
    return Value{};
}

std::vector<Value> readValues(Reader& r) {
    const uint32_t count = readArray(r, Limits::kMaxArgs);
    std::vector<Value> values;
    values.reserve(count);
    // Stops at the first fault, so a bad argument leaves a shorter list. That list goes no
    // further, because decodeFrame drops the message it belongs to.
    for (uint32_t i = 0; i < count && r.ok(); ++i) values.push_back(readValue(r));
    return values;
}

Properties readProperties(Reader& r) {
    uint32_t count = 0;
    if (!r.map(count)) {
        r.fail("map expected");
        return {};
    }
    if (count > Limits::kMaxProperties) {
        r.fail("too many properties");
        return {};
    }
    Properties props;
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        // The key is read in a statement of its own because C++ does not fix the order in which
        // function arguments are evaluated. With both reads inside the call below, the value could
        // be read before its key.
        std::string key = readName(r);
        // When a key is repeated, the last value wins. Repeats still count towards the limit,
        // which is tested against the announced number of pairs.
        props.insert_or_assign(std::move(key), readValue(r));
    }
    return props;
}

std::vector<std::string> readNames(Reader& r, size_t maxCount) {
    const uint32_t count = readArray(r, maxCount);
    std::vector<std::string> names;
    names.reserve(count);
    for (uint32_t i = 0; i < count && r.ok(); ++i) names.push_back(readName(r));
    return names;
}

template <class E>
E readEnum(Reader& r, int maxValue) {
    // Checks the range, not whether the number belongs to an enumerator. With a bound of 255 an
    // unlisted code is passed on as it is, and toString then answers with its fallback text. A
    // failed read gives the enumerator numbered 0, if there is one.
    return E(readInt(r, 0, maxValue));
}

// Fields are read in separate statements, in the order packPlayer writes them. The nickname may be
// empty, unlike a name read with readName.
PlayerInfo readPlayer(Reader& r) {
    readRecord(r, 3);
    PlayerInfo p;
    p.actor = readInt32(r);
    p.nickname = readString(r, Limits::kMaxNicknameBytes);
    p.active = readBool(r);
    return p;
}

/// Exactly `fields` fields after the code (`count` is the message's array size); extra
/// fields are refused so that a peer of a newer protocol is noticed instead of misread.
void expectFields(Reader& r, uint32_t count, uint32_t fields) {
    // The count includes the code, so a Hello with its five fields must arrive as an array of 6.
    // Callers carry on after a mismatch without testing for it, as the reads that follow fail
    // without effect.
    if (count != fields + 1) r.fail("wrong number of fields");
}

/// The seven fields of a CreateRoom.
CreateRoom readCreate(Reader& r) {
    CreateRoom m;
    m.name = readName(r);
    m.options.isVisible = readBool(r);
    m.options.isOpen = readBool(r);
    // A room needs a maximum of at least 1, whereas readMatch also accepts 0 for the expected
    // maximum.
    m.options.maxPlayers = int(readInt(r, 1, Limits::kMaxPlayersPerRoom));
    m.options.playerTtlMs = int(readInt(r, 0, Limits::kMaxPlayerTtlMs));
    m.options.properties = readProperties(r);
    m.options.lobbyProperties = readNames(r, Limits::kMaxProperties);
    return m;
}

/// The two fields of a JoinRandomRoom.
JoinRandomRoom readMatch(Reader& r) {
    JoinRandomRoom m;
    m.expectedProperties = readProperties(r);
    m.expectedMaxPlayers = int(readInt(r, 0, Limits::kMaxPlayersPerRoom));
    return m;
}

/// One message after its array head of `count` entries, the code first.
ClientMessage readClientMessage(Reader& r, uint32_t count) {
    const auto code = readInt(r, 0, 255);
    // A failed read returns 0, which must not reach the switch as if 0 had been sent. The default
    // message returned here is discarded by decodeFrame.
    if (!r.ok()) return {};
    // There is no default label, so a compiler can warn when an operation lacks a case. Codes
    // without a case leave the switch and reach the fault at the end.
    switch (Op(code)) {
        case Op::Hello: {
            expectFields(r, count, 5);
            Hello m;
            m.protocolVersion = readInt32(r);
            m.appId = readString(r, Limits::kMaxNameBytes);
            m.appVersion = readString(r, Limits::kMaxNameBytes);
            m.userId = readString(r, Limits::kMaxUserIdBytes);
            m.nickname = readString(r, Limits::kMaxNicknameBytes);
            return m;
        }
        case Op::Ping:
            expectFields(r, count, 1);
            return Ping{readUint64(r)};
        case Op::SetNickname:
            expectFields(r, count, 1);
            return SetNickname{readString(r, Limits::kMaxNicknameBytes)};
        case Op::JoinLobby:
            expectFields(r, count, 0);
            return JoinLobby{};
        case Op::LeaveLobby:
            expectFields(r, count, 0);
            return LeaveLobby{};
        case Op::CreateRoom:
            expectFields(r, count, 7);
            return readCreate(r);
        case Op::JoinRoom:
            expectFields(r, count, 1);
            return JoinRoom{readName(r)};
        case Op::JoinRandomRoom:
            expectFields(r, count, 2);
            return readMatch(r);
        case Op::JoinRandomOrCreate: {
            expectFields(r, count, 9);
            JoinRandomOrCreate m;
            // Match before create, the order in which ClientPacker lays out the nine flat fields.
            m.match = readMatch(r);
            m.create = readCreate(r);
            return m;
        }
        case Op::RejoinRoom: {
            expectFields(r, count, 2);
            RejoinRoom m;
            m.name = readName(r);
            m.rejoinToken = readString(r, Limits::kMaxNameBytes);
            return m;
        }
        case Op::LeaveRoom:
            expectFields(r, count, 0);
            return LeaveRoom{};
        case Op::SetRoomOpen:
            expectFields(r, count, 1);
            return SetRoomOpen{readBool(r)};
        case Op::SetRoomVisible:
            expectFields(r, count, 1);
            return SetRoomVisible{readBool(r)};
        case Op::SetPlayerTtl:
            expectFields(r, count, 1);
            return SetPlayerTtl{int(readInt(r, 0, Limits::kMaxPlayerTtlMs))};
        case Op::KickPlayer:
            expectFields(r, count, 1);
            return KickPlayer{readInt32(r)};
        case Op::RaiseCall: {
            expectFields(r, count, 3);
            RaiseCall m;
            // The upper bound is the last valid target, so after a successful read the number lies
            // within the known targets.
            m.target = readEnum<Target>(r, kTargetCount - 1);
            m.name = readName(r);
            m.args = readValues(r);
            return m;
        }
        case Op::ClearRoomBuffer:
            expectFields(r, count, 0);
            return ClearRoomBuffer{};
    }
    r.fail("unknown operation " + std::to_string(code));
    return {};
}

// One entry of a RoomList. The two player counts may be any int32 here, without the range
// readCreate applies to a client's request.
RoomInfo readRoomInfo(Reader& r) {
    readRecord(r, 6);
    RoomInfo info;
    info.name = readName(r);
    info.playerCount = readInt32(r);
    info.maxPlayers = readInt32(r);
    info.isOpen = readBool(r);
    info.removed = readBool(r);
    info.properties = readProperties(r);
    return info;
}

// Works like readClientMessage, with event codes in place of operations. Numbers from the server
// mostly get just an int32 check, while texts, names and property counts keep their limits.
ServerMessage readServerMessage(Reader& r, uint32_t count) {
    const auto code = readInt(r, 0, 255);
    if (!r.ok()) return {};
    switch (Ev(code)) {
        case Ev::Welcome: {
            expectFields(r, count, 4);
            Welcome m;
            m.protocolVersion = readInt32(r);
            m.timeoutMs = readInt32(r);
            m.playersOnline = readInt32(r);
            m.roomCount = readInt32(r);
            return m;
        }
        case Ev::Bye: {
            expectFields(r, count, 2);
            Bye m;
            m.cause = readEnum<DisconnectCause>(r, 255);
            m.reason = readString(r, Limits::kMaxStringArgBytes);
            return m;
        }
        case Ev::Pong:
            expectFields(r, count, 1);
            return Pong{readUint64(r)};
        case Ev::OperationFailed: {
            expectFields(r, count, 3);
            OperationFailed m;
            m.op = readEnum<Op>(r, 255);
            m.code = readEnum<ErrorCode>(r, 255);
            m.message = readString(r, Limits::kMaxStringArgBytes);
            return m;
        }
        // These two events take any number of entries where the others demand an exact count.
        // Counting starts at 1 because the code has already been read: an array of 3 has two
        // entries skipped. Without the skipping, decodeFrame would take the leftover entries for
        // the next message.
        case Ev::LobbyJoined:
        case Ev::LobbyLeft:
            // No fields; whatever follows the code is stepped over.
            for (uint32_t i = 1; i < count && r.ok(); ++i) r.skip(1);
            if (Ev(code) == Ev::LobbyJoined) return LobbyJoined{};
            return LobbyLeft{};
        case Ev::RoomList: {
            expectFields(r, count, 2);
            RoomList m;
            m.full = readBool(r);
            const uint32_t rooms = readArray(r, std::numeric_limits<uint32_t>::max());
            // A page holds a few hundred rooms; a larger count is not trusted with memory
            // before its entries have arrived.
            m.rooms.reserve(std::min<uint32_t>(rooms, 256));
            // readArray was given the largest 32-bit number, so it sets no cap of its own. The
            // loop ends at the announced count or at the first fault, for example when the data
            // runs out early.
            for (uint32_t i = 0; i < rooms && r.ok(); ++i) m.rooms.push_back(readRoomInfo(r));
            return m;
        }
        case Ev::LobbyStats: {
            expectFields(r, count, 2);
            LobbyStats m;
            m.playersOnline = readInt32(r);
            m.roomCount = readInt32(r);
            return m;
        }
        case Ev::JoinFailed: {
            expectFields(r, count, 3);
            JoinFailed m;
            m.op = readEnum<Op>(r, 255);
            m.code = readEnum<ErrorCode>(r, 255);
            m.message = readString(r, Limits::kMaxStringArgBytes);
            return m;
        }
        case Ev::RoomJoined: {
            expectFields(r, count, 11);
            RoomJoined m;
            m.created = readBool(r);
            m.rejoined = readBool(r);
            m.localActor = readInt32(r);
            m.rejoinToken = readString(r, Limits::kMaxNameBytes);
            m.room.name = readName(r);
            m.room.isOpen = readBool(r);
            m.room.isVisible = readBool(r);
            m.room.maxPlayers = readInt32(r);
            m.room.playerTtlMs = readInt32(r);
            // Opens the nested group of three that holds the next three reads. It is one of the
            // eleven fields counted above.
            readRecord(r, 3);
            m.room.properties = readProperties(r);
            m.room.lobbyProperties = readNames(r, Limits::kMaxProperties);
            m.room.masterActor = readInt32(r);
            // The cap makes it reasonable to reserve for the full count at once, unlike the room
            // list, where the reservation stops at 256.
            const uint32_t players = readArray(r, 1024);
            m.room.players.reserve(players);
            for (uint32_t i = 0; i < players && r.ok(); ++i)
                m.room.players.push_back(readPlayer(r));
            return m;
        }
        case Ev::RoomLeft:
            expectFields(r, count, 1);
            // Two causes are accepted, numbered 0 and 1. A third LeaveCause would be refused until
            // this bound is raised.
            return RoomLeft{readEnum<LeaveCause>(r, 1)};
        case Ev::PlayerEntered: {
            expectFields(r, count, 2);
            PlayerEntered m;
            m.player = readPlayer(r);
            m.rejoined = readBool(r);
            return m;
        }
        case Ev::PlayerLeft:
            expectFields(r, count, 1);
            return PlayerLeft{readInt32(r)};
        case Ev::PlayerInactive:
            expectFields(r, count, 1);
            return PlayerInactive{readInt32(r)};
        case Ev::MasterSwitched:
            expectFields(r, count, 1);
            return MasterSwitched{readInt32(r)};
        case Ev::NicknameChanged: {
            expectFields(r, count, 2);
            NicknameChanged m;
            m.actor = readInt32(r);
            m.nickname = readString(r, Limits::kMaxNicknameBytes);
            return m;
        }
        case Ev::RoomChanged: {
            expectFields(r, count, 3);
            RoomChanged m;
            m.isOpen = readBool(r);
            m.isVisible = readBool(r);
            m.playerTtlMs = readInt32(r);
            return m;
        }
        case Ev::RemoteCall: {
            expectFields(r, count, 5);
            RemoteCall m;
            m.senderActor = readInt32(r);
            m.target = readEnum<Target>(r, kTargetCount - 1);
            // Read through int64 because the sequence uses the whole unsigned 32-bit range.
            // readInt32 would fail from 2147483648 on.
            m.sequence = uint32_t(readInt(r, 0, std::numeric_limits<uint32_t>::max()));
            m.name = readName(r);
            m.args = readValues(r);
            return m;
        }
        case Ev::MoveToServer: {
            expectFields(r, count, 5);
            MoveToServer m;
            m.op = readEnum<Op>(r, 255);
            m.room = readName(r);
            m.host = readString(r, 255);
            m.port = int(readInt(r, 0, 65535));
            m.path = readString(r, Limits::kMaxNameBytes);
            return m;
        }
        case Ev::RoomBufferCleared:
            expectFields(r, count, 0);
            return RoomBufferCleared{};
    }
    r.fail("unknown event " + std::to_string(code));
    return {};
}

template <class Message, class Read>
Decoded<Message> decodeFrame(std::string_view frame, size_t maxMessages,
                             MsgpackReader::Bounds bounds, Read read) {
    // Messages read before a fault stay in the result next to the error text, so a caller has to
    // look at both and decide whether to use the earlier ones.
    Decoded<Message> result;
    if (frame.empty()) {
        result.error = "empty frame";
        return result;
    }
    Reader r(frame, bounds);
    while (!r.atEnd()) {
        // Tested before another message is read, so a frame with exactly maxMessages passes. With
        // a limit of 2, a third message sets the error and the first two are kept.
        if (result.messages.size() >= maxMessages) {
            r.fail("too many messages in one frame");
            break;
        }
        uint32_t count = 0;
        // An empty array is refused because it has no room for a code. If the reader has already
        // recorded a more precise fault, that one is reported and this text is ignored.
        if (!r.array(count) || count == 0) {
            r.fail("message must be a non-empty array");
            break;
        }
        Message m = read(r, count);
        // The one place where a message's reads are judged. It must stand before push_back, or
        // half-filled messages would reach the caller.
        if (!r.ok()) break;
        result.messages.push_back(std::move(m));
    }
    result.error = r.error();
    return result;
}

}  // namespace

void encode(const ClientMessage& message, std::string& out) {
    // A named local because the packer keeps a reference to its sink, which therefore has to live
    // until packing is done.
    StringSink sink{out};
    Packer p(sink);
    std::visit(ClientPacker{p}, message);
}

void encode(const ServerMessage& message, std::string& out) {
    StringSink sink{out};
    Packer p(sink);
    std::visit(ServerPacker{p}, message);
}

// Writes a RemoteCall event straight from the client's RaiseCall, adding sender and sequence,
// without first copying name and arguments into a RemoteCall. The bytes match those of
// ServerPacker for the same values, so clients decode both alike.
void encodeRemoteCall(const RaiseCall& call, int senderActor, uint32_t sequence, std::string& out) {
    StringSink sink{out};
    Packer p(sink);
    packHead(p, 5, uint8_t(Ev::RemoteCall));
    p.pack_int32(senderActor);
    p.pack_uint8(uint8_t(call.target));
    p.pack_uint32(sequence);
    packString(p, call.name);
    packValues(p, call.args);
}

Decoded<ClientMessage> decodeClientFrame(std::string_view frame, size_t maxMessages) {
    // Tight bounds on what a hostile frame can make the reader look at.
    const MsgpackReader::Bounds bounds{64, Limits::kMaxProperties, Limits::kMaxFrameBytes, 3};
    return decodeFrame<ClientMessage>(frame, maxMessages, bounds, readClientMessage);
}

Decoded<ServerMessage> decodeServerFrame(std::string_view frame) {
    // Wider than the bounds for client frames, for instance 1048576 against 64 in the first place,
    // with the same property limit. The number of messages is left open too, where
    // decodeClientFrame takes a limit from its caller.
    const MsgpackReader::Bounds bounds{1u << 20, Limits::kMaxProperties, 1u << 24, 5};
    return decodeFrame<ServerMessage>(frame, std::numeric_limits<size_t>::max(), bounds,
                                      readServerMessage);
}

// Shortens a text to at most maxBytes without splitting a code point. It cuts valid UTF-8 into
// valid UTF-8 but does not repair text that was malformed before.
std::string fitText(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // At this point the text is longer than maxBytes, so text[end] is a real byte, the first one
    // to be dropped. For the bytes 61 C3 A9 and a limit of 2, text[2] is the continuation byte A9,
    // so end moves to 1, where C3 starts a code point, and 61 alone is kept.
    size_t end = maxBytes;
    // Back up over continuation bytes (10xxxxxx) to the start of the cut code point.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

namespace {

void fit(std::string& text, size_t maxBytes) {
    // Texts already within the limit are left alone, which spares them a copy.
    if (text.size() > maxBytes) text = fitText(text, maxBytes);
}

// Integers and booleans have no length to limit, so they pass unchanged.
void fitValue(Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) fit(*s, Limits::kMaxStringArgBytes);
}

void fitProperties(Properties& properties) {
    // Built as a new map because the keys of a map cannot be changed in place.
    Properties fitted;
    for (auto& [key, value] : properties) {
        Value v = value;
        fitValue(v);
        // Two long keys can become equal once shortened. emplace does not overwrite, so the first
        // one visited keeps its value and the other is dropped.
        fitted.emplace(fitText(key, Limits::kMaxNameBytes), std::move(v));
    }
    properties = std::move(fitted);
}

void fitCreate(CreateRoom& m) {
    fit(m.name, Limits::kMaxNameBytes);
    fitProperties(m.options.properties);
    // Shortened to the same length as the property keys, so a lobby entry still names its property
    // after both have been cut.
    for (auto& key : m.options.lobbyProperties) fit(key, Limits::kMaxNameBytes);
}

}  // namespace

// Cuts the texts of a message to the byte limits readClientMessage applies, because one oversized
// text would make the decoder drop that message and everything after it in the frame. Call it
// before encode, and keep each limit equal to the one in the reader. Numbers, the count of
// arguments or properties, and empty names are left as they are, so those can still be refused.
void fitToLimits(ClientMessage& message) {
    std::visit(
        [](auto& m) {
            using M = std::decay_t<decltype(m)>;
            // decltype(m) is a reference type, which decay_t strips so that the comparisons can
            // match. The choice has to be made at compile time, as each branch names members other
            // messages lack. Messages without a branch, such as Ping or KickPlayer, pass through
            // unchanged.
            if constexpr (std::is_same_v<M, Hello>) {
                fit(m.appId, Limits::kMaxNameBytes);
                fit(m.appVersion, Limits::kMaxNameBytes);
                fit(m.userId, Limits::kMaxUserIdBytes);
                fit(m.nickname, Limits::kMaxNicknameBytes);
            } else if constexpr (std::is_same_v<M, SetNickname>) {
                fit(m.nickname, Limits::kMaxNicknameBytes);
            } else if constexpr (std::is_same_v<M, CreateRoom>) {
                fitCreate(m);
            } else if constexpr (std::is_same_v<M, JoinRandomOrCreate>) {
                fitProperties(m.match.expectedProperties);
                fitCreate(m.create);
            } else if constexpr (std::is_same_v<M, JoinRoom>) {
                fit(m.name, Limits::kMaxNameBytes);
            } else if constexpr (std::is_same_v<M, JoinRandomRoom>) {
                fitProperties(m.expectedProperties);
            } else if constexpr (std::is_same_v<M, RejoinRoom>) {
                fit(m.name, Limits::kMaxNameBytes);
                fit(m.rejoinToken, Limits::kMaxNameBytes);
            } else if constexpr (std::is_same_v<M, RaiseCall>) {
                fit(m.name, Limits::kMaxNameBytes);
                for (auto& v : m.args) fitValue(v);
            }
        },
        message);
}

// Decodes each code point and checks its value as well as its byte pattern. Empty text is valid,
// and so are zero bytes and other control characters.
bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The high bits of the first byte give the sequence length, and the remaining bits start
        // the value. A continuation byte in first place (80 to BF) or a byte from F8 up fits no
        // pattern and is refused.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else
            return false;
        // A sequence cut off by the end of the text is refused before its missing bytes would be
        // read.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits. For E2 82 AC the value goes from 2 to 82 hex
            // and then to 20AC, the euro sign.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are refused.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        // All bytes of the sequence were checked above, so the next one starts right after them.
        i += len;
    }
    return true;
}

// Like the overloads below, this returns a string literal, which the caller need not free and may
// keep. The text after the switch covers numbers that match no enumerator.
const char* toString(Target target) {
    switch (target) {
        case Target::ToAll:
            return "ToAll";
        case Target::ToOthers:
            return "ToOthers";
        case Target::ToAllBuffered:
            return "ToAllBuffered";
        case Target::ToOthersBuffered:
            return "ToOthersBuffered";
        case Target::ToAllViaServerBuffered:
            return "ToAllViaServerBuffered";
    }
    return "unknown target";
}

// None gives "disconnected", so the text can be shown even when no particular cause was set. Bye
// accepts any cause from 0 to 255, so the fallback can be reached with a value from the wire.
const char* toString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None:
            return "disconnected";
        case DisconnectCause::ServerTimeout:
            return "server timeout";
        case DisconnectCause::ClientTimeout:
            return "client timeout";
        case DisconnectCause::ClosedByServer:
            return "closed by server";
        case DisconnectCause::Kicked:
            return "kicked";
        case DisconnectCause::ConnectFailed:
            return "connect failed";
        case DisconnectCause::ConnectionLost:
            return "connection lost";
    }
    return "unknown cause";
}

// Short phrases meant for messages, not the enumerator names. Codes in OperationFailed and
// JoinFailed are read with a bound of 255, so one without a case ends as "unknown error".
const char* toString(ErrorCode code) {
    switch (code) {
        case ErrorCode::Ok:
            return "ok";
        case ErrorCode::NoMatchFound:
            return "no open room matches";
        case ErrorCode::RoomMissing:
            return "room does not exist";
        case ErrorCode::RoomFull:
            return "room is full";
        case ErrorCode::RoomClosed:
            return "room is closed";
        case ErrorCode::RoomExists:
            return "room name is taken";
        case ErrorCode::AlreadyInRoom:
            return "already in a room";
        case ErrorCode::NotInRoom:
            return "not in that room";
        case ErrorCode::InvalidRequest:
            return "invalid request";
        case ErrorCode::NotMaster:
            return "only the master client may do this";
        case ErrorCode::NoSuchPlayer:
            return "no such player";
        case ErrorCode::ServerFull:
            return "server is full";
        case ErrorCode::NotReady:
            return "not ready";
        case ErrorCode::RoomBufferFull:
            return "room buffer full";
        case ErrorCode::DirectoryUnavailable:
            return "the room directory is unavailable; try again";
        case ErrorCode::NotAllowed:
            return "rooms are created by this server's owner only";
    }
    return "unknown error";
}

// Gives the enumerator's own name. The `op` of OperationFailed, JoinFailed and MoveToServer may be
// any number up to 255, and the fallback answers for those not listed.
const char* toString(Op op) {
    switch (op) {
        case Op::Hello:
            return "Hello";
        case Op::Ping:
            return "Ping";
        case Op::SetNickname:
            return "SetNickname";
        case Op::JoinLobby:
            return "JoinLobby";
        case Op::LeaveLobby:
            return "LeaveLobby";
        case Op::CreateRoom:
            return "CreateRoom";
        case Op::JoinRoom:
            return "JoinRoom";
        case Op::JoinRandomRoom:
            return "JoinRandomRoom";
        case Op::RejoinRoom:
            return "RejoinRoom";
        case Op::LeaveRoom:
            return "LeaveRoom";
        case Op::SetRoomOpen:
            return "SetRoomOpen";
        case Op::SetRoomVisible:
            return "SetRoomVisible";
        case Op::SetPlayerTtl:
            return "SetPlayerTtl";
        case Op::KickPlayer:
            return "KickPlayer";
        case Op::RaiseCall:
            return "RaiseCall";
        case Op::ClearRoomBuffer:
            return "ClearRoomBuffer";
        case Op::JoinRandomOrCreate:
            return "JoinRandomOrCreate";
    }
    return "unknown operation";
}

}  // namespace gw::relay

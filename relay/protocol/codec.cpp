#include "relay/protocol/codec.h"

#include <limits>
#include <msgpack.hpp>
#include <stdexcept>

namespace gw::relay {
namespace {

// ---- Writing ----

struct StringSink {
    std::string& out;
    void write(const char* data, size_t size) { out.append(data, size); }
};
using Packer = msgpack::packer<StringSink>;

void packString(Packer& p, std::string_view s) {
    p.pack_str(static_cast<uint32_t>(s.size()));
    p.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
}

void packValue(Packer& p, const Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) {
        p.pack_int32(*i);
    } else if (const auto* b = std::get_if<bool>(&v)) {
        if (*b)
            p.pack_true();
        else
            p.pack_false();
    } else {
        packString(p, std::get<std::string>(v));
    }
}

void packValues(Packer& p, const std::vector<Value>& values) {
    p.pack_array(static_cast<uint32_t>(values.size()));
    for (const auto& v : values) packValue(p, v);
}

void packProperties(Packer& p, const Properties& props) {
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

void packBool(Packer& p, bool b) {
    if (b)
        p.pack_true();
    else
        p.pack_false();
}

void packHead(Packer& p, uint32_t fields, uint8_t code) {
    p.pack_array(fields + 1);
    p.pack_uint8(code);
}

void packPlayer(Packer& p, const PlayerInfo& player) {
    p.pack_array(3);
    p.pack_int32(player.actor);
    packString(p, player.nickname);
    packBool(p, player.active);
}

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
        p.pack_uint8(uint8_t(m.target));
        packString(p, m.name);
        packValues(p, m.args);
    }
    void operator()(const ClearRoomBuffer&) { packHead(p, 0, uint8_t(Op::ClearRoomBuffer)); }
};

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
        packHead(p, 2, uint8_t(Ev::RoomList));
        packBool(p, m.full);
        p.pack_array(static_cast<uint32_t>(m.rooms.size()));
        for (const auto& r : m.rooms) {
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

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what) { throw DecodeError(what); }

const msgpack::object& field(const msgpack::object& array, uint32_t index) {
    if (index >= array.via.array.size) fail("missing field");
    return array.via.array.ptr[index];
}

int64_t readInt(const msgpack::object& o, int64_t lo, int64_t hi) {
    int64_t v = 0;
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        if (o.via.u64 > uint64_t(std::numeric_limits<int64_t>::max())) fail("integer out of range");
        v = int64_t(o.via.u64);
    } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
        v = o.via.i64;
    } else {
        fail("integer expected");
    }
    if (v < lo || v > hi) fail("integer out of range");
    return v;
}

int32_t readInt32(const msgpack::object& o) {
    return int32_t(
        readInt(o, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint64_t readUint64(const msgpack::object& o) {
    if (o.type != msgpack::type::POSITIVE_INTEGER) fail("unsigned integer expected");
    return o.via.u64;
}

bool readBool(const msgpack::object& o) {
    if (o.type != msgpack::type::BOOLEAN) fail("boolean expected");
    return o.via.boolean;
}

std::string readString(const msgpack::object& o, size_t maxBytes) {
    if (o.type != msgpack::type::STR) fail("text expected");
    if (o.via.str.size > maxBytes) fail("text too long");
    std::string s(o.via.str.ptr, o.via.str.size);
    if (!isValidUtf8(s)) fail("text is not UTF-8");
    return s;
}

std::string readName(const msgpack::object& o) {
    std::string s = readString(o, Limits::kMaxNameBytes);
    if (s.empty()) fail("empty name");
    return s;
}

/// o itself once it is an array of at most maxSize entries; o must outlive the result.
const msgpack::object& readArray(const msgpack::object& o, size_t maxSize) {
    if (o.type != msgpack::type::ARRAY) fail("array expected");
    if (o.via.array.size > maxSize) fail("too many entries");
    return o;
}
const msgpack::object& readArray(msgpack::object&&, size_t) = delete;  // would dangle

Value readValue(const msgpack::object& o) {
    switch (o.type) {
        case msgpack::type::POSITIVE_INTEGER:
        case msgpack::type::NEGATIVE_INTEGER:
            return readInt32(o);
        case msgpack::type::BOOLEAN:
            return o.via.boolean;
        case msgpack::type::STR:
            return readString(o, Limits::kMaxStringArgBytes);
        default:
            fail("argument must be an integer, a boolean or a text");
    }
}

std::vector<Value> readValues(const msgpack::object& o) {
    const auto& a = readArray(o, Limits::kMaxArgs);
    std::vector<Value> values;
    values.reserve(a.via.array.size);
    for (uint32_t i = 0; i < a.via.array.size; ++i) values.push_back(readValue(a.via.array.ptr[i]));
    return values;
}

Properties readProperties(const msgpack::object& o) {
    if (o.type != msgpack::type::MAP) fail("map expected");
    if (o.via.map.size > Limits::kMaxProperties) fail("too many properties");
    Properties props;
    for (uint32_t i = 0; i < o.via.map.size; ++i) {
        const auto& kv = o.via.map.ptr[i];
        props[readName(kv.key)] = readValue(kv.val);
    }
    return props;
}

std::vector<std::string> readNames(const msgpack::object& o, size_t maxCount) {
    const auto& a = readArray(o, maxCount);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < a.via.array.size; ++i) names.push_back(readName(a.via.array.ptr[i]));
    return names;
}

template <class E>
E readEnum(const msgpack::object& o, int maxValue) {
    return E(readInt(o, 0, maxValue));
}

PlayerInfo readPlayer(const msgpack::object& o) {
    const auto& a = readArray(o, 3);
    PlayerInfo p;
    p.actor = readInt32(field(a, 0));
    p.nickname = readString(field(a, 1), Limits::kMaxNicknameBytes);
    p.active = readBool(field(a, 2));
    return p;
}

/// Exactly `fields` fields after the code; extra fields are refused so that a peer of a
/// newer protocol is noticed instead of misread.
void expectFields(const msgpack::object& a, uint32_t fields) {
    if (a.via.array.size != fields + 1) fail("wrong number of fields");
}

/// The fields of a CreateRoom, from field `at` on.
CreateRoom readCreate(const msgpack::object& a, uint32_t at) {
    CreateRoom m;
    m.name = readName(field(a, at));
    m.options.isVisible = readBool(field(a, at + 1));
    m.options.isOpen = readBool(field(a, at + 2));
    m.options.maxPlayers = int(readInt(field(a, at + 3), 1, Limits::kMaxPlayersPerRoom));
    m.options.playerTtlMs = int(readInt(field(a, at + 4), 0, Limits::kMaxPlayerTtlMs));
    m.options.properties = readProperties(field(a, at + 5));
    m.options.lobbyProperties = readNames(field(a, at + 6), Limits::kMaxProperties);
    return m;
}

/// The fields of a JoinRandomRoom, from field 1 on.
JoinRandomRoom readMatch(const msgpack::object& a) {
    JoinRandomRoom m;
    m.expectedProperties = readProperties(field(a, 1));
    m.expectedMaxPlayers = int(readInt(field(a, 2), 0, Limits::kMaxPlayersPerRoom));
    return m;
}

ClientMessage readClientMessage(const msgpack::object& a) {
    const auto code = readInt(field(a, 0), 0, 255);
    switch (Op(code)) {
        case Op::Hello: {
            expectFields(a, 5);
            Hello m;
            m.protocolVersion = readInt32(field(a, 1));
            m.appId = readString(field(a, 2), Limits::kMaxNameBytes);
            m.appVersion = readString(field(a, 3), Limits::kMaxNameBytes);
            m.userId = readString(field(a, 4), Limits::kMaxUserIdBytes);
            m.nickname = readString(field(a, 5), Limits::kMaxNicknameBytes);
            return m;
        }
        case Op::Ping:
            expectFields(a, 1);
            return Ping{readUint64(field(a, 1))};
        case Op::SetNickname:
            expectFields(a, 1);
            return SetNickname{readString(field(a, 1), Limits::kMaxNicknameBytes)};
        case Op::JoinLobby:
            expectFields(a, 0);
            return JoinLobby{};
        case Op::LeaveLobby:
            expectFields(a, 0);
            return LeaveLobby{};
        case Op::CreateRoom:
            expectFields(a, 7);
            return readCreate(a, 1);
        case Op::JoinRoom:
            expectFields(a, 1);
            return JoinRoom{readName(field(a, 1))};
        case Op::JoinRandomRoom:
            expectFields(a, 2);
            return readMatch(a);
        case Op::JoinRandomOrCreate:
            expectFields(a, 9);
            return JoinRandomOrCreate{readMatch(a), readCreate(a, 3)};
        case Op::RejoinRoom:
            expectFields(a, 2);
            return RejoinRoom{readName(field(a, 1)),
                              readString(field(a, 2), Limits::kMaxNameBytes)};
        case Op::LeaveRoom:
            expectFields(a, 0);
            return LeaveRoom{};
        case Op::SetRoomOpen:
            expectFields(a, 1);
            return SetRoomOpen{readBool(field(a, 1))};
        case Op::SetRoomVisible:
            expectFields(a, 1);
            return SetRoomVisible{readBool(field(a, 1))};
        case Op::SetPlayerTtl:
            expectFields(a, 1);
            return SetPlayerTtl{int(readInt(field(a, 1), 0, Limits::kMaxPlayerTtlMs))};
        case Op::KickPlayer:
            expectFields(a, 1);
            return KickPlayer{readInt32(field(a, 1))};
        case Op::RaiseCall: {
            expectFields(a, 3);
            RaiseCall m;
            m.target = readEnum<Target>(field(a, 1), kTargetCount - 1);
            m.name = readName(field(a, 2));
            m.args = readValues(field(a, 3));
            return m;
        }
        case Op::ClearRoomBuffer:
            expectFields(a, 0);
            return ClearRoomBuffer{};
    }
    fail("unknown operation " + std::to_string(code));
}

RoomInfo readRoomInfo(const msgpack::object& o) {
    const auto& a = readArray(o, 6);
    RoomInfo r;
    r.name = readName(field(a, 0));
    r.playerCount = readInt32(field(a, 1));
    r.maxPlayers = readInt32(field(a, 2));
    r.isOpen = readBool(field(a, 3));
    r.removed = readBool(field(a, 4));
    r.properties = readProperties(field(a, 5));
    return r;
}

ServerMessage readServerMessage(const msgpack::object& a) {
    const auto code = readInt(field(a, 0), 0, 255);
    switch (Ev(code)) {
        case Ev::Welcome:
            expectFields(a, 4);
            return Welcome{readInt32(field(a, 1)), readInt32(field(a, 2)), readInt32(field(a, 3)),
                           readInt32(field(a, 4))};
        case Ev::Bye:
            expectFields(a, 2);
            return Bye{readEnum<DisconnectCause>(field(a, 1), 255),
                       readString(field(a, 2), Limits::kMaxStringArgBytes)};
        case Ev::Pong:
            expectFields(a, 1);
            return Pong{readUint64(field(a, 1))};
        case Ev::OperationFailed:
            expectFields(a, 3);
            return OperationFailed{readEnum<Op>(field(a, 1), 255),
                                   readEnum<ErrorCode>(field(a, 2), 255),
                                   readString(field(a, 3), Limits::kMaxStringArgBytes)};
        case Ev::LobbyJoined:
            return LobbyJoined{};
        case Ev::LobbyLeft:
            return LobbyLeft{};
        case Ev::RoomList: {
            expectFields(a, 2);
            RoomList m;
            m.full = readBool(field(a, 1));
            const auto& rooms = readArray(field(a, 2), std::numeric_limits<uint32_t>::max());
            m.rooms.reserve(rooms.via.array.size);
            for (uint32_t i = 0; i < rooms.via.array.size; ++i)
                m.rooms.push_back(readRoomInfo(rooms.via.array.ptr[i]));
            return m;
        }
        case Ev::LobbyStats:
            expectFields(a, 2);
            return LobbyStats{readInt32(field(a, 1)), readInt32(field(a, 2))};
        case Ev::JoinFailed:
            expectFields(a, 3);
            return JoinFailed{readEnum<Op>(field(a, 1), 255), readEnum<ErrorCode>(field(a, 2), 255),
                              readString(field(a, 3), Limits::kMaxStringArgBytes)};
        case Ev::RoomJoined: {
            expectFields(a, 11);
            RoomJoined m;
            m.created = readBool(field(a, 1));
            m.rejoined = readBool(field(a, 2));
            m.localActor = readInt32(field(a, 3));
            m.rejoinToken = readString(field(a, 4), Limits::kMaxNameBytes);
            m.room.name = readName(field(a, 5));
            m.room.isOpen = readBool(field(a, 6));
            m.room.isVisible = readBool(field(a, 7));
            m.room.maxPlayers = readInt32(field(a, 8));
            m.room.playerTtlMs = readInt32(field(a, 9));
            const auto& props = readArray(field(a, 10), 3);
            m.room.properties = readProperties(field(props, 0));
            m.room.lobbyProperties = readNames(field(props, 1), Limits::kMaxProperties);
            m.room.masterActor = readInt32(field(props, 2));
            const auto& players = readArray(field(a, 11), 1024);
            for (uint32_t i = 0; i < players.via.array.size; ++i)
                m.room.players.push_back(readPlayer(players.via.array.ptr[i]));
            return m;
        }
        case Ev::RoomLeft:
            expectFields(a, 1);
            return RoomLeft{readEnum<LeaveCause>(field(a, 1), 1)};
        case Ev::PlayerEntered:
            expectFields(a, 2);
            return PlayerEntered{readPlayer(field(a, 1)), readBool(field(a, 2))};
        case Ev::PlayerLeft:
            expectFields(a, 1);
            return PlayerLeft{readInt32(field(a, 1))};
        case Ev::PlayerInactive:
            expectFields(a, 1);
            return PlayerInactive{readInt32(field(a, 1))};
        case Ev::MasterSwitched:
            expectFields(a, 1);
            return MasterSwitched{readInt32(field(a, 1))};
        case Ev::NicknameChanged:
            expectFields(a, 2);
            return NicknameChanged{readInt32(field(a, 1)),
                                   readString(field(a, 2), Limits::kMaxNicknameBytes)};
        case Ev::RoomChanged:
            expectFields(a, 3);
            return RoomChanged{readBool(field(a, 1)), readBool(field(a, 2)),
                               readInt32(field(a, 3))};
        case Ev::RemoteCall: {
            expectFields(a, 5);
            RemoteCall m;
            m.senderActor = readInt32(field(a, 1));
            m.target = readEnum<Target>(field(a, 2), kTargetCount - 1);
            m.sequence = uint32_t(readInt(field(a, 3), 0, std::numeric_limits<uint32_t>::max()));
            m.name = readName(field(a, 4));
            m.args = readValues(field(a, 5));
            return m;
        }
        case Ev::MoveToServer: {
            expectFields(a, 5);
            MoveToServer m;
            m.op = readEnum<Op>(field(a, 1), 255);
            m.room = readName(field(a, 2));
            m.host = readString(field(a, 3), 255);
            m.port = int(readInt(field(a, 4), 0, 65535));
            m.path = readString(field(a, 5), Limits::kMaxNameBytes);
            return m;
        }
        case Ev::RoomBufferCleared:
            expectFields(a, 0);
            return RoomBufferCleared{};
    }
    fail("unknown event " + std::to_string(code));
}

template <class Message, class Read>
Decoded<Message> decodeFrame(std::string_view frame, size_t maxMessages,
                             const msgpack::unpack_limit& limit, Read read) {
    Decoded<Message> result;
    if (frame.empty()) {
        result.error = "empty frame";
        return result;
    }
    // One zone per thread, cleared instead of made anew: a fresh zone allocates and frees an
    // 8 KB chunk for every frame. Clearing keeps only its first chunk.
    thread_local msgpack::zone zone;
    zone.clear();
    size_t offset = 0;
    try {
        while (offset < frame.size()) {
            if (result.messages.size() >= maxMessages) fail("too many messages in one frame");
            const msgpack::object o =
                msgpack::unpack(zone, frame.data(), frame.size(), offset, nullptr, nullptr, limit);
            if (o.type != msgpack::type::ARRAY || o.via.array.size == 0)
                fail("message must be a non-empty array");
            result.messages.push_back(read(o));
            zone.clear();
        }
    } catch (const DecodeError& e) {
        result.error = e.what();
    } catch (const std::exception& e) {
        result.error = std::string("invalid MessagePack: ") + e.what();
    }
    zone.clear();
    return result;
}

}  // namespace

void encode(const ClientMessage& message, std::string& out) {
    StringSink sink{out};
    Packer p(sink);
    std::visit(ClientPacker{p}, message);
}

void encode(const ServerMessage& message, std::string& out) {
    StringSink sink{out};
    Packer p(sink);
    std::visit(ServerPacker{p}, message);
}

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
    // Tight bounds on what a hostile frame can make the parser allocate.
    const msgpack::unpack_limit limit(64, Limits::kMaxProperties, Limits::kMaxFrameBytes, 0, 0, 3);
    return decodeFrame<ClientMessage>(frame, maxMessages, limit, readClientMessage);
}

Decoded<ServerMessage> decodeServerFrame(std::string_view frame) {
    const msgpack::unpack_limit limit(1u << 20, Limits::kMaxProperties, 1u << 24, 0, 0, 5);
    return decodeFrame<ServerMessage>(frame, std::numeric_limits<size_t>::max(), limit,
                                      readServerMessage);
}

std::string fitText(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    size_t end = maxBytes;
    // Back up over continuation bytes (10xxxxxx) to the start of the cut code point.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

namespace {

void fit(std::string& text, size_t maxBytes) {
    if (text.size() > maxBytes) text = fitText(text, maxBytes);
}

void fitValue(Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) fit(*s, Limits::kMaxStringArgBytes);
}

void fitProperties(Properties& properties) {
    Properties fitted;
    for (auto& [key, value] : properties) {
        Value v = value;
        fitValue(v);
        fitted.emplace(fitText(key, Limits::kMaxNameBytes), std::move(v));
    }
    properties = std::move(fitted);
}

void fitCreate(CreateRoom& m) {
    fit(m.name, Limits::kMaxNameBytes);
    fitProperties(m.options.properties);
    for (auto& key : m.options.lobbyProperties) fit(key, Limits::kMaxNameBytes);
}

}  // namespace

void fitToLimits(ClientMessage& message) {
    std::visit(
        [](auto& m) {
            using M = std::decay_t<decltype(m)>;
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
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are refused.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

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

#include "relay/server/cluster.h"

#include <hiredis/hiredis.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <vector>

#include "relay/protocol/codec.h"

namespace gw::relay {
namespace {

using Millis = std::chrono::milliseconds;

// The two sets index the node and room hashes, so they can be listed without scanning Redis keys;
// the stream carries change notices.
const std::string kNodes = "gw:nodes";
const std::string kRooms = "gw:rooms";
const std::string kChanges = "gw:changes";
// This hash has an expiry that the heartbeat renews, so its existence is the node's sign of life.
std::string nodeKey(const std::string& id) { return "gw:node:" + id; }
// Room hashes get no expiry here; rooms of a node that is gone are deleted by the sweep, or by a
// claim of the same name.
std::string roomKey(const std::string& name) { return "gw:room:" + name; }

// A room operation waits this long for Redis before it is answered "unavailable"; a Redis
// that only stalls for a few seconds still gets its answer through.
constexpr int kRequestTimeoutMs = 10000;
// Error answers (a key of the wrong type, a refused password) are retried no faster.
constexpr auto kFirstBackoff = Millis(100);
constexpr auto kLongestBackoff = Millis(2000);

// The scripts below are the only writers of a room's record and of the pools, so that
// taking a name, joining a pool and leaving it never interleave with another node's.
const std::string kRoomFunctions = R"lua(
local function drop(key, name)
  local record = redis.call('hmget', key, 'node', 'pool')
  if record[1] then redis.call('srem', 'gw:held:' .. record[1], name) end
  if record[2] then redis.call('zrem', record[2], name) end
  redis.call('del', key)
  redis.call('srem', 'gw:rooms', name)
end
local function record(key, name, node, app, loop, opts, count, max, pool)
  local owner = redis.call('hget', key, 'node')
  if owner and owner ~= node and redis.call('exists', 'gw:node:' .. owner) == 1 then
    return nil
  end
  drop(key, name)
  local serial = redis.call('incr', 'gw:serial')
  redis.call('hset', key, 'node', node, 'app', app, 'loop', loop, 'serial', serial,
             'count', count, 'max', max, 'opts', opts)
  if pool ~= '' then
    redis.call('hset', key, 'pool', pool)
    redis.call('zadd', pool, serial, name)
  end
  redis.call('sadd', 'gw:rooms', name)
  redis.call('sadd', 'gw:held:' .. node, name)
  return serial
end
)lua";

// KEYS room; ARGV node, app, loop, opts, name, max. The new serial, or 0: the name is taken
// (a name held by a node whose registration ran out is free).
const std::string kClaim = kRoomFunctions + R"lua(
return record(KEYS[1], ARGV[5], ARGV[1], ARGV[2], ARGV[3], ARGV[4], '1', ARGV[6], '') or 0
)lua";

// KEYS pool, room; ARGV node, loop, name, app, opts, max, mayCreate.
// {1, room, node, loop, host, port}: an open room to join; {0}: none, nothing made;
// {2}: none, and the name is taken; {3, serial}: none, this room recorded in the pool.
const std::string kFindOrCreate = kRoomFunctions + R"lua(
if KEYS[1] ~= '' then
  for _, name in ipairs(redis.call('zrange', KEYS[1], 0, 31)) do
    local r = redis.call('hmget', 'gw:room:' .. name, 'node', 'loop', 'count', 'max')
    if not r[1] or redis.call('exists', 'gw:node:' .. r[1]) == 0 then
      redis.call('zrem', KEYS[1], name)
    elseif not (r[1] == ARGV[1] and r[2] == ARGV[2]) and
           (tonumber(r[3]) or 0) < (tonumber(r[4]) or 0) then
      local a = redis.call('hmget', 'gw:node:' .. r[1], 'host', 'port')
      return {1, name, r[1], r[2], a[1] or '', a[2] or '0'}
    end
  end
end
if ARGV[7] ~= '1' then return {0} end
local serial = record(KEYS[2], ARGV[3], ARGV[1], ARGV[4], ARGV[2], ARGV[5], '1', ARGV[6],
                      KEYS[1])
if not serial then return {2} end
return {3, serial}
)lua";

// KEYS room; ARGV node, app, loop, serial, count, max, opts, name, pool, open. A room's new
// state, written only while the record is still this node's room of that serial (a name
// taken over after this node was given up stays with its new holder).
const std::string kUpdate = R"lua(
local owner = redis.call('hmget', KEYS[1], 'node', 'serial')
if owner[1] and (owner[1] ~= ARGV[1] or owner[2] ~= ARGV[4]) then return 0 end
redis.call('hset', KEYS[1], 'node', ARGV[1], 'app', ARGV[2], 'loop', ARGV[3],
           'serial', ARGV[4], 'count', ARGV[5], 'max', ARGV[6], 'opts', ARGV[7])
redis.call('sadd', 'gw:rooms', ARGV[8])
redis.call('sadd', 'gw:held:' .. ARGV[1], ARGV[8])
if ARGV[9] ~= '' then
  redis.call('hset', KEYS[1], 'pool', ARGV[9])
  if ARGV[10] == '1' then redis.call('zadd', ARGV[9], ARGV[4], ARGV[8])
  else redis.call('zrem', ARGV[9], ARGV[8]) end
end
return 1
)lua";

// KEYS room; ARGV serial, name. Deletes a room only while it is still the one created with
// that serial, so a late delete never removes a room created again under the same name.
const std::string kDeleteIfSerial = kRoomFunctions + R"lua(
if redis.call('hget', KEYS[1], 'serial') == ARGV[1] then drop(KEYS[1], ARGV[2]) return 1 end
return 0
)lua";

// ARGV node, this node. A node that left, unless it came back: its rooms (also those it
// took a name for and left no change about), with a change each, and its place in the set.
const std::string kDropNode = kRoomFunctions + R"lua(
if redis.call('exists', 'gw:node:' .. ARGV[1]) == 1 then return 0 end
for _, name in ipairs(redis.call('smembers', 'gw:held:' .. ARGV[1])) do
  local key = 'gw:room:' .. name
  if redis.call('hget', key, 'node') == ARGV[1] then
    drop(key, name)
    redis.call('xadd', 'gw:changes', 'MAXLEN', '~', '100000', '*', 'room', name,
               'node', ARGV[2])
  end
end
redis.call('del', 'gw:held:' .. ARGV[1])
redis.call('srem', 'gw:nodes', ARGV[1])
return 1
)lua";

// KEYS node key, node set; ARGV host, port, players, ttl, id, the newest serial the node
// holds (a Redis that restarted empty counts on from there, not from 1).
const std::string kRegister = R"lua(
redis.call('hset', KEYS[1], 'host', ARGV[1], 'port', ARGV[2], 'players', ARGV[3])
redis.call('pexpire', KEYS[1], ARGV[4])
redis.call('sadd', KEYS[2], ARGV[5])
if tonumber(redis.call('get', 'gw:serial') or '0') < tonumber(ARGV[6]) then
  redis.call('set', 'gw:serial', ARGV[6])
end
return 1
)lua";

// KEYS node key; ARGV ttl, players. 0 when the key ran out: the node registers again (an
// HSET first would make a new key with none of the node's fields).
const std::string kRenew = R"lua(
if redis.call('pexpire', KEYS[1], ARGV[1]) == 0 then return 0 end
redis.call('hset', KEYS[1], 'players', ARGV[2])
return 1
)lua";

// Freeing the outer reply frees its nested elements too, so strings are copied out before a Reply
// goes out of scope.
struct ReplyFree {
    void operator()(redisReply* r) const {
        if (r) freeReplyObject(r);
    }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

std::string text(const redisReply* r) {
    return r && r->str ? std::string(r->str, r->len) : std::string();
}

bool isArray(const redisReply* r) { return r && r->type == REDIS_REPLY_ARRAY; }

/// The members of a set, or nothing when the reply is not a list of texts.
std::vector<std::string> membersOf(const redisReply* r) {
    std::vector<std::string> out;
    if (!isArray(r)) return out;
    for (size_t i = 0; i < r->elements; ++i)
        if (r->element[i]->str) out.push_back(text(r->element[i]));
    return out;
}

// Lenient: text that is no number, or one too large for int, gives 0, and "12x" gives 12.
int toInt(const std::string& s) {
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}
uint64_t toU64(const std::string& s) {
    uint64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

std::unordered_map<std::string, std::string> hashOf(const redisReply* r) {
    std::unordered_map<std::string, std::string> out;
    if (!isArray(r)) return out;
    for (size_t i = 0; i + 1 < r->elements; i += 2)
        out.emplace(text(r->element[i]), text(r->element[i + 1]));
    return out;
}

// The options are stored as a CreateRoom wire message, so reading them back goes through the same
// decoder and limits as a client's request.
std::string encodeOptions(const DirectoryEntry& e) {
    std::string bytes;
    encode(ClientMessage{CreateRoom{e.name, e.options}}, bytes);
    return bytes;
}

// False, with `e` untouched, when the node or options are missing or do not decode. A room between
// the two steps of claim() has a node but no options yet, so it counts as absent.
bool entryOf(const std::unordered_map<std::string, std::string>& h, const std::string& name,
             DirectoryEntry& e) {
    auto get = [&](const char* k) {
        auto it = h.find(k);
        return it == h.end() ? std::string() : it->second;
    };
    const std::string opts = get("opts");
    if (get("node").empty() || opts.empty()) return false;
    auto decoded = decodeClientFrame(opts, 1);
    if (!decoded.ok() || decoded.messages.size() != 1) return false;
    const auto* create = std::get_if<CreateRoom>(&decoded.messages[0]);
    if (!create) return false;
    e.name = name;
    e.node = get("node");
    e.appVersion = get("app");
    e.loop = toInt(get("loop"));
    e.serial = toU64(get("serial"));
    e.playerCount = toInt(get("count"));
    e.options = create->options;
    return true;
}

}  // namespace

// ---- One Redis connection ----

struct Cluster::Redis {
    Redis(const ClusterOptions& o, int timeoutMs)
        : host(o.redisHost), port(o.redisPort), password(o.redisPassword), timeout(timeoutMs) {}
    ~Redis() { drop(); }

    bool connected() const { return ctx != nullptr; }
    void drop() {
        if (ctx) redisFree(ctx);
        ctx = nullptr;
        queued = 0;  // answers of a lost connection never come
    }
    bool connect() {
        drop();
        timeval tv{0, 300 * 1000};
        ctx = redisConnectWithTimeout(host.c_str(), port, tv);
        if (!ctx || ctx->err) {
            drop();
            return false;
        }
        timeval rw{timeout / 1000, (timeout % 1000) * 1000};
        redisSetTimeout(ctx, rw);
        if (password.empty()) return true;
        Reply auth = command({"AUTH", password});
        if (!auth || auth->type == REDIS_REPLY_ERROR) {
            if (auth)
                spdlog::warn("relay cluster: Redis refused the password: {}", text(auth.get()));
            drop();
            return false;
        }
        return true;
    }

    /// One command; nullptr (and the connection dropped) when Redis did not answer.
    Reply command(const std::vector<std::string>& args) {
        append(args);
        return reply();
    }
    void append(const std::vector<std::string>& args) {
        if (!ctx) return;
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        if (redisAppendCommandArgv(ctx, int(args.size()), argv.data(), lens.data()) != REDIS_OK)
            drop();
        else
            ++queued;
    }
    Reply reply() {
        if (!ctx) return nullptr;
        if (queued > 0) --queued;
        void* r = nullptr;
        if (redisGetReply(ctx, &r) != REDIS_OK || !r) {
            drop();
            return nullptr;
        }
        Reply out(static_cast<redisReply*>(r));
        if (out->type == REDIS_REPLY_ERROR) {
            ++errors;
            lastError = text(out.get());
        }
        return out;
    }
    /// Reads the answers of every appended command; false when one did not come.
    bool drain() {
        bool ok = true;
        while (queued > 0) ok = reply() != nullptr && ok;
        queued = 0;
        return ok && ctx;
    }

    std::string host;
    int port;
    std::string password;
    int timeout;
    redisContext* ctx = nullptr;
    int queued = 0;
    uint64_t errors = 0;  ///< error answers so far (the connection itself is fine)
    std::string lastError;
};

namespace {

/// Waits longer after each error answer in a row, and logs the first of each run.
struct Backoff {
    Millis wait{0};
    void failed(const std::string& what, const std::string& error) {
        if (wait.count() == 0)
            spdlog::warn("relay cluster: Redis answered {} with {}", what, error);
        wait = std::clamp(wait * 2, kFirstBackoff, kLongestBackoff);
    }
    void succeeded() { wait = Millis(0); }
};

}  // namespace

// ---- Life ----

Cluster::Cluster(ClusterOptions options, SharedDirectory& directory)
    : options_(std::move(options)), directory_(directory) {}

Cluster::~Cluster() { stop(); }

void Cluster::start() {
    // hiredis writes with plain send(): a Redis that went away must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    heartbeat_ = std::thread([this] { heartbeatLoop(); });
    reader_ = std::thread([this] { readerLoop(); });
    requests_ = std::thread([this] { requestLoop(); });
}

void Cluster::stop() {
    if (stopping_.exchange(true)) return;
    {
        std::lock_guard lock(jobsMutex_);
        jobsReady_.notify_all();
    }
    if (heartbeat_.joinable()) heartbeat_.join();
    if (reader_.joinable()) reader_.join();
    if (requests_.joinable()) requests_.join();
}

// ---- Registration and heartbeat ----

bool Cluster::registerNode(Redis& r) {
    const auto local = directory_.localRooms();
    uint64_t newest = 0;
    for (const auto& e : local) newest = std::max(newest, e.serial);
    Reply registered =
        r.command({"EVAL", kRegister, "2", nodeKey(options_.nodeId), kNodes, options_.publicHost,
                   std::to_string(options_.publicPort), std::to_string(directory_.localPlayers()),
                   std::to_string(options_.ttlMs), options_.nodeId, std::to_string(newest)});
    if (!registered || registered->type == REDIS_REPLY_ERROR) return false;
    // Rooms recorded for this node that it no longer holds (a release lost while Redis was
    // away) go; the rooms it holds are recorded again (Redis may have lost everything, or
    // the other nodes gave this one up while it stood still).
    std::unordered_map<std::string, const DirectoryEntry*> held;
    for (const auto& e : local) held.emplace(e.name, &e);
    Reply members = r.command({"SMEMBERS", kRooms});
    if (!members) return false;
    const std::vector<std::string> names = membersOf(members.get());
    for (const auto& n : names) r.append({"HMGET", roomKey(n), "node", "serial"});
    std::vector<std::pair<std::string, std::string>> stale;  // name, serial
    for (const auto& n : names) {
        Reply h = r.reply();
        if (!h) return false;
        if (!isArray(h.get()) || h->elements != 2 || !h->element[0]->str) continue;
        if (options_.nodeId == text(h->element[0]) && !held.contains(n))
            stale.emplace_back(n, text(h->element[1]));
    }
    for (const auto& [n, serial] : stale)
        r.append({"EVAL", kDeleteIfSerial, "1", roomKey(n), serial, n});
    for (const auto& e : local)
        if (!e.reserved) writeRoom(r, Write{false, e});
    return r.drain();
}

void Cluster::writeRoom(Redis& r, const Write& w) {
    const DirectoryEntry& e = w.entry;
    if (w.remove) {
        r.append({"EVAL", kDeleteIfSerial, "1", roomKey(e.name), std::to_string(e.serial), e.name});
    } else {
        r.append({"EVAL", kUpdate, "1", roomKey(e.name), options_.nodeId, e.appVersion,
                  std::to_string(e.loop), std::to_string(e.serial), std::to_string(e.playerCount),
                  std::to_string(e.options.maxPlayers), encodeOptions(e), e.name, e.pool,
                  e.matchable() ? "1" : "0"});
    }
    r.append(
        {"XADD", kChanges, "MAXLEN", "~", "100000", "*", "room", e.name, "node", options_.nodeId});
}

bool Cluster::fetchNode(Redis& r, const std::string& node, Node& out) {
    Reply h = r.command({"HGETALL", nodeKey(node)});
    if (!h) return false;
    auto fields = hashOf(h.get());
    if (fields["host"].empty()) return false;
    out.host = fields["host"];
    out.port = toInt(fields["port"]);
    out.players = toInt(fields["players"]);
    return true;
}

bool Cluster::addressOf(Redis& r, const std::string& node, std::string& host, int& port) {
    if (nodeAddress(node, host, port)) return true;
    Node n;
    if (!fetchNode(r, node, n)) return false;
    host = n.host;
    port = n.port;
    std::lock_guard lock(nodesMutex_);
    nodes_.try_emplace(node, std::move(n));
    return true;
}

void Cluster::sweepNodes(Redis& r) {
    Reply members = r.command({"SMEMBERS", kNodes});
    if (!isArray(members.get())) return;  // no answer, or an error: keep what is known
    const std::vector<std::string> ids = membersOf(members.get());
    for (const auto& id : ids) r.append({"HGETALL", nodeKey(id)});
    std::unordered_map<std::string, Node> alive;
    std::vector<std::string> dead;
    for (const auto& id : ids) {
        Reply h = r.reply();
        if (!h) return;
        auto fields = hashOf(h.get());
        if (fields["host"].empty()) {
            dead.push_back(id);
            continue;
        }
        alive[id] = Node{fields["host"], toInt(fields["port"]), toInt(fields["players"])};
    }
    {
        std::lock_guard lock(nodesMutex_);
        nodes_ = alive;
    }
    // A node whose registration ran out has left: its rooms leave the directory. Every node
    // does this; the deletes are idempotent, and spare a node that registered again since.
    for (const auto& id : dead) {
        if (id == options_.nodeId) continue;
        spdlog::info("relay cluster: node {} left", id);
        r.append({"EVAL", kDropNode, "0", id, options_.nodeId});
        directory_.removeNode(id);
    }
    r.drain();
}

// Returns at the deadline, or within about 5 ms of a stop or, if asked, of a queued write.
void Cluster::idleUntil(std::chrono::steady_clock::time_point until, bool wakeForWrites) {
    // Short sleeps rather than a timed wait on a condition variable: timed waits on the
    // monotonic clock were seen to overrun by seconds in the debug build.
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
        if (wakeForWrites) {
            std::lock_guard lock(writeMutex_);
            if (!writes_.empty()) return;
        }
        std::this_thread::sleep_for(Millis(5));
    }
}

void Cluster::heartbeatLoop() {
    Redis r(options_, 1000);
    const auto beat = Millis(std::max(50, options_.ttlMs / 3));
    auto nextBeat = std::chrono::steady_clock::now();
    Backoff backoff;
    std::string refusal;
    while (!stopping_) {
        if (!r.connected()) {
            if (r.connect() && registerNode(r)) {
                spdlog::info("relay cluster: node {} registered at {}:{}", options_.nodeId,
                             options_.publicHost, options_.publicPort);
                available_ = true;
                sweepNodes(r);
                nextBeat = std::chrono::steady_clock::now() + beat;
            } else {
                if (available_.exchange(false))
                    spdlog::warn("relay cluster: Redis unreachable; rooms of other nodes refused");
                // Reached but refused (say, it wants a password): said once, not every beat.
                if (r.connected() && r.lastError != refusal)
                    spdlog::warn("relay cluster: Redis refused the registration: {}", r.lastError);
                refusal = r.connected() ? r.lastError : std::string();
                r.drop();
                {
                    std::lock_guard lock(writeMutex_);
                    writes_.clear();  // registering again records every room anew
                }
                idleUntil(std::chrono::steady_clock::now() + beat, false);
                continue;
            }
        }
        const uint64_t errorsBefore = r.errors;
        std::deque<Write> batch;
        {
            std::lock_guard lock(writeMutex_);
            batch.swap(writes_);
        }
        for (const auto& w : batch) writeRoom(r, w);
        bool ok = r.drain();
        if (ok && std::chrono::steady_clock::now() >= nextBeat) {
            nextBeat = std::chrono::steady_clock::now() + beat;
            Reply renewed = r.command({"EVAL", kRenew, "1", nodeKey(options_.nodeId),
                                       std::to_string(options_.ttlMs),
                                       std::to_string(directory_.localPlayers())});
            ok = renewed != nullptr;
            // Redis forgot this node (it restarted, or the key ran out while this process
            // stood still): register again, with every room it holds.
            if (ok && renewed->type == REDIS_REPLY_INTEGER && renewed->integer == 0) {
                spdlog::info("relay cluster: node {} registers again", options_.nodeId);
                ok = registerNode(r);
            }
            if (ok) sweepNodes(r);
            ok = ok && r.connected();
            if (ok) available_ = true;
        }
        if (!ok) {
            r.drop();
            continue;
        }
        if (r.errors != errorsBefore) {
            backoff.failed("a write", r.lastError);
            idleUntil(std::chrono::steady_clock::now() + backoff.wait, false);
        } else {
            backoff.succeeded();
        }
        idleUntil(nextBeat, true);
    }
    if (r.connected()) {
        r.append({"DEL", nodeKey(options_.nodeId)});
        r.drain();
    }
}

// ---- The change stream ----

bool Cluster::reloadMirror(Redis& r, std::string& lastId) {
    Reply last = r.command({"XREVRANGE", kChanges, "+", "-", "COUNT", "1"});
    if (!last) return false;
    lastId = "0-0";
    if (isArray(last.get()) && last->elements > 0 && isArray(last->element[0]) &&
        last->element[0]->elements > 0)
        lastId = text(last->element[0]->element[0]);
    Reply members = r.command({"SMEMBERS", kRooms});
    if (!members) return false;
    const std::vector<std::string> names = membersOf(members.get());
    for (const auto& n : names) r.append({"HGETALL", roomKey(n)});
    std::unordered_map<std::string, bool> present;
    std::vector<DirectoryEntry> entries;
    for (const auto& n : names) {
        Reply h = r.reply();
        if (!h) return false;
        DirectoryEntry e;
        if (!entryOf(hashOf(h.get()), n, e) || e.node == options_.nodeId) continue;
        present[n] = true;
        entries.push_back(std::move(e));
    }
    for (auto& e : entries) {
        std::string host;
        int port = 0;
        addressOf(r, e.node, host, port);
        directory_.applyRemote(std::move(e));
    }
    for (const auto& e : directory_.allRooms())
        if (!e.node.empty() && !present.contains(e.name)) directory_.removeRemote(e.name);
    return r.connected();
}

void Cluster::readerLoop() {
    Redis r(options_, 2000);
    std::string lastId = "0-0";
    Backoff backoff;
    while (!stopping_) {
        if (backoff.wait.count() > 0)
            idleUntil(std::chrono::steady_clock::now() + backoff.wait, false);
        if (!r.connected()) {
            if (!r.connect() || !reloadMirror(r, lastId)) {
                // This connection is the first to hear Redis go: refuse lookups at once.
                if (available_.exchange(false))
                    spdlog::warn("relay cluster: Redis unreachable; rooms of other nodes refused");
                r.drop();
                std::this_thread::sleep_for(Millis(100));
                continue;
            }
        }
        Reply got =
            r.command({"XREAD", "COUNT", "512", "BLOCK", "100", "STREAMS", kChanges, lastId});
        if (!got) continue;
        if (got->type == REDIS_REPLY_ERROR) {
            // Say, the stream's key holds something else: no busy loop of refused reads.
            backoff.failed("the change stream's read", text(got.get()));
            continue;
        }
        backoff.succeeded();
        if (!isArray(got.get()) || got->elements == 0 || !isArray(got->element[0]) ||
            got->element[0]->elements < 2 || !isArray(got->element[0]->element[1]))
            continue;
        const redisReply* entries = got->element[0]->element[1];
        std::vector<std::string> names;
        for (size_t i = 0; i < entries->elements; ++i) {
            const redisReply* entry = entries->element[i];
            if (!isArray(entry) || entry->elements < 2) continue;
            lastId = text(entry->element[0]);
            auto fields = hashOf(entry->element[1]);
            if (fields["node"] == options_.nodeId) continue;
            names.push_back(fields["room"]);
        }
        for (const auto& n : names) r.append({"HGETALL", roomKey(n)});
        std::vector<std::pair<std::string, std::unordered_map<std::string, std::string>>> records;
        for (const auto& n : names) {
            Reply h = r.reply();
            if (!h) break;
            records.emplace_back(n, hashOf(h.get()));
        }
        for (auto& [n, fields] : records) {
            DirectoryEntry e;
            if (fields.empty()) {
                directory_.removeRemote(n);
            } else if (entryOf(fields, n, e) && e.node != options_.nodeId) {
                // Random matching passes over rooms of a node without a known address.
                std::string host;
                int port = 0;
                addressOf(r, e.node, host, port);
                directory_.applyRemote(std::move(e));
            }
        }
    }
}

// ---- Requests of the loops ----

bool Cluster::ask(Job job) {
    std::lock_guard lock(jobsMutex_);
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
    jobsReady_.notify_one();
    return true;
}

void Cluster::requestLoop() {
    Redis r(options_, kRequestTimeoutMs);
    while (true) {
        Job job;
        {
            std::unique_lock lock(jobsMutex_);
            jobsReady_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;  // the loops are stopping too: nobody awaits the answers
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (!r.connected()) r.connect();
        job(r);  // a job finds the connection down and answers "unavailable"
    }
}

void Cluster::claim(const DirectoryEntry& entry,
                    const std::function<void(Lookup, uint64_t)>& done) {
    ask([this, entry, done](Redis& r) {
        Reply set = r.command({"EVAL", kClaim, "1", roomKey(entry.name), options_.nodeId,
                               entry.appVersion, std::to_string(entry.loop), encodeOptions(entry),
                               entry.name, std::to_string(entry.options.maxPlayers)});
        if (!set || set->type != REDIS_REPLY_INTEGER) return done(Lookup::Unavailable, 0);
        if (set->integer == 0) return done(Lookup::Missing, 0);
        done(Lookup::Found, uint64_t(set->integer));
    });
}

void Cluster::locate(
    const std::string& name,
    const std::function<void(Lookup, const DirectoryEntry&, const RoomPlace&)>& done) {
    ask([this, name, done](Redis& r) {
        Reply h = r.command({"HGETALL", roomKey(name)});
        DirectoryEntry e;
        RoomPlace place;
        if (!h || h->type == REDIS_REPLY_ERROR) return done(Lookup::Unavailable, e, place);
        if (!entryOf(hashOf(h.get()), name, e)) return done(Lookup::Missing, e, place);
        place.loop = e.loop;
        if (!addressOf(r, e.node, place.host, place.port))
            return done(r.connected() ? Lookup::Missing : Lookup::Unavailable, e, place);
        done(Lookup::Found, e, place);
    });
}

void Cluster::findOrCreate(const std::string& pool, const DirectoryEntry& entry, bool mayCreate,
                           const std::function<void(const PoolAnswer&)>& done) {
    ask([this, pool, entry, mayCreate, done](Redis& r) {
        Reply a = r.command({"EVAL", kFindOrCreate, "2", pool, roomKey(entry.name), options_.nodeId,
                             std::to_string(entry.loop), entry.name, entry.appVersion,
                             encodeOptions(entry), std::to_string(entry.options.maxPlayers),
                             mayCreate ? "1" : "0"});
        PoolAnswer out;
        if (!isArray(a.get()) || a->elements == 0) return done(out);
        switch (a->element[0]->integer) {
            case 1:
                if (a->elements < 6) return done(out);
                out.kind = RandomOutcome::Kind::Found;
                out.name = text(a->element[1]);
                out.node = text(a->element[2]);
                out.loop = toInt(text(a->element[3]));
                out.host = text(a->element[4]);
                out.port = toInt(text(a->element[5]));
                break;
            case 2:
                out.kind = RandomOutcome::Kind::NameTaken;
                break;
            case 3:
                if (a->elements < 2) return done(out);
                out.kind = RandomOutcome::Kind::Created;
                out.name = entry.name;
                out.serial = uint64_t(a->element[1]->integer);
                break;
            default:
                out.kind = RandomOutcome::Kind::NoMatch;
        }
        done(out);
    });
}

std::string Cluster::poolOf(const std::string& appVersion, const Properties& expected,
                            int expectedMax) {
    // The request's own encoding: equal expectations give equal keys.
    std::string bytes;
    encode(ClientMessage{JoinRandomRoom{expected, expectedMax}}, bytes);
    static const char* digits = "0123456789abcdef";
    std::string key = "gw:pool:" + appVersion + ":";
    for (unsigned char b : bytes) {
        key += digits[b >> 4];
        key += digits[b & 15];
    }
    return key;
}

// ---- From the loops ----

bool Cluster::nodeAddress(const std::string& node, std::string& host, int& port) {
    std::lock_guard lock(nodesMutex_);
    auto it = nodes_.find(node);
    if (it == nodes_.end()) return false;
    host = it->second.host;
    port = it->second.port;
    return true;
}

// This node's own entry is skipped because `local` already covers it: local 5, own entry 4, others
// 3 and 2 give 10. The other counts are as old as the last sweep or fetch.
int Cluster::playersOnline(int local) {
    std::lock_guard lock(nodesMutex_);
    int total = local;
    for (const auto& [id, n] : nodes_)
        if (id != options_.nodeId) total += n.players;
    return total;
}

void Cluster::published(const DirectoryEntry& entry) {
    std::lock_guard lock(writeMutex_);
    writes_.push_back(Write{false, entry});
}

void Cluster::released(const DirectoryEntry& entry) {
    std::lock_guard lock(writeMutex_);
    writes_.push_back(Write{true, entry});
}

}  // namespace gw::relay

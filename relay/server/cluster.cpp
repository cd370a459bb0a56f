#include "relay/server/cluster.h"

#include <hiredis/hiredis.h>
#include <spdlog/spdlog.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <vector>

#include "relay/protocol/codec.h"

namespace gw::relay {
namespace {

using Millis = std::chrono::milliseconds;

const std::string kNodes = "gw:nodes";
const std::string kRooms = "gw:rooms";
const std::string kChanges = "gw:changes";
std::string nodeKey(const std::string& id) { return "gw:node:" + id; }
std::string roomKey(const std::string& name) { return "gw:room:" + name; }

// Deletes a room only while it is still the one created with that serial, so a late delete
// never removes a room created again under the same name.
const char* kDeleteIfSerial =
    "if redis.call('hget', KEYS[1], 'serial') == ARGV[1] then "
    "redis.call('del', KEYS[1]) redis.call('srem', KEYS[2], ARGV[2]) return 1 end return 0";

struct ReplyFree {
    void operator()(redisReply* r) const {
        if (r) freeReplyObject(r);
    }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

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
    if (!r || r->type != REDIS_REPLY_ARRAY) return out;
    for (size_t i = 0; i + 1 < r->elements; i += 2)
        out.emplace(std::string(r->element[i]->str, r->element[i]->len),
                    std::string(r->element[i + 1]->str, r->element[i + 1]->len));
    return out;
}

std::string encodeOptions(const DirectoryEntry& e) {
    std::string bytes;
    encode(ClientMessage{CreateRoom{e.name, e.options}}, bytes);
    return bytes;
}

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
    Redis(std::string h, int p, int timeoutMs) : host(std::move(h)), port(p), timeout(timeoutMs) {}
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
    int timeout;
    redisContext* ctx = nullptr;
    int queued = 0;
};

// ---- Life ----

Cluster::Cluster(ClusterOptions options, SharedDirectory& directory)
    : options_(std::move(options)), directory_(directory) {
    lookup_ = std::make_unique<Redis>(options_.redisHost, options_.redisPort, 500);
}

Cluster::~Cluster() { stop(); }

void Cluster::start() {
    // hiredis writes with plain send(): a Redis that went away must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    heartbeat_ = std::thread([this] { heartbeatLoop(); });
    reader_ = std::thread([this] { readerLoop(); });
}

void Cluster::stop() {
    if (stopping_.exchange(true)) return;
    if (heartbeat_.joinable()) heartbeat_.join();
    if (reader_.joinable()) reader_.join();
}

// ---- Registration and heartbeat ----

bool Cluster::registerNode(Redis& r) {
    const std::string key = nodeKey(options_.nodeId);
    r.append({"HSET", key, "host", options_.publicHost, "port", std::to_string(options_.publicPort),
              "players", std::to_string(directory_.localPlayers())});
    r.append({"PEXPIRE", key, std::to_string(options_.ttlMs)});
    r.append({"SADD", kNodes, options_.nodeId});
    if (!r.drain()) return false;
    // Rooms recorded for this node that it no longer holds (a release lost while Redis was
    // away) go; the rooms it holds are recorded again (Redis may have lost everything).
    const auto local = directory_.localRooms();
    std::unordered_map<std::string, const DirectoryEntry*> held;
    for (const auto& e : local) held.emplace(e.name, &e);
    Reply members = r.command({"SMEMBERS", kRooms});
    if (!members) return false;
    std::vector<std::string> names;
    for (size_t i = 0; i < members->elements; ++i)
        names.emplace_back(members->element[i]->str, members->element[i]->len);
    for (const auto& n : names) r.append({"HMGET", roomKey(n), "node", "serial"});
    std::vector<std::pair<std::string, std::string>> stale;  // name, serial
    for (const auto& n : names) {
        Reply h = r.reply();
        if (!h) return false;
        if (h->type != REDIS_REPLY_ARRAY || h->elements != 2 || !h->element[0]->str) continue;
        if (options_.nodeId == h->element[0]->str && !held.contains(n))
            stale.emplace_back(n, h->element[1]->str ? h->element[1]->str : "");
    }
    for (const auto& [n, serial] : stale)
        r.append({"EVAL", kDeleteIfSerial, "2", roomKey(n), kRooms, serial, n});
    for (const auto& e : local) writeRoom(r, Write{false, e});
    if (!r.drain()) return false;
    ++epoch_;
    return true;
}

void Cluster::writeRoom(Redis& r, const Write& w) {
    const DirectoryEntry& e = w.entry;
    if (w.remove) {
        r.append({"EVAL", kDeleteIfSerial, "2", roomKey(e.name), kRooms, std::to_string(e.serial),
                  e.name});
    } else {
        r.append({"HSET", roomKey(e.name), "node", options_.nodeId, "app", e.appVersion, "loop",
                  std::to_string(e.loop), "serial", std::to_string(e.serial), "count",
                  std::to_string(e.playerCount), "opts", encodeOptions(e)});
        r.append({"SADD", kRooms, e.name});
    }
    r.append(
        {"XADD", kChanges, "MAXLEN", "~", "100000", "*", "room", e.name, "node", options_.nodeId});
}

bool Cluster::fetchNode(Redis& r, const std::string& node, Node& out) {
    Reply h = r.command({"HGETALL", nodeKey(node)});
    if (!h) return false;
    auto fields = hashOf(h.get());
    if (fields.empty()) return false;
    out.host = fields["host"];
    out.port = toInt(fields["port"]);
    out.players = toInt(fields["players"]);
    return true;
}

void Cluster::sweepNodes(Redis& r) {
    Reply members = r.command({"SMEMBERS", kNodes});
    if (!members) return;
    std::vector<std::string> ids;
    for (size_t i = 0; i < members->elements; ++i)
        ids.emplace_back(members->element[i]->str, members->element[i]->len);
    for (const auto& id : ids) r.append({"HGETALL", nodeKey(id)});
    std::unordered_map<std::string, Node> alive;
    std::vector<std::string> dead;
    for (const auto& id : ids) {
        Reply h = r.reply();
        if (!h) return;
        auto fields = hashOf(h.get());
        if (fields.empty()) {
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
    // does this; the deletes are idempotent.
    for (const auto& id : dead) {
        spdlog::info("relay cluster: node {} left", id);
        for (const auto& e : directory_.allRooms())
            if (e.node == id) writeRoom(r, Write{true, e});
        r.append({"SREM", kNodes, id});
        directory_.removeNode(id);
    }
    r.drain();
}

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
    Redis r(options_.redisHost, options_.redisPort, 1000);
    const auto beat = Millis(std::max(50, options_.ttlMs / 3));
    auto nextBeat = std::chrono::steady_clock::now();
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
                r.drop();
                {
                    std::lock_guard lock(writeMutex_);
                    writes_.clear();  // registering again records every room anew
                }
                idleUntil(std::chrono::steady_clock::now() + beat, false);
                continue;
            }
        }
        std::deque<Write> batch;
        {
            std::lock_guard lock(writeMutex_);
            batch.swap(writes_);
        }
        for (const auto& w : batch) writeRoom(r, w);
        bool ok = r.drain();
        if (ok && std::chrono::steady_clock::now() >= nextBeat) {
            nextBeat = std::chrono::steady_clock::now() + beat;
            const std::string key = nodeKey(options_.nodeId);
            r.append({"HSET", key, "players", std::to_string(directory_.localPlayers())});
            r.append({"PEXPIRE", key, std::to_string(options_.ttlMs)});
            r.reply();
            Reply renewed = r.reply();
            ok = renewed != nullptr;
            // Redis forgot this node (it restarted, or the key ran out): register again.
            if (ok && renewed->type == REDIS_REPLY_INTEGER && renewed->integer == 0)
                ok = registerNode(r);
            if (ok) sweepNodes(r);
            ok = ok && r.connected();
            if (ok) available_ = true;
        }
        if (!ok) {
            r.drop();
            continue;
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
    lastId = last->elements > 0 ? std::string(last->element[0]->element[0]->str) : "0-0";
    Reply members = r.command({"SMEMBERS", kRooms});
    if (!members) return false;
    std::vector<std::string> names;
    for (size_t i = 0; i < members->elements; ++i)
        names.emplace_back(members->element[i]->str, members->element[i]->len);
    for (const auto& n : names) r.append({"HGETALL", roomKey(n)});
    std::unordered_map<std::string, bool> present;
    for (const auto& n : names) {
        Reply h = r.reply();
        if (!h) return false;
        DirectoryEntry e;
        if (!entryOf(hashOf(h.get()), n, e) || e.node == options_.nodeId) continue;
        present[n] = true;
        directory_.applyRemote(std::move(e));
    }
    for (const auto& e : directory_.allRooms())
        if (!e.node.empty() && !present.contains(e.name)) directory_.removeRemote(e.name);
    return true;
}

void Cluster::readerLoop() {
    Redis r(options_.redisHost, options_.redisPort, 2000);
    std::string lastId = "0-0";
    while (!stopping_) {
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
        if (got->type != REDIS_REPLY_ARRAY || got->elements == 0) continue;
        const redisReply* entries = got->element[0]->element[1];
        std::vector<std::string> names;
        for (size_t i = 0; i < entries->elements; ++i) {
            const redisReply* entry = entries->element[i];
            lastId = entry->element[0]->str;
            auto fields = hashOf(entry->element[1]);
            if (fields["node"] == options_.nodeId) continue;
            names.push_back(fields["room"]);
        }
        for (const auto& n : names) r.append({"HGETALL", roomKey(n)});
        for (const auto& n : names) {
            Reply h = r.reply();
            if (!h) break;
            auto fields = hashOf(h.get());
            DirectoryEntry e;
            if (fields.empty())
                directory_.removeRemote(n);
            else if (entryOf(fields, n, e) && e.node != options_.nodeId)
                directory_.applyRemote(std::move(e));
        }
    }
}

// ---- From the loops ----

Lookup Cluster::claim(const DirectoryEntry& entry) {
    if (!available_) return Lookup::Unavailable;
    std::lock_guard lock(lookupMutex_);
    Redis& r = *lookup_;
    if (!r.connected() && !r.connect()) return Lookup::Unavailable;
    const std::string key = roomKey(entry.name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Reply set = r.command({"HSETNX", key, "node", options_.nodeId});
        if (!set) return Lookup::Unavailable;
        if (set->type == REDIS_REPLY_INTEGER && set->integer == 1) {
            r.append({"HSET", key, "app", entry.appVersion, "loop", std::to_string(entry.loop),
                      "serial", std::to_string(entry.serial), "count", "0", "opts",
                      encodeOptions(entry)});
            r.append({"SADD", kRooms, entry.name});
            return r.drain() ? Lookup::Found : Lookup::Unavailable;
        }
        Reply owner = r.command({"HGET", key, "node"});
        if (!owner) return Lookup::Unavailable;
        const std::string node = owner->str ? owner->str : "";
        // The name is free when its holder is gone (its registration ran out) or when it
        // is this node's own room whose removal is still queued.
        bool free = node == options_.nodeId;
        if (!free) {
            Reply exists = r.command({"EXISTS", nodeKey(node)});
            if (!exists) return Lookup::Unavailable;
            free = exists->integer == 0;
        }
        if (!free) return Lookup::Missing;
        if (!r.command({"DEL", key})) return Lookup::Unavailable;
    }
    return Lookup::Missing;
}

Lookup Cluster::locate(const std::string& name, DirectoryEntry& out) {
    if (!available_) return Lookup::Unavailable;
    std::lock_guard lock(lookupMutex_);
    Redis& r = *lookup_;
    if (!r.connected() && !r.connect()) return Lookup::Unavailable;
    Reply h = r.command({"HGETALL", roomKey(name)});
    if (!h) return Lookup::Unavailable;
    return entryOf(hashOf(h.get()), name, out) ? Lookup::Found : Lookup::Missing;
}

bool Cluster::nodeAddress(const std::string& node, std::string& host, int& port) {
    {
        std::lock_guard lock(nodesMutex_);
        auto it = nodes_.find(node);
        if (it != nodes_.end()) {
            host = it->second.host;
            port = it->second.port;
            return true;
        }
    }
    // A node that registered after the last sweep.
    Node n;
    {
        std::lock_guard lock(lookupMutex_);
        if (!available_ || (!lookup_->connected() && !lookup_->connect())) return false;
        if (!fetchNode(*lookup_, node, n)) return false;
    }
    std::lock_guard lock(nodesMutex_);
    nodes_[node] = n;
    host = n.host;
    port = n.port;
    return true;
}

int Cluster::playersOnline(int local) {
    std::lock_guard lock(nodesMutex_);
    int total = local;
    for (const auto& [id, n] : nodes_)
        if (id != options_.nodeId) total += n.players;
    return total;
}

void Cluster::published(const DirectoryEntry& entry) {
    {
        std::lock_guard lock(writeMutex_);
        writes_.push_back(Write{false, entry});
    }
}

void Cluster::released(const DirectoryEntry& entry) {
    {
        std::lock_guard lock(writeMutex_);
        writes_.push_back(Write{true, entry});
    }
}

}  // namespace gw::relay

// The cluster of a relay built without the Redis client (the one a game hosts on its home
// network): it is never started (the game sets no --redis), and every answer would be
// "unavailable". It follows cluster.h: a change there shows here as a build error.
#include <spdlog/spdlog.h>

#include "relay/server/cluster.h"

namespace gw::relay {

struct Cluster::Redis {};

Cluster::Cluster(ClusterOptions options, SharedDirectory& directory)
    : options_(std::move(options)), directory_(directory) {}

Cluster::~Cluster() = default;

void Cluster::start() {
    spdlog::error("relay: this build has no Redis client; it runs as a single node");
}

void Cluster::stop() {}

void Cluster::claim(const DirectoryEntry&, const std::function<void(Lookup, uint64_t)>& done) {
    done(Lookup::Unavailable, 0);
}

void Cluster::locate(
    const std::string&,
    const std::function<void(Lookup, const DirectoryEntry&, const RoomPlace&)>& done) {
    done(Lookup::Unavailable, {}, {});
}

void Cluster::findOrCreate(const std::string&, const DirectoryEntry&, bool,
                           const std::function<void(const PoolAnswer&)>& done) {
    done({});
}

std::string Cluster::poolOf(const std::string&, const Properties&, int) { return {}; }

bool Cluster::nodeAddress(const std::string&, std::string&, int&) { return false; }

int Cluster::playersOnline(int local) { return local; }

void Cluster::published(const DirectoryEntry&) {}

void Cluster::released(const DirectoryEntry&) {}

}  // namespace gw::relay

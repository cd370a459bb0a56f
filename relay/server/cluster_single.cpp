// The cluster of a relay built without the Redis client (the one a game hosts on its home
// network): it is never joined, and every lookup on other nodes is unavailable.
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

Lookup Cluster::claim(const DirectoryEntry&) { return Lookup::Unavailable; }

Lookup Cluster::locate(const std::string&, DirectoryEntry&) { return Lookup::Unavailable; }

bool Cluster::nodeAddress(const std::string&, std::string&, int&) { return false; }

int Cluster::playersOnline(int local) { return local; }

void Cluster::published(const DirectoryEntry&) {}

void Cluster::released(const DirectoryEntry&) {}

}  // namespace gw::relay

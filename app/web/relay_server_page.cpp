// The page hosts no relay: GameContext never makes a RelayServer there, it only names one.
#include "relay/server/relay_server.h"

namespace gw::relay {

struct RelayServer::Impl {};
RelayServer::~RelayServer() = default;

}  // namespace gw::relay

// The relay server as one object: its event loop, listener and service. gallowind-relay
// runs it on its main thread; the game runs one in a background thread while it hosts a
// friends' room on its home network.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "relay/server/server_options.h"

namespace gw::relay {

// ---- Descriptors ----
/// Raises the process's soft limit of open files to its hard limit; returns the new limit.
size_t raiseDescriptorLimit();
/// How many connections fit in `limit` descriptors, keeping some for the process's own
/// files, the reserve and clients being turned away.
size_t connectionsForDescriptors(size_t limit);

/// Empty when the web root and the TLS files of `options` can be used; otherwise names the
/// option and why ("--tls-key: ..."), like validate().
std::string checkServing(const ServerOptions& options);

class RelayServer {
  public:
    explicit RelayServer(ServerOptions options);
    ~RelayServer();  ///< stops and joins the background thread
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // ---- Running ----
    /// Binds the address; returns the port (0 on failure, see error()).
    uint16_t listen();
    /// Runs the event loop on the calling thread until stop().
    void run();
    /// listen() and run() on a background thread; returns the port, 0 on failure.
    uint16_t start();
    /// Says goodbye to every client and ends the loop. Any thread; idempotent.
    void stop();

    uint16_t port() const;
    /// Where the metrics page is served; 0 when it is off.
    uint16_t metricsPort() const;
    const std::string& error() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gw::relay

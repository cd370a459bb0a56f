// The relay a game starts on its own machine when no server is configured: gallowind-relay
// as a background process on 127.0.0.1, in a session of its own so it outlives the window
// that started it, stopping once no client has been connected for a few minutes. Every
// window on the machine shares it: the port is the lock (a second relay started while one
// listens cannot bind it and exits at once). Not the relay itself (relay/server/).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace gw {

struct BackgroundRelayOptions {
    std::filesystem::path program;  ///< gallowind-relay
    uint16_t port = 47810;
    std::string appId;
    int idleExitSeconds = 300;
    std::filesystem::path logFile;  ///< where its output goes; empty: nowhere
};

struct BackgroundRelay {
    enum class Status {
        AlreadyListening,  ///< one listened before we looked (started by another window)
        Started,           ///< we started it and it listens
        Failed,            ///< see error
    };
    Status status = Status::Failed;
    pid_t pid = 0;  ///< of the process we started
    std::string error;
};

/// Whether something takes TCP connections on 127.0.0.1:port. A connect on loopback, no
/// name lookup; it returns at once.
bool loopbackPortListens(uint16_t port);

/// Makes sure a relay listens on 127.0.0.1:port: nothing when one does; else starts the
/// program detached and waits up to `wait` for the port to take connections. Blocks the
/// caller that long at most; call it when online play opens, not every frame.
BackgroundRelay ensureBackgroundRelay(const BackgroundRelayOptions& options,
                                      std::chrono::milliseconds wait);

}  // namespace gw

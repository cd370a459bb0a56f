// Helpers for relay tests: a real gallowind-relay process on 127.0.0.1 with a free port,
// clients that record their events, bounded waits, and a raw WebSocket socket for
// sending what a well-behaved client never would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "relay/client/relay_client.h"

namespace gw::relay::test {

inline constexpr const char* kAppId = "gallowind-test";
// Generous: a starved relay on a busy two-core machine may take seconds to answer, and a
// wait that is met returns at once; a real fault still fails within this.
inline constexpr std::chrono::milliseconds kWait{20000};

/// How a RelayProcess is started beyond its arguments.
struct RelayLaunch {
    int maxOpenFiles = 0;  ///< soft and hard descriptor limit; 0 leaves the test's
    uint16_t port = 0;     ///< 0: a free one (a restart names the port of the relay it replaces)
};

/// gallowind-relay in its own process; stopped with the object.
class RelayProcess {
  public:
    explicit RelayProcess(std::vector<std::string> extraArgs = {}, RelayLaunch launch = {});
    ~RelayProcess();
    uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    /// Everything the relay printed so far.
    std::string output() const;
    void pause();   ///< SIGSTOP: the server falls silent
    void resume();  ///< SIGCONT
    bool alive();
    void crash();  ///< SIGKILL: gone without a word

  private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::string logPath_;
};

/// What a test's client connects with: a short heartbeat, and time-outs long enough that a
/// relay starved for a few seconds on a busy machine is slow, not gone.
ClientSettings clientSettings(uint16_t port, const std::string& user, const std::string& nickname,
                              const std::string& appId = kAppId);

/// A RelayClient that keeps every event it was given.
struct TestClient {
    RelayClient client;
    std::vector<RelayEvent> events;
    std::string userId;

    void connect(uint16_t port, const std::string& user, const std::string& nickname,
                 const std::string& appId = kAppId);
    void pump();
    template <class E>
    int count() const {
        int n = 0;
        for (const auto& e : events) n += std::holds_alternative<E>(e) ? 1 : 0;
        return n;
    }
    template <class E>
    const E* last() const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (const auto* e = std::get_if<E>(&*it)) return e;
        return nullptr;
    }
    /// Names and first int argument of every call received, in order.
    std::vector<RemoteCall> calls() const;
};

/// Pumps the clients until `done` holds or the time is up; false on time-out.
bool pumpUntil(std::initializer_list<TestClient*> clients, const std::function<bool()>& done,
               std::chrono::milliseconds limit = kWait);

/// Connects and waits for ConnectedToMaster.
bool connectReady(TestClient& c, uint16_t port, const std::string& user,
                  const std::string& nickname);

/// A plain TCP socket speaking just enough WebSocket to misbehave.
class RawSocket {
  public:
    /// `receiveBuffer` > 0 shrinks the socket's receive buffer (a client that reads slowly).
    explicit RawSocket(uint16_t port, int receiveBuffer = 0);
    ~RawSocket();
    /// The WebSocket upgrade, to `path` ("/loop/N" names an event loop).
    bool handshake(const std::string& path = "/");
    /// One client frame (masked). opcode 2 binary, 1 text.
    bool sendFrame(const std::string& payload, int opcode = 2);
    bool sendRaw(const std::string& bytes);
    /// Reads frames until a Bye message or a close frame arrives, or the time is up.
    /// Returns the reason text (the Bye's, else the close frame's); nullopt when none came.
    std::optional<std::string> readGoodbye(std::chrono::milliseconds limit = kWait);
    /// Reads until the server's WebSocket close frame; false when none came in time.
    bool awaitCloseFrame(std::chrono::milliseconds limit = kWait);
    /// True when the peer closed the TCP connection within the time.
    bool closedByPeer(std::chrono::milliseconds limit = kWait);
    /// Everything decoded from server frames until the time is up or the socket closes.
    std::vector<ServerMessage> readMessages(std::chrono::milliseconds limit);
    /// The first message of the next server frames; nullopt when none came in time.
    std::optional<ServerMessage> readFirst(std::chrono::milliseconds limit = kWait);
    /// Payload size of the largest frame read so far.
    size_t largestFrame() const { return largestFrame_; }

  private:
    bool readFrame(int& opcode, std::string& payload,
                   std::chrono::steady_clock::time_point deadline);
    bool readExact(char* out, size_t n, std::chrono::steady_clock::time_point deadline);
    int fd_ = -1;
    size_t largestFrame_ = 0;
};

/// Encodes client messages into one frame.
std::string frameOf(std::initializer_list<ClientMessage> messages);

/// A TCP socket connected to 127.0.0.1:`port`; -1 when that fails. The caller closes it.
int connectTo(uint16_t port);

/// Sends `request` to 127.0.0.1:`port` and reads until the server closes (or kWait is up);
/// "" when it cannot connect.
std::string httpExchange(uint16_t port, const std::string& request);

/// How a gallowind-relay run by runRelay ended, and what it printed.
struct RelayRun {
    int exitCode = -1;  ///< -1 when it could not be run or did not exit by itself
    std::string output;
};

/// Runs gallowind-relay with `args` to its end (it must refuse them and stop), on port 0
/// unless `args` name a port.
RelayRun runRelay(const std::vector<std::string>& args);

}  // namespace gw::relay::test

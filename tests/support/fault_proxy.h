// FaultProxy: a real TCP proxy on 127.0.0.1 between a device and the relay, for tests of
// network faults. It forwards bytes both ways on a thread of its own and, when told, cuts
// every link (and refuses new ones) for a while, delays every byte, or kills the links it
// holds. It knows nothing of the protocol it carries.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace gw::test {

class FaultProxy {
  public:
    /// Listens on 127.0.0.1 with a free port and forwards to 127.0.0.1:upstreamPort.
    explicit FaultProxy(std::uint16_t upstreamPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    /// The port devices connect to; 0 when the proxy could not listen.
    std::uint16_t port() const { return port_; }

    // ---- Faults (callable from any thread) ----
    /// Closes every link now and refuses new ones (accepted, then closed) until restore().
    void cut();
    /// cut(), restored by itself after `length` of real time.
    void cutFor(std::chrono::milliseconds length);
    void restore();
    bool isCut() const;
    /// Every byte is forwarded this much later than it arrived (0: at once); order is kept.
    void setDelay(std::chrono::milliseconds delay);
    /// Closes every link open now; new ones are let through.
    void kill();

    /// Links open now, and links accepted since the start (refused ones excepted).
    int openLinks() const { return openLinks_.load(); }
    int acceptedLinks() const { return acceptedLinks_.load(); }

  private:
    void run();
    void wake();

    std::uint16_t upstream_;
    std::uint16_t port_ = 0;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::atomic<int> openLinks_{0}, acceptedLinks_{0};
    mutable std::mutex mutex_;  // guards the fault settings below
    bool cut_ = false;
    int killBelow_ = 0;  // links accepted before a cut or kill was asked for are closed
    std::chrono::steady_clock::time_point cutUntil_{};  // max(): until restore()
    std::chrono::milliseconds delay_{0};
    std::thread thread_;
};

}  // namespace gw::test

#include "relay/server/relay_server.h"

#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <thread>

#include "relay/server/connection.h"
#include "relay/server/relay_service.h"

namespace gw::relay {

namespace net = boost::asio;

size_t raiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
    if (r.rlim_cur < r.rlim_max) {
        rlimit raised = r;
        raised.rlim_cur = r.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
    }
    return r.rlim_cur == RLIM_INFINITY ? size_t(1) << 20 : size_t(r.rlim_cur);
}

size_t connectionsForDescriptors(size_t limit) {
    constexpr size_t kKept = 64;
    return limit > 2 * kKept ? limit - kKept : limit / 2;
}

struct RelayServer::Impl {
    explicit Impl(ServerOptions o) : options(std::move(o)), service(options), ticker(io) {}

    void scheduleTick() {
        ticker.expires_after(std::chrono::milliseconds(RelayService::kTickMs));
        ticker.async_wait([this](boost::system::error_code ec) {
            if (ec || stopping) return;
            service.tick(Clock::now());
            scheduleTick();
        });
    }

    ServerOptions options;
    net::io_context io{1};
    RelayService service;
    net::steady_timer ticker;
    std::shared_ptr<Listener> listener;
    std::thread thread;
    std::string error;
    bool stopping = false;  // loop thread only
    std::atomic<bool> stopRequested{false};
    std::unique_ptr<net::steady_timer> lastCall;
};

RelayServer::RelayServer(ServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

RelayServer::~RelayServer() {
    stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

uint16_t RelayServer::listen() {
    if (impl_->listener) return impl_->listener->port();
    impl_->listener = Listener::start(impl_->io, impl_->service, impl_->options, impl_->error);
    if (!impl_->listener) return 0;
    impl_->scheduleTick();
    return impl_->listener->port();
}

void RelayServer::run() {
    auto guard = net::make_work_guard(impl_->io);
    impl_->io.run();
}

uint16_t RelayServer::start() {
    const uint16_t p = listen();
    if (p == 0 || impl_->thread.joinable()) return p;
    impl_->thread = std::thread([this] { impl_->io.run(); });
    return p;
}

void RelayServer::stop() {
    if (impl_->stopRequested.exchange(true)) return;
    net::post(impl_->io, [impl = impl_.get()] {
        impl->stopping = true;
        if (impl->listener) impl->listener->stop();
        impl->ticker.cancel();
        impl->service.shutdown();
        // Give the goodbyes a moment to leave, then end the loop.
        impl->lastCall =
            std::make_unique<net::steady_timer>(impl->io, std::chrono::milliseconds(200));
        impl->lastCall->async_wait([impl](boost::system::error_code) { impl->io.stop(); });
    });
}

uint16_t RelayServer::port() const { return impl_->listener ? impl_->listener->port() : 0; }

const std::string& RelayServer::error() const { return impl_->error; }

}  // namespace gw::relay

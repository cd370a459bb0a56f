// What GameContext does with the machine itself: files of the saved data, the background
// relay and the relay hosted on the local network. The page's module has its own
// (app/web/game_context_page.cpp).
#include <spdlog/spdlog.h>

#include <ctime>

#include "app/background_relay.h"
#include "app/game_context.h"
#include "app/installed_data.h"

namespace gw {

// Two relays are managed here in different ways. relayForOnlinePlay makes sure of a shared one in
// another process and leaves it running, while startLanRelay runs one inside this process, owned
// by lanRelay until stopLanRelay. lanDeps hands that start and stop to the session as callbacks.
// The fresh profile depends on order: the old database files are moved aside before new ones are
// opened in the same folder.
std::filesystem::path GameContext::relayProgramOfThisInstallation() {
    return relayProgramBeside(runningProgram(nullptr));
}

StoreResult GameContext::startFreshProfile() {
    namespace fs = std::filesystem;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const fs::path old = dataDir / kProfileFileName;
    const std::string kept =
        (dataDir / ("profile-unreadable-" + std::string(stamp) + ".db")).string();
    // SQLite keeps recent writes in the -wal file, so the three files move together under one new
    // base name. A -wal left behind would lie beside the new database.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        const fs::path from = old.string() + suffix;
        // A missing file is normal: -wal and -shm usually vanish when the database is closed
        // properly.
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, kept + suffix, ec);
        if (ec) {
            return {StoreStatus::cannotOpen, "The old file " + from.string() +
                                                 " could not be put aside (" + ec.message() + ")."};
        }
    }
    spdlog::info("the unreadable profile was kept as {}", kept);
    return openFreshProfile();
}

const std::string& GameContext::relayForOnlinePlay() {
    if (!options.server.empty()) return relayAddress;
    BackgroundRelayOptions o;
    o.program = relayProgram;
    o.port = static_cast<uint16_t>(options.relayPort);  // 1-65535, checked on the command line
    o.appId = options.appId;
    o.logFile = dataDir / "relay.log";
    const BackgroundRelay r = ensureBackgroundRelay(o, std::chrono::seconds(2));
    // Each opening of online play looks again: say only what changed.
    std::string told;
    switch (r.status) {
        case BackgroundRelay::Status::AlreadyListening:
            told = fmt::format("the relay at {} is running", relayAddress);
            break;
        case BackgroundRelay::Status::Started:
            told =
                fmt::format("started the background relay at {} (process {})", relayAddress, r.pid);
            break;
        case BackgroundRelay::Status::Failed:
            told = fmt::format("no relay at {}: {}", relayAddress, r.error);
            break;
    }
    // The text includes the process id or the error, so a new process or a different reason is
    // logged again, while a repeated identical result is not.
    if (told != relayTold_) {
        if (r.status == BackgroundRelay::Status::Failed)
            spdlog::warn("{}", told);
        else
            spdlog::info("{}", told);
        relayTold_ = told;
    }
    return relayAddress;
}

uint16_t GameContext::startLanRelay(const std::string& createKey) {
    stopLanRelay();
    relay::ServerOptions ro;
    ro.host = options.lanHost;
    ro.port = 0;  // a free one: it is announced, nobody types it
    ro.appId = options.appId;
    ro.createKey = createKey;
    ro.maxConnections = lan::kRelayPlaces;
    ro.maxConnectionsPerAddress = lan::kRelayPlacesPerAddress;
    ro.maxRooms = 1;
    lanRelay = std::make_unique<relay::RelayServer>(ro);
    const uint16_t port = lanRelay->start();
    // Port 0 means the start failed. Dropping the object keeps lanRelay null unless a relay was
    // started.
    if (port == 0) {
        spdlog::warn("the relay for this network cannot listen on {}", options.lanHost);
        lanRelay.reset();
        return 0;
    }
    spdlog::info("relay for this network listening on {}:{}", options.lanHost, port);
    return port;
}

// Does nothing without a relay, so startLanRelay can call it every time.
void GameContext::stopLanRelay() {
    if (!lanRelay) return;
    lanRelay->stop();
    lanRelay.reset();
}

LanDeps GameContext::lanDeps() {
    LanDeps d;
    d.state = lanState;
    d.net = lanNet;
    // Both callbacks hold this, so they must not be called once the context is gone.
    d.startRelay = [this](const std::string& key) { return startLanRelay(key); };
    d.stopRelay = [this] { stopLanRelay(); };
    d.appId = options.appId;
    d.listenPort = static_cast<uint16_t>(options.lanPort);
    d.announceTo = options.lanAnnounce;
    return d;
}

}  // namespace gw

#include "app/game_context.h"

#include <spdlog/spdlog.h>

#include <ctime>

#include "app/background_relay.h"
#include "app/installed_data.h"
#include "audio/sdl_mixer_backend.h"
#include "online/lan_net_service.h"
#include "online/room_link.h"
#include "text/resource_text.h"

namespace gw {

std::unique_ptr<GameContext> GameContext::create(const AppOptions& options) {
    auto ctx = std::make_unique<GameContext>();
    ctx->options = options;
    const std::filesystem::path dir =
        options.dataDir.empty() ? defaultDataDirectory() : std::filesystem::path(options.dataDir);
    ctx->dataDir = dir;
    ctx->saved = openSavedData(dir);
    if (!ctx->saved.result) spdlog::error("{}", ctx->saved.result.message);
    if (ctx->saved.store) {
        ctx->antiCheat = std::make_unique<AntiCheatSystem>();
        ctx->antiCheat->attach(*ctx->saved.store, ctx->saved.device.identifier);
        if (ctx->saved.device.identifierReplaced && ctx->saved.store->hasKey("Hash") &&
            !ctx->antiCheat->CheckSavedData()) {
            // Our new identifier, not the player, changed the hash input: seal it again
            // instead of locking the profile as changed outside the game.
            const StoreResult sealed = ctx->saved.store->setString(
                "Hash", ctx->antiCheat->GetHashOfString(ctx->antiCheat->BuildSaveString()));
            if (sealed) spdlog::warn("the profile was sealed again for the new device identifier");
        }
        ctx->savedData = std::make_shared<StoreProfileData>(*ctx->saved.store, *ctx->antiCheat);
    } else {
        // Without a store the profile lives as long as the process, across scene loads.
        ctx->savedData = std::make_shared<MemoryProfileData>();
    }
    ctx->pendingSounds_ = std::async(std::launch::async, [] { return SoundBank::synthesize(); });
    const std::filesystem::path resources = options.resourceDir.empty()
                                                ? defaultResourceRoot()
                                                : std::filesystem::path(options.resourceDir);
    ctx->chat = std::make_unique<Chat>(cachingResourceLoader(resourceLoaderFor(resources)));
    // Read once at start so a bad resource is reported at once; the main scene reads it again
    // in the language it shows (the first start sets that later) and on every switch.
    ctx->chat->LoadChat(ctx->saved.store ? ctx->saved.store->getString("Language", "english")
                                         : "english");
    ctx->relayAddress = options.server.empty()
                            ? "ws://127.0.0.1:" + std::to_string(options.relayPort)
                            : options.server;
    ctx->linkBase = options.webOrigin.empty() ? room_link::WebBaseForRelay(ctx->relayAddress)
                                              : room_link::WebBase(options.webOrigin);
    if (!options.join.empty()) ctx->joinAtStart = std::make_shared<std::string>(options.join);
    ctx->relayProgram = relayProgramBeside(runningProgram(nullptr));
    RelayNetSettings net;
    net.address = ctx->relayAddress;
    net.appId = options.appId;
    net.appVersion = GW_VERSION;
    net.userId = ctx->saved.device.identifier;
    ctx->lanNet = std::make_shared<LanNetService>(
        net, [](const RelayNetSettings& settings) { return createRelayNetService(settings); });
    ctx->net = ctx->lanNet;
    auto clipboard = std::make_shared<std::string>();
    ctx->getClipboard = [clipboard] { return *clipboard; };
    ctx->setClipboard = [clipboard](const std::string& s) { *clipboard = s; };
    // Headless runs are tests and bots: they never start the system browser.
    if (options.headless) ctx->webPage = std::make_shared<RecordingWebPage>();
    ctx->audio = options.headless ? std::unique_ptr<AudioBackend>(new SilentAudioBackend)
                                  : createAudioBackend();
    ctx->vibration = options.headless ? std::make_shared<RecordingVibration>()
                                      : std::shared_ptr<Vibration>(createVibration());
    return ctx;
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
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        const fs::path from = old.string() + suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, kept + suffix, ec);
        if (ec) {
            return {StoreStatus::cannotOpen, "The old file " + from.string() +
                                                 " could not be put aside (" + ec.message() + ")."};
        }
    }
    spdlog::info("the unreadable profile was kept as {}", kept);
    SavedData fresh = openSavedData(dataDir);
    if (!fresh.result) return fresh.result;
    saved = std::move(fresh);
    antiCheat = std::make_unique<AntiCheatSystem>();
    antiCheat->attach(*saved.store, saved.device.identifier);
    savedData = std::make_shared<StoreProfileData>(*saved.store, *antiCheat);
    return {};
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
    if (port == 0) {
        spdlog::warn("the relay for this network cannot listen on {}", options.lanHost);
        lanRelay.reset();
        return 0;
    }
    spdlog::info("relay for this network listening on {}:{}", options.lanHost, port);
    return port;
}

void GameContext::stopLanRelay() {
    if (!lanRelay) return;
    lanRelay->stop();
    lanRelay.reset();
}

LanDeps GameContext::lanDeps() {
    LanDeps d;
    d.state = lanState;
    d.net = lanNet;
    d.startRelay = [this](const std::string& key) { return startLanRelay(key); };
    d.stopRelay = [this] { stopLanRelay(); };
    d.appId = options.appId;
    d.listenPort = static_cast<uint16_t>(options.lanPort);
    d.announceTo = options.lanAnnounce;
    return d;
}

const SoundBank* GameContext::sounds() {
    if (!sounds_ && pendingSounds_.valid()) sounds_ = pendingSounds_.get();
    return sounds_ ? &*sounds_ : nullptr;
}

}  // namespace gw

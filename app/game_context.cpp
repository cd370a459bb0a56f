#include "app/game_context.h"

#include <spdlog/spdlog.h>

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
    ctx->pendingSounds_ = Pending<SoundBank>([] { return SoundBank::synthesize(); });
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
    ctx->relayProgram = relayProgramOfThisInstallation();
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

StoreResult GameContext::openFreshProfile() {
    SavedData fresh = openSavedData(dataDir);
    if (!fresh.result) return fresh.result;
    saved = std::move(fresh);
    antiCheat = std::make_unique<AntiCheatSystem>();
    antiCheat->attach(*saved.store, saved.device.identifier);
    savedData = std::make_shared<StoreProfileData>(*saved.store, *antiCheat);
    return {};
}

const SoundBank* GameContext::sounds() {
    if (!sounds_ && pendingSounds_.valid()) sounds_ = pendingSounds_.get();
    return sounds_ ? &*sounds_ : nullptr;
}

}  // namespace gw

// What GameContext does with the machine, for the page: the saved data lives in the browser's
// storage, online play goes to the relay the page names, and nothing is hosted.
#include <spdlog/spdlog.h>

#include "app/game_context.h"
#include "platform/page_storage.h"

namespace gw {

std::filesystem::path GameContext::relayProgramOfThisInstallation() { return {}; }

StoreResult GameContext::startFreshProfile() {
    // What the page handed over at start is put aside: the new profile starts empty.
    page_storage::setLoaded(page_storage::State::stored, {});
    StoreResult opened = openFreshProfile();
    if (opened) spdlog::info("a new profile was started in the browser's storage");
    return opened;
}

const std::string& GameContext::relayForOnlinePlay() { return relayAddress; }

uint16_t GameContext::startLanRelay(const std::string&) {
    spdlog::info("the page cannot host a room on the local network");
    return 0;
}

void GameContext::stopLanRelay() { lanRelay.reset(); }

// Without a state the online menu shows no buttons for rooms on this network.
LanDeps GameContext::lanDeps() { return {}; }

}  // namespace gw

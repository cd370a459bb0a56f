// GameContext: what lives for the whole process and is handed to every scene: the saved
// data, the hashed writer over it, the synthesised sounds, the audio device and the vibration.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/options.h"
#include "audio/audio_backend.h"
#include "audio/sound_bank.h"
#include "audio/vibration.h"
#include "online/lan_session.h"
#include "online/net_service.h"
#include "platform/advertising_service.h"
#include "platform/background_work.h"
#include "platform/data_directory.h"
#include "platform/web_page.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_data.h"
#include "relay/server/relay_server.h"
#include "text/chat.h"

namespace gw {

struct GameContext {
    AppOptions options;
    std::filesystem::path dataDir;               ///< the folder of the saved data
    SavedData saved;                             ///< store may be null: the splash says why
    std::unique_ptr<AntiCheatSystem> antiCheat;  ///< hashed writes over saved.store
    /// What every scene reads and writes: the profile, or memory when it could not be opened.
    std::shared_ptr<ProfileData> savedData;
    /// The synthesised clips; the first call waits for the synthesis started by create().
    const SoundBank* sounds();
    std::unique_ptr<AudioBackend> audio;
    /// The device's vibration: the motor in a window, one that only counts when headless.
    std::shared_ptr<Vibration> vibration;
    LocalAdvertisingService ads;  ///< the sponsor screens behind rewarded adverts
    std::unique_ptr<Chat> chat;   ///< quick-chat packs; the main scene loads its language
    std::shared_ptr<WebPage> webPage = std::make_shared<SystemWebPage>();
    /// Where online play connects: --server, or the background relay on this machine.
    std::string relayAddress;
    /// gallowind-relay, started without --server: beside the game, else the installation's.
    std::filesystem::path relayProgram;
    /// The relay address for online play; without --server it makes sure the background
    /// relay listens on 127.0.0.1 (started by this window or another), starting it when it
    /// does not. Call it when online play opens, not before: most sessions never go online.
    /// Main thread only.
    const std::string& relayForOnlinePlay();
    /// The connection to the relay; lives as long as the process, across scene reloads.
    std::shared_ptr<NetService> net;
    /// Home-network play: the same service as `net`, the relay we host on the local network
    /// while our room lives, and what hosting or joining opened.
    std::shared_ptr<LanNetService> lanNet;
    std::unique_ptr<relay::RelayServer> lanRelay;
    std::shared_ptr<LanState> lanState = std::make_shared<LanState>();
    /// The relay on --lan-host with a free port, taking rooms only with `createKey`; 0 when
    /// it cannot listen. Stops one already running.
    uint16_t startLanRelay(const std::string& createKey);
    void stopLanRelay();
    /// What the main scene's LanSession is given.
    LanDeps lanDeps();
    /// The base of room links: --web-url (the page's origin), else the relay's address when
    /// other devices can reach it; empty: none.
    std::string linkBase;
    /// The room code to join at start (--join), emptied once it is used.
    std::shared_ptr<std::string> joinAtStart;
    /// The system clipboard (SDL's in a window); headless runs keep it in memory.
    std::function<std::string()> getClipboard;
    std::function<void(const std::string&)> setClipboard;
    /// The platform's share sheet (a title and a link); none on the desktop.
    std::function<void(const std::string&, const std::string&)> shareSheet;
    /// The page's browser answers a clipboard read later: true while it has not yet.
    std::function<bool()> clipboardPending;

    /// Opens the saved data, synthesises the sounds and opens the audio device (silent when
    /// headless or when there is none). Never fails: problems are kept for the splash.
    static std::unique_ptr<GameContext> create(const AppOptions& options);
    /// The player's way out of a profile that could not be opened: the old file (and its
    /// journal) is renamed to profile-unreadable-<time>.db beside it, and a new one opened.
    StoreResult startFreshProfile();

  private:
    /// Opens the saved data anew in dataDir and puts the profile over it.
    StoreResult openFreshProfile();
    /// gallowind-relay beside the game, else the installation's.
    static std::filesystem::path relayProgramOfThisInstallation();
    // Synthesis runs while the window opens and the splash shows.
    Pending<SoundBank> pendingSounds_;
    std::optional<SoundBank> sounds_;
    std::string relayTold_;  ///< the last thing logged about the background relay
};

}  // namespace gw

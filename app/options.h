// Command-line options of the game binary, shared by the scene wiring and the backends.
#pragma once

#include <string>
#include <vector>

namespace gw {

struct AppOptions {
    bool headless = false;  ///< no window: manual clock (with --drive) or a bounded run
    int windowWidth = 1280, windowHeight = 720;  ///< the window's (or headless screen's) pixels
    bool drive = false;   ///< read driver commands on stdin, answer JSON on stdout
    std::string dataDir;  ///< saved profile; empty: $XDG_DATA_HOME/gallowind
    std::string
        resourceDir;  ///< text resources; empty: installed beside the game, else the source tree
    std::string screenshot;           ///< write one frame to this PNG and exit
    std::string match;                ///< "SIZE SEATS": start a match directly
    std::string server;               ///< relay address ws://HOST:PORT; empty: background relay
    int relayPort = 47810;            ///< port of the background relay on 127.0.0.1
    std::string appId = "gallowind";  ///< application id the relay expects
    /// Hosting on this network: the address our relay listens on, the UDP port that
    /// announcements are heard on, and where ours go ("ADDRESS:PORT"; none: broadcast).
    std::string lanHost = "0.0.0.0";
    int lanPort = 47811;
    std::vector<std::string> lanAnnounce;
    std::string privacyUrl = "https://gallowind.example.org/privacy";
    /// Where the page is served for other phones (the base of room links); empty: the
    /// relay's address when another device can reach it. The page sets its own origin.
    std::string webOrigin;
    /// A friends' room code to join once the title screen shows (a link's #join=CODE).
    std::string join;
    std::string exportSounds;   ///< write every sound clip as WAV into this folder and exit
    std::string exportIcon;     ///< write the desktop icon at every size into this folder and exit
    std::string exportAtlases;  ///< write the page's picture atlases into this folder and exit
    bool gallery = false;       ///< show every picture (and sound) of the game
    bool screenshots = false;   ///< the store screenshot mode with captions
    double runSeconds = 0;      ///< headless without --drive: run this long, then exit
    std::string logLevel = "info";
};

}  // namespace gw

// A headless scene with a LaunchManager and a room endpoint whose links record what the
// online layer asks of the screens, the lobby and the match.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/scene.h"
#include "match/settings.h"
#include "online/launch_manager.h"
#include "online/multiplayer_manager.h"
#include "profile/profile_data.h"
#include "stub_net_service.h"

namespace gw::test {

/// Everything the owners were asked, one line per call ("lobby AddKI 2").
struct CallLog {
    // Lines stay in call order and repeats are kept, so a test can check the order of calls as
    // well as how often one was made.
    std::vector<std::string> lines;
    void put(std::string s) { lines.push_back(std::move(s)); }
    // Compares whole lines, not prefixes: "lobby AddKI" does not find "lobby AddKI 2", so the
    // arguments must be part of the text asked for.
    bool has(const std::string& s) const {
        for (const auto& l : lines)
            if (l == s) return true;
        return false;
    }
    // Zero when the line was never logged. Useful where a call must come exactly once, which has()
    // can't tell from twice.
    int count(const std::string& s) const {
        int n = 0;
        for (const auto& l : lines) n += l == s ? 1 : 0;
        return n;
    }
};

// Besides logging, this one keeps state: showing, closing and cancelling the connecting window
// change connectingShown, and isConnectingPanelShown answers from it, so the online layer sees the
// effect of its own calls. The log is borrowed and must outlive the recorder.
struct RecordingScreens : OnlineScreens {
    CallLog* log;
    bool connectingShown = false;
    explicit RecordingScreens(CallLog* l) : log(l) {}
    void OpenOnlineMenu() override { log->put("screens OpenOnlineMenu"); }
    void OpenTitleScreen() override { log->put("screens OpenTitleScreen"); }
    void OpenSetupScreen() override { log->put("screens OpenSetupScreen"); }
    // These lines start with "warning " or "message " instead of "screens ", so a search needs
    // that prefix, followed by the exact text.
    void ShowMessage(const std::string& text, bool warning) override {
        log->put(std::string(warning ? "warning " : "message ") + text);
    }
    void ShowIsConnectingWindow(const std::string& key) override {
        connectingShown = true;
        log->put("screens connecting " + key);
    }
    void CloseIsConnectedWindow() override {
        connectingShown = false;
        log->put("screens close connecting");
    }
    // Leaves the same state as CloseIsConnectedWindow but logs its own line, so a test can tell a
    // cancelled connection from a window closed in the ordinary way.
    void CancelConnectionSoCLoseIsConnectionWindow() override {
        connectingShown = false;
        log->put("screens cancel connecting");
    }
    bool isConnectingPanelShown() override { return connectingShown; }
    void AfterAppWasPausesPasteRoomName() override { log->put("screens paste"); }
};

// Holds no state of the lobby: each request becomes one line with its arguments in decimal, and
// nothing is answered. ChangeKIDificulty(2, 1), for example, gives "lobby strength 2 1".
struct RecordingLobby : OnlineLobby {
    CallLog* log;
    explicit RecordingLobby(CallLog* l) : log(l) {}
    // The flag is logged as a word: true gives "friends", false gives "random".
    void CallOnlinePrepareMenu(bool f) override {
        log->put(std::string("lobby CallOnlinePrepareMenu ") + (f ? "friends" : "random"));
    }
    void OnlinePlayerJoined(const std::string& n) override { log->put("lobby joined " + n); }
    void OnlinePlayerLeft(int a) override { log->put("lobby left " + std::to_string(a)); }
    void StartRandomGame() override { log->put("lobby StartRandomGame"); }
    void ChangeGameSizeButtons(int s) override { log->put("lobby size " + std::to_string(s)); }
    void ChangeKIPlayer(int n) override { log->put("lobby kiAnzahl " + std::to_string(n)); }
    void AddKI(int p) override { log->put("lobby AddKI " + std::to_string(p)); }
    void RemovePlayer(int p) override { log->put("lobby RemovePlayer " + std::to_string(p)); }
    void ChangePlayersNameTxt(int p, const std::string& s) override {
        log->put("lobby name " + std::to_string(p) + " " + s);
    }
    void ChangeKIDificulty(int p, int d) override {
        log->put("lobby strength " + std::to_string(p) + " " + std::to_string(d));
    }
    void ReceivePlayersAvatarImage(int p, int a) override {
        log->put("lobby avatar " + std::to_string(p) + " " + std::to_string(a));
    }
    void ReveicePlayersLevel(int p, int l) override {
        log->put("lobby level " + std::to_string(p) + " " + std::to_string(l));
    }
    void ReceiveMemoBackcards(int b) override { log->put("lobby back " + std::to_string(b)); }
    void RefreshBackgroundImages(int b) override {
        log->put("lobby background " + std::to_string(b));
    }
    void ReceiveRandomNormalMemos(bool r) override {
        log->put(std::string("lobby randomMemos ") + (r ? "1" : "0"));
    }
    void ReceiveMemoPack(int p) override { log->put("lobby pack " + std::to_string(p)); }
    void StartOnlineMatch() override { log->put("lobby StartOnlineMatch"); }
};

// The three public fields are the answers the online layer gets when it asks about the match. No
// recorded call changes them: after StartReconnecting, isReconnecting still says false until the
// test sets the field itself.
struct RecordingMatch : OnlineMatch {
    CallLog* log;
    bool reconnecting = false, synchronising = false;
    int inTurn = 0;
    explicit RecordingMatch(CallLog* l) : log(l) {}
    bool isReconnecting() override { return reconnecting; }
    bool isSynchronising() override { return synchronising; }
    int playerInTurn() override { return inTurn; }
    void StartReconnecting() override { log->put("match StartReconnecting"); }
    void SetOnlinePlayerTurnZaehler(int r) override {
        log->put("match turnZaehler " + std::to_string(r));
    }
    // Only the arrival is logged, not the 63 values, so this line proves that the counts came but
    // not what they held. The same goes for the memories below.
    void SetOnlineRCounts(const std::array<int, 63>&) override { log->put("match rCounts"); }
    void SetOnlineMemorieIndexers(const std::array<int, 63>&) override {
        log->put("match memories");
    }
    // Only the card's id reaches the log. The other three arguments are dropped, so two calls that
    // differ just in those look alike.
    void DeckeAufMemory(int id, int, int, int) override {
        log->put("match DeckeAuf " + std::to_string(id));
    }
    void PleaseSynchronise(int p, int) override { log->put("match sync " + std::to_string(p)); }
    void Reduce_Timer(int, int) override { log->put("match ReduceTimer"); }
    void IncreaseTimer() override { log->put("match IncreaseTimer"); }
    void SkipPlayer(int p, int, int, int) override {
        log->put("match SkipPlayer " + std::to_string(p));
    }
    void SendSyncData(int, int) override { log->put("match SendSyncData"); }
    void ReceiveSyncData(const SyncData&) override { log->put("match ReceiveSyncData"); }
    void RemovePlayer(int p) override { log->put("match RemovePlayer " + std::to_string(p)); }
};

// As with the match, askedForRematch is set by the test and not by the calls: Rematch and
// StartRematch only add a line.
struct RecordingResult : OnlineResult {
    CallLog* log;
    bool askedForRematch = false;
    explicit RecordingResult(CallLog* l) : log(l) {}
    bool hasAskedForRematch() override { return askedForRematch; }
    void PlayerStartedRematching(int p) override {
        log->put("result wantsRematch " + std::to_string(p));
    }
    void RematchJustStarted() override { log->put("result RematchJustStarted"); }
    void Rematch() override { log->put("result Rematch"); }
    void StartRematch() override { log->put("result StartRematch"); }
    void PlayerExitedGame(int p) override { log->put("result exited " + std::to_string(p)); }
    void NotAbleToRematch() override { log->put("result NotAbleToRematch"); }
};

struct RecordingChat : OnlineChat {
    CallLog* log;
    explicit RecordingChat(CallLog* l) : log(l) {}
    // The four numbers stand in parameter order, so actor 3, p 2, productNr 0 and chatNr 5 give
    // "chat 3 2 0 5".
    void ReceiveChat(int actor, int p, int productNr, int chatNr) override {
        log->put("chat " + std::to_string(actor) + " " + std::to_string(p) + " " +
                 std::to_string(productNr) + " " + std::to_string(chatNr));
    }
};

/// The scene's LaunchManager over `service`, its links taken from the seam.
inline LaunchManager& addLaunchManager(Scene& s, std::shared_ptr<NetService> service,
                                       const SceneSeam& seam) {
    GameObject& obj = s.create("LaunchManager");
    // The object is found by its tag, so it must be set for lookups that go through the tag.
    obj.setTag(online_names::kLaunchManagerTag);
    LaunchManager& lm = obj.addComponent<LaunchManager>();
    lm.service = std::move(service);
    // Assigns only the SceneSeam part of the links. The links to screens, lobby, match, result and
    // chat are left as they were, and the caller sets them afterwards.
    static_cast<SceneSeam&>(lm.links) = seam;
    return lm;
}

/// The room's endpoint, which hands the calls that arrive to their handlers.
inline void addEndpoint(Scene& s) {
    GameObject& ep = s.create("MultiplayerManager");
    ep.setTag(online_names::kMultiplayerManagerTag);
    ep.addComponent<MultiplayerManager>();
}

/// A scene with a LaunchManager (no service unless a test gives one) and an endpoint.
class OnlineFixture : public ::testing::Test {
  protected:
    // Declared before the backend, which is built from it. Members are constructed in declaration
    // order, so swapping the two would hand the backend an engine that doesn't exist yet.
    Engine engine;
    HeadlessBackend backend{engine};
    // One log is shared by all five recorders, so its lines show the order of calls across
    // screens, lobby, match, result and chat.
    CallLog log;
    std::shared_ptr<RecordingScreens> screens = std::make_shared<RecordingScreens>(&log);
    std::shared_ptr<RecordingLobby> lobby = std::make_shared<RecordingLobby>(&log);
    std::shared_ptr<RecordingMatch> match = std::make_shared<RecordingMatch>(&log);
    std::shared_ptr<RecordingResult> result = std::make_shared<RecordingResult>(&log);
    std::shared_ptr<RecordingChat> chat = std::make_shared<RecordingChat>(&log);
    std::shared_ptr<NetService> service;
    /// Saved data in memory, no sound, the keys as texts.
    SceneSeam seam = SceneSeam::Inert();
    // Read when the scene is built, so a test that wants no endpoint must clear it before load().
    bool withEndpoint = true;

    // Starts from fresh process-wide settings, so one test's choices don't reach the next, and
    // registers how the scene is built. The builder reads service, seam and withEndpoint from the
    // fixture when it runs, so a test can still change them between SetUp and load().
    void SetUp() override {
        Settings::ResetProcessState();
        engine.registerScene("Online", [this](Scene& s) {
            LaunchManager& lm = addLaunchManager(s, service, seam);
            // The scene gets the fixture's own recorders, so a test can set their answers or read
            // their state while the scene runs, and they carry over if the scene is loaded again.
            lm.links.screens = screens;
            lm.links.lobby = lobby;
            lm.links.match = match;
            lm.links.result = result;
            lm.links.chat = chat;
            if (withEndpoint) addEndpoint(s);
        });
    }
    // Must come before scene(), launch(), endpoint() or enterRoom() are used on this scene. The
    // short advance lets the loaded scene run before the test looks at it.
    void load() {
        engine.loadScene("Online");
        backend.advance(0.05);
    }
    /// Into a friends' room of actors 2 (the master, slot 0), 1 (this device, slot 1) and 3,
    /// as the room's events bring it; what entering asked of the owners is forgotten.
    void enterRoom() {
        // Needs a loaded scene, since launch() is dereferenced. The stub goes both into the
        // fixture, for a later build of the scene, and into the running LaunchManager, which took
        // its service when it was built.
        auto room = std::make_shared<StubNetService>();
        service = room;
        launch().service = room;
        // Actor numbers and slots differ here: actor 2 holds slot 0 and actor 1 holds slot 1, so
        // code that mixes the two up gives a visibly different number. The event is queued before
        // the advance that delivers it.
        room->events.push_back(net::JoinedRoom{{{2, "two"}, {1, "me"}, {3, "three"}}, 2});
        backend.advance(0.05);
        // Cleared last, after the join has been handled, so counts in the test start at zero.
        // Flags kept by the recorders are not reset.
        log.lines.clear();
    }
    Scene& scene() { return engine.scene(); }
    // Dereferences the lookup, so it may only be called while a LaunchManager is in the scene.
    // endpoint() hands out the pointer instead, because a test may have left the endpoint out.
    LaunchManager& launch() { return *LaunchManager::of(scene()); }
    MultiplayerManager* endpoint() { return MultiplayerManager::of(scene()); }
};

}  // namespace gw::test

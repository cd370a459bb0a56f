// Resync: the resynchronisation and reconnect of an online match, and what the app's pause
// and resume mean online. A device that was paused, lost its connection or missed messages
// stops playing, comes back into the room as the same actor when it has to, asks the others
// for the match state ("RequestedSyncData") and rebuilds its match from the first answer that
// fits ("GetSyncData"); after 15 s without one it gives the match up. It sits on the
// controller object beside GameController, whose MatchState it carries (Snapshot on the
// answering device, Restore on the asking one) and whose fields it leaves to it.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "match/match_state.h"
#include "online/online_links.h"

namespace gw {

class GameController;
class LaunchManager;

namespace resync_names {
inline constexpr std::string_view kRefreshRejoinCircle = "RefreshRejoinCircle";
inline constexpr std::string_view kStartSynchronisation = "StartSynchronisation";
inline constexpr std::string_view kShowReconnectingPanel = "ShowReconnectingPanel";
inline constexpr std::string_view kCancelSynchronisation = "CancelSynchronisation";
inline constexpr std::string_view kConnectAfterPause = "ConnectAfterPause";
}  // namespace resync_names

/// The match state as "GetSyncData" carries it, and back; nullopt for a state whose lists do
/// not read.
SyncData EncodeMatchState(const MatchState& state, int requestedPlayer, int requestedTime);
std::optional<MatchState> DecodeMatchState(const SyncData& data);

class Resync : public ComponentOf<Resync> {
  public:
    std::string_view typeName() const override { return "Resync"; }

    // ---- Constants ----
    static constexpr float kRejoinCircleStep = 0.1f;
    static constexpr float kAskAgain = 1.0f;
    static constexpr float kShowPanelAfter = 0.5f;
    static constexpr float kGiveUpAfter = 15.0f;
    static constexpr std::chrono::milliseconds kFarewellLimit{1000};  ///< real time

    // ---- Wiring ----
    GameObject* reconnectingPanel = nullptr;
    GameObject* noConnection_Reconnect = nullptr;  ///< "No Internet Connection!" on the panel
    std::vector<GameObject*> rejoinCircle;         ///< the dots, 30 x 90 the highlighted one

    // ---- State ----
    bool isReconnecting = false;
    bool isSynchronising = false;
    /// Game time the running reconnection started; -1 when none.
    double reconnectionStartedAt = -1;
    /// How long the last finished reconnection took (seconds, game time), from its start and
    /// from its first request for the match state (the device able to ask); -1 before one.
    double lastResyncSeconds = -1;
    double lastAnswerSeconds = -1;
    int resyncCount = 0;
    int givenUpCount = 0;

    // ---- Reconnecting (the match controller's operations) ----
    void StartReconnecting();
    void ShowReconnectingPanel();
    void RefreshRejoinCircle();
    void StartSynchronisation();
    /// Answers "RequestedSyncData" with the local match state.
    void SendSyncData(int requestedPlayer, int requestedTime);
    /// "GetSyncData" as this device would send it. While the turn passes after a miss or a
    /// skip it names the turn that follows, with a fresh turn's time.
    SyncData BuildSyncData(int requestedPlayer, int requestedTime) const;
    /// Takes the first fitting answer while synchronising.
    void ReceiveSyncData(const SyncData& d);
    void Synchronise(const SyncData& d);
    void FinishSynchronisation();
    void CleanSynchronisation();
    void CancelSynchronisation();
    /// A skip dropped while reconnecting. When the state taken afterwards still has that slot
    /// in turn and has not counted the skip yet, it was built before the skip, and the skip is
    /// applied once the match is rebuilt. A state from a device that does not send its skips
    /// counts as built before the skip when it is no newer than the skip's clock. (Old skips
    /// replayed from the room's buffer after a rejoin are counted in the state, and carry old
    /// clocks.)
    /// A skip that says how many card turns its sender had applied is applied only when the
    /// state has as many.
    void KeepSkip(int oldPlayer, int skippedPlayerCounter, int timerCount, int cardTurns = -1);

    // ---- The app and the connection ----
    /// The app went to the background (true) or came back (false).
    void CheckOnPausedGame(bool isPaused);
    /// The app quits. During an online match the device leaves as a player leaving for the
    /// menus does ("PlayerExitedGame", then out of the room) and disconnects, waiting up to
    /// kFarewellLimit for it to go out, so the others see it leave at once rather than
    /// after the grace time of a lost connection.
    void CheckOnQuittingApp();
    /// Leaves the lobby, disconnects, clears hasBeenConnected.
    void Disconnect();

    // ---- Component ----
    void awake() override;
    void onApplicationPause(bool paused) override { CheckOnPausedGame(paused); }
    void onApplicationQuit() override { CheckOnQuittingApp(); }
    void describe(FieldWriter& out) const override;

    /// The scene's Resync (on the object tagged "GameController"), or nullptr.
    static Resync* of(Scene& scene);

  private:
    GameController* gc() const;
    LaunchManager* launch() const;
    bool isReachable() const;
    void resetRejoinCircle();
    void message(const std::string& key);
    void connectWhenClosed();
    GameController* gc_ = nullptr;
    mutable Ref<LaunchManager> launch_;  // found once
    double firstAskedAt_ = -1;
    int keptSkipPlayer_ = -1, keptSkipCounter_ = -1, keptSkipClock_ = -1, keptSkipTurns_ = -1;
    bool stateCountedSkips_ = false;  // the state taken carried its skips and lazy counts
};

/// Puts Resync on the scene's controller object (the online match's owners hand it the
/// resynchronisation calls). Null without a controller.
Resync* wireResync(Scene& scene);

}  // namespace gw

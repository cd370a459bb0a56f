// OnlineLinks: the seam the online layer shares with the scene (saved data, sound, translator)
// and the calls that leave it, one small owner per part: the screens (navigation, message
// panel, connecting window), the lobby on the setup screen, the match controller, the result
// screen's rematch, the quick chat, plus the UTC clock, the name filter and the random source.
// The owners' defaults do nothing visible; the main-scene wiring gives the seam and replaces
// each owner with one that calls the real one.
#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "match/scene_seam.h"

namespace gw {

/// Screen navigation, the message panel and the connecting window.
class OnlineScreens {
  public:
    virtual ~OnlineScreens() = default;
    // ---- Navigation (animated, online switch) ----
    virtual void OpenOnlineMenu() {}
    virtual void OpenTitleScreen() {}
    virtual void OpenSetupScreen() {}
    /// Opens the online menu at once (after a reload following an online match).
    virtual void OpenOnlineMenuSofort() {}
    virtual void CheckIfOnlineMenuStillNotOpen() {}
    virtual void ShowDontTouchPanel() {}
    // ---- Message panel ----
    /// `text` is already translated.
    virtual void ShowMessage(const std::string& /*text*/, bool /*warning*/) {}
    /// The online menu's own cancel of a pending join (its input and buttons).
    virtual void CancelJoiningRoom() {}
    // ---- Connecting window ----
    virtual void ShowIsConnectingWindow(const std::string& /*key*/) {}
    virtual void CloseIsConnectedWindow() {}
    virtual void ConnectionSuccess() {}
    virtual void CancelConnectionSoCLoseIsConnectionWindow() {}
    virtual bool isConnectingPanelShown() { return false; }
    // ---- Back from the background ----
    /// A new short clipboard text (a shared room code) goes into the join field.
    virtual void AfterAppWasPausesPasteRoomName() {}
    /// The screens are in online mode (the online menu or lobby, or on the way there).
    virtual bool isOnlineScreens() { return false; }
    // ---- Joining at start ----
    /// The title screen shows and takes touches: the splash and the tutorial are over.
    virtual bool isTitleScreenReady() { return false; }
    /// The online menu shows, with no switch under way.
    virtual bool isOnlineMenuReady() { return false; }
    // ---- Loading spinner (over the screens and the match) ----
    virtual void ActivateLoadingPanel() {}
    virtual void DeactivateLoadingPanel() {}
};

/// The online lobby on the setup screen: what the connection's events ask of it, and the
/// receivers of the lobby's messages.
class OnlineLobby {
  public:
    virtual ~OnlineLobby() = default;
    // ---- Reactions to the room's events ----
    virtual void CallOnlinePrepareMenu(bool /*isFriendsGame*/) {}
    virtual void CancelKickingPlayer() {}
    virtual void OnlinePlayerJoined(const std::string& /*name*/) {}
    virtual void OnlinePlayerLeft(int /*actorNumber*/) {}
    virtual void SendPlayersAvatarImage() {}
    virtual void SendMemoBackcard() {}
    virtual void SendMemoPack() {}
    virtual void ChooseRandomMemoPack(bool /*isSent*/) {}
    virtual void ChangeToRandomMode(bool /*isRandom*/) {}
    virtual void RefreshMemoPreviews(int /*memoPack*/) {}
    virtual void StartRandomGame() {}
    /// Every slot's computer strength becomes Medium.
    virtual void ResetKIDifficulties() {}
    // ---- The lobby's state, for bringing a newcomer up to date ----
    virtual bool isKI(int /*slot*/) { return false; }
    virtual int kiDifficulty(int /*slot*/) { return 2; }
    virtual std::string playerName(int /*slot*/) { return {}; }
    virtual int gameSize() { return 1; }
    virtual bool isRandomMode() { return false; }
    virtual int memoPack() { return 0; }
    /// The setup screen is in online mode (the lobby); false leaves it (after a pause).
    virtual bool isOnlineGame() { return false; }
    virtual void SetOnlineGame(bool /*isOnline*/) {}
    // ---- Receivers of the lobby's messages (arguments already checked) ----
    virtual void ChangeGameSizeButtons(int /*size*/) {}
    virtual void ChangeKIPlayer(int /*anzahl*/) {}
    virtual void AddKI(int /*slot*/) {}
    virtual void RemovePlayer(int /*slot*/) {}
    virtual void ChangePlayersNameTxt(int /*slot*/, const std::string& /*name*/) {}
    virtual void ChangeKIDificulty(int /*slot*/, int /*difficulty*/) {}
    virtual void ReceivePlayersAvatarImage(int /*p*/, int /*avatarNr*/) {}
    virtual void ReveicePlayersLevel(int /*p*/, int /*level*/) {}
    virtual void ReceiveMemoBackcards(int /*backCard*/) {}
    virtual void RefreshBackgroundImages(int /*background*/) {}
    virtual void ReceiveRandomNormalMemos(bool /*isRandom*/) {}
    virtual void ReceiveMemoPack(int /*memoPack*/) {}
    virtual void StartOnlineMatch() {}
};

/// The match state carried by "GetSyncData", in argument order.
struct SyncData {
    int p_Turn = 0, memosAufgedeckt = 0, memosAufgedecktThisGame = 0, memosAufgedecktThisRound = 0,
        timerRound = 0;
    std::string memosRight, playerScores, sPlayerTimeOut, sMemosAufgedeckt;
    int timerCount = 0, requestedPlayer = 0, requestedTime = 0;
    std::string queMemo, queMemo_ID, queMemo_PTurn;
    /// Beyond the fifteen: the skips and expiries as of this state (bar form: skips applied,
    /// the lazy count of slots 0-3, 1 when the turn named has expired here already). Empty
    /// from a device that sends only fifteen.
    std::string turnTimer;
};

/// The match controller, its turn timer and result screen. Receivers get
/// messages that passed their staleness rule.
class OnlineMatch {
  public:
    virtual ~OnlineMatch() = default;
    // ---- State ----
    virtual bool isOnlineGame() { return false; }
    virtual bool isReconnecting() { return false; }
    virtual bool isSynchronising() { return false; }
    virtual int playerInTurn() { return 0; }
    virtual bool isMatchFinished() { return false; }
    /// Cards on the board; 0 before the deal.
    virtual int cardCount() { return 0; }
    /// Skips applied in the match (-1 before the first).
    virtual int skipCounter() { return -1; }
    // ---- Connection events ----
    virtual void RemovePlayerWithActorNumber(int /*actor*/) {}
    virtual void ReAddPlayerWithActorNumber(int /*actor*/) {}
    virtual void StartReconnecting() {}
    // ---- Dealing ----
    virtual void SetOnlinePlayerTurnZaehler(int /*r*/) {}
    virtual void SetOnlineRCounts(const std::array<int, 63>& /*rCounts*/) {}
    virtual void SetOnlineMemorieIndexers(const std::array<int, 63>& /*indexers*/) {}
    // ---- Turns ----
    virtual void DeckeAufMemory(int /*id*/, int /*pTurn*/, int /*memosAufgedeckt*/,
                                int /*timerCount*/) {}
    virtual void PleaseSynchronise(int /*p*/, int /*memosAufgedeckt*/) {}
    virtual void Reduce_Timer(int /*timerCount*/, int /*pTurn*/) {}
    virtual void IncreaseTimer() {}
    /// `cardTurns`: the card turns the sender had applied when the turn expired; -1 from a
    /// device that does not send them.
    virtual void SkipPlayer(int /*oldPlayer*/, int /*skippedPlayerCounter*/, int /*timerCount*/,
                            int /*cardTurns*/) {}
    /// A skip that arrived while reconnecting: not applied now, perhaps after the match state
    /// is rebuilt (when that state was built before the skip).
    virtual void KeepSkipWhileReconnecting(int /*oldPlayer*/, int /*skippedPlayerCounter*/,
                                           int /*timerCount*/, int /*cardTurns*/) {}
    // ---- Resynchronisation, leaving ----
    virtual void SendSyncData(int /*requestedPlayer*/, int /*requestedTime*/) {}
    virtual void ReceiveSyncData(const SyncData& /*data*/) {}
    /// Takes a slot out of the match (the match controller's removal).
    virtual void RemovePlayer(int /*slot*/) {}
    /// The master's decision that a departed player's grace time ran out, in the relay's order.
    virtual void RemovePlayerAfterTime(int /*slot*/) {}
};

/// The result screen's rematch and leaving (MenuGameFinish). Receivers get messages that
/// passed their staleness rule.
class OnlineResult {
  public:
    virtual ~OnlineResult() = default;
    virtual void PlayerStartedRematching(int /*player*/) {}
    /// The local player has asked for the rematch of the current match.
    virtual bool hasAskedForRematch() { return false; }
    virtual void RematchJustStarted() {}
    /// "Rematch" arrived from the slot-0 device (it may now start here).
    virtual void Rematch() {}
    /// The slot-0 device's new board arrived while a rematch waited for it.
    virtual void StartRematch() {}
    virtual void PlayerExitedGame(int /*slot*/) {}
    /// Refuses the rematch (and leaves the room once the match is over).
    virtual void NotAbleToRematch() {}
    /// A call of this device may have been lost after the match: a rematch request it made,
    /// and that nothing has followed yet, goes to the others again.
    virtual void AskForRematchAgain() {}
};

/// The quick chat. `actor` is the sender as the relay stamped it; the numbers are in range.
class OnlineChat {
  public:
    virtual ~OnlineChat() = default;
    virtual void ReceiveChat(int /*actor*/, int /*p*/, int /*productNr*/, int /*chatNr*/) {}
};

/// The seam (given by the wiring; LaunchManager asserts it when it wakes), the owners of the
/// calls above, the clock, the name filter and the random source.
struct OnlineLinks : SceneSeam {
    std::shared_ptr<OnlineScreens> screens = std::make_shared<OnlineScreens>();
    std::shared_ptr<OnlineLobby> lobby = std::make_shared<OnlineLobby>();
    std::shared_ptr<OnlineMatch> match = std::make_shared<OnlineMatch>();
    std::shared_ptr<OnlineResult> result = std::make_shared<OnlineResult>();
    std::shared_ptr<OnlineChat> chat = std::make_shared<OnlineChat>();
    /// The current UTC time; tests set their own.
    std::function<std::tm()> utcNow = [] {
        const std::time_t t = std::time(nullptr);
        std::tm out{};
        gmtime_r(&t, &out);
        return out;
    };
    /// The name filter (room names). Default: everything is allowed.
    std::function<bool(std::string_view)> isNameAllowed = [](std::string_view) { return true; };
    /// A uniform integer in [a, b).
    std::function<int(int, int)> range =
        [engine = std::make_shared<std::mt19937>(std::random_device{}())](int a, int b) {
            if (b <= a) return a;
            return std::uniform_int_distribution<int>(a, b - 1)(*engine);
        };
};

}  // namespace gw

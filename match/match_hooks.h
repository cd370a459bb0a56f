// MatchHooks: the match's calls into the rest of the game (the setup and result screens, the
// menu, online play, the tutorial, rewards) and the seam it shares with every subsystem (saved
// data, sound, translator). Each owner is a small class whose defaults do nothing visible, so
// a match runs on its own; the scene wiring replaces an owner with one that talks to the real
// component.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "audio/game_sound.h"
#include "engine/component.h"
#include "match/scene_seam.h"
#include "profile/profile_data.h"
#include "text/translator.h"

namespace gw {

// ---------------------------------------------------------------------------------------
// Random numbers
// ---------------------------------------------------------------------------------------

/// The one random source of a match: boards, sets, first turn and computer choices.
/// Seeded explicitly in tests and tools, so a seed always deals the same match.
class MatchRandom {
  public:
    explicit MatchRandom(std::uint32_t seed = std::random_device{}()) : engine_(seed) {}
    virtual ~MatchRandom() = default;
    void seed(std::uint32_t s) { engine_.seed(s); }
    /// A uniform integer in [a, b); a when the range is empty.
    virtual int Range(int a, int b);

  private:
    std::mt19937 engine_;
};

// ---------------------------------------------------------------------------------------
// Owners of the calls (defaults: nothing visible)
// ---------------------------------------------------------------------------------------

/// What the setup screen hands to the match (PrepareMenu).
class MatchPrepareMenu {
  public:
    virtual ~MatchPrepareMenu() = default;
    bool isOnlineGame = false;  ///< the menus are in online mode
    bool isRandomMode = false;  ///< offline: play with a random owned pack
    int memoPack = 0;           ///< online: the pack agreed in the lobby
    int memoBackCard = 0;       ///< online friends' room: the host's card back
    /// Avatar picture of each slot.
    std::array<std::string, 4> avatarImages{"🦊", "🐼", "🐸", "🦉"};
    /// Starts a match again (the rematch); default: nothing.
    virtual void StartGame() {}
};

/// The result screen and the pause button (MenuGameFinish).
class MatchResultScreen {
  public:
    virtual ~MatchResultScreen() = default;
    GameObject* pauseButton = nullptr;      ///< set by the match screen
    std::array<bool, 4> playersIsExited{};  ///< online: the slot left the finished match
    virtual void CallMenu() {}
    /// Online: slot `p` is out of the match (its score card greys, no rematch with it).
    virtual void PlayerExitedGame(int /*p*/) {}
    /// Online: this match cannot be played again (too few players, the local one removed).
    virtual void NotAbleToRematch() {}
    /// The pause button was pressed. Default: toggles a plain pause of game time.
    virtual void OpenPauseMenu(Component& caller);
};

/// The menu and back key (Menu).
class MatchMenu {
  public:
    virtual ~MatchMenu() = default;
    GameObject* mainPanel = nullptr;
    virtual void BackButtonWasPressed() {}
};

/// Shop data: the card backs by index (ShopData.memo_Backcards).
class MatchShopData {
  public:
    virtual ~MatchShopData() = default;
    std::vector<std::string> memo_Backcards{"@back/0", "@back/1", "@back/2", "@back/3", "@back/4"};
};

/// The tutorial's part in a match.
class MatchTutorial {
  public:
    virtual ~MatchTutorial() = default;
    virtual void MemoCardWurdeAufgedeckt() {}
    virtual void MemoCardRightAufgedeckt() {}
    virtual bool IsSkipTutorialPanelOpened() { return false; }
};

/// Levels, rewards and the store review (LevelManager, PlayerReward, ReviewController).
class MatchRewards {
  public:
    virtual ~MatchRewards() = default;
    virtual int GetEarnedXP(bool /*hasWin*/, int /*score*/) { return 0; }
    virtual int GetEarnedCoins(bool /*hasWin*/, int /*score*/) { return 0; }
    virtual void SaveAllData(int /*xp*/, int /*coins*/) {}
    virtual void RateApp() {}
};

/// Online play: the networking service, remote calls, the turn timer and the
/// resynchronisation. Default: an offline device; every send goes nowhere.
class MatchOnline {
  public:
    virtual ~MatchOnline() = default;
    // Networking service
    virtual int LocalPlayerListPosition() { return 0; }
    virtual bool IsConnectedAndReady() { return false; }
    virtual bool IsNetworkReachable() { return true; }
    virtual bool HasMultiplayerManager() { return false; }
    /// The match ended (master): a player who drops now leaves the room at once, and the room
    /// forgets the match's buffered calls, so the result screen's own calls have room.
    virtual void EndMatchInRoom() {}
    /// A remote call with a text of draws and the message clock ("GetRCount", "GetMemories").
    virtual void SendDraws(std::string_view /*rpc*/, const std::string& /*text*/,
                           int /*timerCountGame*/) {}
    /// Slot 0's first-turn draw for the others ("GetOnlineRandomTurnZaehler").
    virtual void SendRandomTurnZaehler(int /*r*/) {}
    /// The steps after the first turn is chosen (quick chat ...).
    virtual void OnlineMatchStarted() {}
    // Turn messages, relayed to every device in one order; nothing goes without an endpoint
    virtual void SendDeckeAufMemory(int /*id*/, int /*pTurn*/, int /*memosAufgedeckt*/,
                                    int /*timerCount*/) {}
    virtual void SendPleaseSynchronise(int /*p*/, int /*memosAufgedeckt*/) {}
    virtual void SendReduceTimer(int /*timerCount*/, int /*pTurn*/) {}
    virtual void SendIncreaseTimer(int /*timerCount*/) {}
    /// `cardTurns`: the card turns applied here when the turn expired.
    virtual void SendSkipPlayer(int /*oldPlayer*/, int /*skippedPlayersCounter*/,
                                int /*timerCount*/, int /*cardTurns*/) {}
    /// The master's decision that a departed slot's grace time ran out.
    virtual void SendRemovePlayerAfterTime(int /*slot*/) {}
    /// This device is the room's master client (it decides for departed and idle players).
    virtual bool IsMasterClient() { return false; }
    // The room
    virtual bool IsInRoom() { return false; }
    /// The local player is out of the match: leave the room without the "Disconnected!" notice.
    virtual void LeaveRoomAfterRemoval() {}
    /// A notice in the message panel; `text` is already translated.
    virtual void ShowMessage(const std::string& /*text*/) {}
    // Resynchronisation and connection
    virtual bool isSynchronising() { return false; }
    virtual bool isReconnecting() { return false; }
    virtual void StartReconnecting() {}
    virtual bool isCancelingConnection() { return false; }
    virtual void BackToOnlineTitle() {}
    virtual void DeactivateLoadingPanel() {}
};

// ---------------------------------------------------------------------------------------
// The component
// ---------------------------------------------------------------------------------------

/// On the controller object. Owners are shared, so copies of the object share them.
class MatchHooks : public ComponentOf<MatchHooks>, public SceneSeam {
  public:
    std::string_view typeName() const override { return "MatchHooks"; }

    // The seam (saved, sound, translator) comes from the wiring; never null after it.

    // ---- Owners ----
    std::shared_ptr<MatchRandom> random = std::make_shared<MatchRandom>();
    std::shared_ptr<MatchPrepareMenu> prepareMenu = std::make_shared<MatchPrepareMenu>();
    std::shared_ptr<MatchResultScreen> resultScreen = std::make_shared<MatchResultScreen>();
    std::shared_ptr<MatchMenu> menu = std::make_shared<MatchMenu>();
    std::shared_ptr<MatchShopData> shopData = std::make_shared<MatchShopData>();
    std::shared_ptr<MatchTutorial> tutorial = std::make_shared<MatchTutorial>();
    std::shared_ptr<MatchRewards> rewards = std::make_shared<MatchRewards>();
    std::shared_ptr<MatchOnline> online = std::make_shared<MatchOnline>();

    /// The hooks of the scene's controller object (tag "GameController"). A scene without
    /// them is a wiring mistake: it asserts (in release: an inert set that saves nothing).
    static MatchHooks& of(Scene& scene);

    /// Asserts that the wiring gave the seam.
    void awake() override;
};

}  // namespace gw

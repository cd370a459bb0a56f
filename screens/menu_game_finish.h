// MenuGameFinish: one panel that is the pause menu during a match and the result screen
// after it: the highscore table of single-player matches, the table of scores and win
// tallies with its banner, the music, leaving by reloading the main scene, and the rematch:
// offline at once; online in a friends' room once every present player asked (or 5 s after
// two did), decided by the slot-0 device, with per-slot marks of who asked and who left.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/component.h"

namespace gw {

class GameController;
class Konfetti;
class Menu;
class PrepareMenu;
class ScreenHooks;

class MenuGameFinish : public ComponentOf<MenuGameFinish> {
  public:
    std::string_view typeName() const override { return "MenuGameFinish"; }

    // ---- Fields (set by the wiring) ----
    GameObject* menuGameFinish = nullptr;
    GameObject* singlePlayerScorePanel = nullptr;
    std::array<GameObject*, 4> rankTexts{}, playerNamesSinglePlayer{}, scoreTextsSinglePlayer{},
        failTexts{}, timeTexts{};
    std::array<std::array<GameObject*, 5>, 4>
        zeilenSinglePlayer{};  ///< zeile1SinglePlayer ... zeile4SinglePlayer
    GameObject* multiplayerScorePanel = nullptr;
    std::array<GameObject*, 4> playerNames{}, scoreTxts{}, winningsTxt{}, avatarImages{};
    GameObject* winnerPanel = nullptr;
    GameObject* winnerTxt = nullptr;
    GameObject* pauseButton = nullptr;
    GameObject* rematchButton = nullptr;
    GameObject* rematchTxt = nullptr;
    GameObject* menuTxt = nullptr;
    GameObject* kiMemoryButton = nullptr;       ///< pause of an offline match: the memory marks
    GameObject* missedChancesButton = nullptr;  ///< result screen: the replay of the match
    Konfetti* konfetti = nullptr;  ///< bursts over the result screen on a new highscore

    // ---- Rematch and leaving ----
    std::array<GameObject*, 4> playerRematchPanels{}, playerRematchTxts{};  ///< per-slot marks
    GameObject* remtachSchaffriert = nullptr;   ///< the hatching over an unusable rematch button
    std::array<bool, 4> playersIsRematching{};  ///< the slot asked for the rematch of this match
    std::array<bool, 4> playersIsExited{};      ///< the slot left (result screen, room or match)
    bool isRematching = false;                  ///< a rematch is starting (0.05 s)
    bool allowRematching = false;  ///< the slot-0 device started it; lets this device follow
    bool hasCheckedIfEnoughPlayersToRematch = false;  ///< the 5 s check found enough players
    bool rematchHasAlreadyStarted = false;  ///< missed the rematch; never cleared in this scene
    bool isNotAbleToRematch = false;        ///< no rematch for this device

    // ---- Operations ----
    void CallMenu();
    bool CheckIfMenuIsSchonOpen() const;
    void Pause();
    void HidePauseMenu();
    void Menu();
    void LoadScene();
    void Rematch();
    void StartRematch();
    void SetButtonHasBeenTouchedToFalse();
    /// Switches the marks of what the computers remember, as the settings screen does.
    void ToggleKIMemory();
    /// Replays the finished match, stopping at its missed chances.
    void OpenMissedChances();

    // ---- Rematch and leaving (online) ----
    /// Marks a slot as asking; slot 0's marks carry its computer opponents.
    void PlayerStartedRematching(int _player);
    /// Whether every present human asked; otherwise arms the 5 s check on the slot-0 device.
    bool IsEnoughPlayersToRematch();
    void CheckIfEnoughPlayersToRematch();
    /// Marks a slot as gone ("Left!"); slot 0 takes its computer opponents with it.
    void PlayerExitedGame(int _player);
    void CheckIfRemtachButtonCouldBePossible();
    void CheckForAllRematchAnimations();
    /// The result panel has finished opening: the marks, whose animators start only now that
    /// they show, open for every slot that asked or is gone.
    void ResultPanelOpened();
    /// Refuses the rematch; once the match is over the button goes dim and the room is left.
    void NotAbleToRematch();
    /// The slot-0 device started without the local player.
    void RematchJustStarted();
    /// The room may have refused the local player's request: while nothing has followed it,
    /// it goes to the others again, past the room's buffer.
    void AskForRematchAgain();
    void SetRematchingFalse();
    /// Destroys the cards and the computer opponents.
    void ClearAll();

    // ---- The leave-match panel ----
    GameObject* reallyExitGamePanel = nullptr;
    void CallReallyWantToExitPanel();
    void CloseReallyWantToExitPanel();
    void MenuGameFinishCallReallyWantToExit();

    // ---- Component ----
    void awake() override;
    void describe(FieldWriter& out) const override;

  private:
    void multiplayerTable(bool finished);
    void highscoreTable(bool finished);
    void setLabels(const char* first, const char* second);
    /// The pause button's picture: pause while the match runs, play while it stands.
    void showPauseIcon(bool paused);
    void touchGuard();
    void playWin();
    void playLose();
    bool isFinished() const;
    bool isOnline() const;
    int myOnlineTurn() const;
    int readyPlayers() const;
    /// Opens (isRematch) or closes (isReset) a slot's mark; the other trigger is dropped.
    void triggerMark(int slot, bool open);
    void markAsking(int slot);
    void markGone(int slot);
    /// The match controller's removal, which marks the slot as gone here too.
    void removeFromMatch(int slot);
    void showMessage(std::string_view key);

    Ref<GameController> gc_;
    Ref<PrepareMenu> prepareMenu_;
    Ref<gw::Menu> menu_;
    ScreenHooks* hooks_ = nullptr;
};

}  // namespace gw

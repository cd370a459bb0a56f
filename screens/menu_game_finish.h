// MenuGameFinish: one panel that is the pause menu during a match and the result screen
// after it: the highscore table of single-player matches, the table of scores and win
// tallies with its banner, the music, leaving by reloading the main scene, and the rematch.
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

    // Online rematch state (kept here so the online layer can drive it).
    bool isRematching = false;
    bool rematchHasAlreadyStarted = false;
    bool isNotAbleToRematch = false;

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

    Ref<GameController> gc_;
    Ref<PrepareMenu> prepareMenu_;
    Ref<gw::Menu> menu_;
    ScreenHooks* hooks_ = nullptr;
};

}  // namespace gw

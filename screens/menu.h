// Menu: the four screens of the main scene (title, online menu, setup, shop), the animated
// and the immediate switch between them with the touch block, the clean-up on leaving and
// the preparation on arriving at a screen, the table pictures, and the match-start animation.
// MenuUIs relays the events that the screens' animations fire at their ends.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/component.h"

namespace gw {

class GameController;
class News;
class PrepareMenu;
class ScreenHooks;
class SettingsMenu;
class Stats;
class VSPanel;

class Menu : public ComponentOf<Menu> {
  public:
    std::string_view typeName() const override { return "Menu"; }

    // ---- Fields (set by the wiring) ----
    GameObject* menu_Panel = nullptr;
    GameObject* mainPanel = nullptr;
    GameObject* dontTouchPanel = nullptr;
    GameObject* tempDontTouchPanel = nullptr;
    GameObject* title_Screen_Panel = nullptr;
    GameObject* game_Prepare_Panel = nullptr;
    GameObject* online_Menu_Panel = nullptr;
    GameObject* shop_Panel = nullptr;
    GameObject* upComingOpenScreen = nullptr;
    GameObject* currentScreen = nullptr;
    GameObject* startGameBackgrounds = nullptr;
    bool isOnline = false;
    GameObject* backGroundImage = nullptr;
    GameObject* tableBlankedImage = nullptr;
    GameObject* tableObjectsImage = nullptr;

    /// The table pictures by background index (ShopData's backgrounds, tables, table_Objects).
    std::vector<std::string> backgrounds{"@background/0", "@background/1", "@background/2"};
    std::vector<std::string> tables{"@table/0", "@table/1", "@table/2"};
    std::vector<std::string> table_Objects{"@tableObjects/0", "@tableObjects/1", "@tableObjects/2"};

    // ---- Switching ----
    void OpenOfflineScreen(GameObject* _openScreen);
    void OpenOfflineScreen(GameObject* _openScreen, bool isSofort);
    void OpenOnlineScreen(GameObject* _openScreen);
    void OpenOnlineScreen(GameObject* _openScreen, bool isSofort);
    /// The switch: ignored when _openScreen is already the target or the current screen.
    void OpenScreen(GameObject* _openScreen, bool _isOnline, bool isSofort);
    void CloseCurrentScreen();
    /// The closing animation has ended: the target opens and becomes current.
    void ScreenClosed();
    void OpenSofortNewScreen();
    void DeactivateTempTouchPanel();
    /// Back from the shop: to the online menu when online, else to the title screen.
    void BackPrepareMenu();
    void CheckIfOnlineMenuStillNotOpen();

    // ---- Table and match start ----
    /// Sets the three table pictures; -1 takes the player's own background.
    void RefreshBackgroundImages(int _onlineBackground);
    void StartGame();
    void FinishAnimStartGame();
    /// The start trigger of a background: "isStarting" + two digits of index + 1.
    static std::string StartTrigger(int backgroundIndex);

    // ---- Component ----
    void awake() override;
    void describe(FieldWriter& out) const override;

  private:
    void playSound(void (*play)(class SoundController&));
    void resetTrigger(GameObject* screen, const char* trigger);
    void setTrigger(GameObject* screen, const char* trigger);

    Ref<PrepareMenu> prepareMenu_;
    Ref<SettingsMenu> settingsMenu_;
    Ref<Stats> stats_;
    Ref<News> news_;
    Ref<VSPanel> vsPanel_;
    Ref<GameController> gc_;
    ScreenHooks* hooks_ = nullptr;
};

/// Relays animation events of its object to the menus' components.
class MenuUIs : public ComponentOf<MenuUIs> {
  public:
    std::string_view typeName() const override { return "MenuUIs"; }

    void ObjectClosed();
    void ObjectOpened();
    void PauseMenuClosed();
    void StartGameAnimFinished();
    void PlayerRewardClosed();
    void StartExplosionAnim();
    void CloseVSPanel();
    void DisableAnimator();

    /// Registers every relay as a message handler of its object.
    void awake() override;

  private:
    ScreenHooks* hooks_ = nullptr;  ///< found when it wakes
    GameObject* controller() const;
};

}  // namespace gw

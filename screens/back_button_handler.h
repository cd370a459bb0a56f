// BackButtonHandler: what the back key does on every screen and in every state, in one
// fixed order of precedence; owns the quit panel.
#pragma once

#include <cstdint>

#include "engine/component.h"

namespace gw {

class GameController;
class Menu;
class MenuGameFinish;
class News;
class PrepareMenu;
class ScreenHooks;
class SettingsMenu;
class Stats;

class BackButtonHandler : public ComponentOf<BackButtonHandler> {
  public:
    std::string_view typeName() const override { return "BackButtonHandler"; }

    GameObject* reallyWantsToExitApplicationPanel = nullptr;

    void BackButtonWasPressed();
    void OpenReallyWantsToExitAppPanel();
    void CloseReallyWantsToExitAppPanel();
    void CloseApplication();

    /// The back key went down this frame: handled once per frame, whether the key reaches
    /// us from our own step or through the match controller's.
    void OnBackKey();

    void onEnable() override;
    void update(float dt) override;

  private:
    void fetch();
    void playBack();

    bool fetched_ = false;
    std::uint64_t lastBackFrame_ = ~0ULL;
    Ref<Menu> _menu;
    Ref<GameController> gc;
    Ref<MenuGameFinish> _menuGameFinish;
    Ref<PrepareMenu> _prepareMenu;
    Ref<Stats> _statsPanel;
    Ref<News> _newsPanel;
    Ref<SettingsMenu> _settingsPanel;
    ScreenHooks* hooks_ = nullptr;
};

}  // namespace gw

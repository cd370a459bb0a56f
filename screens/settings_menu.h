// SettingsMenu: the settings panel of the title screen: music, sound and vibration toggles,
// the language button that steps through the five languages and re-translates every
// registered text at once, and the credits panel.
#pragma once

#include <string>

#include "engine/component.h"
#include "text/language.h"

namespace gw {

class ScreenHooks;

class SettingsMenu : public ComponentOf<SettingsMenu> {
  public:
    std::string_view typeName() const override { return "SettingsMenu"; }

    // ---- Fields (set by the wiring) ----
    GameObject* settingsMenu = nullptr;
    GameObject* creditsPanel = nullptr;
    GameObject* musicIcon = nullptr;
    GameObject* soundIcon = nullptr;
    GameObject* languageIcon = nullptr;
    GameObject* vibrateOffObj = nullptr;
    GameObject* musicButton = nullptr;
    GameObject* soundButton = nullptr;
    GameObject* vibrateButton = nullptr;
    GameObject* kiMemoryButton = nullptr;  ///< "Show what computers remember"
    GameObject* kiMemoryOffObj = nullptr;
    std::string musicOnSprite = "🎵", musicOffSprite = "🔇", soundOnSprite = "🔊",
                soundOffSprite = "🔈";
    std::string englishSprite = "🇬🇧", frenchSprite = "🇫🇷", germanSprite = "🇩🇪",
                italianSprite = "🇮🇹", spanishSprite = "🇪🇸";
    int isMusicOn = 1, isSoundOn = 1, isVibrationOn = 1;
    int isKIMemoryShown = 0;  ///< off by default
    Language language = Language::english;

    // ---- Operations ----
    void RefreshSettings();
    void MusicOnOff(bool isToggle);
    void SoundOnOff(bool isToggle);
    void VibrationOnOff(bool isToggle);
    /// The marks of what the computer opponents remember; the match in play follows at once.
    void KIMemoryOnOff(bool isToggle);
    void ChangeLanguage(bool isToggle);
    void OpenMenu();
    void CloseMenu();
    bool IsSettingsMenuOpened() const;
    void OpenCreditsPanel();
    void CloseCreditsPanel();
    bool IsCreditsPanelOpened() const;

    // ---- Component ----
    void start() override;
    void describe(FieldWriter& out) const override;

  private:
    std::string flagOf(Language l) const;
    void playBack();
    ScreenHooks* hooks_ = nullptr;
};

}  // namespace gw

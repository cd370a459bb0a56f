/*
 * Keeps four switches and the language in step between the saved profile, the panel's icons and
 * colours, and the parts of the game that react at once. start() loads everything through
 * RefreshSettings, which then runs the same five setters that serve a toggle. In each setter,
 * isToggle true changes the value first, while false applies it as it stands; both ways write it
 * back and repaint. The hooks are fetched on first use, so a setter also works before start() has
 * run.
 */
#include "screens/settings_menu.h"

#include "audio/music_player.h"
#include "audio/sound_controller.h"
#include "engine/ui.h"
#include "match/memory_marks.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/ui_kit.h"
#include "text/translator.h"

namespace gw {

namespace {

const Color kOn = ui_kit::rgba(22, 219, 0);
const Color kOff = ui_kit::rgba(255, 35, 0);

void setSprite(GameObject* o, const std::string& s) {
    // A null object or one without an Image is skipped, so a panel may be wired without some of
    // its icons.
    if (auto* img = o ? o->getComponent<Image>() : nullptr) img->sprite = s;
}

}  // namespace

void SettingsMenu::start() {
    hooks_ = &ScreenHooks::of(scene());
    RefreshSettings();
}

void SettingsMenu::describe(FieldWriter& out) const {
    out.field("isMusicOn", isMusicOn);
    out.field("isSoundOn", isSoundOn);
    out.field("isVibrationOn", isVibrationOn);
    out.field("isKIMemoryShown", isKIMemoryShown);
    out.field("language", languageName(language));
}

std::string SettingsMenu::flagOf(Language l) const {
    switch (l) {
        case Language::english:
            return englishSprite;
        case Language::french:
            return frenchSprite;
        case Language::german:
            return germanSprite;
        case Language::italian:
            return italianSprite;
        case Language::spanish:
            return spanishSprite;
    }
    // Reached only if l holds a value outside the five enumerators; the English flag then stands
    // in.
    return englishSprite;
}

void SettingsMenu::playBack() {
    if (!hooks_) hooks_ = &ScreenHooks::of(scene());
    if (auto* s = hooks_->sound->effects()) s->PlayClickBackSound();
}

// All values are read before any is applied. Since the setters write back even with false, the
// first run also stores the defaults: music, sound and vibration 1, the memory marks 0, and
// English.
void SettingsMenu::RefreshSettings() {
    if (!hooks_) hooks_ = &ScreenHooks::of(scene());
    ProfileData& saved = *hooks_->saved;
    isMusicOn = saved.GetInt("Music", 1);
    isSoundOn = saved.GetInt("Sound", 1);
    isVibrationOn = saved.GetInt("Vibration", 1);
    isKIMemoryShown = saved.GetInt(MemoryMarks::kSettingKey, 0);
    // An unreadable saved language falls back to English, which the next write repairs.
    language = parseLanguage(saved.GetString("Language", "english")).value_or(Language::english);
    MusicOnOff(false);
    SoundOnOff(false);
    VibrationOnOff(false);
    KIMemoryOnOff(false);
    ChangeLanguage(false);
}

void SettingsMenu::MusicOnOff(bool isToggle) {
    if (!hooks_) hooks_ = &ScreenHooks::of(scene());
    // Only 1 counts as on. A saved 5 is drawn as off, a refresh writes it back as 5, and the next
    // toggle makes it 1.
    if (isToggle) isMusicOn = isMusicOn == 1 ? 0 : 1;
    (void)hooks_->saved->SetInt("Music", isMusicOn);
    const bool on = isMusicOn == 1;
    setSprite(musicIcon, on ? musicOnSprite : musicOffSprite);
    ui_kit::setColor(musicButton, on ? kOn : kOff);
    // Playback changes only on a real toggle. A refresh merely repaints, so reloading the settings
    // neither restarts nor stops the music.
    if (isToggle) {
        if (MusicPlayer* m = hooks_->sound->music()) {
            if (on)
                m->PlayMenuMusic();
            else
                m->StopPlayingMusic();
        }
    }
}

void SettingsMenu::SoundOnOff(bool isToggle) {
    if (!hooks_) hooks_ = &ScreenHooks::of(scene());
    if (isToggle) isSoundOn = isSoundOn == 1 ? 0 : 1;
    (void)hooks_->saved->SetInt("Sound", isSoundOn);
    // Unlike the music, nothing is started or stopped here: the flag is stored and drawn, and that
    // is all.
    setSprite(soundIcon, isSoundOn == 1 ? soundOnSprite : soundOffSprite);
    ui_kit::setColor(soundButton, isSoundOn == 1 ? kOn : kOff);
}

void SettingsMenu::VibrationOnOff(bool isToggle) {
    if (!hooks_) hooks_ = &ScreenHooks::of(scene());
    if (isToggle) isVibrationOn = isVibrationOn == 1 ? 0 : 1;
    (void)hooks_->saved->SetInt("Vibration", isVibrationOn);
    // This object marks the off state, so its visibility is the reverse of the setting: shown for
    // 0, hidden for 1.
    ui_kit::setActive(vibrateOffObj, isVibrationOn != 1);
    ui_kit::setColor(vibrateButton, isVibrationOn == 1 ? kOn : kOff);
}

void SettingsMenu::KIMemoryOnOff(bool isToggle) {
    if (!hooks_) hooks_ = &ScreenHooks::of(scene());
    if (isToggle) isKIMemoryShown = isKIMemoryShown == 1 ? 0 : 1;
    (void)hooks_->saved->SetInt(MemoryMarks::kSettingKey, isKIMemoryShown);
    ui_kit::setActive(kiMemoryOffObj, isKIMemoryShown != 1);
    ui_kit::setColor(kiMemoryButton, isKIMemoryShown == 1 ? kOn : kOff);
    // The scene may have no marks, in which case the setting is just saved. Otherwise they follow
    // on a refresh as well as on a toggle.
    if (MemoryMarks* marks = MemoryMarks::of(scene())) marks->SetShown(isKIMemoryShown == 1);
}

void SettingsMenu::ChangeLanguage(bool isToggle) {
    if (!hooks_) hooks_ = &ScreenHooks::of(scene());
    // Only a toggle steps on; ScreenshotController passes true for its right arrow.
    if (isToggle) language = nextLanguage(language);
    (void)hooks_->saved->SetString("Language", languageName(language));
    if (hooks_->translator) {
        // The translator needs the new language before it goes through the texts; in the other
        // order they would be translated into the previous one.
        hooks_->translator->SetLanguage(language);
        hooks_->translator->TranslateEverything();
    }
    setSprite(languageIcon, flagOf(language));
}

void SettingsMenu::OpenMenu() { ui_kit::setActive(settingsMenu, true); }

void SettingsMenu::CloseMenu() {
    ui_kit::setActive(settingsMenu, false);
    // The click sound belongs to closing; OpenMenu plays none.
    playBack();
}

bool SettingsMenu::IsSettingsMenuOpened() const { return ui_kit::isShown(settingsMenu); }

void SettingsMenu::OpenCreditsPanel() { ui_kit::setActive(creditsPanel, true); }

void SettingsMenu::CloseCreditsPanel() {
    ui_kit::setActive(creditsPanel, false);
    playBack();
}

bool SettingsMenu::IsCreditsPanelOpened() const { return ui_kit::isShown(creditsPanel); }

}  // namespace gw

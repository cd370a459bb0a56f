/*
 * Builds the title screen and the two panels that open over it, settings and credits. The builders
 * store the objects they make in fields of Menu and SettingsMenu, and each button calls a method
 * of one of those two when clicked, so all behaviour after building lies with them. The tutorial's
 * wiring later looks for the title's content and the settings card by object name and adds its own
 * buttons there, so a renamed screen or panel would lose them.
 */
#include "engine/engine.h"
#include "engine/look.h"
#include "engine/ui.h"
#include "screens/main_scene_screens.h"
#include "screens/menu.h"
#include "screens/screen_hooks.h"
#include "screens/settings_menu.h"
#include "screens/title_logo.h"
#include "screens/ui_kit.h"

namespace gw {

using namespace ui_kit;

namespace {

// The rows take musicOnSprite, soundOnSprite and englishSprite while they are built, so settings
// must hold these before the call. No saved state is read here: a row starts with the picture for
// "on", or for English, whatever the player chose earlier.
void buildSettingsPanel(Scene& scene, GameObject& c, SettingsMenu& settings) {
    GameObject* card = nullptr;
    GameObject& sm = modal(scene, c, "settingsMenu", {640, 680}, &card);
    settings.settingsMenu = &sm;
    label(scene, *card, "settingsTitle", "Settings", at(0.5f, 0, 600, 60, 0, 50), look::textHeading,
          look::ink, true)
        .bold = true;
    // Row centres are 85 units apart and a row is 72 high, which leaves 13 between two rows. The
    // icon's name is the button's name plus "Icon"; the child() lookups below rely on that suffix.
    auto toggleRow = [&](const std::string& name, const std::string& text, float y,
                         const std::string& icon) {
        Button& b = button(scene, *card, name, "", at(0.5f, 0, 520, 72, 0, y), look::quietButton);
        picture(scene, b.gameObject(), name + "Icon", icon, at(0, 0.5f, 56, 56, 44, 0));
        label(scene, b.gameObject(), name + "Txt", text, at(0.5f, 0.5f, 360, 60, 30, 0),
              look::textBody, look::ink, true);
        return &b;
    };
    Button* music = toggleRow("musicButton", "Music", 130, settings.musicOnSprite);
    settings.musicButton = &music->gameObject();
    settings.musicIcon = music->gameObject().child("musicButtonIcon");
    onClick(*music, settings, [&settings] { settings.MusicOnOff(true); });
    Button* sound = toggleRow("soundButton", "Sound Effects", 215, settings.soundOnSprite);
    settings.soundButton = &sound->gameObject();
    settings.soundIcon = sound->gameObject().child("soundButtonIcon");
    onClick(*sound, settings, [&settings] { settings.SoundOnOff(true); });
    Button* vib = toggleRow("vibrateButton", "Vibration", 300, "📳");
    settings.vibrateButton = &vib->gameObject();
    // The cross shares the icon's centre, 44 units from the button's left edge, and is made after
    // it, so it lies on top. At 40 units against 56 it leaves the icon's rim visible. SettingsMenu
    // gets the cross as an object of its own, where the music and sound rows hand over their icon
    // instead.
    settings.vibrateOffObj =
        &picture(scene, vib->gameObject(), "vibrateOffObj", "❌", at(0, 0.5f, 40, 40, 44, 0))
             .gameObject();
    onClick(*vib, settings, [&settings] { settings.VibrationOnOff(true); });
    Button* lang = toggleRow("languageButton", "Language", 385, settings.englishSprite);
    settings.languageIcon = lang->gameObject().child("languageButtonIcon");
    onClick(*lang, settings, [&settings] { settings.ChangeLanguage(true); });
    // Two lines in most languages: a taller row, below the privacy policy's button (the
    // tutorial's wiring puts it at 450) and above the panel's buttons.
    Button* kiMemory = &button(scene, *card, "kiMemoryButton", "", at(0.5f, 0, 520, 88, 0, 530),
                               look::quietButton);
    // The icon covers 16 to 72 of the button's 520 units. The label after it runs from 90 to 490,
    // or from 86 to 506 on an upright screen, so it clears the icon either way.
    picture(scene, kiMemory->gameObject(), "kiMemoryButtonIcon", "🧠",
            at(0, 0.5f, 56, 56, 44, 0));
    // Upright a pixel is a larger share of a canvas unit: the label takes the button's width.
    upright(
        label(scene, kiMemory->gameObject(), "kiMemoryButtonTxt", "Show what computers remember",
              at(0.5f, 0.5f, 400, 84, 30, 0), look::textBody, look::ink, true),
        at(0.5f, 0.5f, 420, 84, 36, 0));
    settings.kiMemoryButton = &kiMemory->gameObject();
    settings.kiMemoryOffObj =
        &picture(scene, kiMemory->gameObject(), "kiMemoryOffObj", "❌", at(0, 0.5f, 40, 40, 44, 0))
             .gameObject();
    onClick(*kiMemory, settings, [&settings] { settings.KIMemoryOnOff(true); });
    // On the 640 wide card the two buttons are centred at 192 and 448. Each is 240 wide, so they
    // end at 312 and start at 328, 16 units apart.
    Button& credits = button(scene, *card, "creditsButton", "Credits", at(0.3f, 1, 240, 64, 0, -50),
                             look::secondaryButton);
    onClick(credits, settings, [&settings] { settings.OpenCreditsPanel(); });
    Button& close =
        button(scene, *card, "settingsCloseButton", "Close", at(0.7f, 1, 240, 64, 0, -50));
    onClick(close, settings, [&settings] { settings.CloseMenu(); });
}

void buildCreditsPanel(Scene& scene, GameObject& c, SettingsMenu& settings) {
    GameObject* ccard = nullptr;
    GameObject& cp = modal(scene, c, "creditsPanel", {760, 580}, &ccard);
    settings.creditsPanel = &cp;
    ScreenHooks& hooks = ScreenHooks::of(scene);
    label(scene, *ccard, "creditsTitle", "Credits", at(0.5f, 0, 600, 60, 0, 50), look::textHeading,
          look::ink, true)
        .bold = true;
    // Each part with who made it: the pictures and the font are works of others.
    const char* parts[][2] = {
        {"Idea and programming", "The Gallowind team"},
        {"Pictures", "Noto Color Emoji (SIL Open Font License)"},
        {"Font", "Comfortaa by Johan Aakerlund (SIL Open Font License)"},
        {"Music and sounds", "Made by the game's own synthesiser"},
    };
    // The bound must match the number of rows in parts. Headings sit at 112, 192, 272 and 352 with
    // the names 32 lower, so the last name ends at 402, above the thanks line, which starts at
    // 426.
    for (int i = 0; i < 4; ++i) {
        const float y = 112 + 80.0f * static_cast<float>(i);
        Text& heading = label(scene, *ccard, "creditsTxt_" + std::to_string(i), parts[i][0],
                              at(0.5f, 0, 700, 30, 0, y), look::textSmall, look::inkMuted);
        registerTranslated(hooks, heading, true);
        Text& names = label(scene, *ccard, "creditsNames_" + std::to_string(i), parts[i][1],
                            at(0.5f, 0, 700, 36, 0, y + 32), look::textSmall, look::ink);
        names.bold = true;
        registerTranslated(hooks, names, true);
    }
    // Continues the numbering of the headings, which end at creditsTxt_3; a fifth part would need
    // this name and this place.
    Text& thanks = label(scene, *ccard, "creditsTxt_4", "Thank you for playing Gallowind!",
                         at(0.5f, 0, 700, 44, 0, 448));
    registerTranslated(hooks, thanks, true);
    Button& cclose =
        button(scene, *ccard, "creditsCloseButton", "Close", at(0.5f, 1, 240, 64, 0, -50));
    onClick(cclose, settings, [&settings] { settings.CloseCreditsPanel(); });
}

}  // namespace

void buildTitle(Scene& scene, GameObject& menuPanel, Menu& menu, SettingsMenu& settings) {
    GameObject& screen = screenRoot(scene, menuPanel, "title_Screen_Panel", true);
    menu.title_Screen_Panel = &screen;
    GameObject& c = contentOf(screen);
    // Upright: Settings alone in the top row, the logo and the subtitle below it.
    upright(buildTitleLogo(scene, c, at(0.5f, 0.1f, kTitleLogoSize.x, kTitleLogoSize.y, 0, -6),
                           logoPicturesFrom(scene.engine().resources())),
            at(0.5f, 0, kTitleLogoSize.x, kTitleLogoSize.y, 0, 172));
    // Upright, the logo ends at 224 (172 + 52) and this pill starts at 258 (290 - 32), so neither
    // overlaps the other or the Settings button, which ends at 88.
    GameObject& sub = upright(panel(scene, c, "gameSubtitlePanel", at(0.5f, 0.3f, 760, 64),
                                    look::panel.withAlpha(0.9f), look::radiusPill),
                              at(0.5f, 0, 690, 64, 0, 290));
    label(scene, sub, "gameSubtitle", "Find 3 memos that belong together!", at(0.5f, 0.5f, 740, 60),
          look::textBody, look::ink, true);
    Button& play =
        button(scene, c, "playOfflineButton", "Play", at(0.5f, 0.5f, 440, look::buttonHeight));
    // The panel field is read at the click, not now, because the callback holds menu by reference.
    // The panels that Play, Online and Shop lead to may therefore be built after the title screen.
    onClick(play, menu, [&menu] { menu.OpenOfflineScreen(menu.game_Prepare_Panel); });
    Button& online = button(scene, c, "onlineButton", "Online",
                            at(0.5f, 0.65f, 440, look::buttonHeight), look::secondaryButton);
    onClick(online, menu, [&menu] { menu.OpenOnlineScreen(menu.online_Menu_Panel); });
    Button& shop = button(scene, c, "shopButton", "Shop", at(0.5f, 0.8f, 440, look::buttonHeight),
                          look::confirmButton);
    onClick(shop, menu, [&menu] { menu.OpenOfflineScreen(menu.shop_Panel); });
    Button& open = button(scene, c, "settingsButton", "Settings", at(1, 0, 280, 64, -160, 56),
                          look::quietButton);
    onClick(open, settings, [&settings] { settings.OpenMenu(); });
    // Built after the title's buttons so that an open panel covers them, and credits after
    // settings because the credits button sits on the settings card.
    buildSettingsPanel(scene, c, settings);
    buildCreditsPanel(scene, c, settings);
}

}  // namespace gw

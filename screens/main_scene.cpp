/*
 * Builds the object tree of the menus, the result screen and the notices in code, and connects it
 * to the components on the controller object. Each builder creates objects, stores their addresses
 * in the fields of the component that drives them, and binds button clicks to that component or to
 * a service in ScreenHooks. Small adapter classes let the match call the menus and the profile
 * without knowing them. wireMainScene runs it in a fixed order: services and components first,
 * then the match screen, the menu canvas from back to front, and last the shop and tutorial, which
 * build on the finished menus.
 */
#include "screens/main_scene.h"

#include <spdlog/spdlog.h>

#include "audio/audio_backend.h"
#include "audio/game_sound.h"
#include "audio/music_player.h"
#include "audio/sound_bank.h"
#include "audio/sound_controller.h"
#include "engine/animator.h"
#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/look.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/match_hooks.h"
#include "match/match_scene.h"
#include "match/match_screen.h"
#include "match/memo_cards.h"
#include "match/memo_controller.h"
#include "match/picture_lists.h"
#include "match/settings.h"
#include "profile/konfetti.h"
#include "profile/level_manager.h"
#include "profile/player_reward.h"
#include "profile/profile_data.h"
#include "profile/reward_panel_wiring.h"
#include "screens/back_button_handler.h"
#include "screens/menu.h"
#include "screens/menu_game_finish.h"
#include "screens/message_panel.h"
#include "screens/missed_chances.h"
#include "screens/news.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/screenshot_controller.h"
#include "screens/settings_menu.h"
#include "screens/shop_link.h"
#include "screens/stats.h"
#include "screens/title_logo.h"
#include "screens/tutorial/tutorial_wiring.h"
#include "screens/ui_kit.h"
#include "screens/vs_panel.h"
#include "text/chat.h"
#include "text/language.h"
#include "text/translator.h"

namespace gw {

using namespace ui_kit;
using namespace screen_names;

namespace {

/// The notice of a write the disk refused (a line of the message table).
constexpr std::string_view kCannotSaveNotice =
    "Progress cannot be saved: the disk is full or the profile is read-only.";

// ---- What the match asks of the menus --------------------------------------------------

class MenuMatchPrepare final : public MatchPrepareMenu {
  public:
    // Holds a Ref and tests it at the call, so a start request does nothing when there is no
    // PrepareMenu to take it.
    explicit MenuMatchPrepare(Ref<PrepareMenu> prepare) : prepare_(prepare) {}
    void StartGame() override {
        if (prepare_) prepare_->StartGame();
    }

  private:
    Ref<PrepareMenu> prepare_;
};

// Passes the match's requests to MenuGameFinish, testing the Ref before the call. The names differ
// in one place: OpenPauseMenu becomes Pause, and its caller argument is not needed there.
class MenuMatchResult final : public MatchResultScreen {
  public:
    explicit MenuMatchResult(Ref<MenuGameFinish> finish) : finish_(finish) {}
    void CallMenu() override {
        if (finish_) finish_->CallMenu();
    }
    void OpenPauseMenu(Component& /*caller*/) override {
        if (finish_) finish_->Pause();
    }
    void PlayerExitedGame(int slot) override {
        if (finish_) finish_->PlayerExitedGame(slot);
    }
    void NotAbleToRematch() override {
        if (finish_) finish_->NotAbleToRematch();
    }

  private:
    Ref<MenuGameFinish> finish_;
};

// Forwards to OnBackKey and not to BackButtonWasPressed, because the handler also polls the key
// itself and its once-per-frame test sits in OnBackKey.
class MenuMatchMenu final : public MatchMenu {
  public:
    explicit MenuMatchMenu(Ref<BackButtonHandler> back) : back_(back) {}
    void BackButtonWasPressed() override {
        if (back_) back_->OnBackKey();
    }

  private:
    Ref<BackButtonHandler> back_;
};

// ---- Rewards: what the match end and the result screen ask of the profile ---------------

// The match end's earnings and their saving (online random rooms only).
class ProfileMatchRewards final : public MatchRewards {
  public:
    ProfileMatchRewards(Ref<LevelManager> levels, Ref<PlayerReward> reward)
        : levels_(levels), reward_(reward) {}
    // Without a LevelManager the match earns 0, so its end can still be worked through.
    int GetEarnedXP(bool hasWin, int score) override {
        return levels_ ? levels_->GetEarnedXP(hasWin, score) : 0;
    }
    int GetEarnedCoins(bool hasWin, int score) override {
        return levels_ ? levels_->GetEarnedCoins(hasWin, score) : 0;
    }
    // Amounts come from LevelManager but are stored through PlayerReward, which is why this
    // adapter holds both.
    void SaveAllData(int xp, int coins) override {
        if (reward_) reward_->SaveAllData(xp, coins);
    }

  private:
    Ref<LevelManager> levels_;
    Ref<PlayerReward> reward_;
};

// The result screen's menu button and the back key on the reward panel.
class PanelRewardHooks final : public RewardHooks {
  public:
    // Replaces the default RewardHooks once the reward panel exists. MenuGameFinish and the back
    // key reach the panel through it.
    explicit PanelRewardHooks(Ref<PlayerReward> reward) : reward_(reward) {}
    bool IsPanelOpen() override { return reward_ && reward_->IsPanelOpen(); }
    void SkipPlayerRewardPanel() override {
        if (reward_) reward_->SkipPlayerRewardPanel();
    }
    void CallPlayerRewardPanel(Component& caller, const std::string& name, int xp,
                               int coins) override {
        // Without a panel the base class handles the call, and it needs the caller, which
        // PlayerReward does not.
        if (reward_)
            reward_->CallPlayerRewardPanel(name, xp, coins);
        else
            RewardHooks::CallPlayerRewardPanel(caller, name, xp, coins);
    }

  private:
    Ref<PlayerReward> reward_;
};

PlayerReward& buildRewardPanel(Scene& scene, GameObject& controller, GameObject& canvas,
                               const SceneSeam& seam, MenuGameFinish& finish,
                               const std::vector<std::string>& avatars) {
    RewardPanelHooks h;
    h.saved = seam.saved;
    // The lambdas copy the sound handle and ask it for its controller when a sound is due. A scene
    // without effects or music therefore skips the sound.
    h.sounds.PlayEarnXPSound = [sound = seam.sound] {
        if (SoundController* s = sound->effects()) s->PlayEarnXPSound();
    };
    h.sounds.PlayLevelUpSound = [sound = seam.sound] {
        if (SoundController* s = sound->effects()) s->PlayLevelUpSound();
    };
    h.sounds.PlayLevelUpMusic = [sound = seam.sound] {
        if (MusicPlayer* m = sound->music()) m->PlayLevelUpMusic();
    };
    h.avatarPicture = [avatars](int productNr) {
        // Turns a shop product number into an index of the avatar list. With the four fallback
        // pictures, kAvatarsFirst gives index 0 and kAvatarsFirst + 3 the last; one lower or
        // higher falls outside and gives an empty string. The list is captured by value, so it
        // does not depend on the caller's vector.
        const int i = productNr - kAvatarsFirst;
        return i >= 0 && i < static_cast<int>(avatars.size()) ? avatars[static_cast<size_t>(i)]
                                                              : std::string();
    };
    // Back to the menu the way the result screen leaves.
    h.loadMainScene = [ref = Ref<MenuGameFinish>(&finish)] {
        if (ref) ref->LoadScene();
    };
    return wireRewardPanel(scene, controller, canvas, std::move(h));
}

// ---- Small helpers ------------------------------------------------------------------------

/// Height of the match screen's top bar (points, attempts, clock, pause) in canvas units.
constexpr float kMatchTopBarHeight = 88;

/// "_" and the slot's digits, the suffix of per-slot object names.
std::string slotSuffix(int n) {
    std::string s(1, '_');
    s += std::to_string(n);
    return s;
}

std::vector<std::string> loadAvatars(Engine& engine) {
    std::vector<std::string> out;
    for (const auto& a : pictures::loadAvatars(engine.resources())) out.push_back(a.picture);
    // Guarantees a non-empty list, so the menus have pictures to offer even when the resources
    // hold none.
    if (out.empty()) out = {"🦊", "🐼", "🐸", "🦉"};
    return out;
}

// Splits a screen in two: the outer object carries the Animator and the content child is what gets
// switched on and off. The content has to be the first child, because contentOf finds it by
// position. One screen, the title, is built with open set to true.
GameObject& screenRoot(Scene& scene, GameObject& parent, const std::string& name, bool open) {
    GameObject& screen = group(scene, parent, name);
    screen.addComponent<Animator>().controller = screenAnimator(open);
    screen.addComponent<MenuUIs>();
    // The content catches every touch while the screen shows, so nothing behind reacts.
    GameObject& content = blocker(scene, screen, name + "_Content", Color::clear());
    content.setActive(open);
    return screen;
}

// Relies on screenRoot having created the content first; front() on a screen without children is
// undefined.
GameObject& contentOf(GameObject& screen) { return *screen.children().front(); }

/// A modal panel: dim backdrop over everything, with a cream card in the middle.
GameObject& modal(Scene& scene, GameObject& parent, const std::string& name, Vec2 size,
                  GameObject** card = nullptr) {
    // Returns the backdrop, and switching it hides the card along with it. Callers that fill the
    // card get it through the optional pointer. The panel starts hidden, so its owner has to
    // activate it.
    GameObject& m = blocker(scene, parent, name, look::dim);
    GameObject& c = panel(scene, m, name + "_Card", at(0.5f, 0.5f, size.x, size.y));
    if (card) *card = &c;
    m.setActive(false);
    return m;
}

template <class Fn>
void onClick(Button& b, Component& owner, Fn fn) {
    b.onClick.addListener(owner, fn);
}

// ---- Screens -------------------------------------------------------------------------------

void buildTitle(Scene& scene, GameObject& menuPanel, Menu& menu, SettingsMenu& settings) {
    // The title is the screen that starts open. The settings and credits panels are children of
    // its content, so they show just while the title does.
    GameObject& screen = screenRoot(scene, menuPanel, "title_Screen_Panel", true);
    menu.title_Screen_Panel = &screen;
    GameObject& c = contentOf(screen);
    buildTitleLogo(scene, c, at(0.5f, 0.1f, kTitleLogoSize.x, kTitleLogoSize.y, 0, -6),
                   logoPicturesFrom(scene.engine().resources()));
    GameObject& sub = panel(scene, c, "gameSubtitlePanel", at(0.5f, 0.3f, 760, 64),
                            look::panel.withAlpha(0.9f), look::radiusPill);
    label(scene, sub, "gameSubtitle", "Find 3 memos that belong together!", at(0.5f, 0.5f, 740, 60),
          look::textBody, look::ink, true);
    Button& play =
        button(scene, c, "playOfflineButton", "Play", at(0.5f, 0.5f, 440, look::buttonHeight));
    // The target screen is read from the menu when the button is clicked, not now. At this point
    // game_Prepare_Panel is still unset, since buildSetup runs after buildTitle; copying the
    // pointer here would keep the unset value.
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

    // ---- Settings panel ----
    GameObject* card = nullptr;
    GameObject& sm = modal(scene, c, "settingsMenu", {640, 680}, &card);
    settings.settingsMenu = &sm;
    label(scene, *card, "settingsTitle", "Settings", at(0.5f, 0, 600, 60, 0, 50), look::textHeading,
          look::ink, true)
        .bold = true;
    // Makes a row from an empty button, an icon on the left and a caption. Child names come from
    // the row name, so "musicButton" yields "musicButtonIcon", which the code below looks up by
    // that name. Rows are 72 high and 85 apart (130, 215, 300, 385), leaving 13 between them.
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
    // Uses the same anchor and offset as the row's icon, so the 40-unit cross sits in the middle
    // of the 56-unit picture. As an object of its own it can be switched without touching the
    // icon.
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
    picture(scene, kiMemory->gameObject(), "kiMemoryButtonIcon", "🧠",
            at(0, 0.5f, 56, 56, 44, 0));
    label(scene, kiMemory->gameObject(), "kiMemoryButtonTxt", "Show what computers remember",
          at(0.5f, 0.5f, 380, 80, 30, 0), look::textBody, look::ink, true);
    settings.kiMemoryButton = &kiMemory->gameObject();
    settings.kiMemoryOffObj =
        &picture(scene, kiMemory->gameObject(), "kiMemoryOffObj", "❌", at(0, 0.5f, 40, 40, 44, 0))
             .gameObject();
    onClick(*kiMemory, settings, [&settings] { settings.KIMemoryOnOff(true); });
    // The bottom buttons reach from 598 to 662 on the 680-high card. The taller row above them
    // ends at 574, so 24 units stay between.
    Button& credits = button(scene, *card, "creditsButton", "Credits", at(0.3f, 1, 240, 64, 0, -50),
                             look::secondaryButton);
    onClick(credits, settings, [&settings] { settings.OpenCreditsPanel(); });
    Button& close =
        button(scene, *card, "settingsCloseButton", "Close", at(0.7f, 1, 240, 64, 0, -50));
    onClick(close, settings, [&settings] { settings.CloseMenu(); });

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
    // The bound has to match the number of rows in parts. Headings stand at 112, 192, 272 and 352
    // with their names 32 lower, so the last name is at 384 and the closing line at 448 stays
    // clear.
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
    // Continues the numbering of the loop: the headings took creditsTxt_0 to creditsTxt_3. Adding
    // a fifth part would need a new number here as well as more height.
    Text& thanks = label(scene, *ccard, "creditsTxt_4", "Thank you for playing Gallowind!",
                         at(0.5f, 0, 700, 44, 0, 448));
    registerTranslated(hooks, thanks, true);
    Button& cclose =
        button(scene, *ccard, "creditsCloseButton", "Close", at(0.5f, 1, 240, 64, 0, -50));
    onClick(cclose, settings, [&settings] { settings.CloseCreditsPanel(); });
}

// Four play buttons fit between the top bar and the statistics row at this height.
constexpr float kOnlineButtonHeight = 76;

void buildOnlineMenu(Scene& scene, GameObject& menuPanel, Menu& menu, Stats& stats, News& news) {
    // Starts closed. On a canvas 720 units high, the four play buttons come to rest at about 243,
    // 327, 411 and 495: 84 apart and 76 high, so 8 units separate them.
    GameObject& screen = screenRoot(scene, menuPanel, "online_Menu_Panel", false);
    menu.online_Menu_Panel = &screen;
    GameObject& c = contentOf(screen);
    ScreenHooks& hooks = ScreenHooks::of(scene);
    label(scene, c, "onlineMenuTitle", "Online Multiplayer", at(0.5f, 0.12f, 900, 80),
          look::textTitle, look::ink, true)
        .bold = true;
    Button& random = button(scene, c, "randomMatchButton", "Random Match",
                            at(0.5f, 0.3375f, 560, kOnlineButtonHeight, -75, 0));
    // Captures the address of the hooks and reads online at the click. wireMainScene installs its
    // OnlineHooks after this screen is built, so a copy of the service made here would be the
    // older one.
    onClick(random, menu, [h = &hooks] { h->online->StartRandomGame(); });
    Button& host =
        button(scene, c, "hostFriendsRoomButton", "Host Friends Room",
               at(0.5f, 0.454f, 560, kOnlineButtonHeight, -75, 0), look::secondaryButton);
    onClick(host, menu, [h = &hooks] { h->online->HostFriendsRoom(); });
    Button& join =
        button(scene, c, "joinFriendsRoomButton", "Join Friends Room",
               at(0.5f, 0.571f, 560, kOnlineButtonHeight, -75, 0), look::secondaryButton);
    onClick(join, menu, [h = &hooks] { h->online->OpenJoinRoomPanel(); });
    // Its action comes with the online wiring (hosting on this network needs our relay).
    button(scene, c, "hostLanRoomButton", "Host on this network",
           at(0.5f, 0.6875f, 560, kOnlineButtonHeight, -75, 0), look::secondaryButton);
    Button& st =
        button(scene, c, "statsButton", "Statistics", at(0.35f, 0.82f, 300, 72), look::quietButton);
    onClick(st, stats, [&stats] { stats.CallStatsPanel(); });
    Button& nw =
        button(scene, c, "newsButton", "News", at(0.65f, 0.82f, 300, 72), look::quietButton);
    onClick(nw, news, [&news] { news.OpenNewsPanel(0); });
    Button& back = button(scene, c, "onlineBackButton", "Back", at(0, 1, 200, 64, 130, -50),
                          look::quietButton);
    // Goes back to the title through the online variant, like the back key does on this screen,
    // and then plays the same click sound.
    onClick(back, menu, [&menu, h = &hooks] {
        menu.OpenOnlineScreen(menu.title_Screen_Panel);
        h->sound->PlayClickBackSound();
    });

    // ---- Statistics panel ----
    GameObject* card = nullptr;
    GameObject& sp = modal(scene, c, "statsPanel", {760, 640}, &card);
    stats.statsPanel = &sp;
    stats.avatarImage =
        &picture(scene, *card, "statsAvatarImage", "🙂", at(0, 0, 90, 90, 80, 70)).gameObject();
    stats.inputFieldUserName =
        &label(scene, *card, "statsUserName", "", at(0, 0, 360, 50, 330, 50), look::textBody)
             .gameObject();
    stats.levelTxt = &label(scene, *card, "statsLevelTxt", "Level 1", at(0, 0, 200, 40, 250, 100),
                            look::textSmall)
                          .gameObject();
    GameObject& barBack = panel(scene, *card, "statsLevelBarBack", at(0, 0, 260, 20, 500, 100),
                                look::panelOutline, look::radiusSmall);
    Image& bar = picture(scene, barBack, "levelBar", "", at(0.5f, 0.5f, 260, 20));
    bar.color = look::gold;
    bar.cornerRadius = look::radiusSmall;
    stats.levelBar = &bar.gameObject();
    // The row count follows the size of statsTxts, so the array in Stats decides it. Rows are 36
    // high and 37 apart, starting at 152; more rows would move toward the Close button at the
    // card's bottom.
    for (int i = 0; i < static_cast<int>(stats.statsTxts.size()); ++i) {
        Text& t = label(scene, *card, "statsTxts_" + std::to_string(i), "",
                        at(0.5f, 0, 680, 36, 0, 152 + 37.0f * i), look::textSmall);
        t.align = TextAlign::left;
        stats.statsTxts[i] = &t.gameObject();
    }
    Button& sclose =
        button(scene, *card, "statsCloseButton", "Close", at(0.5f, 1, 240, 60, 0, -40));
    onClick(sclose, stats, [&stats] { stats.CloseStatsPanel(); });
    // These lines are filled with data, so a new language means running SetData again and not just
    // swapping a caption. A closed panel is skipped, and the Ref covers the case that Stats is
    // gone when the translator calls.
    hooks.translator->RegisterRetranslation([ref = Ref<Stats>(&stats)] {
        if (ref && ref->IsPanelOpened()) ref->SetData();
    });

    // ---- News panel ----
    GameObject* ncard = nullptr;
    GameObject& np = modal(scene, c, "newsPanel", {800, 500}, &ncard);
    news.newsPanel = &np;
    // Both news panels take the same rectangle, as do their two pictures, so News has to show one
    // pair at a time.
    news.news_01_Panel =
        &panel(scene, *ncard, "news_01_Panel", at(0.5f, 0.5f, 740, 300, 0, 10), look::panelHeader);
    news.news_02_Panel =
        &panel(scene, *ncard, "news_02_Panel", at(0.5f, 0.5f, 740, 300, 0, 10), look::panelHeader);
    news.news_01_Pic =
        &picture(scene, *ncard, "news_01_Pic", "🎉", at(0, 0, 80, 80, 70, 60)).gameObject();
    news.news_02_Pic =
        &picture(scene, *ncard, "news_02_Pic", "🏆", at(0, 0, 80, 80, 70, 60)).gameObject();
    news.title_Txt =
        &label(scene, *ncard, "title_Txt", "", at(0.5f, 0, 560, 60, 40, 60), look::textHeading)
             .gameObject();
    news.short_Description_Txt = &label(scene, *ncard, "short_Description_Txt", "",
                                        at(0.5f, 0.5f, 700, 240, 0, 20), look::textBody)
                                      .gameObject();
    Button& next = button(scene, *ncard, "newsNextButton", "Next", at(0.3f, 1, 220, 60, 0, -40),
                          look::secondaryButton);
    // Moves to the other of two items: with the first panel active it opens item 1, otherwise item
    // 0. From the second item it therefore wraps round to the first.
    onClick(next, news, [&news] {
        news.OpenNewsPanel(news.news_01_Panel && news.news_01_Panel->activeSelf() ? 1 : 0);
    });
    Button& nclose =
        button(scene, *ncard, "newsCloseButton", "Close", at(0.7f, 1, 220, 60, 0, -40));
    onClick(nclose, news, [&news] { news.CloseNewsPanel(); });
    hooks.translator->RegisterRetranslation([ref = Ref<News>(&news)] {
        // Picks the item already showing, so the index is 1 when the second panel is active. That
        // is the opposite of the Next button, which tests the first panel to get the other item.
        if (ref && ref->IsNewsPanelOpen())
            ref->ChooseNews(ref->news_02_Panel && ref->news_02_Panel->activeSelf() ? 1 : 0);
    });
}

void buildSetup(Scene& scene, GameObject& menuPanel, Menu& menu, PrepareMenu& pm) {
    // PrepareMenu keeps one array per kind of part, indexed by slot, and this function fills the
    // entries for slots 0 to 3. Objects for an empty and for an occupied slot are created together
    // in the same place; PrepareMenu switches between them later.
    ScreenHooks& hooks = ScreenHooks::of(scene);
    GameObject& screen = screenRoot(scene, menuPanel, "game_Prepare_Panel", false);
    menu.game_Prepare_Panel = &screen;
    GameObject& c = contentOf(screen);
    Text& title = label(scene, c, "prepareMenuTitle", "Game Settings", at(0.5f, 0, 800, 70, 0, 46),
                        look::textHeading, look::ink, true);
    title.bold = true;
    pm.prepareMenuTitle = &title.gameObject();

    for (int n = 0; n < 4; ++n) {
        const std::string i = slotSuffix(n);
        // Slots are 290 wide and 313 apart, which leaves 23 between them. Their centres are 170,
        // 483, 796 and 1109, so the row runs from 25 to 1254.
        const float x = 170.0f + 313.0f * static_cast<float>(n);
        GameObject& slot = panel(scene, c, "slotPanel" + i, at(0, 0, 290, 300, x, 250));
        slot.addComponent<FocusGroup>();  // Tab goes through a player's slot, then the next
        // Empty slot: what can be added.
        GameObject& add = group(scene, slot, "addPanels" + i);
        pm.addPanels[n] = &add;
        Button& plus = button(scene, add, "addPlayerButtons" + i, "+", at(0.5f, 0, 90, 90, 0, 70),
                              look::quietButton, false, "plusTxts" + i);
        pm.addPlayerButtons[n] = &plus.gameObject();
        // The caption is found by the name given to button() as its last argument; the two strings
        // must stay equal.
        pm.plusTxts[n] = plus.gameObject().child("plusTxts" + i);
        if (auto* t = pm.plusTxts[n]->getComponent<Text>()) t->fontSize = 56;
        onClick(plus, pm, [&pm, n] { pm.AddPlayer(n); });
        Button& human = button(scene, add, "humanButtons" + i, "", at(0.5f, 0, 240, 64, 0, 160),
                               look::primaryButton);
        pm.humanButtons[n] = &human.gameObject();
        pm.humanImages[n] = &picture(scene, human.gameObject(), "humanImages" + i, "🙂",
                                     at(0, 0.5f, 44, 44, 34, 0))
                                 .gameObject();
        label(scene, human.gameObject(), "humanButtonsTxt" + i, "Human",
              at(0.5f, 0.5f, 170, 56, 24, 0), look::textSmall, look::inkOnDark, true);
        // Lies over the human button as a dimming cover. Its corner radius is set to the pill
        // shape below, so the dim area keeps the button's outline.
        pm.humanImagesSchaffriert[n] =
            &blocker(scene, human.gameObject(), "humanImagesSchaffriert" + i, look::dim);
        pm.humanImagesSchaffriert[n]->getComponent<Image>()->cornerRadius = look::radiusPill;
        onClick(human, pm, [&pm, n] { pm.AddPlayer(n); });
        Button& ki = button(scene, add, "kiButtons" + i, "", at(0.5f, 0, 240, 64, 0, 240),
                            look::secondaryButton);
        pm.kiButtons[n] = &ki.gameObject();
        pm.kiImages[n] = &picture(scene, ki.gameObject(), "kiImages" + i, pm.kiSprite,
                                  at(0, 0.5f, 44, 44, 34, 0))
                              .gameObject();
        label(scene, ki.gameObject(), "kiButtonsTxt" + i, "Computer",
              at(0.5f, 0.5f, 170, 56, 24, 0), look::textSmall, look::inkOnDark, true);
        // The click passes the slot number, captured by value; a reference to the loop variable
        // would be dead by the time of the click.
        onClick(ki, pm, [&pm, n] { pm.AddKI(n); });
        // Hatched over the add panel while the slot before is empty; it takes the touches.
        pm.addPanelsSchaffriert[n] =
            &blocker(scene, add, "addPanelsSchaffriert" + i, Color(0.55f, 0.5f, 0.45f, 0.55f));
        pm.addPanelsSchaffriert[n]->getComponent<Image>()->cornerRadius = look::radiusLarge;

        // Occupied slot.
        GameObject& pic = group(scene, slot, "playerPicPanels" + i);
        pm.playerPicPanels[n] = &pic;
        Image& avatar =
            picture(scene, pic, "avatarImages" + i, "🙂", at(0.5f, 0, 110, 110, 0, 70));
        // The picture becomes clickable by adding a Button to it. The shop is read through the
        // hooks at the click, because its services are wired after the menus.
        avatar.gameObject().addComponent<Button>().onClick.addListener(
            pm, [h = &hooks, n] { h->shop->OpenAvatarsPanel(n); });
        pm.avatarImages[n] = &avatar.gameObject();
        GameObject& namePanel = group(scene, slot, "playerNamePanels" + i);
        pm.playerNamePanels[n] = &namePanel;
        InputField& field =
            inputField(scene, namePanel, "inputField_Names" + i, at(0.5f, 0, 250, 52, 0, 160));
        // Two stages of editing: a change of the text runs the letter check, and the end of
        // editing takes over the name. The handlers get the slot number and not the text, so they
        // work from the field stored in inputField_Names.
        field.onValueChanged.addListener(
            pm, [&pm, n](const std::string&) { pm.CheckEditOnlineNameForLetterAndNumbers(n); });
        field.onEndEdit.addListener(pm, [&pm, n](const std::string&) { pm.EditOnlineNameKI(n); });
        pm.inputField_Names[n] = &field.gameObject();
        GameObject& diff = group(scene, slot, "playerDifficultPanels" + i);
        pm.playerDifficultPanels[n] = &diff;
        pm.difficultyTexts[n] =
            &label(scene, diff, "difficultyTexts" + i, "Human", at(0.5f, 0, 150, 50, 0, 240),
                   look::textSmall, look::ink, true)
                 .gameObject();
        // The arrows sit 105 to either side of the difficulty text. The text reaches 75 from the
        // middle and a 52-wide arrow starts at 79, so they do not overlap.
        Button& easier = button(scene, diff, "kiEasierButtons" + i, "<",
                                at(0.5f, 0, 52, 52, -105, 240), look::quietButton, false);
        pm.kiEasierButtons[n] = &easier.gameObject();
        onClick(easier, pm, [&pm, n] { pm.KIEasier(n); });
        Button& harder = button(scene, diff, "kiHarderButtons" + i, ">",
                                at(0.5f, 0, 52, 52, 105, 240), look::quietButton, false);
        pm.kiHarderButtons[n] = &harder.gameObject();
        onClick(harder, pm, [&pm, n] { pm.KIHarder(n); });
        // Child of the slot itself and not of one of the groups, so switching a group does not
        // hide it. PrepareMenu gets it separately for that reason.
        Button& remove = button(scene, slot, "removePlayerButtons" + i, "X",
                                at(1, 0, 48, 48, -28, 28), look::dangerButton, false);
        pm.removePlayerButtons[n] = &remove.gameObject();
        onClick(remove, pm, [&pm, n] { pm.RemovePlayer(n); });
    }

    // ---- Board size and memo pack, on a card of their own ----
    // Between the slots (down to 400) and the start button (from 614).
    panel(scene, c, "setupOptionsPanel", at(0.5f, 0, 1250, 200, 0, 510),
          look::panel.withAlpha(0.94f));
    label(scene, c, "gameSizeTitle", "Board Size", at(0, 0, 260, 50, 170, 448), look::textBody,
          look::ink, true);
    const char* sizes[] = {"Easy", "Medium", "Hard", "Expert"};
    for (int s = 0; s < 4; ++s) {
        Button& b = button(scene, c, "gameSizeButtons_" + std::to_string(s), sizes[s],
                           at(0, 0, 200, 60, 420.0f + 215.0f * static_cast<float>(s), 448),
                           look::quietButton);
        pm.gameSizeButtons[s] = &b.gameObject();
        // Sizes count from 1 in ChangeGameSize but from 0 in the button array: "Easy" is button 0
        // and passes 1, "Expert" is button 3 and passes 4.
        onClick(b, pm, [&pm, s] { pm.ChangeGameSize(s + 1); });
    }

    // ---- Memo pack ----
    Text& packTitle = label(scene, c, "memoPackTitle", "Memo Pack: ", at(0, 0, 460, 50, 270, 512),
                            look::textBody);
    packTitle.align = TextAlign::left;
    pm.memoPackTitle = &packTitle.gameObject();
    for (int k = 0; k < 6; ++k) {
        // The pictures form two groups of three: x is 80, 152 and 224, then 24 extra units put the
        // rest at 320, 392 and 464.
        Image& img = picture(
            scene, c, "memoPreviews_" + std::to_string(k), "",
            at(0, 0, 64, 64, 80.0f + 72.0f * static_cast<float>(k) + (k >= 3 ? 24.0f : 0.0f), 572));
        pm.memoPreviews[k] = &img.gameObject();
    }
    Button& change = button(scene, c, "memoPackChangeButton", "Change", at(0, 0, 200, 56, 610, 568),
                            look::secondaryButton);
    pm.memoPackChangeButton = &change.gameObject();
    onClick(change, pm, [h = &hooks] { h->shop->OpenMemoPackPanel(); });
    // Has the same rectangle as the button below it, and the two pass opposite values to
    // ChangeToRandomMode. PrepareMenu needs both handles so that one of them can be hidden.
    Button& rnd = button(scene, c, "randomMemosButton", "Random", at(0, 0, 240, 56, 845, 568),
                         look::quietButton);
    pm.randomMemosButton = &rnd.gameObject();
    onClick(rnd, pm, [&pm] { pm.ChangeToRandomMode(true); });
    Button& fixed = button(scene, c, "nornmalMemosButton", "Memo Pack", at(0, 0, 240, 56, 845, 568),
                           look::quietButton);
    pm.nornmalMemosButton = &fixed.gameObject();
    onClick(fixed, pm, [&pm] { pm.ChangeToRandomMode(false); });

    // ---- Lobby-only panels (hidden offline) ----
    pm.panelEXPCash =
        &panel(scene, c, "panelEXPCash", at(1, 0, 220, 60, -130, 46), look::panelHeader);
    pm.shareCopyPanel =
        &panel(scene, c, "shareCopyPanel", at(0, 0, 280, 60, 160, 46), look::panelHeader);
    // No card is asked for, so the panel stays empty at this point. modal already returns it
    // hidden, unlike the two panels above, which are switched off below.
    pm.kickPlayerPanel = &modal(scene, c, "kickPlayerPanel", {600, 300});
    pm.panelEXPCash->setActive(false);
    pm.shareCopyPanel->setActive(false);

    // ---- Start and back ----
    Button& playB =
        button(scene, c, "playButtonPanel", "Start", at(1, 1, 260, look::buttonHeight, -160, -62),
               look::confirmButton, false, "playButtonTxt");
    pm.playButtonPanel = &playB.gameObject();
    pm.playButtonTxt = playB.gameObject().child("playButtonTxt");
    onClick(playB, pm, [&pm] { pm.StartGame(); });
    Button& back = button(scene, c, "prepareBackButton", "Back", at(1, 1, 200, 64, -400, -62),
                          look::quietButton);
    // Decides at the click whether this is the lobby or the offline setup. The back key makes the
    // same choice in BackButtonHandler, so a change to one belongs in both.
    onClick(back, menu, [&menu, &pm, h = &hooks] {
        if (pm.isOnlineGame)
            menu.OpenOnlineScreen(menu.online_Menu_Panel);
        else
            menu.OpenOfflineScreen(menu.title_Screen_Panel);
        h->sound->PlayClickBackSound();
    });
}

void buildShop(Scene& scene, GameObject& menuPanel, Menu& menu) {
    // Creates just the frame of the shop: the title and the way back. The return goes through
    // BackPrepareMenu, the method the back key uses here too, so the menu decides where it leads.
    GameObject& screen = screenRoot(scene, menuPanel, "shop_Panel", false);
    menu.shop_Panel = &screen;
    GameObject& c = contentOf(screen);
    label(scene, c, "shopTitle", "Shop", at(0.5f, 0, 600, 70, 0, 50), look::textTitle, look::ink,
          true)
        .bold = true;
    Button& back =
        button(scene, c, "shopBackButton", "Back", at(0, 1, 200, 64, 130, -50), look::quietButton);
    onClick(back, menu, [&menu] { menu.BackPrepareMenu(); });
}

/// A rematch mark: closed, opening ("Restart_Panel_01_Open") and open
/// ("Restart_Panel_01_Opend"); "isRematch" opens it, "isReset" closes it from any state.
std::shared_ptr<AnimatorController> rematchMarkAnimator() {
    // Drives the pill, the first child, and leaves the marked object itself active so its Animator
    // keeps running. An object without children is skipped, and the activity test avoids switching
    // the pill again when nothing changed.
    auto show = [](GameObject& o, bool on, float scale) {
        if (o.children().empty()) return;
        GameObject* pill = o.children().front();
        if (pill->activeSelf() != on) pill->setActive(on);
        pill->transform.localScale = {scale, scale};
    };
    const std::string closed = "Restart_Panel_01_Closed", open(kRestartPanelOpen),
                      opend(kRestartPanelOpend);
    const float len = 0.25f;
    auto ctl = std::make_shared<AnimatorController>();
    ctl->clip({closed, 0.1f, false, {}, [show](GameObject& o, float) { show(o, false, 1); }});
    // Grows the pill from 0.6 to full size over 0.25 seconds: at 0.125 the scale is 0.8. The
    // minimum holds it at 1 should t run past the end.
    ctl->clip({open, len, false, {}, [show, len](GameObject& o, float t) {
                   show(o, true, 0.6f + 0.4f * std::min(1.0f, t / len));
               }});
    ctl->clip({opend, 1.0f, true, {}, [show](GameObject& o, float) { show(o, true, 1); }});
    ctl->state(closed, closed).state(open, open).state(opend, opend);
    // The opening state leads on by itself when its clip ends. An empty source name stands for
    // whatever state is current, so a reset also interrupts the opening; a second rematch trigger
    // has no transition while the mark is open.
    ctl->onTrigger(closed, kIsRematch, open).onEnd(open, opend).onTrigger("", kIsReset, closed);
    return ctl;
}

void buildResult(Scene& scene, GameObject& canvas, MenuGameFinish& f) {
    // One screen serves both as pause menu and as result. It holds a single-player table and a
    // multiplayer table in the same area, plus a shared row of buttons, and MenuGameFinish
    // receives the handles to choose what shows and to rewrite the captions.
    GameObject& root = group(scene, canvas, "menuGameFinish");
    auto ctl = screenAnimator(false, look::panelOpenSeconds, std::string(kGameFinishClosedClip));
    if (auto* clip =
            const_cast<AnimationClip*>(ctl->findClip(std::string(kGameFinishClosedClip)))) {
        // Adds an event at time 0 to the closed clip, so reaching the closed state reports
        // kPauseMenuClosed. findClip returns a const clip, hence the cast, and the event is added
        // before the Animator receives the controller.
        clip->events.push_back({0.0f, std::string(kPauseMenuClosed)});
    }
    auto& anim = root.addComponent<Animator>();
    anim.controller = ctl;
    anim.unscaledTime = true;  // the pause menu moves while game time stands
    root.addComponent<MenuUIs>();
    f.menuGameFinish = &root;
    GameObject& c = blocker(scene, root, "menuGameFinish_Content", look::dim);
    // The match's top bar stays clear: the clock stays readable and the pause button in
    // reach, so pressing it again continues.
    c.getComponent<RectTransform>()->offsetMin.y = kMatchTopBarHeight;
    c.setActive(false);
    // Within the dim below the match bar, so the clock digits are never cut.
    GameObject& card = panel(scene, c, "menuGameFinishCard", at(0.5f, 0.5f, 960, 580));

    GameObject& banner =
        panel(scene, card, "winnerPanel", at(0.5f, 0, 960, 96, 0, 48), ui_kit::rgba(53, 53, 53));
    f.winnerPanel = &banner;
    Text& w = label(scene, banner, "winnerTxt", "Pause", at(0.5f, 0.5f, 900, 80), look::textHeading,
                    look::inkOnDark, false);
    w.bold = true;
    f.winnerTxt = &w.gameObject();

    ScreenHooks& hooks = ScreenHooks::of(scene);
    // Highscore table.
    GameObject& sp = group(scene, card, "singlePlayerScorePanel");
    f.singlePlayerScorePanel = &sp;
    const char* sHead[] = {"Rank", "Name", "Score", "Fails", "Time"};
    // Column centres and widths belong together by index, as do the headings. The name column, for
    // example, is centred on 330 and 300 wide, so it runs from 180 to 480, and the score column
    // starts at 490.
    const float colX[] = {110, 330, 560, 710, 860};
    const float colW[] = {120, 300, 140, 140, 160};
    for (int k = 0; k < 5; ++k) {
        Text& t = label(scene, sp, "singlePlayerDescriptions_" + std::to_string(k), sHead[k],
                        at(0, 0, colW[k], 44, colX[k], 130), look::textSmall, look::inkMuted);
        registerTranslated(hooks, t);
    }
    // Builds rows 72 apart with cells 64 high. Cell names count rows from 1 and text names from 0:
    // the first row's first cell is "zeile1SinglePlayer_0" and its text "rankTexts_0".
    for (int r = 0; r < 4; ++r) {
        std::array<GameObject*, 5> texts{};
        for (int k = 0; k < 5; ++k) {
            GameObject& cell = panel(
                scene, sp, "zeile" + std::to_string(r + 1) + "SinglePlayer_" + std::to_string(k),
                at(0, 0, colW[k], 64, colX[k], 200 + 72.0f * r), Color::white(), look::radiusSmall);
            f.zeilenSinglePlayer[r][k] = &cell;
            // The order has to follow the headings above and the five assignments below; swapping
            // two names alone would leave objects whose names do not fit their column.
            static const char* names[] = {"rankTexts_", "playerNamesSinglePlayer_",
                                          "scoreTextsSinglePlayer_", "failTexts_", "timeTexts_"};
            texts[k] = &label(scene, cell, names[k] + std::to_string(r), "-",
                              at(0.5f, 0.5f, colW[k], 60), look::textSmall)
                            .gameObject();
        }
        // The loop collects the texts by column, and here they go to the array MenuGameFinish
        // keeps for that column.
        f.rankTexts[r] = texts[0];
        f.playerNamesSinglePlayer[r] = texts[1];
        f.scoreTextsSinglePlayer[r] = texts[2];
        f.failTexts[r] = texts[3];
        f.timeTexts[r] = texts[4];
    }

    // Multiplayer table.
    GameObject& mp = group(scene, card, "multiplayerScorePanel");
    f.multiplayerScorePanel = &mp;
    const char* mHead[] = {"Name", "Score", "Wins"};
    // Name, score and wins; the rematch marks take the row's right end.
    const float mX[] = {340, 540, 680};
    const float mW[] = {260, 140, 140};
    // A mark is 140 wide, so it covers 765 to 905. The wins column ends at 750 and the row's plate
    // at 910, which leaves it just inside.
    const float markX = 835;
    for (int k = 0; k < 3; ++k) {
        Text& t = label(scene, mp, "multiplayerDescriptions_" + std::to_string(k), mHead[k],
                        at(0, 0, mW[k], 44, mX[k], 130), look::textSmall, look::inkMuted);
        registerTranslated(hooks, t);
    }
    // One controller serves the four marks. Its clips work on the object passed to them and
    // capture no mark, so nothing in them ties the marks together.
    auto markCtl = rematchMarkAnimator();
    for (int i = 0; i < 4; ++i) {
        const std::string s = slotSuffix(i);
        const float y = 200 + 72.0f * i;
        panel(scene, mp, "multiplayerRow" + s, at(0.5f, 0, 860, 64, 0, y), look::panelHeader,
              look::radiusSmall);
        f.avatarImages[i] =
            &picture(scene, mp, "avatarImages" + s, "🙂", at(0, 0, 56, 56, 150, y)).gameObject();
        f.playerNames[i] =
            &label(scene, mp, "playerNames" + s, "-", at(0, 0, mW[0], 56, mX[0], y), look::textBody)
                 .gameObject();
        f.scoreTxts[i] =
            &label(scene, mp, "scoreTxts" + s, "-", at(0, 0, mW[1], 56, mX[1], y), look::textBody)
                 .gameObject();
        f.winningsTxt[i] =
            &label(scene, mp, "winningsTxt" + s, "-", at(0, 0, mW[2], 56, mX[2], y), look::textBody)
                 .gameObject();
        // The slot's rematch mark: closed until its player asks or leaves.
        GameObject& mark = scene.create("playerRematchPanels" + s, &mp);
        // The mark is an empty carrier for the Animator, with the visible pill as its child.
        // rematchMarkAnimator switches that first child, so the pill has to be created before
        // other children.
        mark.addComponent<RectTransform>().place({0, 0}, {140, 48}, {markX, y});
        mark.addComponent<Animator>().controller = markCtl;
        GameObject& pill = panel(scene, mark, "playerRematchMark" + s, at(0.5f, 0.5f, 140, 48),
                                 look::success, look::radiusPill);
        // Keeps the pill from taking touches; it is a sign and not a button.
        pill.getComponent<Image>()->raycastTarget = false;
        pill.setActive(false);
        Text& markTxt = label(scene, pill, "playerRematchTxts" + s, "", at(0.5f, 0.5f, 130, 44),
                              look::textSmall, look::inkOnDark);
        markTxt.bold = true;
        f.playerRematchPanels[i] = &mark;
        f.playerRematchTxts[i] = &markTxt.gameObject();
    }

    // Continue or Rematch, the middle button of the moment, then Exit or Menu.
    Button& rematch =
        button(scene, card, "rematchButton", "Continue", at(0.165f, 1, 270, 80, 0, -60),
               look::confirmButton, true, "rematchTxt");
    // The caption starts as "Continue" and is handed over along with the button, so the same
    // button can serve for the rematch. Both uses go through Rematch().
    f.rematchButton = &rematch.gameObject();
    f.rematchTxt = rematch.gameObject().child("rematchTxt");
    onClick(rematch, f, [&f] { f.Rematch(); });
    // Over the button when no rematch is possible; touches still reach the button.
    GameObject& hatch = scene.create("remtachSchaffriert", &rematch.gameObject());
    hatch.addComponent<RectTransform>().stretch();
    Image& hatchImg = hatch.addComponent<Image>();
    hatchImg.color = ui_kit::rgba(60, 60, 60, 140);
    hatchImg.cornerRadius = look::radiusPill;
    hatchImg.raycastTarget = false;
    hatch.setActive(false);
    f.remtachSchaffriert = &hatch;
    Button& menu = button(scene, card, "menuButton", "Exit", at(0.835f, 1, 270, 80, 0, -60),
                          look::primaryButton, true, "menuTxt");
    f.menuTxt = menu.gameObject().child("menuTxt");
    onClick(menu, f, [&f] { f.Menu(); });
    // Shares its place with the missed-chances button, and both start hidden, so one of them at
    // most should be shown. On the 960-wide card the middle button runs from 310 to 650, with the
    // outer two ending at about 293 and starting at about 667.
    Button& kiMemory = button(scene, card, "pauseKIMemoryButton", "Show what computers remember",
                              at(0.5f, 1, 340, 80, 0, -60), look::quietButton);
    f.kiMemoryButton = &kiMemory.gameObject();
    // Two lines of a smaller size: the long label shares the row with two buttons.
    if (auto* t = kiMemory.gameObject().child("pauseKIMemoryButtonTxt")->getComponent<Text>())
        t->fontSize = look::textSmall;
    kiMemory.gameObject().getComponent<Image>()->cornerRadius = look::radiusLarge;
    onClick(kiMemory, f, [&f] { f.ToggleKIMemory(); });
    kiMemory.gameObject().setActive(false);
    Button& missed = button(scene, card, "missedChancesButton", "Missed chances",
                            at(0.5f, 1, 340, 80, 0, -60), look::secondaryButton);
    f.missedChancesButton = &missed.gameObject();
    if (auto* t = missed.gameObject().child("missedChancesButtonTxt")->getComponent<Text>())
        t->fontSize = look::textBody;
    missed.gameObject().getComponent<Image>()->cornerRadius = look::radiusLarge;
    // Starts the replay from the result screen. The back key closes that replay first, before it
    // asks about leaving.
    onClick(missed, f, [&f] { f.OpenMissedChances(); });
    missed.gameObject().setActive(false);
    // A new highscore bursts from the banner over the whole screen.
    GameObject& konfetti = scene.create("resultKonfetti", &c);
    konfetti.addComponent<RectTransform>().place({0.5f, 0.5f}, {10, 10},
                                                 {0, 44 - 580 / 2 + 48});  // the banner
    f.konfetti = &konfetti.addComponent<Konfetti>();
    f.konfetti->pieces = 96;
    root.setActive(false);

    // The leave-match panel.
    GameObject* lcard = nullptr;
    // A child of the canvas and not of the result screen, so it can appear during play while that
    // screen is inactive. wireMainScene gives the same object to the GameController.
    GameObject& leave = modal(scene, canvas, "reallyExitGamePanel", {700, 320}, &lcard);
    f.reallyExitGamePanel = &leave;
    label(scene, *lcard, "reallyExitGameTxt", "Do you really want to leave the match?",
          at(0.5f, 0, 640, 120, 0, 100), look::textBody, look::ink, true);
    Button& yes = button(scene, *lcard, "reallyExitGameYesButton", "Yes",
                         at(0.3f, 1, 220, 72, 0, -60), look::dangerButton);
    // Closes the question before leaving, so it does not stay up over whatever Menu() brings next.
    onClick(yes, f, [&f] {
        f.CloseReallyWantToExitPanel();
        f.Menu();
    });
    Button& no = button(scene, *lcard, "reallyExitGameNoButton", "No", at(0.7f, 1, 220, 72, 0, -60),
                        look::quietButton);
    onClick(no, f, [&f] { f.CloseReallyWantToExitPanel(); });
}

void buildVsPanel(Scene& scene, GameObject& canvas, VSPanel& vs) {
    GameObject& root = group(scene, canvas, "vsPanel");
    // Shown over the board while the random match starts: the explosion after a moment, then
    // the panel closes by itself (it takes the board's touches while it shows).
    constexpr float kShowSeconds = 2.5f, kExplosionAt = 1.2f;
    auto ctl = std::make_shared<AnimatorController>();
    // The children test matters because the controller is assigned before the content is created;
    // a clip applied in between finds nothing to switch.
    auto showContent = [](GameObject& o, bool on) {
        if (!o.children().empty() && o.children().front()->activeSelf() != on)
            o.children().front()->setActive(on);
    };
    ctl->clip({std::string(kStateClosed), 0.1f, false, {}, [showContent](GameObject& o, float) {
                   showContent(o, false);
               }});
    // The explosion event comes 1.2 seconds in, which leaves 1.3 seconds before the close event at
    // 2.5. That event falls on the clip's end, where onEnd also returns to the closed state.
    ctl->clip({"Showing",
               kShowSeconds,
               false,
               {{kExplosionAt, std::string(kStartExplosionAnim)},
                {kShowSeconds, std::string(kCloseVSPanel)}},
               [showContent](GameObject& o, float) { showContent(o, true); }});
    ctl->state(std::string(kStateClosed), std::string(kStateClosed)).state("Showing", "Showing");
    // The trigger works from whatever state is current, as the empty source name says. There is no
    // trigger for closing, since the end of the clip does that.
    ctl->onTrigger("", std::string(kIsOpen), "Showing").onEnd("Showing", std::string(kStateClosed));
    root.addComponent<Animator>().controller = ctl;
    root.addComponent<MenuUIs>();
    GameObject& c = blocker(scene, root, "vsPanel_Content", look::dim);
    c.setActive(false);
    vs.vsPanel = &root;
    label(scene, c, "vsTxt", "VS", at(0.5f, 0.5f, 200, 120), 96, look::gold).bold = true;
    for (int i = 0; i < 4; ++i) {
        // Lays the players out two by two: 0 and 1 at height 0.4, 2 and 3 at 0.7, with even
        // numbers on the left. Name and level hang 90 and 130 units below the centre of the
        // picture.
        const float x = i % 2 == 0 ? 0.25f : 0.75f;
        const float y = i < 2 ? 0.4f : 0.7f;
        vs.avatarImages[i] =
            &picture(scene, c, "vsAvatarImages_" + std::to_string(i), "", at(x, y, 120, 120))
                 .gameObject();
        vs.playersName_Inputfields[i] =
            &label(scene, c, "playersName_Inputfields_" + std::to_string(i), "",
                   at(x, y, 300, 50, 0, 90), look::textBody, look::inkOnDark)
                 .gameObject();
        vs.playerLevels[i] = &label(scene, c, "playerLevels_" + std::to_string(i), "",
                                    at(x, y, 300, 40, 0, 130), look::textSmall, look::inkOnDark)
                                  .gameObject();
    }
    vs.explosion = &picture(scene, c, "explosion", "💥", at(0.5f, 0.5f, 220, 220)).gameObject();
    // Hidden until the event in the clip asks for it; showing the panel must not show the
    // explosion at once.
    vs.explosion->setActive(false);
    root.setActive(false);
}

/// The background's match-start animation: a warm flash over the table, then the board.
GameObject& buildStartAnimation(Scene& scene, GameObject& canvas, int backgrounds) {
    GameObject& root = group(scene, canvas, "startGameBackgrounds");
    // The flash has to be the first child, as both clips below find it by position.
    GameObject& flash = scene.create("startGameFlash", &root);
    flash.addComponent<RectTransform>().stretch();
    flash.addComponent<Image>().color = Color::clear();
    flash.setActive(false);
    auto ctl = std::make_shared<AnimatorController>();
    // Switches the flash off whenever the animation rests, so it cannot stay over the table if the
    // last step of the start clip was missed.
    ctl->clip({"Idle", 1.0f, true, {}, [](GameObject& o, float) {
                   if (!o.children().empty() && o.children().front()->activeSelf())
                       o.children().front()->setActive(false);
               }});
    const float len = 1.0f;
    // Tells the menu at the end of its one second that the match may take over. Until then the
    // flash fades from 0.85: after half a second its alpha is 0.425.
    ctl->clip({"Starting",
               len,
               false,
               {{len, std::string(kStartGameAnimFinished)}},
               [len](GameObject& o, float t) {
                   if (o.children().empty()) return;
                   GameObject* f = o.children().front();
                   f->setActive(t < len);
                   if (auto* img = f->getComponent<Image>())
                       img->color = look::backgroundTop.withAlpha(0.85f * (1 - t / len));
               }});
    ctl->state("Idle", "Idle").state("Starting", "Starting");
    // Registers one trigger per background, with the names Menu makes for them. They lead to the
    // same clip, so the count has to cover the number of backgrounds in Menu, which the caller
    // passes in.
    for (int i = 0; i < backgrounds; ++i) ctl->onTrigger("", Menu::StartTrigger(i), "Starting");
    ctl->onEnd("Starting", "Idle");
    root.addComponent<Animator>().controller = ctl;
    root.addComponent<MenuUIs>();
    return root;
}

/// The application's opening: a white panel that fades away once.
void buildOpening(Scene& scene, GameObject& canvas) {
    // Created after the menu screens and panels on this canvas, so it lies over those. The
    // Animator goes on the canvas itself, which has many children, and the clip therefore looks
    // the panel up by name.
    blocker(scene, canvas, "White_Start_Panel", Color::white());
    auto ctl = std::make_shared<AnimatorController>();
    const float len = 0.6f;
    ctl->clip({"Opening",
               len,
               false,
               {{len, std::string(kDisableAnimator)}},
               [len](GameObject& o, float t) {
                   // A missing panel is tolerated, so the clip does no harm once the panel is
                   // gone. The alpha falls evenly from 1 to 0: after 0.3 of the 0.6 seconds it is
                   // 0.5.
                   if (GameObject* w = o.child("White_Start_Panel")) {
                       if (auto* img = w->getComponent<Image>())
                           img->color = Color::white().withAlpha(1 - t / len);
                   }
               }});
    ctl->state("Opening", "Opening");
    canvas.addComponent<Animator>().controller = ctl;
    canvas.addComponent<MenuUIs>();
}

}  // namespace

// ---- The main scene ----------------------------------------------------------------------

void wireMainScene(Scene& scene, const MainSceneDeps& deps) {
    Engine& engine = scene.engine();

    // ---- Controller object and the seam ----
    MatchSceneOptions wiring;
    wiring.seam.saved = deps.saved;
    wiring.seam.vibration = deps.vibration;
    wiring.seed = deps.seed;
    // The store and vibration have to be in the seam before this call. The reference taken next
    // points into the local wiring object, so callbacks that live longer copy the handles they
    // need from it.
    GameObject& controller = WireMatchController(scene, wiring);
    const SceneSeam& seam = wiring.seam;
    auto& hooks = controller.addComponent<ScreenHooks>();
    // Assigns just the SceneSeam part of ScreenHooks, leaving its own services as they are. This
    // has to come before the builders, which fetch the hooks and use the translator right away.
    static_cast<SceneSeam&>(hooks) = seam;
    auto& matchHooks = *controller.getComponent<MatchHooks>();
    auto& menu = controller.addComponent<Menu>();
    auto& prepare = controller.addComponent<PrepareMenu>();
    auto& finish = controller.addComponent<MenuGameFinish>();
    auto& settings = controller.addComponent<SettingsMenu>();
    auto& stats = controller.addComponent<Stats>();
    auto& news = controller.addComponent<News>();
    auto& vs = controller.addComponent<VSPanel>();
    auto& back = controller.addComponent<BackButtonHandler>();
    // The adapters go in before WireMatchScreen runs, because that step and the lines after it use
    // resultScreen and menu.
    matchHooks.prepareMenu = std::make_shared<MenuMatchPrepare>(Ref<PrepareMenu>(&prepare));
    matchHooks.resultScreen = std::make_shared<MenuMatchResult>(Ref<MenuGameFinish>(&finish));
    matchHooks.menu = std::make_shared<MenuMatchMenu>(Ref<BackButtonHandler>(&back));
    prepare.avatar_Images = loadAvatars(engine);
    // Setup and statistics share one list, so an avatar index means the same picture in both.
    stats.avatar_Images = prepare.avatar_Images;

    // ---- Sound and music ----
    static SilentAudioBackend silent;
    // The silent backend is static because the two audio components receive its address and go on
    // using it after this function returns.
    AudioBackend* audio = deps.audio ? deps.audio : &silent;
    // Lets the audio components look up settings without knowing the store. It reads at the call,
    // so a changed setting is seen the next time they ask.
    SettingReader reader = [saved = seam.saved](std::string_view key, int def) {
        return saved->GetInt(key, def);
    };
    GameObject& soundObj = scene.create("SoundController");
    soundObj.setTag(std::string(kTagSoundController));
    auto& sounds = soundObj.addComponent<SoundController>(audio, reader);
    GameObject& musicObj = scene.create("MusicPlayer");
    musicObj.setTag(std::string(kTagMusicPlayer));
    auto& music = musicObj.addComponent<MusicPlayer>(audio, reader);
    if (deps.sounds) {
        deps.sounds->wire(sounds);
        deps.sounds->wire(music);
    }
    // Fills the sound handle that was copied into the hooks earlier. The click and reward
    // callbacks test for a controller when they run, so they may be built before or after this.
    seam.sound->attach(&sounds, &music);

    // ---- Match screen (world, board templates, match UI) ----
    WireMatchScreen(scene, controller);
    // Copied once, so it has to follow the wiring of the match screen. Setting another
    // resultScreen later would not update it.
    finish.pauseButton = matchHooks.resultScreen->pauseButton;
    if (GameObject* cam = scene.find("Main Camera")) cam->setTag(std::string(kTagMainCamera));
    menu.backGroundImage = scene.find("background");
    menu.tableBlankedImage = scene.find("table");
    // The menu and the match's menu adapter are given the same canvas, so both sides switch one
    // object.
    if (GameObject* matchCanvas = scene.find("Canvas_Match")) {
        menu.mainPanel = matchCanvas;
        matchHooks.menu->mainPanel = matchCanvas;
        // Shown by the match when its start animation ends; a reload for a rematch goes
        // straight into the match without one.
        if (hooks.saved->GetInt("Rematch", 0) != 1) matchCanvas->setActive(false);
        // The match screen's fixed captions follow the language like the menus.
        for (Text* t : matchCanvas->getComponentsInChildren<Text>(true)) {
            // An empty text has no caption to look up, so registration is limited to those that
            // hold words now.
            if (!t->text.empty()) registerTranslated(hooks, *t);
        }
    }

    // ---- Menu canvas ----
    GameObject& canvas = scene.create("Canvas");
    canvas.addComponent<Canvas>().sortingOrder = 10;
    canvas.addComponent<RectTransform>().stretch();
    // Holds the four menu screens, while the panels that must lie above them become direct
    // children of the canvas. Later children cover earlier ones, so the order of the calls below
    // is also the order of the layers.
    GameObject& menuPanel = group(scene, canvas, "menu_Panel");
    menu.menu_Panel = &menuPanel;
    buildTitle(scene, menuPanel, menu, settings);
    buildOnlineMenu(scene, menuPanel, menu, stats, news);
    buildSetup(scene, menuPanel, menu, prepare);
    buildShop(scene, menuPanel, menu);
    // Sized by the backgrounds the menu knows, so a background added there gets its trigger
    // without a change here.
    menu.startGameBackgrounds =
        &buildStartAnimation(scene, canvas, static_cast<int>(menu.backgrounds.size()));
    buildResult(scene, canvas, finish);
    buildMissedChances(scene, canvas, controller.addComponent<MissedChancesReplay>());
    // The match controller and the result screen must refer to the same leave question, so this
    // waits until buildResult has created it.
    controller.getComponent<GameController>()->reallyExitGamePanel = finish.reallyExitGamePanel;
    buildVsPanel(scene, canvas, vs);

    // ---- Levels and the reward panel, over the result screen ----
    auto& levels = controller.addComponent<LevelManager>();
    // Built after the result screen, both to lie over it and because its way back to the menu uses
    // finish.
    PlayerReward& reward =
        buildRewardPanel(scene, controller, canvas, seam, finish, prepare.avatar_Images);
    matchHooks.rewards = std::make_shared<ProfileMatchRewards>(Ref<LevelManager>(&levels),
                                                               Ref<PlayerReward>(&reward));
    // From here on the result screen and the back key reach the real panel. Both ask the hooks for
    // it, so the replacement needs no further notice.
    hooks.reward = std::make_shared<PanelRewardHooks>(Ref<PlayerReward>(&reward));

    GameObject* qcard = nullptr;
    GameObject& quit =
        modal(scene, canvas, "reallyWantsToExitApplicationPanel", {700, 320}, &qcard);
    back.reallyWantsToExitApplicationPanel = &quit;
    label(scene, *qcard, "reallyWantsToExitTxt", "Do you really want to quit the game?",
          at(0.5f, 0, 640, 120, 0, 100), look::textBody, look::ink, true);
    Button& yes = button(scene, *qcard, "quitYesButton", "Yes", at(0.3f, 1, 220, 72, 0, -60),
                         look::dangerButton);
    // The answer goes straight to CloseApplication, while No just hides the question. The back key
    // toggles the same panel.
    onClick(yes, back, [&back] { back.CloseApplication(); });
    Button& no = button(scene, *qcard, "quitNoButton", "No", at(0.7f, 1, 220, 72, 0, -60),
                        look::quietButton);
    onClick(no, back, [&back] { back.CloseReallyWantsToExitAppPanel(); });

    // Two clear layers that show nothing but catch touches. They are created after the quit
    // question and so cover it as well; hidden at first, since an active one would block the
    // menus.
    menu.tempDontTouchPanel = &blocker(scene, canvas, "tempDontTouchPanel", Color::clear());
    menu.tempDontTouchPanel->setActive(false);
    menu.dontTouchPanel = &blocker(scene, canvas, "dontTouchPanel", Color::clear());
    menu.dontTouchPanel->setActive(false);

    // Notices over every screen and the match; they never take a touch. At the top between
    // the corner buttons, where they cover a title but no button.
    auto& messages = controller.addComponent<MessagePanel>();
    // The plate and the panel after it have the same rectangle. The dark pill lies behind, and the
    // panel in front is a translucent black, 103 of 255, so the notice reads well on a bright
    // screen. MessagePanel gets both and has to switch them together.
    GameObject& plate = panel(scene, canvas, "meldungPlate", at(0.5f, 0, 660, 72, 0, 54), look::ink,
                              look::radiusPill);
    plate.getComponent<Image>()->raycastTarget = false;
    plate.getComponent<Image>()->shadow = true;
    messages.meldungPlate = &plate;
    plate.setActive(false);
    GameObject& melde = panel(scene, canvas, "meldungPanel", at(0.5f, 0, 660, 72, 0, 54),
                              ui_kit::rgba(0, 0, 0, 103), look::radiusPill);
    melde.getComponent<Image>()->raycastTarget = false;
    Text& meldeTxt = label(scene, melde, "meldungTxt", "", at(0.5f, 0.5f, 620, 64), look::textBody,
                           look::inkOnDark);
    meldeTxt.bold = true;
    messages.meldungPanel = &melde;
    messages.meldungTxt = &meldeTxt.gameObject();
    melde.setActive(false);
    // A write the disk refuses is told once, over whatever shows, and the game plays on.
    seam.saved->SetWriteFailureListener(
        [panel = Ref<MessagePanel>(&messages), translator = seam.translator](const StoreResult&) {
            // Returns false when there is no panel to show the notice and true once it was shown,
            // so the store can tell whether the player was told.
            if (!panel) return false;
            panel->ShowWarningMeldePanel(translator->TranslateMelde(kCannotSaveNotice), 6.0f);
            return true;
        });
    // Until online play lands, its buttons say so rather than doing nothing.
    struct OnlineComingSoon : OnlineHooks {
        Ref<MessagePanel> panel;
        std::shared_ptr<Translator> translator;
        // Three overrides share this one notice; the remaining calls of OnlineHooks keep their
        // base behaviour. Both handles are tested, as the buttons can be pressed whatever has been
        // torn down.
        void say() {
            if (panel && translator)
                panel->ShowMeldePanel(translator->TranslateMelde("Online play is coming soon!"));
        }
        void StartRandomGame() override { say(); }
        void HostFriendsRoom() override { say(); }
        void OpenJoinRoomPanel() override { say(); }
    };
    auto soon = std::make_shared<OnlineComingSoon>();
    soon->panel = Ref<MessagePanel>(&messages);
    soon->translator = hooks.translator;
    // Takes effect for buttons that already exist, because their clicks read hooks.online at the
    // time of the press.
    hooks.online = soon;
    buildOpening(scene, canvas);

    if (deps.chat) {
        // Quick chat follows the language: the first start sets it after the process began,
        // and the settings switch it.
        deps.chat->LoadChat(seam.translator->GetLanguageName());
        // The translator is captured as a raw pointer since it stores this callback itself: a
        // shared pointer would form a cycle and keep it alive. The chat pointer is copied too, so
        // the chat object has to outlive the registration.
        seam.translator->RegisterRetranslation(
            [chat = deps.chat, translator = seam.translator.get()] {
                chat->LoadChat(translator->GetLanguageName());
            });
    }
    // Comes after the screens, whose panels and hooks it builds on. Without the shop the frame
    // from buildShop stays, and the hooks keep their default shop service.
    if (deps.withShop) {
        ShopServices services;
        services.chat = deps.chat;
        services.ads = deps.ads;
        wireShopIntoMenus(scene, hooks, services);
    }
    if (deps.withTutorial) wireTutorial(scene, TutorialDeps{deps.webPage, deps.privacyUrl, {}});

    if (deps.screenshots) {
        // A canvas of its own at order 50, above the menu canvas at 10, so the caption covers the
        // menus in a picture. The band is 110 high and centred at 55, flush with the upper edge.
        GameObject& top = scene.create("Canvas_Screenshots");
        top.addComponent<Canvas>().sortingOrder = 50;
        top.addComponent<RectTransform>().stretch();
        GameObject& band = panel(scene, top, "screenshotBand", at(0.5f, 0, 1280, 110, 0, 55),
                                 look::accent.withAlpha(0.92f), 0);
        Text& caption = label(scene, band, "screenshotText", "", at(0.5f, 0.5f, 1200, 100),
                              look::textHeading, look::inkOnDark);
        caption.bold = true;
        auto& sc = top.addComponent<ScreenshotController>();
        sc.screenshotText = &caption.gameObject();
        // The caption band only shows; it never takes a touch.
        if (auto* img = band.getComponent<Image>()) img->raycastTarget = false;
    }
}

void addScreenCommands(Driver& driver) {
    // The first argument is the command's own name, hence the test for two. The command captures
    // the driver by reference, and the driver that runs it is the same one, so it exists whenever
    // this is called.
    driver.addCommand("caption", [&driver](const std::vector<std::string>& args) {
        if (args.size() < 2) return Driver::error("caption needs 1-6 or right");
        if (args[1] == "right") {
            ScreenshotController::pendingRightArrow = true;
        } else {
            // atoi gives 0 for text without leading digits, so "caption x" falls out of the range
            // 1 to 6 and is answered with the error, while "caption 3" stores 3.
            const int n = std::atoi(args[1].c_str());
            if (n < 1 || n > 6) return Driver::error("caption needs 1-6 or right");
            ScreenshotController::pendingNumberKey = n;
        }
        // The key is just noted above; a short step of time lets the ScreenshotController pick it
        // up, so the caption has changed before the next command. The result of that step is the
        // command's answer.
        return driver.execute("advance 0.05");
    });
}

}  // namespace gw

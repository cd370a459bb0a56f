/*
 * Builds the main scene on one controller object and joins the match to the menus. The match
 * controller is wired first and completes a seam of shared services; the menu components are then
 * added beside it, and small adapters pass the match's requests on to them. The canvas panels
 * follow, and the optional parts come last because they build on finished screens and hooks.
 * Adapters and callbacks hold Refs and test them, so a call that arrives after its component is
 * gone does nothing or gives a neutral answer. The order of the steps in wireMainScene matters,
 * since many read what an earlier one stored.
 */
#include "screens/main_scene.h"

#include <spdlog/spdlog.h>

#include <utility>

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
#include "screens/main_scene_screens.h"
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
    // The match holds this adapter through a shared pointer that may outlast the menu component,
    // hence the Ref and the test before the call.
    explicit MenuMatchPrepare(Ref<PrepareMenu> prepare) : prepare_(std::move(prepare)) {}
    void StartGame() override {
        if (prepare_) prepare_->StartGame();
    }

  private:
    Ref<PrepareMenu> prepare_;
};

// Passes the match's pause, exit and menu requests to the result screen. The pause button that
// wireMatchScreenIntoMenus reads is also stored on this object, so it must be in place before the
// match screen is wired.
class MenuMatchResult final : public MatchResultScreen {
  public:
    explicit MenuMatchResult(Ref<MenuGameFinish> finish) : finish_(std::move(finish)) {}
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

class MenuMatchMenu final : public MatchMenu {
  public:
    explicit MenuMatchMenu(Ref<BackButtonHandler> back) : back_(std::move(back)) {}
    void BackButtonWasPressed() override {
        // Goes through OnBackKey and not the handler's own BackButtonWasPressed, because the
        // handler also polls the key in update; the frame check there makes one press count once.
        if (back_) back_->OnBackKey();
    }

  private:
    Ref<BackButtonHandler> back_;
};

// ---- Rewards: what the match end and the result screen ask of the profile ---------------

// The match end's earnings and their saving (online random rooms only).
class ProfileMatchRewards final : public MatchRewards {
  public:
    // Earnings come from one component and saving from another, so each is tested on its own:
    // without levels the match earns 0, and without the reward panel nothing is saved.
    ProfileMatchRewards(Ref<LevelManager> levels, Ref<PlayerReward> reward)
        : levels_(std::move(levels)), reward_(std::move(reward)) {}
    int GetEarnedXP(bool hasWin, int score) override {
        return levels_ ? levels_->GetEarnedXP(hasWin, score) : 0;
    }
    int GetEarnedCoins(bool hasWin, int score) override {
        return levels_ ? levels_->GetEarnedCoins(hasWin, score) : 0;
    }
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
    explicit PanelRewardHooks(Ref<PlayerReward> reward) : reward_(std::move(reward)) {}
    // A missing panel counts as closed, so the back key goes on to its next choice.
    bool IsPanelOpen() override { return reward_ && reward_->IsPanelOpen(); }
    void SkipPlayerRewardPanel() override {
        if (reward_) reward_->SkipPlayerRewardPanel();
    }
    void CallPlayerRewardPanel(Component& caller, const std::string& name, int xp,
                               int coins) override {
        // The profile's panel needs no caller. Only the base class version gets it, as the
        // fallback when the panel is gone.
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
    // The hooks outlive this call, so the lambdas keep their own copies of the shared sound object
    // and the picture list. The sound component is asked for at the moment of playing, and a
    // missing one just means silence.
    RewardPanelHooks h;
    h.saved = seam.saved;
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
        // Product numbers of avatars start at kAvatarsFirst: kAvatarsFirst + 2 gives index 2, the
        // third picture. With four pictures, kAvatarsFirst + 4 is past the end and, like a number
        // below the first, gives an empty string.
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

std::vector<std::string> loadAvatars(Engine& engine) {
    std::vector<std::string> out;
    for (const auto& a : pictures::loadAvatars(engine.resources())) out.push_back(a.picture);
    // Guarantees a list that is never empty, so there is a picture to show even when the resources
    // hold none.
    if (out.empty()) out = {"🦊", "🐼", "🐸", "🦉"};
    return out;
}

// ---- Parts of the scene ---------------------------------------------------------------------

void wireSound(Scene& scene, const MainSceneDeps& deps, const SceneSeam& seam) {
    // Static because the sound components are given a plain pointer to it, which must stay valid
    // after this function returns.
    static SilentAudioBackend silent;
    AudioBackend* audio = deps.audio ? deps.audio : &silent;
    // Asks the saved data at each call instead of copying values, so a changed setting is seen at
    // the next read. It uses the seam's data, which exists even when the application passed none.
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
    // The seam and the hooks share this sound object by pointer, so attaching here also reaches
    // the copy made earlier in wireMainScene.
    seam.sound->attach(&sounds, &music);
}

// The world, the board templates and the match UI, joined to the menus.
void wireMatchScreenIntoMenus(Scene& scene, GameObject& controller, Menu& menu,
                              MenuGameFinish& finish) {
    // Expects the menu adapters to be installed in MatchHooks already: the pause button is read
    // from one and the main panel is stored on the other. Replacing them after this point would
    // lose both.
    auto& matchHooks = *controller.getComponent<MatchHooks>();
    ScreenHooks& hooks = ScreenHooks::of(scene);
    WireMatchScreen(scene, controller);
    finish.pauseButton = matchHooks.resultScreen->pauseButton;
    if (GameObject* cam = scene.find("Main Camera")) cam->setTag(std::string(kTagMainCamera));
    menu.backGroundImage = scene.find("background");
    menu.tableBlankedImage = scene.find("table");
    if (GameObject* matchCanvas = scene.find("Canvas_Match")) {
        menu.mainPanel = matchCanvas;
        matchHooks.menu->mainPanel = matchCanvas;
        // Shown by the match when its start animation ends; a reload for a rematch goes
        // straight into the match without one.
        if (hooks.saved->GetInt("Rematch", 0) != 1) matchCanvas->setActive(false);
        // The match screen's fixed captions follow the language like the menus.
        for (Text* t : matchCanvas->getComponentsInChildren<Text>(true)) {
            // Registers only captions that have a text now; an empty one has no source text to
            // translate.
            if (!t->text.empty()) registerTranslated(hooks, *t);
        }
    }
}

MessagePanel& buildNotices(Scene& scene, GameObject& canvas, GameObject& controller,
                           const SceneSeam& seam) {
    // Notices over every screen and the match; they never take a touch. At the top between
    // the corner buttons, where they cover a title but no button.
    auto& messages = controller.addComponent<MessagePanel>();
    // The plate and the panel share one rectangle, 660 by 72, and are separate objects, so the
    // message component gets both. The text is a child of the panel and disappears with it. Both
    // start hidden.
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
            // Refused while the scene goes (a name saved on the way out): kept for the next.
            if (!panel || panel->IsGoing()) return false;
            // The saved data comes from the application and can outlive this scene, with the
            // listener still set on it. The listener therefore owns a Ref to the panel and its own
            // share of the translator, and true reports the failure as told.
            panel->ShowWarningMeldePanel(translator->TranslateMelde(kCannotSaveNotice), 6.0f);
            return true;
        });
    return messages;
}

void wireOnlineComingSoon(ScreenHooks& hooks, MessagePanel& messages) {
    // Until online play lands, its buttons say so rather than doing nothing.
    struct OnlineComingSoon : OnlineHooks {
        Ref<MessagePanel> panel;
        std::shared_ptr<Translator> translator;
        // Both members are filled after construction, so a call before that, or after the panel is
        // gone, stays silent.
        void say() {
            if (panel && translator)
                panel->ShowMeldePanel(translator->TranslateMelde("Online play is coming soon!"));
        }
        // Only these three requests are answered here. Every other question, such as whether the
        // connecting window is shown, keeps the answer of OnlineHooks.
        void StartRandomGame() override { say(); }
        void HostFriendsRoom() override { say(); }
        void OpenJoinRoomPanel() override { say(); }
    };
    auto soon = std::make_shared<OnlineComingSoon>();
    soon->panel = Ref<MessagePanel>(&messages);
    soon->translator = hooks.translator;
    // Users that keep the ScreenHooks object and read its online member at each use, as the back
    // key does, see this replacement even if they fetched the hooks earlier.
    hooks.online = soon;
}

// What the application may add: quick chat, the shop, the tutorial, the screenshot captions.
void wireOptionalParts(Scene& scene, const MainSceneDeps& deps, ScreenHooks& hooks) {
    const SceneSeam& seam = hooks;
    if (deps.chat) {
        // Quick chat follows the language: the first start sets it after the process began,
        // and the settings switch it.
        deps.chat->LoadChat(seam.translator->GetLanguageName());
        // The callback captures the translator as a plain pointer, since a shared one held by the
        // translator's own callback would keep it alive forever. The chat is a plain pointer too
        // and must live as long as the language can be switched.
        seam.translator->RegisterRetranslation(
            [chat = deps.chat, translator = seam.translator.get()] {
                chat->LoadChat(translator->GetLanguageName());
            });
    }
    if (deps.withShop) {
        // Chat and adverts may both be null here. The shop is wired only now because it fills the
        // frame that buildShop has made.
        ShopServices services;
        services.chat = deps.chat;
        services.ads = deps.ads;
        wireShopIntoMenus(scene, hooks, services);
    }
    if (deps.withTutorial) wireTutorial(scene, TutorialDeps{deps.webPage, deps.privacyUrl, {}});
    if (deps.screenshots) buildScreenshotCaptions(scene);
}

}  // namespace

// ---- The main scene ----------------------------------------------------------------------

void wireMainScene(Scene& scene, const MainSceneDeps& deps) {
    Engine& engine = scene.engine();

    // ---- Controller object and the seam ----
    MatchSceneOptions wiring;
    // Only the data and the vibration are handed in, and either may be null. WireMatchController
    // completes the seam, so the code below takes its services from the seam and not from deps.
    wiring.seam.saved = deps.saved;
    wiring.seam.vibration = deps.vibration;
    wiring.seed = deps.seed;
    GameObject& controller = WireMatchController(scene, wiring);
    // Refers to a local of this function: whatever lives longer must copy the shared pointers out
    // of it, as the hooks and the lambdas do.
    const SceneSeam& seam = wiring.seam;
    auto& hooks = controller.addComponent<ScreenHooks>();
    // Copies just the shared services into the base part of ScreenHooks and leaves its own members
    // alone. A pointer replaced in the seam after this line would not reach the hooks.
    static_cast<SceneSeam&>(hooks) = seam;
    auto& matchHooks = *controller.getComponent<MatchHooks>();
    auto& menu = controller.addComponent<Menu>();
    auto& prepare = controller.addComponent<PrepareMenu>();
    auto& finish = controller.addComponent<MenuGameFinish>();
    auto& settings = controller.addComponent<SettingsMenu>();
    auto& stats = controller.addComponent<Stats>();
    auto& news = controller.addComponent<News>();
    auto& vs = controller.addComponent<VSPanel>();
    // Added after the components it looks up and after ScreenHooks, because it fetches them once
    // and would keep an empty reference to a later one.
    auto& back = controller.addComponent<BackButtonHandler>();
    // The three adapters go in before wireMatchScreenIntoMenus, which stores and reads panels on
    // them.
    matchHooks.prepareMenu = std::make_shared<MenuMatchPrepare>(Ref<PrepareMenu>(&prepare));
    matchHooks.resultScreen = std::make_shared<MenuMatchResult>(Ref<MenuGameFinish>(&finish));
    matchHooks.menu = std::make_shared<MenuMatchMenu>(Ref<BackButtonHandler>(&back));
    // Loaded once and then copied to the statistics and the reward panel, so an index means the
    // same picture in all three, the fallback pictures included.
    prepare.avatar_Images = loadAvatars(engine);
    stats.avatar_Images = prepare.avatar_Images;

    wireSound(scene, deps, seam);
    wireMatchScreenIntoMenus(scene, controller, menu, finish);

    // ---- Menu canvas ----
    GameObject& canvas = scene.create("Canvas");
    auto& menuCanvas = canvas.addComponent<Canvas>();
    menuCanvas.sortingOrder = 10;
    // The menus are laid out in 1280 units from their sides: a lying phone shows them as
    // they are, centred.
    menuCanvas.keepsDesignWidth = true;
    canvas.addComponent<RectTransform>().stretch();
    GameObject& menuPanel = group(scene, canvas, "menu_Panel");
    menu.menu_Panel = &menuPanel;
    buildTitle(scene, menuPanel, menu, settings);
    buildOnlineMenu(scene, menuPanel, menu, stats, news);
    buildSetup(scene, menuPanel, menu, prepare);
    buildShop(scene, menuPanel, menu);
    // The count is taken at this moment; a background added to the menu later is not included in
    // the animation.
    menu.startGameBackgrounds =
        &buildStartAnimation(scene, canvas, static_cast<int>(menu.backgrounds.size()));
    buildResult(scene, canvas, finish);
    buildMissedChances(scene, canvas, controller.addComponent<MissedChancesReplay>());
    // Must follow buildResult, which makes the leave-match panel; earlier, the match would copy an
    // unset pointer.
    controller.getComponent<GameController>()->reallyExitGamePanel = finish.reallyExitGamePanel;
    buildVsPanel(scene, canvas, vs);

    // ---- Levels and the reward panel, over the result screen ----
    auto& levels = controller.addComponent<LevelManager>();
    PlayerReward& reward =
        buildRewardPanel(scene, controller, canvas, seam, finish, prepare.avatar_Images);
    // Installed only here because it needs both the levels and the reward panel, and the panel in
    // turn needs the result screen for its way back to the menu.
    matchHooks.rewards = std::make_shared<ProfileMatchRewards>(Ref<LevelManager>(&levels),
                                                               Ref<PlayerReward>(&reward));
    hooks.reward = std::make_shared<PanelRewardHooks>(Ref<PlayerReward>(&reward));
    buildQuitPanel(scene, canvas, back);
    // Both blockers are clear and would cover the screens unseen, so they start inactive and block
    // only while the menu switches them on.
    menu.tempDontTouchPanel = &blocker(scene, canvas, "tempDontTouchPanel", Color::clear());
    menu.tempDontTouchPanel->setActive(false);
    menu.dontTouchPanel = &blocker(scene, canvas, "dontTouchPanel", Color::clear());
    menu.dontTouchPanel->setActive(false);

    // Comes before the online buttons are wired, since their answer is shown on this message
    // panel.
    MessagePanel& messages = buildNotices(scene, canvas, controller, seam);
    wireOnlineComingSoon(hooks, messages);
    buildOpening(scene, canvas);
    wireOptionalParts(scene, deps, hooks);
}

void addScreenCommands(Driver& driver) {
    // The driver is captured by reference, which holds because the driver itself keeps the
    // command.
    driver.addCommand("caption", [&driver](const std::vector<std::string>& args) {
        // The first argument is the command's own name, so "caption 3" arrives as two.
        if (args.size() < 2) return Driver::error("caption needs 1-6 or right");
        if (args[1] == "right") {
            ScreenshotController::pendingRightArrow = true;
        } else {
            // Text that is no number becomes 0 and fails the range check just as 7 does.
            const int n = std::atoi(args[1].c_str());
            if (n < 1 || n > 6) return Driver::error("caption needs 1-6 or right");
            ScreenshotController::pendingNumberKey = n;
        }
        // The request is only noted in a static field, so the scene is advanced a little for it to
        // be picked up. The answer of that step becomes the answer of the command.
        return driver.execute("advance 0.05");
    });
}

}  // namespace gw

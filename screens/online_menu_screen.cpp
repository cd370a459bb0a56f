/*
 * Builds the online menu's screen under the menu panel: the play buttons, the statistics and news
 * buttons with the panels they open, and Back. Widgets are created once and their objects stored
 * in Menu, Stats and News, whose methods fill and show them later. Play taps go through
 * ScreenHooks to the online object installed at that moment, so the screen can be built before the
 * connection logic exists. Both panels also register a callback that redoes their texts after a
 * change of language.
 */
#include "engine/look.h"
#include "engine/ui.h"
#include "screens/main_scene_screens.h"
#include "screens/menu.h"
#include "screens/news.h"
#include "screens/screen_hooks.h"
#include "screens/stats.h"
#include "screens/ui_kit.h"
#include "text/translator.h"

namespace gw {

using namespace ui_kit;

namespace {

// Four play buttons fit between the top bar and the statistics row at this height.
constexpr float kOnlineButtonHeight = 76;

// Stats gets the objects as plain pointers and fills them through SetData, so the texts given here
// are placeholders. A widget that is renamed keeps working for Stats, but one that is not stored
// in its field stays as it was built.
void buildStatsPanel(Scene& scene, GameObject& c, Stats& stats) {
    ScreenHooks& hooks = ScreenHooks::of(scene);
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
    // The rows are 37 apart and 36 high, so they do not touch: row 0 sits at 152, row 1 at 189,
    // row 4 at 300. The count comes from statsTxts itself; a longer array runs on down the
    // 640-high card towards the Close button.
    for (int i = 0; i < static_cast<int>(stats.statsTxts.size()); ++i) {
        Text& t = label(scene, *card, "statsTxts_" + std::to_string(i), "",
                        at(0.5f, 0, 680, 36, 0, 152 + 37.0f * i), look::textSmall);
        t.align = TextAlign::left;
        stats.statsTxts[i] = &t.gameObject();
    }
    Button& sclose =
        button(scene, *card, "statsCloseButton", "Close", at(0.5f, 1, 240, 60, 0, -40));
    onClick(sclose, stats, [&stats] { stats.CloseStatsPanel(); });
    // The translator may hold this callback longer than the scene lives, so it keeps a Ref that
    // tests false once Stats is gone, not a bare pointer. A closed panel is skipped.
    hooks.translator->RegisterRetranslation([ref = Ref<Stats>(&stats)] {
        if (ref && ref->IsPanelOpened()) ref->SetData();
    });
}

void buildNewsPanel(Scene& scene, GameObject& c, News& news) {
    ScreenHooks& hooks = ScreenHooks::of(scene);
    GameObject* ncard = nullptr;
    GameObject& np = modal(scene, c, "newsPanel", {800, 500}, &ncard);
    news.newsPanel = &np;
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
    // The active article panel doubles as the record of which news is shown. With news_01_Panel
    // active the button opens number 1, otherwise number 0, so repeated taps alternate between the
    // two.
    onClick(next, news, [&news] {
        news.OpenNewsPanel(news.news_01_Panel && news.news_01_Panel->activeSelf() ? 1 : 0);
    });
    Button& nclose =
        button(scene, *ncard, "newsCloseButton", "Close", at(0.7f, 1, 220, 60, 0, -40));
    onClick(nclose, news, [&news] { news.CloseNewsPanel(); });
    // Chooses the article that is already showing again, so a change of language redoes its texts
    // without turning the page: news_02_Panel active gives 1, otherwise 0.
    hooks.translator->RegisterRetranslation([ref = Ref<News>(&news)] {
        if (ref && ref->IsNewsPanelOpen())
            ref->ChooseNews(ref->news_02_Panel && ref->news_02_Panel->activeSelf() ? 1 : 0);
    });
}

}  // namespace

void buildOnlineMenu(Scene& scene, GameObject& menuPanel, Menu& menu, Stats& stats, News& news) {
    GameObject& screen = screenRoot(scene, menuPanel, "online_Menu_Panel", false);
    // wireOnlineIntoMenus gives up when this pointer is null, and it adds its own controls to the
    // first child of this panel. Keep the content area first.
    menu.online_Menu_Panel = &screen;
    GameObject& c = contentOf(screen);
    ScreenHooks& hooks = ScreenHooks::of(scene);
    // Upright: the title, the profile card, the buttons in one column, the memo packs below.
    upright(label(scene, c, "onlineMenuTitle", "Online Multiplayer", at(0.5f, 0.12f, 900, 80),
                  look::textTitle, look::ink, true),
            at(0.5f, 0, 680, 80, 0, 90))
        .bold = true;
    Button& random = button(scene, c, "randomMatchButton", "Random Match",
                            at(0.5f, 0.3375f, 560, kOnlineButtonHeight, -75, 0));
    upright(random, at(0.5f, 0, 560, kOnlineButtonHeight, 0, 360));
    // The handler keeps the hooks and reads their online member at the tap, because
    // wireLaunchManager puts a new object there after this screen is built. Capturing the member's
    // value here would leave the button tied to the earlier one.
    onClick(random, menu, [h = &hooks] { h->online->StartRandomGame(); });
    Button& host =
        button(scene, c, "hostFriendsRoomButton", "Host Friends Room",
               at(0.5f, 0.454f, 560, kOnlineButtonHeight, -75, 0), look::secondaryButton);
    upright(host, at(0.5f, 0, 560, kOnlineButtonHeight, 0, 470));
    onClick(host, menu, [h = &hooks] { h->online->HostFriendsRoom(); });
    Button& join =
        button(scene, c, "joinFriendsRoomButton", "Join Friends Room",
               at(0.5f, 0.571f, 560, kOnlineButtonHeight, -75, 0), look::secondaryButton);
    upright(join, at(0.5f, 0, 560, kOnlineButtonHeight, 0, 580));
    onClick(join, menu, [h = &hooks] { h->online->OpenJoinRoomPanel(); });
    // Its action comes with the online wiring (hosting on this network needs our relay).
    upright(button(scene, c, "hostLanRoomButton", "Host on this network",
                   at(0.5f, 0.6875f, 560, kOnlineButtonHeight, -75, 0), look::secondaryButton),
            at(0.5f, 0, 560, kOnlineButtonHeight, 0, 690));
    Button& st =
        button(scene, c, "statsButton", "Statistics", at(0.35f, 0.82f, 300, 72), look::quietButton);
    upright(st, at(0.5f, 0, 320, 72, -170, 1160));
    onClick(st, stats, [&stats] { stats.CallStatsPanel(); });
    Button& nw =
        button(scene, c, "newsButton", "News", at(0.65f, 0.82f, 300, 72), look::quietButton);
    upright(nw, at(0.5f, 0, 320, 72, 170, 1160));
    onClick(nw, news, [&news] { news.OpenNewsPanel(0); });
    Button& back = button(scene, c, "onlineBackButton", "Back", at(0, 1, 200, 64, 130, -50),
                          look::quietButton);
    // Leaving goes through Menu's screen switch, as the other online screens do, and not by hiding
    // this panel directly; currentScreen and upComingOpenScreen are what the readiness checks of
    // the online layer compare.
    onClick(back, menu, [&menu, h = &hooks] {
        menu.OpenOnlineScreen(menu.title_Screen_Panel);
        h->sound->PlayClickBackSound();
    });
    // Built last so that both panels lie over the buttons. The wiring adds more children to the
    // same content later and therefore moves these two to the end again.
    buildStatsPanel(scene, c, stats);
    buildNewsPanel(scene, c, news);
}

}  // namespace gw

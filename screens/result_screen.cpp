/*
 * Builds the screen used both as pause menu and as match result, plus the question asked before
 * leaving a match. buildResult creates the nested objects; its helpers fill one card with the two
 * score tables and the buttons and store pointers to the parts in the given MenuGameFinish. No
 * match data is read here: values start as "-", and the buttons call back into that component,
 * which their handlers capture by reference. Most places come in pairs, for landscape and for an
 * upright screen. The quick chat's wiring finds the content and the multiplayer table by name, so
 * they must exist before it runs.
 */
#include <algorithm>
#include <array>

#include "engine/animator.h"
#include "engine/look.h"
#include "engine/ui.h"
#include "profile/konfetti.h"
#include "screens/main_scene_screens.h"
#include "screens/menu.h"
#include "screens/menu_game_finish.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/ui_kit.h"

namespace gw {

using namespace ui_kit;
using namespace screen_names;

namespace {

/// Height of the match screen's top bar (points, attempts, clock, pause) in canvas units.
constexpr float kMatchTopBarHeight = 88;
constexpr float kMatchTopBarHeightUpright = 104;  // the match's taller bar on an upright screen
// Upright the card is 696 units across: the columns move closer, the buttons take two rows.
constexpr float kUprightCardWidth = 696;

/// A rematch mark: closed, opening ("Restart_Panel_01_Open") and open
/// ("Restart_Panel_01_Opend"); "isRematch" opens it, "isReset" closes it from any state.
std::shared_ptr<AnimatorController> rematchMarkAnimator() {
    // Works on the first child, the pill, and leaves the animated mark itself active; a mark
    // without a child is skipped. The active flag is written only when it changes.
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
    // The pill grows from 60 % to full size: 0.6 at t = 0, 0.8 at 0.125 s, and 1 from 0.25 s on,
    // where the min stops any overshoot.
    ctl->clip({open, len, false, {}, [show, len](GameObject& o, float t) {
                   show(o, true, 0.6f + 0.4f * std::min(1.0f, t / len));
               }});
    ctl->clip({opend, 1.0f, true, {}, [show](GameObject& o, float) { show(o, true, 1); }});
    ctl->state(closed, closed).state(open, open).state(opend, opend);
    // Only the closed state reacts to "isRematch", so a repeated trigger has no transition that
    // would restart the growth of an open mark.
    ctl->onTrigger(closed, kIsRematch, open).onEnd(open, opend).onTrigger("", kIsReset, closed);
    return ctl;
}

// Places run from the table's top left corner to a cell's middle. In landscape column 0 covers 110
// ± 60, so 50 to 170, and column 1 starts at 330 - 150 = 180. Upright, the last column ends at 627
// + 55 = 682, inside the 696 units of the card. Change the X and W arrays together, or cells
// overlap.
void buildHighscoreTable(Scene& scene, GameObject& card, MenuGameFinish& f, ScreenHooks& hooks) {
    GameObject& sp = group(scene, card, "singlePlayerScorePanel");
    f.singlePlayerScorePanel = &sp;
    const char* sHead[] = {"Rank", "Name", "Score", "Fails", "Time"};
    const float colX[] = {110, 330, 560, 710, 860};
    const float colW[] = {120, 300, 140, 140, 160};
    const float uprightX[] = {61, 205, 369, 503, 627};
    const float uprightW[] = {90, 190, 130, 130, 110};
    for (int k = 0; k < 5; ++k) {
        Text& t = label(scene, sp, "singlePlayerDescriptions_" + std::to_string(k), sHead[k],
                        at(0, 0, colW[k], 44, colX[k], 130), look::textSmall, look::inkMuted);
        upright(t, at(0, 0, uprightW[k], 44, uprightX[k], 130));
        registerTranslated(hooks, t);
    }
    // Rows are 64 high and 72 apart, with centres at 200, 272, 344 and 416. The last one ends at
    // 448, above the buttons, which start at 580 - 60 - 40 = 480 in landscape and at 700 - 160 -
    // 40 = 500 upright.
    for (int r = 0; r < 4; ++r) {
        std::array<GameObject*, 5> texts{};
        for (int k = 0; k < 5; ++k) {
            // Cell names count rows from 1, text names from 0: "zeile1SinglePlayer_0" holds
            // "rankTexts_0".
            GameObject& cell = panel(
                scene, sp, "zeile" + std::to_string(r + 1) + "SinglePlayer_" + std::to_string(k),
                at(0, 0, colW[k], 64, colX[k], 200 + 72.0f * r), Color::white(), look::radiusSmall);
            upright(cell, at(0, 0, uprightW[k], 64, uprightX[k], 200 + 72.0f * r));
            f.zeilenSinglePlayer[r][k] = &cell;
            static const char* names[] = {"rankTexts_", "playerNamesSinglePlayer_",
                                          "scoreTextsSinglePlayer_", "failTexts_", "timeTexts_"};
            // Centred in its cell, the text needs no row or column offset and follows the cell
            // when the layout changes.
            texts[k] = &upright(label(scene, cell, names[k] + std::to_string(r), "-",
                                      at(0.5f, 0.5f, colW[k], 60), look::textSmall),
                                at(0.5f, 0.5f, uprightW[k] - 8, 60))
                            .gameObject();
        }
        // These indices follow the column order of the headings and names above; moving a column
        // means changing them too.
        f.rankTexts[r] = texts[0];
        f.playerNamesSinglePlayer[r] = texts[1];
        f.scoreTextsSinglePlayer[r] = texts[2];
        f.failTexts[r] = texts[3];
        f.timeTexts[r] = texts[4];
    }
}

// Strips, texts and marks are siblings placed from the table's corner. In landscape the strip runs
// from 50 to 910: the wins end at 680 + 70 = 750 and the mark covers 765 to 905. Upright the strip
// runs from 10 to 686 and the mark from 560 to 684.
void buildMultiplayerTable(Scene& scene, GameObject& card, MenuGameFinish& f, ScreenHooks& hooks) {
    GameObject& mp = group(scene, card, "multiplayerScorePanel");
    f.multiplayerScorePanel = &mp;
    const char* mHead[] = {"Name", "Score", "Wins"};
    // Name, score and wins; the rematch marks take the row's right end.
    const float mX[] = {340, 540, 680};
    const float mW[] = {260, 140, 140};
    const float markX = 835;
    const float uX[] = {190, 365, 495};
    const float uW[] = {200, 140, 110};
    const float uMarkX = 622;
    for (int k = 0; k < 3; ++k) {
        Text& t = label(scene, mp, "multiplayerDescriptions_" + std::to_string(k), mHead[k],
                        at(0, 0, mW[k], 44, mX[k], 130), look::textSmall, look::inkMuted);
        upright(t, at(0, 0, uW[k], 44, uX[k], 130));
        registerTranslated(hooks, t);
    }
    // One controller serves all four marks, because its clips keep no mark of their own and act on
    // the object passed to them.
    auto markCtl = rematchMarkAnimator();
    for (int i = 0; i < 4; ++i) {
        const std::string s = slotSuffix(i);
        // The quick chat's wiring repeats this formula for its result bubbles and mute signs, so a
        // new row start or spacing has to be made there as well.
        const float y = 200 + 72.0f * i;
        upright(panel(scene, mp, "multiplayerRow" + s, at(0.5f, 0, 860, 64, 0, y),
                      look::panelHeader, look::radiusSmall),
                at(0.5f, 0, 676, 64, 0, y));
        f.avatarImages[i] =
            &upright(picture(scene, mp, "avatarImages" + s, "🙂", at(0, 0, 56, 56, 150, y)),
                     at(0, 0, 56, 56, 56, y))
                 .gameObject();
        f.playerNames[i] = &upright(label(scene, mp, "playerNames" + s, "-",
                                          at(0, 0, mW[0], 56, mX[0], y), look::textBody),
                                    at(0, 0, uW[0], 56, uX[0], y))
                                .gameObject();
        f.scoreTxts[i] = &upright(label(scene, mp, "scoreTxts" + s, "-",
                                        at(0, 0, mW[1], 56, mX[1], y), look::textBody),
                                  at(0, 0, uW[1], 56, uX[1], y))
                              .gameObject();
        f.winningsTxt[i] = &upright(label(scene, mp, "winningsTxt" + s, "-",
                                          at(0, 0, mW[2], 56, mX[2], y), look::textBody),
                                    at(0, 0, uW[2], 56, uX[2], y))
                                .gameObject();
        // The slot's rematch mark: closed until its player asks or leaves.
        GameObject& mark = scene.create("playerRematchPanels" + s, &mp);
        mark.addComponent<RectTransform>()
            .place({0, 0}, {140, 48}, {markX, y})
            .placeInPortrait({0, 0}, {124, 48}, {uMarkX, y});
        mark.addComponent<Animator>().controller = markCtl;
        // Must stay the mark's first child, since the clips show, hide and scale whatever comes
        // first. The animator sits on the parent, so hiding the pill does not switch off the
        // object that runs the animation.
        GameObject& pill = upright(panel(scene, mark, "playerRematchMark" + s,
                                         at(0.5f, 0.5f, 140, 48), look::success, look::radiusPill),
                                   at(0.5f, 0.5f, 124, 48));
        pill.getComponent<Image>()->raycastTarget = false;
        pill.setActive(false);
        // A child of the pill, so the text appears, hides and scales with it.
        Text& markTxt = upright(label(scene, pill, "playerRematchTxts" + s, "",
                                      at(0.5f, 0.5f, 130, 44), look::textSmall, look::inkOnDark),
                                at(0.5f, 0.5f, 110, 44));
        markTxt.bold = true;
        f.playerRematchPanels[i] = &mark;
        f.playerRematchTxts[i] = &markTxt.gameObject();
    }
}

// Horizontal places are fractions of the card's width: 0.165 × 960 = 158 lets the left button
// cover 23 to 293, the middle one covers 310 to 650, and the right one starts at 667.
void buildResultButtons(Scene& scene, GameObject& card, MenuGameFinish& f) {
    // Continue or Rematch, the middle button of the moment, then Exit or Menu.
    Button& rematch =
        button(scene, card, "rematchButton", "Continue", at(0.165f, 1, 270, 80, 0, -60),
               look::confirmButton, true, "rematchTxt");
    // Upright: Continue and Exit side by side at the bottom, the middle button above them.
    upright(rematch, at(0.27f, 1, 300, 80, 0, -60));
    f.rematchButton = &rematch.gameObject();
    // The label is found by the name passed to button() above; the two middle buttons pass none
    // and are looked up as their own name plus "Txt".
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
    upright(menu, at(0.73f, 1, 300, 80, 0, -60));
    f.menuTxt = menu.gameObject().child("menuTxt");
    onClick(menu, f, [&f] { f.Menu(); });
    Button& kiMemory = button(scene, card, "pauseKIMemoryButton", "Show what computers remember",
                              at(0.5f, 1, 340, 80, 0, -60), look::quietButton);
    upright(kiMemory, at(0.5f, 1, 420, 80, 0, -160));
    f.kiMemoryButton = &kiMemory.gameObject();
    // Two lines of a smaller size: the long label shares the row with two buttons.
    if (auto* t = kiMemory.gameObject().child("pauseKIMemoryButtonTxt")->getComponent<Text>())
        t->fontSize = look::textSmall;
    kiMemory.gameObject().getComponent<Image>()->cornerRadius = look::radiusLarge;
    onClick(kiMemory, f, [&f] { f.ToggleKIMemory(); });
    kiMemory.gameObject().setActive(false);
    Button& missed = button(scene, card, "missedChancesButton", "Missed chances",
                            at(0.5f, 1, 340, 80, 0, -60), look::secondaryButton);
    // The same place as the memory button in both layouts. Both start hidden, and showing the two
    // at once would stack them.
    upright(missed, at(0.5f, 1, 420, 80, 0, -160));
    f.missedChancesButton = &missed.gameObject();
    if (auto* t = missed.gameObject().child("missedChancesButtonTxt")->getComponent<Text>())
        t->fontSize = look::textBody;
    missed.gameObject().getComponent<Image>()->cornerRadius = look::radiusLarge;
    onClick(missed, f, [&f] { f.OpenMissedChances(); });
    missed.gameObject().setActive(false);
}

void buildLeavePanel(Scene& scene, GameObject& canvas, MenuGameFinish& f) {
    GameObject* lcard = nullptr;
    GameObject& leave = modal(scene, canvas, "reallyExitGamePanel", {700, 320}, &lcard);
    f.reallyExitGamePanel = &leave;
    label(scene, *lcard, "reallyExitGameTxt", "Do you really want to leave the match?",
          at(0.5f, 0, 640, 120, 0, 100), look::textBody, look::ink, true);
    Button& yes = button(scene, *lcard, "reallyExitGameYesButton", "Yes",
                         at(0.3f, 1, 220, 72, 0, -60), look::dangerButton);
    // Closes the question first, then makes the same call as the Exit button, so the question does
    // not stay open over what follows.
    onClick(yes, f, [&f] {
        f.CloseReallyWantToExitPanel();
        f.Menu();
    });
    Button& no = button(scene, *lcard, "reallyExitGameNoButton", "No", at(0.7f, 1, 220, 72, 0, -60),
                        look::quietButton);
    onClick(no, f, [&f] { f.CloseReallyWantToExitPanel(); });
}

}  // namespace

// The root carries the animator and the message handler, the content the dim, and the card the
// tables and buttons. Root and content both start inactive, so both must be switched on before
// anything shows.
void buildResult(Scene& scene, GameObject& canvas, MenuGameFinish& f) {
    GameObject& root = group(scene, canvas, "menuGameFinish");
    auto ctl = screenAnimator(false, look::panelOpenSeconds, std::string(kGameFinishClosedClip));
    if (auto* clip =
            const_cast<AnimationClip*>(ctl->findClip(std::string(kGameFinishClosedClip)))) {
        // Placed at time 0, the event belongs to the start of the closed clip, not its end.
        clip->events.push_back({0.0f, std::string(kPauseMenuClosed)});
    }
    auto& anim = root.addComponent<Animator>();
    anim.controller = ctl;
    anim.unscaledTime = true;  // the pause menu moves while game time stands
    root.addComponent<MenuUIs>();
    f.menuGameFinish = &root;
    root.addMessageHandler(std::string(kObjectOpened), f, [&f] { f.ResultPanelOpened(); });
    GameObject& c = blocker(scene, root, "menuGameFinish_Content", look::dim);
    // The match's top bar stays clear: the clock stays readable and the pause button in
    // reach, so pressing it again continues.
    c.getComponent<RectTransform>()->offsetMin.y = kMatchTopBarHeight;
    // The upright layout sets its own anchors and offsets, so the gap for the bar is given again,
    // as 104 instead of 88.
    c.getComponent<RectTransform>()->anchorInPortrait({0, 0}, {1, 1},
                                                      {0, kMatchTopBarHeightUpright}, {0, 0});
    c.setActive(false);
    // Within the dim below the match bar, so the clock digits are never cut.
    GameObject& card = upright(panel(scene, c, "menuGameFinishCard", at(0.5f, 0.5f, 960, 580)),
                               at(0.5f, 0.5f, kUprightCardWidth, 700));

    GameObject& banner = upright(
        panel(scene, card, "winnerPanel", at(0.5f, 0, 960, 96, 0, 48), ui_kit::rgba(53, 53, 53)),
        at(0.5f, 0, kUprightCardWidth, 96, 0, 48));
    f.winnerPanel = &banner;
    Text& w = label(scene, banner, "winnerTxt", "Pause", at(0.5f, 0.5f, 900, 80), look::textHeading,
                    look::inkOnDark, false);
    w.bold = true;
    f.winnerTxt = &w.gameObject();

    ScreenHooks& hooks = ScreenHooks::of(scene);
    // The two tables use the same area of the card, with headings at 130 and rows from 200, so
    // only one can be readable at a time.
    buildHighscoreTable(scene, card, f, hooks);
    buildMultiplayerTable(scene, card, f, hooks);
    buildResultButtons(scene, card, f);
    // A new highscore bursts from the banner over the whole screen.
    GameObject& konfetti = scene.create("resultKonfetti", &c);
    // 580 and 700 repeat the card's landscape and upright heights; a change to the card's size
    // must be made here too.
    konfetti.addComponent<RectTransform>()
        .place({0.5f, 0.5f}, {10, 10}, {0, 44 - 580 / 2 + 48})  // the banner
        .placeInPortrait({0.5f, 0.5f}, {10, 10}, {0, 44 - 700 / 2 + 48});
    f.konfetti = &konfetti.addComponent<Konfetti>();
    f.konfetti->pieces = 96;
    root.setActive(false);
    // Built on the canvas beside the root, so hiding the root does not hide the question.
    buildLeavePanel(scene, canvas, f);
}

}  // namespace gw

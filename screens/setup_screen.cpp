/*
 * Builds the game setup screen, with its four player slots, board options and lobby panels, and
 * the frame of the shop screen. buildSetup makes the root and passes its content area to one
 * builder for each region. The builders create the widgets, store their objects in PrepareMenu or
 * Menu, and tie clicks to methods there or to the ScreenHooks owners. No choice is kept here:
 * PrepareMenu holds the state and works through the stored pointers, so they must be filled before
 * it uses them. A widget with an upright() call has a second position for the tall layout, and
 * moving it means checking both.
 */
#include "engine/look.h"
#include "engine/ui.h"
#include "screens/main_scene_screens.h"
#include "screens/menu.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/ui_kit.h"

namespace gw {

using namespace ui_kit;

namespace {

/// One player's slot: the empty slot's add buttons, or the player's avatar, name and strength.
void buildSlot(Scene& scene, GameObject& c, PrepareMenu& pm, ScreenHooks& hooks, int n) {
    // The suffix keeps object names apart between slots. The same n picks the entry in
    // PrepareMenu's arrays, and buildSetup passes 0 to 3.
    const std::string i = slotSuffix(n);
    // Positions are centres: slot 0 lies at x 170 and slot 3 at 1109. The step of 313 less the
    // width of 290 leaves 23 between neighbours. With y 250 and height 300 the slots end at 400,
    // just above the options card.
    const float x = 170.0f + 313.0f * static_cast<float>(n);
    GameObject& slot = panel(scene, c, "slotPanel" + i, at(0, 0, 290, 300, x, 250));
    // Upright: two rows of two slots.
    upright(slot, at(0, 0, 334, 300, n % 2 == 0 ? 185.0f : 535.0f, n < 2 ? 250.0f : 566.0f));
    slot.addComponent<FocusGroup>();  // Tab goes through a player's slot, then the next
    // Empty slot: what can be added.
    GameObject& add = group(scene, slot, "addPanels" + i);
    // The add group and the three player groups further down use the same rows of the slot (y 70,
    // 160 and 240). Both sets are built whatever the slot holds, so PrepareMenu has to show one
    // and hide the other.
    pm.addPanels[n] = &add;
    Button& plus = button(scene, add, "addPlayerButtons" + i, "+", at(0.5f, 0, 90, 90, 0, 70),
                          look::quietButton, false, "plusTxts" + i);
    pm.addPlayerButtons[n] = &plus.gameObject();
    // The label is found by name, so this string must stay the same as the one passed to button()
    // above.
    pm.plusTxts[n] = plus.gameObject().child("plusTxts" + i);
    if (auto* t = pm.plusTxts[n]->getComponent<Text>()) t->fontSize = 56;
    // n is captured by value because the click comes long after this call has returned. pm is
    // captured by reference and must outlive the button. The plus and the human button make the
    // same call.
    onClick(plus, pm, [&pm, n] { pm.AddPlayer(n); });
    Button& human = button(scene, add, "humanButtons" + i, "", at(0.5f, 0, 240, 64, 0, 160),
                           look::primaryButton);
    pm.humanButtons[n] = &human.gameObject();
    pm.humanImages[n] =
        &picture(scene, human.gameObject(), "humanImages" + i, "🙂", at(0, 0.5f, 44, 44, 34, 0))
             .gameObject();
    label(scene, human.gameObject(), "humanButtonsTxt" + i, "Human", at(0.5f, 0.5f, 170, 56, 24, 0),
          look::textSmall, look::inkOnDark, true);
    pm.humanImagesSchaffriert[n] =
        &blocker(scene, human.gameObject(), "humanImagesSchaffriert" + i, look::dim);
    // The cover lies on the human button alone, so it takes the pill radius to follow that
    // button's outline.
    pm.humanImagesSchaffriert[n]->getComponent<Image>()->cornerRadius = look::radiusPill;
    onClick(human, pm, [&pm, n] { pm.AddPlayer(n); });
    Button& ki = button(scene, add, "kiButtons" + i, "", at(0.5f, 0, 240, 64, 0, 240),
                        look::secondaryButton);
    pm.kiButtons[n] = &ki.gameObject();
    // The icon comes from pm.kiSprite, which therefore has to be set before the screen is built.
    pm.kiImages[n] =
        &picture(scene, ki.gameObject(), "kiImages" + i, pm.kiSprite, at(0, 0.5f, 44, 44, 34, 0))
             .gameObject();
    label(scene, ki.gameObject(), "kiButtonsTxt" + i, "Computer", at(0.5f, 0.5f, 170, 56, 24, 0),
          look::textSmall, look::inkOnDark, true);
    onClick(ki, pm, [&pm, n] { pm.AddKI(n); });
    // Hatched over the add panel while the slot before is empty; it takes the touches.
    pm.addPanelsSchaffriert[n] =
        &blocker(scene, add, "addPanelsSchaffriert" + i, Color(0.55f, 0.5f, 0.45f, 0.55f));
    pm.addPanelsSchaffriert[n]->getComponent<Image>()->cornerRadius = look::radiusLarge;

    // Occupied slot.
    GameObject& pic = group(scene, slot, "playerPicPanels" + i);
    pm.playerPicPanels[n] = &pic;
    Image& avatar = picture(scene, pic, "avatarImages" + i, "🙂", at(0.5f, 0, 110, 110, 0, 70));
    // The listener keeps the hooks and looks up shop at the click, so an owner that the wiring
    // puts in after the build is the one that gets called.
    avatar.gameObject().addComponent<Button>().onClick.addListener(
        pm, [h = &hooks, n] { h->shop->OpenAvatarsPanel(n); });
    pm.avatarImages[n] = &avatar.gameObject();
    GameObject& namePanel = group(scene, slot, "playerNamePanels" + i);
    pm.playerNamePanels[n] = &namePanel;
    InputField& field =
        inputField(scene, namePanel, "inputField_Names" + i, at(0.5f, 0, 250, 52, 0, 160));
    // The check runs on each change of the text, the edit itself once typing ends. Both get the
    // slot number and ignore the string passed in, leaving PrepareMenu to work from n.
    field.onValueChanged.addListener(
        pm, [&pm, n](const std::string&) { pm.CheckEditOnlineNameForLetterAndNumbers(n); });
    field.onEndEdit.addListener(pm, [&pm, n](const std::string&) { pm.EditOnlineNameKI(n); });
    pm.inputField_Names[n] = &field.gameObject();
    GameObject& diff = group(scene, slot, "playerDifficultPanels" + i);
    pm.playerDifficultPanels[n] = &diff;
    // The strength row is tight: the label reaches 75 to each side of the centre, and the arrows,
    // centred at 105 and 52 wide, begin at 79.
    pm.difficultyTexts[n] = &label(scene, diff, "difficultyTexts" + i, "Human",
                                   at(0.5f, 0, 150, 50, 0, 240), look::textSmall, look::ink, true)
                                 .gameObject();
    Button& easier = button(scene, diff, "kiEasierButtons" + i, "<", at(0.5f, 0, 52, 52, -105, 240),
                            look::quietButton, false);
    pm.kiEasierButtons[n] = &easier.gameObject();
    onClick(easier, pm, [&pm, n] { pm.KIEasier(n); });
    Button& harder = button(scene, diff, "kiHarderButtons" + i, ">", at(0.5f, 0, 52, 52, 105, 240),
                            look::quietButton, false);
    pm.kiHarderButtons[n] = &harder.gameObject();
    onClick(harder, pm, [&pm, n] { pm.KIHarder(n); });
    // The remove button hangs on the slot itself, not on one of the groups, so hiding the player
    // groups leaves it visible. It has to be switched through its own pointer.
    Button& remove = button(scene, slot, "removePlayerButtons" + i, "X", at(1, 0, 48, 48, -28, 28),
                            look::dangerButton, false);
    pm.removePlayerButtons[n] = &remove.gameObject();
    onClick(remove, pm, [&pm, n] { pm.RemovePlayer(n); });
}

// The wide card spans y 410 to 610, the upright one 730 to 1110. The widgets are children of the
// content area, not of the card, so moving the card does not move them.
void buildBoardOptions(Scene& scene, GameObject& c, PrepareMenu& pm, ScreenHooks& hooks) {
    // Between the slots (down to 400) and the start button (from 614).
    // Upright the card is below the slots, a row for each of its parts.
    upright(panel(scene, c, "setupOptionsPanel", at(0.5f, 0, 1250, 200, 0, 510),
                  look::panel.withAlpha(0.94f)),
            at(0.5f, 0, 696, 380, 0, 920));
    upright(label(scene, c, "gameSizeTitle", "Board Size", at(0, 0, 260, 50, 170, 448),
                  look::textBody, look::ink, true),
            at(0.5f, 0, 660, 50, 0, 768));
    const char* sizes[] = {"Easy", "Medium", "Hard", "Expert"};
    for (int s = 0; s < 4; ++s) {
        // Wide, the centres run from 420 to 1065 with gaps of 15. Upright, they run from 102 to
        // 618 with gaps of 10, which is why the buttons shrink from 200 to 162.
        Button& b = button(scene, c, "gameSizeButtons_" + std::to_string(s), sizes[s],
                           at(0, 0, 200, 60, 420.0f + 215.0f * static_cast<float>(s), 448),
                           look::quietButton);
        upright(b, at(0, 0, 162, 60, 102.0f + 172.0f * static_cast<float>(s), 834));
        pm.gameSizeButtons[s] = &b.gameObject();
        // ChangeGameSize counts from 1 while the button array counts from 0: "Easy" is index 0 and
        // sends 1, "Expert" is index 3 and sends 4.
        onClick(b, pm, [&pm, s] { pm.ChangeGameSize(s + 1); });
    }

    // ---- Memo pack ----
    Text& packTitle = upright(label(scene, c, "memoPackTitle",
                                    "Memo Pack: ", at(0, 0, 460, 50, 270, 512), look::textBody),
                              at(0, 0, 640, 50, 360, 910));
    packTitle.align = TextAlign::left;
    pm.memoPackTitle = &packTitle.gameObject();
    for (int k = 0; k < 6; ++k) {
        // The extra 24 splits the six previews into two groups of three: the wide centres are 80,
        // 152, 224, then 320, 392, 464. The last one ends at 496, short of the Change button's
        // left edge at 510.
        Image& img = picture(
            scene, c, "memoPreviews_" + std::to_string(k), "",
            at(0, 0, 64, 64, 80.0f + 72.0f * static_cast<float>(k) + (k >= 3 ? 24.0f : 0.0f), 572));
        upright(img, at(0, 0, 64, 64,
                        160.0f + 72.0f * static_cast<float>(k) + (k >= 3 ? 24.0f : 0.0f), 978));
        pm.memoPreviews[k] = &img.gameObject();
    }
    Button& change = upright(button(scene, c, "memoPackChangeButton", "Change",
                                    at(0, 0, 200, 56, 610, 568), look::secondaryButton),
                             at(0, 0, 240, 56, 220, 1058));
    pm.memoPackChangeButton = &change.gameObject();
    onClick(change, pm, [h = &hooks] { h->shop->OpenMemoPackPanel(); });
    Button& rnd = upright(button(scene, c, "randomMemosButton", "Random",
                                 at(0, 0, 240, 56, 845, 568), look::quietButton),
                          at(0, 0, 240, 56, 500, 1058));
    pm.randomMemosButton = &rnd.gameObject();
    onClick(rnd, pm, [&pm] { pm.ChangeToRandomMode(true); });
    // This button has exactly the place of randomMemosButton in both layouts, so only one of the
    // two may be shown at a time. Each switches to the mode it names.
    Button& fixed = upright(button(scene, c, "nornmalMemosButton", "Memo Pack",
                                   at(0, 0, 240, 56, 845, 568), look::quietButton),
                            at(0, 0, 240, 56, 500, 1058));
    pm.nornmalMemosButton = &fixed.gameObject();
    onClick(fixed, pm, [&pm] { pm.ChangeToRandomMode(false); });
}

void buildLobbyPanels(Scene& scene, GameObject& c, PrepareMenu& pm) {
    // Upright the title takes the top row: these sit below the board options.
    pm.panelEXPCash =
        &upright(panel(scene, c, "panelEXPCash", at(1, 0, 220, 60, -130, 46), look::panelHeader),
                 at(1, 0, 220, 60, -130, 1160));
    pm.shareCopyPanel =
        &upright(panel(scene, c, "shareCopyPanel", at(0, 0, 280, 60, 160, 46), look::panelHeader),
                 at(0, 0, 280, 60, 160, 1160));
    pm.kickPlayerPanel = &modal(scene, c, "kickPlayerPanel", {600, 300});
    // These two start hidden, so an offline setup does not show them unless something turns them
    // on.
    pm.panelEXPCash->setActive(false);
    pm.shareCopyPanel->setActive(false);
}

void buildStartAndBack(Scene& scene, GameObject& c, Menu& menu, PrepareMenu& pm,
                       ScreenHooks& hooks) {
    Button& playB =
        button(scene, c, "playButtonPanel", "Start", at(1, 1, 260, look::buttonHeight, -160, -62),
               look::confirmButton, false, "playButtonTxt");
    // Both the button and its label are stored, so PrepareMenu can reach the caption separately
    // from the button.
    pm.playButtonPanel = &playB.gameObject();
    pm.playButtonTxt = playB.gameObject().child("playButtonTxt");
    onClick(playB, pm, [&pm] { pm.StartGame(); });
    Button& back = button(scene, c, "prepareBackButton", "Back", at(1, 1, 200, 64, -400, -62),
                          look::quietButton);
    // One button serves both ways into this screen. isOnlineGame is read at the click, not at the
    // build, so the target follows the current mode: the online menu or the title screen.
    onClick(back, menu, [&menu, &pm, h = &hooks] {
        if (pm.isOnlineGame)
            menu.OpenOnlineScreen(menu.online_Menu_Panel);
        else
            menu.OpenOfflineScreen(menu.title_Screen_Panel);
        h->sound->PlayClickBackSound();
    });
}

}  // namespace

void buildSetup(Scene& scene, GameObject& menuPanel, Menu& menu, PrepareMenu& pm) {
    // The controller object must already carry its ScreenHooks here, since the lookup asserts when
    // the scene has none.
    ScreenHooks& hooks = ScreenHooks::of(scene);
    GameObject& screen = screenRoot(scene, menuPanel, "game_Prepare_Panel", false);
    menu.game_Prepare_Panel = &screen;
    GameObject& c = contentOf(screen);
    Text& title = label(scene, c, "prepareMenuTitle", "Game Settings", at(0.5f, 0, 800, 70, 0, 46),
                        look::textHeading, look::ink, true);
    title.bold = true;
    pm.prepareMenuTitle = &title.gameObject();

    // Four passes fill entries 0 to 3 of each slot array in PrepareMenu.
    for (int n = 0; n < 4; ++n) buildSlot(scene, c, pm, hooks, n);
    // ---- Board size and memo pack, on a card of their own ----
    buildBoardOptions(scene, c, pm, hooks);
    // ---- Lobby-only panels (hidden offline) ----
    buildLobbyPanels(scene, c, pm);
    buildStartAndBack(scene, c, menu, pm, hooks);
}

// Makes the root, the title and the way back, and stores the root in menu.shop_Panel so that Menu
// can reach the screen.
void buildShop(Scene& scene, GameObject& menuPanel, Menu& menu) {
    GameObject& screen = screenRoot(scene, menuPanel, "shop_Panel", false);
    menu.shop_Panel = &screen;
    GameObject& c = contentOf(screen);
    label(scene, c, "shopTitle", "Shop", at(0.5f, 0, 600, 70, 0, 50), look::textTitle, look::ink,
          true)
        .bold = true;
    Button& back =
        button(scene, c, "shopBackButton", "Back", at(0, 1, 200, 64, 130, -50), look::quietButton);
    // Menu decides where Back leads; no target is fixed here as there is for the setup screen's
    // button.
    onClick(back, menu, [&menu] { menu.BackPrepareMenu(); });
}

}  // namespace gw

// The offline setup: slots, strengths, compaction, names, board size, packs and the start.
#include "match/memo_cards.h"
#include "menu_fixture.h"
#include "tests/support/case_name.h"

namespace gw::test {
namespace {

// Drives the offline setup by taps and typed text, then checks the result in the setup's own
// fields, in what the screen shows and in the saved values. Saved data that a test needs must be
// written before openSetup(), because the slots and names are filled from it when the setup opens.
// StartMatchTest carries the same setup on into a match, where it arrives in Settings, and then
// back through the menus to see it restored.
class SetupTest : public MenuFixture {};

TEST_F(SetupTest, FirstVisitShowsOneHumanNamedPlayer1OnTheSmallestBoard) {
    openSetup();
    EXPECT_TRUE(prepare().isHuman[0]);
    EXPECT_FALSE(prepare().isKI[0]);
    EXPECT_EQ(text("inputField_Names_0"), "player 1");
    // gameSize counts from 1 while the size buttons count from 0, so the smallest board is
    // gameSize 1 on gameSizeButtons_0.
    EXPECT_EQ(prepare().gameSize, 1);
    EXPECT_EQ(prepare().memoPack, 0);
    EXPECT_EQ(text("memoPackTitle"), "Memo Pack: Standard");
    EXPECT_FALSE(shown("removePlayerButtons_0"));  // slot 0 can never be removed
    for (int n = 1; n < 4; ++n) EXPECT_TRUE(shown("addPanels_" + std::to_string(n)));
    // Slot 2 cannot be added while slot 1 is empty: its hatched overlay takes the touch.
    EXPECT_EQ(tap("kiButtons_2"), "addPanelsSchaffriert_2");
    EXPECT_FALSE(prepare().isKI[2]);
}

TEST_F(SetupTest, ComputerStrengthStepsBetweenEasyAndExpert) {
    openSetup();
    tap("kiButtons_1");
    ASSERT_TRUE(prepare().isKI[1]);
    // A new computer slot starts at 2 on a scale of 1 (Easy), 2 (Medium), 3 (Hard) and 4 (Expert).
    EXPECT_EQ(prepare().kiDifficulties[1], 2);
    EXPECT_EQ(text("difficultyTexts_1"), "Medium");
    tap("kiEasierButtons_1");
    EXPECT_EQ(text("difficultyTexts_1"), "Easy");
    EXPECT_FALSE(shown("kiEasierButtons_1"));
    EXPECT_TRUE(shown("kiHarderButtons_1"));
    // Three steps up from Easy go 1, 2, 3, 4 and so reach the top, where the harder button
    // disappears just as the easier one did at the bottom.
    for (int i = 0; i < 3; ++i) tap("kiHarderButtons_1");
    EXPECT_EQ(prepare().kiDifficulties[1], 4);
    EXPECT_EQ(text("difficultyTexts_1"), "Expert");
    EXPECT_FALSE(shown("kiHarderButtons_1"));
    // A human slot shows "Human" and no strength buttons.
    EXPECT_EQ(text("difficultyTexts_0"), "Human");
    EXPECT_FALSE(shown("kiEasierButtons_0"));
    EXPECT_FALSE(shown("kiHarderButtons_0"));
}

TEST_F(SetupTest, RemovingAMiddleSlotMovesTheLaterPlayerForward) {
    openSetup();
    tap("humanButtons_1");
    typeInto("inputField_Names_1", "bob");
    tap("kiButtons_2");
    // One step up from the starting 2 gives 3. A slot that was reset instead of moved would show 2
    // again, so the later check for 3 proves that the strength travels with the player.
    tap("kiHarderButtons_2");
    typeInto("inputField_Names_2", "robo");
    ASSERT_EQ(prepare().playerAnzahl, 3);
    tap("removePlayerButtons_1");
    EXPECT_TRUE(prepare().isKI[1]);
    EXPECT_FALSE(prepare().isHuman[1]);
    EXPECT_EQ(prepare().kiDifficulties[1], 3);
    EXPECT_EQ(text("inputField_Names_1"), "robo");
    EXPECT_EQ(text("difficultyTexts_1"), "Hard");
    // The player must be moved, not copied: the slot it came from is free again and offers its add
    // panel.
    EXPECT_FALSE(prepare().isHuman[2] || prepare().isKI[2]);
    EXPECT_TRUE(shown("addPanels_2"));
    EXPECT_FALSE(shown("playerNamePanels_2"));
    EXPECT_EQ(prepare().playerAnzahl, 2);
    // The last occupied slot's saved name keeps the removed player's name.
    EXPECT_EQ(saved->GetString("PlayersNamen2", ""), "bob");
    EXPECT_EQ(saved->GetString("PlayersNamen1", ""), "robo");
}

TEST_F(SetupTest, TypingKeepsLettersDigitsAndSingleInnerSpaces) {
    openSetup();
    tap("inputField_Names_0");
    driver.execute("backspace");
    // Eleven backspaces in all, more than the eight characters of "player 1", so the typed text
    // starts in an empty field.
    for (int i = 0; i < 10; ++i) driver.execute("backspace");
    // The underscores, the second of the two spaces and the exclamation mark are dropped, which
    // leaves "ab c". The field is checked before enter, so the filter has to work during typing
    // and not only on commit.
    driver.execute("type \"__ab  c!\"");
    EXPECT_EQ(text("inputField_Names_0"), "ab c");
    // Enter ends the edit; the name is then expected both in the setup and in the saved data.
    driver.execute("enter");
    EXPECT_EQ(prepare().playerNames[0], "ab c");
    EXPECT_EQ(saved->GetString("PlayersNamen0", ""), "ab c");
}

TEST_F(SetupTest, EqualSavedNamesAreNumberedAndATakenNameIsRefused) {
    for (int n = 0; n < 3; ++n) {
        // Three occupied slots share one name. The first keeps it and the later ones are shown
        // with 2 and 3 added, all in lower case.
        saved->SetString("PlayersNamen" + std::to_string(n), "Player");
        saved->SetInt("IsPlayerHuman" + std::to_string(n), 1);
    }
    openSetup();
    EXPECT_EQ(text("inputField_Names_0"), "player");
    EXPECT_EQ(text("inputField_Names_1"), "player 2");
    EXPECT_EQ(text("inputField_Names_2"), "player 3");
    // A name another slot already uses goes back to the slot's saved name.
    typeInto("inputField_Names_0", "Zoë");
    // Only the capital changes: the filter keeps letters outside ASCII such as ë.
    EXPECT_EQ(prepare().playerNames[0], "zoë");
    typeInto("inputField_Names_1", "zoë");
    // The field returns to "player", not to the "player 2" shown before: the number added on
    // opening is not part of what is restored. Slot 0 is called "zoë" by now, so the plain name no
    // longer clashes.
    EXPECT_EQ(text("inputField_Names_1"), "player");
    EXPECT_EQ(prepare().playerNames[1], "player");
}

TEST_F(SetupTest, ANameOfOnlyPunctuationStartsAsTheDefaultName) {
    // Typing drops punctuation as it comes; a space after a typed character stays.
    openSetup();
    tap("inputField_Names_0");
    for (int i = 0; i < 16; ++i) driver.execute("backspace");
    driver.execute("type \"!?. ,\"");
    EXPECT_EQ(text("inputField_Names_0"), " ");
    driver.execute("enter");
    // A saved name of only punctuation reaches the field as it is, and the start
    // replaces it by the slot's default name.
    tapAndSettle("prepareBackButton");
    // Written while the setup is closed, so that the next openSetup() picks it up without passing
    // the typing filter.
    saved->SetInt("IsPlayerHuman1", 1);
    saved->SetString("PlayersNamen1", "!?.");
    openSetup();
    EXPECT_EQ(text("inputField_Names_1"), "!?.");
    startMatch();
    // The default name counts slots from 1, so slot 1 becomes "Player 2".
    EXPECT_EQ(Settings::playerNamen[1], "Player 2");
}

TEST_F(SetupTest, RandomModeShowsCardBacksAndTheFixedPackComesBack) {
    openSetup();
    tap("randomMemosButton");
    EXPECT_TRUE(prepare().isRandomMode);
    EXPECT_EQ(text("memoPackTitle"), "Memo Pack: Random");
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(find("memoPreviews_" + std::to_string(k))->getComponent<Image>()->sprite,
                  "@back/3");
    }
    EXPECT_EQ(saved->GetInt("OfflineRandomMode", 0), 1);
    tap("nornmalMemosButton");
    EXPECT_FALSE(prepare().isRandomMode);
    EXPECT_EQ(text("memoPackTitle"), "Memo Pack: Standard");
    // The first preview may be any picture of pack 0, so the test asks for membership and not for
    // one fixed picture.
    const auto& pack = controller().getComponent<MemoCards>()->GetMemoPack(0);
    const std::string first = find("memoPreviews_0")->getComponent<Image>()->sprite;
    EXPECT_NE(std::find(pack.begin(), pack.end(), first), pack.end());
}

TEST_F(SetupTest, TheOnlineNameIsFilteredCommittedInLowerCaseOrRestored) {
    // The online menu's field, as the online layer wires it.
    GameObject& content = *find("online_Menu_Panel_Content");
    GameObject& obj = scene().create("inputFieldUserName", &content);
    obj.addComponent<RectTransform>().place({0.5f, 0.05f}, {300, 50});
    obj.addComponent<Image>();
    auto& field = obj.addComponent<InputField>();
    PrepareMenu& pm = prepare();
    pm.onlineNameField = &obj;
    field.onValueChanged.addListener(
        pm, [&pm](const std::string&) { pm.CheckEditOnlineNameForLetterAndNumbers(-1); });
    field.onEndEdit.addListener(pm, [&pm](const std::string&) { pm.EditPlayersOnlineNamen(); });
    tapAndSettle("onlineButton");
    // The underscore is dropped and the capitals are lowered, in the field and in the saved name
    // alike.
    typeInto("inputFieldUserName", "Zoë_K");
    EXPECT_EQ(field.text(), "zoëk");
    EXPECT_EQ(saved->GetString("OnlineName", ""), "zoëk");
    // Too many digits: the filter refuses it and the saved name comes back.
    typeInto("inputFieldUserName", "a2346789");
    EXPECT_EQ(field.text(), "zoëk");
}

// One board size: the button that selects it, the cards it must deal and the difficulty it must
// set in Settings.
struct MatchCase {
    const char* sizeButton;
    int cards;
    Settings::difficulties difficulty;
};

class StartMatchTest : public MenuFixture, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(StartMatchTest, StartsAnOfflineMatchWithHumansAndComputersAndRemembersTheSetup) {
    const MatchCase& c = GetParam();
    openSetup();
    // The slots are filled in order, since one cannot be added while the slot before it is empty.
    // With the human already in slot 0, the two kinds alternate.
    tap("kiButtons_1");
    tap("humanButtons_2");
    tap("kiButtons_3");
    // Lowers the strength from the starting 2 to 1, so that finding 1 after the return shows a
    // restored value and not a fresh default.
    tap("kiEasierButtons_3");
    tap(c.sizeButton);
    startMatch();
    EXPECT_EQ(Settings::players, 4);
    EXPECT_EQ(Settings::difficulty, c.difficulty);
    EXPECT_TRUE(Settings::isKI[1] && Settings::isKI[3]);
    EXPECT_TRUE(Settings::isHuman[0] && Settings::isHuman[2]);
    EXPECT_EQ(Settings::kiDifficulties[3], 1);
    EXPECT_EQ(static_cast<int>(gc().BoardCards().size()), c.cards);
    EXPECT_FALSE(shown("menu_Panel"));
    EXPECT_TRUE(shown("Canvas_Match"));
    EXPECT_EQ(saved->GetInt("IsPlayerKI3", 0), 1);
    EXPECT_EQ(saved->GetInt("KI_Difficulty3", 0), 1);
    EXPECT_EQ(saved->GetInt("PlayerAnzahl", 0), 4);

    // Leaving for the menus reloads the scene; the next visit restores the setup.
    tap("pauseButton");
    advance(0.1);
    tap("menuButton");
    advance(1.0);
    ASSERT_TRUE(shown("title_Screen_Panel_Content"));
    openSetup();
    EXPECT_TRUE(prepare().isKI[1]);
    EXPECT_TRUE(prepare().isHuman[2]);
    EXPECT_EQ(prepare().kiDifficulties[3], 1);
    EXPECT_EQ(prepare().gameSize, static_cast<int>(c.difficulty) + 1);
}

// Cards are matched in threes, so each count is a multiple of three: 9, 12, 24 and 36 cards make
// 3, 4, 8 and 12 sets.
INSTANTIATE_TEST_SUITE_P(EveryBoardSize, StartMatchTest,
                         ::testing::Values(MatchCase{"gameSizeButtons_0", 9, Settings::easy},
                                           MatchCase{"gameSizeButtons_1", 12, Settings::medium},
                                           MatchCase{"gameSizeButtons_2", 24, Settings::hard},
                                           MatchCase{"gameSizeButtons_3", 36, Settings::expert}),
                         [](const auto& c) { return gw::test::camelCase(c.param.sizeButton); });

TEST_F(SetupTest, ASingleHumanStartsASinglePlayerMatch) {
    openSetup();
    startMatch();
    EXPECT_EQ(Settings::players, 1);
}

}  // namespace
}  // namespace gw::test

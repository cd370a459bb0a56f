// The avatar and memo-pack pickers: marks per slot and mode, choosing, buying an avatar for
// one slot, and random mode.
#include <gtest/gtest.h>

#include "tests/shop/shop_fixture.h"

namespace gw::test {
namespace {

// Opens the two pickers, chooses or buys entries in them, and checks three results: the saved key,
// the call that reaches the menus, and the mark each entry shows. SetUp loads the scene before
// each test, and menus is a recorder whose flags (isOnline, tutorial, isRandomMode, isOnlineGame)
// select the mode under test. Flags are set before a picker is opened.
class PickersTest : public ShopFixture {
  protected:
    void SetUp() override { load(); }
    // Looks an avatar up by product number because its place in the list depends on what is owned:
    // 2000010 moves to index 4 once bought. Returns null if no entry has the number.
    AvatarObj* avatarEntry(int productNr) {
        for (const auto& ref : avatars().avatarObjs) {
            if (ref && ref->productNr == productNr) return ref.get();
        }
        return nullptr;
    }
    // Packs carry small numbers such as 0, 1 and 2, without the millions offset of avatars and
    // card backs.
    MemoPackObj* packEntry(int productNr) {
        for (const auto& ref : memoPacks().memoPackObjs) {
            if (ref && ref->productNr == productNr) return ref.get();
        }
        return nullptr;
    }
    // Each comparison adds 0 or 1, so a second marked avatar would show as 2.
    int inUseCount() {
        int n = 0;
        for (const auto& ref : avatars().avatarObjs) n += ref->shownMark() == "In use!";
        return n;
    }
};

TEST_F(PickersTest, EntriesAreBuiltOnceOwnedFirst) {
    EXPECT_EQ(avatars().avatarObjs.size(), 23u);
    EXPECT_EQ(memoPacks().memoPackObjs.size(), 3u);
    // The lists above are already full, so the tag search passes over entries of a closed picker.
    EXPECT_EQ(scene().findAllWithTag("AvatarObj").size(), 0u);  // the pickers are closed
    // Ownership is saved before the picker opens, since the order expected below is that of the
    // opening.
    ASSERT_EQ(antiCheat.SaveData(GekauftKey(2000010), 1), SaveOutcome::written);
    avatars().OpenAvatarsPanel(0);
    EXPECT_EQ(scene().findAllWithTag("AvatarObj").size(), 23u);
    // The order holds indexes, not product numbers: 10 stands for 2000010. It follows the four
    // avatars owned from the start, 0 to 3, and pushes the first unowned one, 2000004, to place 5.
    EXPECT_EQ(avatars().GetOrderOfProducts()[4], 10);
    EXPECT_EQ(avatars().avatarObjs[4]->productNr, 2000010);
    EXPECT_FALSE(avatars().avatarObjs[4]->isNotAvailableShown());
    EXPECT_EQ(avatars().avatarObjs[5]->productNr, 2000004);
    EXPECT_TRUE(avatars().avatarObjs[5]->isNotAvailableShown());
    EXPECT_EQ(avatars().avatarObjs[0]->shownTitle(), "Viking\u00a0");
}

TEST_F(PickersTest, OfflineSlotMarksOnlyItsOwnAvatarAndChoosingChangesOnlyThatSlot) {
    avatars().OpenAvatarsPanel(3);
    EXPECT_TRUE(avatars().IsAvatarsPanelIsOpen());
    // Slot 3 starts with avatar 2000003, as each slot starts with 2000000 plus its own number.
    EXPECT_EQ(avatarEntry(2000003)->shownMark(), "In use!");
    EXPECT_EQ(avatarEntry(2000003)->markColor(), kPriceTagInUse);
    EXPECT_EQ(avatarEntry(2000000)->shownMark(), "Not in use!");
    EXPECT_EQ(avatarEntry(2000000)->markColor(), kPriceTagOwned);
    EXPECT_EQ(inUseCount(), 1);

    avatarEntry(2000001)->ChooseAvatar();
    EXPECT_EQ(store->getInt("Player3-Product_Avatars"), 2000001);
    for (int slot : {0, 1, 2}) EXPECT_EQ(store->getInt(AvatarKey(false, slot)), 2000000 + slot);
    // Online choices have their own keys, so an offline choice leaves this one at its starting
    // value.
    EXPECT_EQ(store->getInt("OnlinePlayer3-Product_Avatars"), 2000003);
    EXPECT_TRUE(menus->called("ShowSetupAvatar(3," + data().avatar_Images[1] + ")"));
    EXPECT_FALSE(avatars().IsAvatarsPanelIsOpen());
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen.back().playerSlot, 3);
    EXPECT_EQ(chosen.back().key, "Player3-Product_Avatars");
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(PickersTest, OnlineSlotZeroChangesTheOnlineAvatarAtOnce) {
    // With isOnline set, slot 0 is saved under the OnlinePlayer0 key and the offline key stays as
    // it was.
    menus->isOnline = true;
    avatars().OpenAvatarsPanel(0);
    avatarEntry(2000002)->ChooseAvatar();
    EXPECT_EQ(store->getInt("OnlinePlayer0-Product_Avatars"), 2000002);
    EXPECT_EQ(store->getInt("Player0-Product_Avatars"), 2000000);
    EXPECT_TRUE(menus->called("ShowOnlineAvatar(" + data().avatar_Images[2] + ")"));
    EXPECT_FALSE(menus->called("ShowSetupAvatar(0," + data().avatar_Images[2] + ")"));
}

TEST_F(PickersTest, TutorialChoiceAlsoBecomesTheOnlineAvatar) {
    // In the tutorial one choice is written to both the offline and the online key of slot 0.
    menus->tutorial = true;
    avatars().OpenAvatarsPanel(0);
    avatarEntry(2000001)->ChooseAvatar();
    EXPECT_EQ(store->getInt("Player0-Product_Avatars"), 2000001);
    EXPECT_EQ(store->getInt("OnlinePlayer0-Product_Avatars"), 2000001);
    EXPECT_TRUE(menus->called("ShowTutorialAvatar(" + data().avatar_Images[1] + ")"));
}

TEST_F(PickersTest, AvatarBoughtFromThePickerGoesToThatSlotOnly) {
    setCoins(600);
    // The shop stands on another category, so the checks below can tell that a purchase from the
    // picker neither puts a card back in use nor moves the shop to avatars.
    shop().ChangeShopCategory(static_cast<int>(categories::back_Cards));
    avatars().OpenAvatarsPanel(2);
    AvatarObj* entry = avatarEntry(2000005);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isNotAvailableShown());
    // A tap lands on the overlay, which offers the avatar for slot 2.
    entry->notAvailableObj()->getComponent<Button>()->onClick.invoke();
    ASSERT_TRUE(buy().IsShopBuyProductIsOpen());
    // These two values tell the purchase that it came from the picker and which slot gets the
    // avatar.
    EXPECT_TRUE(buy().isAvatarPanel);
    EXPECT_EQ(buy().optionalPlayerNr, 2);
    buy().BuyProduct();

    EXPECT_EQ(store->getInt("Player2-Product_Avatars"), 2000005);
    EXPECT_EQ(store->getInt("Player0-Product_Avatars"), 2000000);
    EXPECT_EQ(store->getInt("OnlinePlayer2-Product_Avatars"), 2000002);
    EXPECT_EQ(store->getInt("Product_Back_Cards"), 1000000);
    // 600 coins less the avatar's price of 500.
    EXPECT_EQ(savedCoins(), 100);
    EXPECT_EQ(store->getInt(GekauftKey(2000005)), 1);
    EXPECT_TRUE(antiCheat.CheckSavedData());
    EXPECT_FALSE(avatars().IsAvatarsPanelIsOpen());
    EXPECT_TRUE(menus->called("ShowSetupAvatar(2," + data().avatar_Images[5] + ")"));
    EXPECT_EQ(shop().category, categories::back_Cards);

    // At the next opening the new avatar sits in the owned group at its index.
    avatars().OpenAvatarsPanel(2);
    // Owned avatars are now 0, 1, 2, 3 and 5, so 2000005 takes index 4, ahead of the unowned
    // 2000004.
    EXPECT_EQ(avatars().avatarObjs[4]->productNr, 2000005);
    EXPECT_EQ(avatars().avatarObjs[4]->shownMark(), "In use!");
    EXPECT_FALSE(avatars().avatarObjs[4]->isNotAvailableShown());
}

TEST_F(PickersTest, RandomModeShowsNoPackInUseAndChoosingTurnsItOff) {
    menus->isRandomMode = true;
    memoPacks().OpenMemoPackPanel();
    // A pack number is still saved in random mode, but no entry may be marked for it.
    for (const auto& ref : memoPacks().memoPackObjs) EXPECT_EQ(ref->shownMark(), "Not in use!");
    packEntry(2)->ChooseMemoPack();
    EXPECT_EQ(store->getInt("Product_Memo_Packs"), 2);
    // The flag and the call are both checked: the flag alone would not show that the menus were
    // told to leave random mode.
    EXPECT_FALSE(menus->isRandomMode);
    EXPECT_TRUE(menus->called("ChangeToRandomMode(false)"));
    EXPECT_TRUE(menus->called("RefreshMemoPreviews(-1)"));
    EXPECT_FALSE(memoPacks().IsMemoPackPanelIsOpen());
    // Choosing closed the panel, so it is opened again to read the new marks.
    memoPacks().OpenMemoPackPanel();
    EXPECT_EQ(packEntry(2)->shownMark(), "In use!");
    EXPECT_EQ(packEntry(2)->markColor(), kPriceTagInUse);
    EXPECT_EQ(packEntry(0)->shownMark(), "Not in use!");
    EXPECT_EQ(packEntry(1)->shownTitle(), "Cartoon Pack 1\u00a0");
    for (const auto& picture : packEntry(1)->shownImages()) EXPECT_FALSE(picture.empty());
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(PickersTest, LobbyMarkFollowsTheRoomsPack) {
    menus->isOnlineGame = true;
    // The saved pack is 0, so a mark on pack 1 can only come from the room's number.
    menus->memoPack = 1;
    memoPacks().OpenMemoPackPanel();
    EXPECT_EQ(packEntry(1)->shownMark(), "In use!");
    EXPECT_EQ(packEntry(0)->shownMark(), "Not in use!");
}

TEST_F(PickersTest, BadSlotOrNumberChangesNothing) {
    // Slots run from 0 to 3, so 4 is the first one out of range and the picker stays closed.
    avatars().OpenAvatarsPanel(4);
    EXPECT_FALSE(avatars().IsAvatarsPanelIsOpen());
    avatars().OpenAvatarsPanel(1);
    // 1000001 is a card back, not an avatar; slot 1 keeps its starting 2000001.
    avatars().ChooseAvatar(1000001);
    EXPECT_EQ(store->getInt("Player1-Product_Avatars"), 2000001);
    memoPacks().ChooseMemoPack(3000000);
    EXPECT_EQ(store->getInt("Product_Memo_Packs"), 0);
}

}  // namespace
}  // namespace gw::test

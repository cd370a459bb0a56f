// The shop screen: grids built once, owned products first, buying with the coin check at the
// moment of buying, the counter and its pop-up label, and choosing owned products.
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "tests/shop/shop_fixture.h"

namespace gw::test {
namespace {

// Plays the shop screen in a loaded scene and checks each action where it leaves a trace: the
// saved store, the labels and colours on screen, and the calls recorded by the fake menus and the
// list of chosen products. An entry's BuyProduct branches on ownership: an owned product is chosen
// at once, while one not yet owned opens the buy panel, whose own BuyProduct charges the coins.
// The saved coins change at the purchase itself; the shown counter and its pop-up follow as the
// tests move time forward with stepFrame or advance.
class ShopTest : public ShopFixture {
  protected:
    void SetUp() override { load(); }
    std::string popup() { return shop().minusCashTxt->text; }
    // The label still holds its amount when the count has ended, so whether the pop-up is over is
    // read from the animator's state and not from the text.
    std::string popupState() {
        return shop().minusCashPanel->getComponent<Animator>()->currentStateName();
    }
};

TEST_F(ShopTest, GridsAreBuiltOnceFromTheCatalogueJustAfterStart) {
    EXPECT_TRUE(shop().isBuilt());
    EXPECT_EQ(shop().Entries(categories::memo_Packs).size(), 3u);
    EXPECT_EQ(shop().Entries(categories::back_Cards).size(), 5u);
    EXPECT_EQ(shop().Entries(categories::avatars).size(), 23u);
    EXPECT_EQ(shop().Entries(categories::backgrounds).size(), 3u);
    EXPECT_EQ(shop().Entries(categories::chats).size(), 5u);
    EXPECT_EQ(scene().findAllWithTag("Product_Memo_Packs").size(), 3u);  // the tab shown first
    for (GameObject* tmpl : shop().products) {
        EXPECT_FALSE(tmpl->activeSelf());
        EXPECT_TRUE(tmpl->getComponent<ShopProduct>()->isVorlage);
    }
    // The template ignores calls.
    auto* tmplProduct = shop().products[0]->getComponent<ShopProduct>();
    // SetData with a real product number must leave productNr at 0. A template that took the data
    // would turn into a sixth card back beside the five built entries.
    tmplProduct->SetData(1000004, true);
    EXPECT_EQ(tmplProduct->productNr, 0);
    // A later ErsterSet builds nothing more.
    shop().ErsterSet();
    // The avatars' count is the check against a second build: entries appended again would give 46
    // instead of 23.
    EXPECT_EQ(shop().Entries(categories::avatars).size(), 23u);
    EXPECT_EQ(shop().coinsTxt->text, "0");
}

// One label carries three meanings: the price while the product is not owned, "Sold out!" once it
// is owned, and "In use!" while it is the chosen one. The colour of the price tag follows the same
// three cases, so text and colour are checked in pairs.
TEST_F(ShopTest, EntriesShowTitlePriceAndStateWithTheirColours) {
    shop().ChangeShopCategory(static_cast<int>(categories::back_Cards));
    ShopProduct* first = entryShowing(categories::back_Cards, 1000000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->shownTitle(), "Backcard 1\u00a0");
    EXPECT_EQ(first->shownState(), "In use!");
    EXPECT_EQ(first->priceTagColor(), kPriceTagInUse);
    ShopProduct* dear = entryShowing(categories::back_Cards, 1000004);
    EXPECT_EQ(dear->shownState(), "2500");
    EXPECT_EQ(dear->priceTagColor(), kPriceTagNotOwned);

    // An owned avatar of another slot is sold out, not in use.
    shop().ChangeShopCategory(static_cast<int>(categories::avatars));
    EXPECT_EQ(entryShowing(categories::avatars, 2000000)->shownState(), "In use!");
    EXPECT_EQ(entryShowing(categories::avatars, 2000001)->shownState(), "Sold out!");
    EXPECT_EQ(entryShowing(categories::avatars, 2000001)->priceTagColor(), kPriceTagOwned);

    // Every owned chat pack is in use.
    shop().ChangeShopCategory(static_cast<int>(categories::chats));
    EXPECT_EQ(entryShowing(categories::chats, 4000000)->shownState(), "In use!");
    EXPECT_EQ(entryShowing(categories::chats, 4000001)->shownState(), "1000");

    // A change of language reaches the entries and the shop's own labels at once.
    translator->SetLanguageName("german");
    translator->TranslateEverything();
    EXPECT_EQ(entryShowing(categories::chats, 4000000)->shownState(), "Aktiv!");
    EXPECT_EQ(scene().find("shopTab_0_Txt")->getComponent<Text>()->text,
              translator->GetTranslation("Memo Packs"));
    // Guards the comparison above: if the German text were missing and the key came back
    // unchanged, an untranslated tab label would still equal it and the check would prove nothing.
    EXPECT_NE(translator->GetTranslation("Memo Packs"), "Memo Packs");
}

// The boundary of the price check: 1500 coins against a price of 1500 must pass, so a comparison
// that asked for more coins than the price would fail here. The purchase has to leave 0 coins and
// a stored hash that still matches.
TEST_F(ShopTest, ExactlyEnoughCoinsBuysAndTheIntegrityHashHolds) {
    setCoins(1500);
    shop().ChangeShopCategory(static_cast<int>(categories::back_Cards));
    entryShowing(categories::back_Cards, 1000003)->BuyProduct();
    ASSERT_TRUE(buy().IsShopBuyProductIsOpen());
    EXPECT_EQ(buy().productTitleTxt->text, "Backcard 4");
    EXPECT_EQ(buy().priceTxt->text, "1500");
    EXPECT_EQ(buy().buttonPriceImg->color, kBuyButtonAffordable);

    buy().BuyProduct();
    EXPECT_EQ(savedCoins(), 0);
    EXPECT_EQ(store->getInt(GekauftKey(1000003)), 1);
    // Buying also chooses: besides the ownership flag of 1000003, the category's own key now names
    // it, with no second press on the entry.
    EXPECT_EQ(store->getInt("Product_Back_Cards"), 1000003);
    EXPECT_TRUE(antiCheat.CheckSavedData());
    EXPECT_FALSE(buy().IsShopBuyProductIsOpen());
    ASSERT_FALSE(menus->notices.empty());
    EXPECT_EQ(menus->notices.back(), "Successfully bought Backcard 4!");
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen.back().key, "Product_Back_Cards");
    EXPECT_EQ(chosen.back().productNr, 1000003);

    // A second press on the closed panel charges nothing.
    buy().BuyProduct();
    EXPECT_EQ(savedCoins(), 0);
}

TEST_F(ShopTest, TooFewCoinsAtTheMomentOfBuyingSavesNothing) {
    setCoins(2000);
    shop().ChangeShopCategory(static_cast<int>(categories::backgrounds));
    entryShowing(categories::backgrounds, 3000001)->BuyProduct();
    // A price above the 2000 coins does not keep the panel from opening; it only changes the
    // colour of the price button.
    EXPECT_EQ(buy().buttonPriceImg->color, kBuyButtonTooDear);
    setCoins(5000);
    shop().ChangeShopCategory(static_cast<int>(categories::back_Cards));
    entryShowing(categories::back_Cards, 1000004)->BuyProduct();
    EXPECT_EQ(buy().buttonPriceImg->color, kBuyButtonAffordable);
    // The coins are spent elsewhere while the panel is open: the green button was only a hint.
    setCoins(2499);
    buy().BuyProduct();
    EXPECT_EQ(menus->notices.back(), "Not enough coins!");
    EXPECT_TRUE(buy().IsShopBuyProductIsOpen());
    EXPECT_EQ(savedCoins(), 2499);
    EXPECT_EQ(store->getInt(GekauftKey(1000004)), 0);
    EXPECT_EQ(store->getInt("Product_Back_Cards"), 1000000);
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

// Owned products come first, and within the owned and the unowned group the order is that of the
// catalogue, not that of buying. Buying index 4 gives 0, 4, 1, 2, 3; buying index 2 afterwards
// gives 0, 2, 4, 1, 3, with 2 ahead of 4 although it was bought later.
TEST_F(ShopTest, BoughtProductMovesIntoTheOwnedGroupAtItsIndex) {
    shop().ChangeShopCategory(static_cast<int>(categories::back_Cards));
    EXPECT_EQ(shownNumbers(categories::back_Cards),
              (std::vector<int>{1000000, 1000001, 1000002, 1000003, 1000004}));
    setCoins(10000);
    buyFromShop(1000004);
    EXPECT_EQ(shownNumbers(categories::back_Cards),
              (std::vector<int>{1000000, 1000004, 1000001, 1000002, 1000003}));
    buyFromShop(1000002);
    // GetOrderOfProducts speaks in indexes within the category, shownNumbers in product numbers:
    // index 2 here is the card back 1000002.
    EXPECT_EQ(shop().GetOrderOfProducts(categories::back_Cards), (std::vector<int>{0, 2, 4, 1, 3}));
    EXPECT_EQ(entryShowing(categories::back_Cards, 1000002)->shownState(), "In use!");
    EXPECT_EQ(entryShowing(categories::back_Cards, 1000004)->shownState(), "Sold out!");
    EXPECT_EQ(savedCoins(), 10000 - 2500 - 1000);
    EXPECT_TRUE(antiCheat.CheckSavedData());

    // The avatars' owned group: the four start avatars first.
    shop().ChangeShopCategory(static_cast<int>(categories::avatars));
    const auto avatars = shownNumbers(categories::avatars);
    EXPECT_EQ(std::vector<int>(avatars.begin(), avatars.begin() + 5),
              (std::vector<int>{2000000, 2000001, 2000002, 2000003, 2000004}));
}

TEST_F(ShopTest, TheOpenTabStandsOutFromTheOthers) {
    for (int open = 0; open < kCategoryCount; ++open) {
        GameObject* tab = scene().find("shopTab_" + std::to_string(open));
        ASSERT_NE(tab, nullptr);
        tab->getComponent<Button>()->onClick.invoke();
        for (int c = 0; c < kCategoryCount; ++c) {
            const Color shown = shop().shopTabs[c]->getComponent<Image>()->color;
            const Color other =
                shop().shopTabs[(c + 1) % kCategoryCount]->getComponent<Image>()->color;
            // Each tab is compared with its right-hand neighbour, the last one with the first. Two
            // colours must be equal exactly when neither tab of the pair is open. With tab 0 open,
            // the pairs 0 and 1 and last and 0 must differ, and the pairs between closed tabs must
            // match.
            EXPECT_EQ(shown == other, c != open && (c + 1) % kCategoryCount != open)
                << "open " << open << ", tab " << c;
        }
    }
}

TEST_F(ShopTest, CounterRunsDownAfterAPurchaseAndThePopupShowsTheAmount) {
    setCoins(1600);
    // Shown count and target are set level with the saved 1600, so the run starts from a known
    // number with nothing left to count.
    shop().coins = shop().shouldCoins = 1600;
    buyFromShop(1000003);
    EXPECT_EQ(savedCoins(), 100);  // saved at once, the counter only catches up
    EXPECT_EQ(popup(), "-1500");
    EXPECT_EQ(shop().minusCashTxt->color.r > 0.5f, true);
    EXPECT_EQ(shop().shouldCoins, 100);
    EXPECT_TRUE(shop().isCounting());

    backend.stepFrame();  // one frame of 1/60 s holds one step of 0.01 s
    // A step takes 9 coins off, so one step leads from 1600 to 1591. A frame of about 0.0167 s
    // leaves 0.0067 s over, which lets the next frame hold two steps; hence the limit of 18 per
    // frame below.
    EXPECT_EQ(shop().coins, 1600 - 9);
    int last = shop().coins;
    while (shop().isCounting()) {
        backend.stepFrame();
        EXPECT_LE(last - shop().coins, 9 * 2);  // at most two steps fall into one frame
        // The last step has to stop at the target. 1500 is not a multiple of 9: after 166 steps
        // the counter shows 106, and a full step more would give 97.
        EXPECT_GE(shop().coins, 100);
        last = shop().coins;
    }
    EXPECT_EQ(shop().coins, 100);
    EXPECT_EQ(shop().coinsTxt->text, "100");
    EXPECT_EQ(popup(), "-1500");
    backend.advance(0.5);
    EXPECT_EQ(popupState(), "closed");
    // Closed, nothing of it stays on screen (its text over the tabs did); the next amount
    // opens it again.
    EXPECT_FALSE(shop().minusCashPanel->activeInHierarchy());
    // The amount starts afresh once the pop-up has closed: "+100" and not the old -1500 with 100
    // added. The panel was inactive, so the reward also has to activate it again.
    shop().RewardCoins(100);
    backend.stepFrame();
    EXPECT_TRUE(shop().minusCashPanel->activeInHierarchy());
    EXPECT_EQ(popup(), "+100");
}

// A purchase during a running count moves the target and adds to the label, but leaves the shown
// count where it is. 1500 and then 500 give "-2000" and a target of 3000, while the counter goes
// on from midway without a jump.
TEST_F(ShopTest, SecondPurchaseDuringTheCountAddsToTheLabelWithoutRestarting) {
    setCoins(5000);
    shop().coins = shop().shouldCoins = 5000;
    buyFromShop(1000003);
    backend.advance(0.05);
    const int midway = shop().coins;
    EXPECT_LT(midway, 5000);
    // 0.05 s holds about five steps of 9 coins, so the counter is still far above the first target
    // of 3500 when the second purchase comes in.
    EXPECT_GT(midway, 3500);
    buyFromShop(2000005);
    EXPECT_EQ(popup(), "-2000");
    EXPECT_EQ(shop().shouldCoins, 3000);
    EXPECT_EQ(shop().coins, midway);
    EXPECT_EQ(savedCoins(), 3000);
    backend.advance(0.02);
    EXPECT_LT(shop().coins, midway);
    backend.advance(5);
    EXPECT_FALSE(shop().isCounting());
    EXPECT_EQ(shop().coins, 3000);
    // The avatar bought in the shop is the one of slot 0.
    EXPECT_EQ(store->getInt("Player0-Product_Avatars"), 2000005);
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(ShopTest, RewardedCoinsShowAPlusAndMoveTheTarget) {
    shop().RewardCoins(100);
    EXPECT_EQ(savedCoins(), 100);
    EXPECT_EQ(popup(), "+100");
    EXPECT_GT(shop().minusCashTxt->color.g, 0.5f);
    backend.advance(5);
    EXPECT_EQ(shop().coins, 100);

    // During a running count-down the reward only moves the target.
    setCoins(2000);
    shop().coins = shop().shouldCoins = 2000;
    buyFromShop(1000001);
    backend.advance(0.03);
    ASSERT_TRUE(shop().isCounting());
    shop().RewardCoins(100);
    // Unlike a second purchase, a reward replaces the amount in the label: "+100" and not "-900".
    // The target does combine both: 2000 - 1000 + 100 = 1100.
    EXPECT_EQ(popup(), "+100");
    EXPECT_EQ(shop().shouldCoins, 1100);
    EXPECT_EQ(savedCoins(), 1100);
    backend.advance(5);
    EXPECT_EQ(shop().coins, 1100);
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(ShopTest, ChoosingOwnedProductsWritesTheirKeysAndTellsTheOthers) {
    // An owned background: chosen, the menus redraw it.
    ASSERT_EQ(antiCheat.SaveData(GekauftKey(3000002), 1), SaveOutcome::written);
    shop().ChangeShopCategory(static_cast<int>(categories::backgrounds));
    entryShowing(categories::backgrounds, 3000002)->BuyProduct();
    EXPECT_FALSE(buy().IsShopBuyProductIsOpen());
    EXPECT_EQ(store->getInt("Product_Backgrounds"), 3000002);
    EXPECT_TRUE(menus->called("RefreshBackgroundImages(-1)"));
    EXPECT_EQ(entryShowing(categories::backgrounds, 3000002)->shownState(), "In use!");
    EXPECT_EQ(entryShowing(categories::backgrounds, 3000000)->shownState(), "Sold out!");
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen.back().category, categories::backgrounds);

    // Online the shop's avatar is the online one of slot 0.
    menus->isOnline = true;
    shop().ChangeShopCategory(static_cast<int>(categories::avatars));
    entryShowing(categories::avatars, 2000002)->BuyProduct();
    EXPECT_EQ(store->getInt("OnlinePlayer0-Product_Avatars"), 2000002);
    // The online choice has its own key, so the avatar of the offline slot 0 stays 2000000.
    EXPECT_EQ(store->getInt("Player0-Product_Avatars"), 2000000);
    EXPECT_TRUE(chosen.back().online);
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(ShopTest, RandomModeHidesTheMemoPackInUseUntilOneIsChosen) {
    // Random mode is held twice, as a flag in the menus and as a saved value, and the test sets
    // both. Choosing a pack has to clear both; a saved 1 left behind would contradict the pack
    // just chosen.
    menus->isRandomMode = true;
    (void)store->setInt("OfflineRandomMode", 1);
    shop().ChangeShopCategory(static_cast<int>(categories::memo_Packs));
    for (ShopProduct* p : shop().Entries(categories::memo_Packs))
        EXPECT_EQ(p->shownState(), "Sold out!");
    entryShowing(categories::memo_Packs, 1)->BuyProduct();
    EXPECT_FALSE(menus->isRandomMode);
    EXPECT_EQ(store->getInt("OfflineRandomMode"), 0);
    EXPECT_EQ(store->getInt("Product_Memo_Packs"), 1);
    EXPECT_EQ(entryShowing(categories::memo_Packs, 1)->shownState(), "In use!");
    EXPECT_EQ(entryShowing(categories::memo_Packs, 0)->shownState(), "Sold out!");
}

TEST_F(ShopTest, RefusedHashedWriteBuysNothing) {
    setCoins(3000);
    // Someone edits the coins behind the game's back: the hash no longer matches.
    ASSERT_TRUE(store->setInt("Coins", 90000).ok());
    shop().ChangeShopCategory(static_cast<int>(categories::back_Cards));
    entryShowing(categories::back_Cards, 1000001)->BuyProduct();
    buy().BuyProduct();
    EXPECT_EQ(store->getInt(GekauftKey(1000001)), 0);
    EXPECT_EQ(savedCoins(), 90000);
    EXPECT_TRUE(buy().IsShopBuyProductIsOpen());
}

TEST_F(ShopTest, AnOpenGridTakesTheNewWidthWhenThePhoneTurns) {
    shop().ChangeShopCategory(static_cast<int>(categories::avatars));
    const GameObject* view = shop().scrollViewPanels[static_cast<int>(categories::avatars)];
    // Entries in the first row, after checking that every entry lies across inside the view
    // and apart from the others.
    auto firstRow = [&] {
        const Rect v = view->getComponent<RectTransform>()->screenRect();
        std::vector<Rect> boxes;
        for (ShopProduct* e : shop().Entries(categories::avatars))
            boxes.push_back(e->gameObject().getComponent<RectTransform>()->screenRect());
        int inRow = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Rect& b = boxes[i];
            EXPECT_GE(b.x, v.x - 0.5f) << "entry " << i;
            EXPECT_LE(b.x + b.w, v.x + v.w + 0.5f) << "entry " << i;
            // Starting at i + 1 tests each pair once. The strict comparisons let entries share an
            // edge without counting as overlapping.
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Rect& o = boxes[j];
                EXPECT_FALSE(b.x < o.x + o.w && o.x < b.x + b.w && b.y < o.y + o.h &&
                             o.y < b.y + b.h)
                    << "entries " << i << " and " << j;
            }
            // The first entry sets the height of the row and counts itself, so the result is at
            // least 1 as long as the grid has entries.
            if (std::abs(b.y - boxes[0].y) < 0.5f) ++inRow;
        }
        return inRow;
    };
    const int lying = firstRow();
    backend.setScreenSize({390, 844});
    // The new size reaches the grid while frames run, so time has to pass before the entries are
    // measured again.
    backend.advance(0.1);
    const int upright = firstRow();
    EXPECT_LT(upright, lying);
    backend.setScreenSize({1280, 720});
    backend.advance(0.1);
    // Turning back must restore the first count, which shows that the narrow layout leaves nothing
    // behind.
    EXPECT_EQ(firstRow(), lying);
}

}  // namespace
}  // namespace gw::test

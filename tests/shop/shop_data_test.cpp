// The catalogue: titles, prices and pictures by product number, tags, preview draws, and the
// grid rule.
#include <gtest/gtest.h>

#include <set>

#include "shop/grid_layout.h"
#include "tests/shop/shop_fixture.h"

namespace gw::test {
namespace {

// Looks up catalogue entries by product number and compares the titles, prices, pictures and chat
// texts that come out, then tests tags and the grid arithmetic. The catalogue tests load the scene
// and work on its one ShopData component: GetProductData fills public fields, which are read
// straight after and hold until a later lookup changes them. Each lookup therefore has to follow
// its language switch and come before its checks. The tag and grid tests call plain functions and
// need no scene.
class ShopDataTest : public ShopFixture {
  protected:
    void SetUp() override { load(); }
};

struct TitlePrice {
    int productNr;
    const char* language;
    const char* title;
    float price;
};

TEST_F(ShopDataTest, TitlesAndPricesFollowTheProductNumber) {
    // The index inside a block is the number minus the block's start, and numbered titles count
    // from one: 1000003 is index 3 and reads "Backcard 4". Avatar 2000030 has no name of its own
    // and falls back to the same rule, 30 + 1 giving "Avatar 31".
    const TitlePrice cases[] = {
        {1000000, "english", "Backcard 1", 1000},
        {1000003, "english", "Backcard 4", 1500},
        {1000004, "english", "Backcard 5", 2500},
        {1000007, "english", "Backcard 8", 1000},
        {1000003, "german", "Kartenrücken 4", 1500},
        {3000000, "english", "Background 1", 0},
        {3000001, "english", "Background 2", 5000},
        {3000002, "french", "Arrière-plan 3", 5000},
        {2000000, "english", "Viking", 500},
        {2000022, "english", "Fairy", 500},
        {2000022, "german", "Fee", 500},
        {2000005, "spanish", "Desconocido", 500},
        {2000030, "english", "Avatar 31", 500},
        {4000000, "english", "Greetings", 1000},
        {4000000, "german", "Grüße", 1000},
    };
    for (const auto& c : cases) {
        // Translator and chat each hold their own language, so both are switched before the
        // lookup. Otherwise a row could be checked against texts left from the row before.
        translator.SetLanguageName(c.language);
        chat.LoadChat(c.language);
        data().GetProductData(c.productNr);
        EXPECT_EQ(data()._title, c.title) << c.productNr << " " << c.language;
        EXPECT_EQ(data()._price, c.price) << c.productNr << " " << c.language;
        EXPECT_EQ(data()._currency, "@coin");
    }
}

TEST_F(ShopDataTest, MemoPackTitlesAreNeverTranslated) {
    for (const char* language : {"english", "german", "italian"}) {
        translator.SetLanguageName(language);
        data().GetProductData(0);
        EXPECT_EQ(data()._title, "Standard");
        data().GetProductData(1);
        EXPECT_EQ(data()._title, "Cartoon Pack 1");
        data().GetProductData(2);
        EXPECT_EQ(data()._title, "Cartoon Pack 2");
        // Only three packs are on sale, so number 5 has no title of its own and gets the general
        // one with index + 1.
        data().GetProductData(5);
        EXPECT_EQ(data()._title, "Memo Pack 6");
    }
}

TEST_F(ShopDataTest, EachCategoryFillsOnlyItsOwnPictures) {
    // The lookups run one after another on the same component, so pictures or texts left over from
    // the previous category would show up in the next check.
    data().GetProductData(1000003);
    EXPECT_EQ(data().category, categories::back_Cards);
    EXPECT_EQ(data()._image, "@back/3");
    EXPECT_EQ(data().memo_Images[0], "");

    data().GetProductData(2000002);
    EXPECT_EQ(data()._image, data().avatar_Images[2]);
    EXPECT_FALSE(data()._image.empty());

    data().GetProductData(3000001);
    EXPECT_EQ(data().category, categories::backgrounds);
    EXPECT_EQ(data().background_Images,
              (std::array<std::string, 3>{"@background/1", "@table/1", "@tableObjects/1"}));

    data().GetProductData(4000000);
    EXPECT_EQ(data().chatTexts[0], "Hello!");
    EXPECT_EQ(data().chatTexts[5], "Bye!");
    // The background lookup just before had filled this list, so an empty first element means the
    // chat lookup cleared it.
    EXPECT_EQ(data().background_Images[0], "");

    data().GetProductData(1);
    EXPECT_EQ(data().category, categories::memo_Packs);
    EXPECT_EQ(data()._image, "");
    EXPECT_EQ(data().chatTexts[0], "");
    for (const auto& m : data().memo_Images) EXPECT_FALSE(m.empty());
}

TEST_F(ShopDataTest, NumberOutsideEveryBlockKeepsTheDescriptionButEmptiesTheLists) {
    // One number below the first block, the first number after the last block, and the largest
    // int.
    for (int bad : {-1, 5000000, 2147483647}) {
        data().GetProductData(1000004);
        data().GetProductData(bad);
        EXPECT_EQ(data().category, categories::back_Cards) << bad;
        EXPECT_EQ(data()._title, "Backcard 5");
        EXPECT_EQ(data()._price, 2500);
        EXPECT_EQ(data()._image, "@back/4");
        // The first half shows that the description of 1000004 survives a bad number. This half
        // fills the chat texts first, so that their clearing can be seen.
        data().GetProductData(4000001);
        data().GetProductData(bad);
        EXPECT_EQ(data().chatTexts[0], "");
    }
}

TEST_F(ShopDataTest, MemoPreviewsAreDistinctNeverTheLastPictureAndVary) {
    const std::vector<std::string> pack = {"a", "b", "c", "d", "e", "f"};
    std::set<std::vector<std::string>> seen;
    for (int round = 0; round < 40; ++round) {
        // Four pictures are drawn from the first five of six, as the last is left out. That gives
        // 5 * 4 * 3 * 2 = 120 ordered draws.
        const auto pictures = data().GetRandomMemoImages(4, pack);
        ASSERT_EQ(pictures.size(), 4u);
        EXPECT_EQ(std::set<std::string>(pictures.begin(), pictures.end()).size(), 4u);
        for (const auto& p : pictures) EXPECT_NE(p, "f");
        seen.insert(pictures);
    }
    // The set compares whole vectors, so the same pictures in another order count as a new draw.
    // The fixture's fixed seed makes the outcome repeatable.
    EXPECT_GT(seen.size(), 1u);
    // One picture too few for count distinct draws: nothing rather than a loop forever.
    EXPECT_TRUE(data().GetRandomMemoIndexers(4, 4).empty());
}

TEST(ShopTagTest, TagsNameTheCategoryWord) {
    EXPECT_EQ(Shop::GetTag(0), "Product_Memo_Packs");
    EXPECT_EQ(Shop::GetTag(1), "Product_Back_Cards");
    EXPECT_EQ(Shop::GetTag(2), "Product_Avatars");
    EXPECT_EQ(Shop::GetTag(3), "Product_Backgrounds");
    EXPECT_EQ(Shop::GetTag(4), "Product_Chat");
    // An index without a category gives the bare prefix rather than an error.
    EXPECT_EQ(Shop::GetTag(7), "Product_");
    EXPECT_EQ(Shop::GetTag(-1), "Product_");
    EXPECT_EQ(AvatarKey(false, 2), "Player2-Product_Avatars");
    EXPECT_EQ(AvatarKey(true, 0), "OnlinePlayer0-Product_Avatars");
    // The two numbers on either side of a block border: the start of a block already belongs to
    // the new category.
    EXPECT_EQ(CategoryOf(2999999), categories::avatars);
    EXPECT_EQ(CategoryOf(3000000), categories::backgrounds);
    EXPECT_FALSE(CategoryOf(5000000).has_value());
}

TEST(GridLayoutTest, ColumnsRowsAndWidthFollowThePictureProportions) {
    GridLayoutInput in;
    in.panelWidth = 1000;
    in.panelHeight = 400;
    in.templateSize = {200, 250};
    in.pictureSize = {150, 150};
    in.count = 23;
    GridLayout g = LayoutGrid(in);
    EXPECT_EQ(g.fitColumns, 5);
    EXPECT_EQ(g.columns, 5);
    // 23 entries in 5 columns need 4 full rows and one row of 3.
    EXPECT_EQ(g.rows, 5);
    EXPECT_FLOAT_EQ(g.cellSize.x, 200);
    EXPECT_FLOAT_EQ(g.lengthening, 5 * 250 - 400);
    // Index 7 is row 1, column 2, so the offset is 2 * 200 across and 1 * 250 down.
    EXPECT_EQ(g.cellOffsets[7], (Vec2{400, 250}));

    // Backgrounds: the 0.88 factor narrows the entries, so one more fits; the rest is spread.
    in.factor = kBackgroundGridFactor;
    in.count = 3;
    g = LayoutGrid(in);
    EXPECT_EQ(g.fitColumns, 5);  // 1000 / 176
    // Columns never exceed the number of entries, but the spare width is still shared among the 5
    // that would fit, so three entries are not stretched over the whole panel.
    EXPECT_EQ(g.columns, 3);
    EXPECT_EQ(g.rows, 1);
    EXPECT_FLOAT_EQ(g.cellSize.x, 200);  // 176 + (1000 - 5 * 176) / 5
    // One row of 250 is lower than the panel's 400; the difference of -150 is held at 0.
    EXPECT_FLOAT_EQ(g.lengthening, 0);

    // A long list grows the container by 1000 at most.
    in.factor = 1;
    in.count = 200;
    // 200 entries make 40 rows, and 40 * 250 - 400 = 9600 is cut to the limit.
    EXPECT_FLOAT_EQ(LayoutGrid(in).lengthening, kGridMaxLengthening);

    // Too narrow for one entry: one column rather than a division by zero.
    in.panelWidth = 50;
    in.count = 3;
    g = LayoutGrid(in);
    EXPECT_EQ(g.columns, 1);
    EXPECT_EQ(g.rows, 3);
}

}  // namespace
}  // namespace gw::test

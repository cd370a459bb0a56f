// The shop inside the menus' main scene: the pickers opened from the setup screen change
// its pictures at once, and a card back bought and chosen in the shop is the back of every
// card of the next match.
#include <gtest/gtest.h>

#include "engine/world.h"
#include "match/match_names.h"
#include "screens/main_scene.h"
#include "screens/menu.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "tests/shop/shop_fixture.h"

namespace gw::test {
namespace {

// Builds the menus' main scene with the shop in it and drives both through their own controllers.
// The constructor hands the engine a builder for "Main Scene", and the tests call load() before
// they reach for a controller. The builder shares the fixture's saved data, chat and ads with the
// scene, so a test can read in the store what a click in the menus changed.
class MenusIntegrationTest : public ShopFixture {
  protected:
    MenusIntegrationTest() {
        engine.registerScene("Main Scene", [this](Scene& s) {
            MainSceneDeps deps;
            deps.saved = saved;
            deps.seed = 11;
            deps.withShop = true;
            deps.chat = &chat;
            deps.ads = &ads;
            wireMainScene(s, deps);
        });
    }
    // The controller is dereferenced unchecked, so this is only for use once the scene is loaded.
    Menu& menu() { return *OnController<Menu>(scene()); }
    PrepareMenu& prepare() { return *OnController<PrepareMenu>(scene()); }
};

TEST_F(MenusIntegrationTest, AvatarChosenFromTheSetupScreenShowsThereAtOnce) {
    load();
    backend.advance(1);
    menu().OpenOfflineScreen(menu().game_Prepare_Panel);
    backend.advance(1);
    ScreenHooks::of(scene()).shop->OpenAvatarsPanel(0);
    ASSERT_TRUE(avatars().IsAvatarsPanelIsOpen());
    avatars().avatarObjs[2]->ChooseAvatar();
    EXPECT_EQ(store->getInt("Player0-Product_Avatars"), 2000002);
    // No frame is advanced after the choice: the setup picture has to change inside ChooseAvatar
    // itself.
    EXPECT_EQ(prepare().avatarImages[0]->getComponent<Image>()->sprite, data().avatar_Images[2]);
    EXPECT_FALSE(ScreenHooks::of(scene()).shop->IsAvatarsPanelIsOpen());
}

TEST_F(MenusIntegrationTest, BoughtCardBackIsOnTheNextBoard) {
    load();
    setCoins(1200);
    backend.advance(1);
    menu().OpenOfflineScreen(menu().shop_Panel);
    backend.advance(1);
    buyFromShop(1000001);
    EXPECT_EQ(store->getInt("Product_Back_Cards"), 1000001);
    // 1200 coins less the 1000 for this card back.
    EXPECT_EQ(savedCoins(), 200);
    EXPECT_TRUE(antiCheat.CheckSavedData());

    menu().BackPrepareMenu();
    backend.advance(1);
    menu().OpenOfflineScreen(menu().game_Prepare_Panel);
    backend.advance(1);
    prepare().StartGame();
    backend.advance(4);
    const auto cards = scene().findAllWithTag(match_names::kTagMemo);
    // Without this check the loop below would pass on a board with no cards.
    ASSERT_FALSE(cards.empty());
    for (GameObject* card : cards) {
        GameObject* cover = card->findDescendant("memory_Cover");
        ASSERT_NE(cover, nullptr);
        // Card back 1000001 gives sprite "@back/1".
        EXPECT_EQ(cover->getComponent<SpriteRenderer>()->sprite, "@back/1");
    }
}

}  // namespace
}  // namespace gw::test

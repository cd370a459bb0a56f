/*
 * Builds the shop's object tree in code and connects it to the components that drive it.
 * wireShopData comes first: it prepares the controller object with the context, the catalogue and
 * the adverts setup. Each screen function then fetches that controller, adds its own component,
 * builds its objects under the given parent or a new canvas, and hands the component pointers to
 * them. Product entries are built as templates whose parts carry fixed names, so those names are a
 * contract with the entry components. Panels that open on demand are left inactive at the end of
 * their wiring.
 */
#include "shop/shop_wiring.h"

#include "audio/game_sound.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/expect.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/picture_lists.h"
#include "platform/advertising_service.h"
#include "shop/ads_initialize.h"
#include "shop/avatars_panel.h"
#include "shop/memo_pack_panel.h"
#include "shop/rewarded_ads.h"
#include "shop/shop.h"
#include "shop/shop_buy_product.h"
#include "shop/shop_context.h"
#include "shop/shop_data.h"
#include "shop/shop_product.h"
#include "shop/sponsor_screen.h"
#include "text/translator.h"

namespace gw {

namespace {

// ---- Small builders -------------------------------------------------------------------

GameObject& node(Scene& s, const std::string& name, GameObject& parent) {
    // The RectTransform is added here because the helpers below fetch it with getComponent and use
    // it without a null check.
    GameObject& o = s.create(name, &parent);
    o.addComponent<RectTransform>();
    return o;
}

GameObject& placed(Scene& s, const std::string& name, GameObject& parent, Vec2 anchor, Vec2 size,
                   Vec2 offset = {}) {
    GameObject& o = node(s, name, parent);
    // The offset runs from the anchor to the object's centre, with y growing downwards. Anchor {0,
    // 0}, size {200, 250} and offset {100, 125} therefore put the object's top left corner on the
    // parent's.
    o.getComponent<RectTransform>()->place(anchor, size, offset);
    return o;
}

GameObject& stretched(Scene& s, const std::string& name, GameObject& parent, float margin = 0) {
    GameObject& o = node(s, name, parent);
    o.getComponent<RectTransform>()->stretch(margin);
    return o;
}

/// Anchored to fractions of the parent (x0, y0) .. (x1, y1), inset by margin.
GameObject& spanned(Scene& s, const std::string& name, GameObject& parent, Vec2 min, Vec2 max,
                    float margin = 0) {
    GameObject& o = node(s, name, parent);
    auto* rt = o.getComponent<RectTransform>();
    rt->anchorMin = min;
    rt->anchorMax = max;
    // The far edges take the negative margin, so a positive value shrinks the object on all four
    // sides.
    rt->offsetMin = {margin, margin};
    rt->offsetMax = {-margin, -margin};
    return o;
}

Image& picture(GameObject& o, std::string sprite = {}) {
    auto& img = o.addComponent<Image>();
    img.sprite = std::move(sprite);
    // Pictures let touches through, so a tap on one reaches the button of the entry or panel
    // behind it.
    img.raycastTarget = false;
    return img;
}

Text& label(GameObject& o, std::string text, float size, Color color = look::ink,
            bool bold = false) {
    auto& t = o.addComponent<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.color = color;
    t.bold = bold;
    return t;
}

/// A rounded button with a centred label; returns the button object.
GameObject& button(Scene& s, const std::string& name, GameObject& parent, Vec2 anchor, Vec2 size,
                   Vec2 offset, const look::ButtonColors& colors, std::string text,
                   float textSize = look::textButton) {
    GameObject& o = placed(s, name, parent, anchor, size, offset);
    Image::addPanel(o, colors.normal, look::radiusPill, true);
    o.addComponent<Button>();
    // The label child is named after the button plus "_Txt". translated depends on this to find
    // the text, since the button object has no Text of its own.
    GameObject& t = stretched(s, name + "_Txt", o);
    label(t, std::move(text), textSize, colors.text, true);
    return o;
}

/// The text on obj (or on its label child) follows the language from now on.
void translated(Scene& scene, GameObject& obj, std::string key) {
    Text* t = obj.getComponent<Text>();
    // A Text on the object itself wins, and the label child is tried only without one. If neither
    // exists, nothing is registered.
    if (!t) {
        if (GameObject* c = obj.child(obj.name() + "_Txt")) t = c->getComponent<Text>();
    }
    if (t) ShopContext::of(scene).TranslateText(*t, std::move(key));
}

/// A dimmed full-screen layer that swallows touches, with a centred card.
GameObject& modal(Scene& s, const std::string& name, GameObject& parent, Vec2 cardSize,
                  GameObject*& card) {
    // Callers show and hide the root and put their content into the card, which comes back through
    // the reference parameter. The card is a child of the root, so hiding the root hides both.
    GameObject& root = stretched(s, name, parent);
    Image::addPanel(root, look::dim, 0);
    card = &placed(s, name + "_Card", root, {0.5f, 0.5f}, cardSize);
    Image::addPanel(*card, look::panel, look::radiusLarge, true).outline = look::panelOutline;
    return root;
}

std::shared_ptr<const AnimatorController> popupController() {
    auto c = std::make_shared<AnimatorController>();
    auto scaled = [](float from, float to, float length) {
        return [from, to, length](GameObject& o, float t) {
            // A zero length would divide by zero, so it jumps straight to the end value: 0 for
            // "hidden", 1 for "shown". In the 0.2 second opening, t = 0.1 gives k = 0.5 and a
            // scale of 0.5, and the clamp holds the end value for any later t.
            const float k = length > 0 ? std::clamp(t / length, 0.0f, 1.0f) : 1.0f;
            const float v = from + (to - from) * k;
            o.transform.localScale = {v, v};
        };
    };
    c->clip({"hidden", 0.1f, true, {}, scaled(0, 0, 0)});
    c->clip({"opening", 0.2f, false, {}, scaled(0, 1, 0.2f)});
    c->clip({"shown", 0.1f, true, {}, scaled(1, 1, 0)});
    // The clip length and the scale function use the same constant, so the label reaches scale 0
    // just as the clip ends. Changing only one of them would cut the shrinking short or leave a
    // pause.
    c->clip({"closing",
             Shop::kPopupClosingSeconds,
             false,
             {},
             scaled(1, 0, Shop::kPopupClosingSeconds)});
    c->state("closed", "hidden")
        .state("opening", "opening")
        .state("open", "shown")
        .state("closing", "closing");
    // A closing popup can be reopened and an opening one can be closed again. No transition is
    // defined for opening an open popup or closing a closed one, so those triggers change no state
    // here. The two timed states move on by themselves when their clips end.
    c->onTrigger("closed", std::string(Shop::kTriggerOpen), "opening");
    c->onTrigger("closing", std::string(Shop::kTriggerOpen), "opening");
    c->onTrigger("open", std::string(Shop::kTriggerClose), "closing");
    c->onTrigger("opening", std::string(Shop::kTriggerClose), "closing");
    c->onEnd("opening", "open");
    c->onEnd("closing", "closed");
    c->defaultState = "closed";
    return c;
}

/// The price tag at the bottom of an entry: price and coin, or the state text.
void priceTag(Scene& s, GameObject& entry, float width) {
    // The part names come from ShopProduct's constants because each copied entry finds its parts
    // by name. The tag ignores touches so that a tap on the price still counts as a tap on the
    // entry.
    GameObject& tag = placed(s, std::string(ShopProduct::kPriceImageImg), entry, {0.5f, 1},
                             {width, 40}, {0, -28});
    Image::addPanel(tag, kPriceTagNotOwned, look::radiusPill).raycastTarget = false;
    GameObject& price = spanned(s, std::string(ShopProduct::kPriceTxt), tag, {0, 0}, {0.7f, 1});
    label(price, "0", look::textSmall, look::ink, true).align = TextAlign::right;
    GameObject& coin = placed(s, std::string(ShopProduct::kCurrency), tag, {0.84f, 0.5f}, {30, 30});
    picture(coin, "@coin");
    // The state text fills the whole tag, the same space as the price and the coin, so it starts
    // hidden to keep them from overlapping.
    GameObject& sold = stretched(s, std::string(ShopProduct::kSoldOutTxt), tag);
    label(sold, "", look::textSmall, look::inkOnDark, true);
    sold.setActive(false);
}

/// The phrases previewed on a chat pack's entry; the buy panel shows them at full size.
constexpr float kChatPreviewText = 15;

void entryTitle(Scene& s, GameObject& entry, float y, float width) {
    GameObject& title =
        placed(s, std::string(ShopProduct::kTitleTxt), entry, {0.5f, 0}, {width, 30}, {0, y});
    // The title box is only 30 units high, so a long title has to stay on one line.
    label(title, "", look::textSmall, look::ink, true).wrap = false;
}

GameObject& smallTemplate(Scene& s, GameObject& parent) {
    GameObject& e = placed(s, "product_Small", parent, {0, 0}, {200, 250}, {100, 125});
    Image::addPanel(e, look::panelHeader, look::radiusMedium, true);
    e.addComponent<Button>();
    // No listener is attached to the entry's Button here, because ShopProduct itself is the tap
    // handler.
    e.addComponent<ShopProduct>().isVorlage = true;
    // wireShopScreen looks this object up by name to measure the picture area, so its name and
    // proportions matter beyond this template.
    GameObject& area = placed(s, "products_Image", e, {0.5f, 0}, {150, 150}, {0, 88});
    picture(stretched(s, std::string(ShopProduct::kImage), area));
    entryTitle(s, e, 174, 190);
    priceTag(s, e, 160);
    return e;
}

GameObject& largeTemplate(Scene& s, GameObject& parent) {
    GameObject& e = placed(s, "product_Large", parent, {0, 0}, {360, 270}, {180, 135});
    Image::addPanel(e, look::panelHeader, look::radiusMedium, true);
    e.addComponent<Button>();
    e.addComponent<ShopProduct>().isVorlage = true;
    // A square marker: the grid rule measures the picture area's proportions.
    placed(s, "products_Image", e, {0.5f, 0}, {170, 170}, {0, 100});
    // All kinds of preview are built into the same area, so one template can show a single
    // picture, four memo pictures, three background layers or the chat phrases.
    GameObject& pictures = placed(s, "pictures", e, {0.5f, 0}, {330, 170}, {0, 100});
    picture(stretched(s, std::string(ShopProduct::kImage), pictures));
    // The centres lie at -123, -41, 41 and 123, even on both sides of the middle. Pictures 74 wide
    // at a step of 82 leave gaps of 8.
    for (int k = 0; k < 4; ++k) {
        GameObject& m = placed(s, std::string(ShopProduct::kMemoImage) + std::to_string(k),
                               pictures, {0.5f, 0.5f}, {74, 74}, {-123.0f + 82.0f * k, 0});
        picture(m);
    }
    picture(stretched(s, std::string(ShopProduct::kBackGroundImage) + "0", pictures))
        .preserveAspect = false;
    // Layers 1 and 2 share one rectangle, the middle 80 percent of the width and the lower 55
    // percent of the height. Filling it without keeping the aspect makes the third layer lie
    // exactly over the second, so both rectangles have to change together.
    picture(spanned(s, std::string(ShopProduct::kBackGroundImage) + "1", pictures, {0.1f, 0.45f},
                    {0.9f, 1}))
        .preserveAspect = false;
    picture(spanned(s, std::string(ShopProduct::kBackGroundImage) + "2", pictures, {0.1f, 0.45f},
                    {0.9f, 1}))
        .preserveAspect = false;
    GameObject& chats = stretched(s, std::string(ShopProduct::kChatsPanel), pictures);
    for (int k = 0; k < 6; ++k) {
        // Two columns and three rows, with k / 2 as an integer division. For k = 3 that gives x =
        // 0.5 and y = 1/3, the right bubble of the middle row.
        const float x = (k % 2) * 0.5f, y = (k / 2) / 3.0f;
        GameObject& t = spanned(s, std::string(ShopProduct::kChatText) + std::to_string(k), chats,
                                {x, y}, {x + 0.5f, y + 1 / 3.0f}, 2);
        Image::addPanel(t, look::panel, look::radiusSmall).raycastTarget = false;
        // A preview of the pack's phrases: two lines of the longest (French, German) fit.
        label(t, "", kChatPreviewText, look::ink);
        // Text and its bubble share the object: the text draws over the panel.
    }
    entryTitle(s, e, 196, 340);
    priceTag(s, e, 180);
    return e;
}

}  // namespace

// ---- Controller object ----------------------------------------------------------------

ShopContext& wireShopData(Scene& scene, const ShopServices& services) {
    GameObject* controller = ControllerObject(scene);
    // If the controller is missing, this branch creates and tags one, so the rest of the wiring
    // has an object to work on and later lookups by tag can find it.
    if (!GW_EXPECT(controller,
                   "wireShopData: the scene has no controller object (tag "
                   "\"GameController\"); wire it first")) {
        controller = &scene.create("GameController");
        controller->setTag("GameController");
    }
    auto* hooks = controller->getComponent<ShopContext>();
    // An existing context is reused, so wiring again refreshes its services while pointers to the
    // context itself stay good.
    if (!hooks) hooks = &controller->addComponent<ShopContext>();
    GW_EXPECT(services.seam.complete(),
              "wireShopData without a complete seam: give the scene's seam");
    // The cast limits the assignment to the SceneSeam part of the context. chat, ads and
    // GetMemoPack lie outside that part and have to be copied one by one below.
    static_cast<SceneSeam&>(*hooks) = services.seam;
    hooks->chat = services.chat;
    hooks->ads = services.ads;
    hooks->GetMemoPack = services.GetMemoPack;
    if (!hooks->GetMemoPack) {
        const Resources& resources = scene.engine().resources();
        // The packs are loaded once, during wiring. The hook outlives this function, so it
        // captures the shared pointer by value; copies of the hook then share one set of lists.
        auto packs = std::make_shared<std::vector<std::vector<std::string>>>();
        for (const char* name : pictures::packNames)
            packs->push_back(pictures::flatPack(pictures::loadPack(resources, name)));
        hooks->GetMemoPack = [packs](int pack) {
            // Packs 1 and 2 give their own pictures, and any other number, such as 3 or -1, gives
            // pack 0, so an unknown pack never indexes outside the list. The caller gets its own
            // copy.
            return pack == 1 || pack == 2 ? (*packs)[pack] : (*packs)[0];
        };
    }
    auto* data = controller->getComponent<ShopData>();
    // The default lists are loaded only into a new ShopData. One already on the controller keeps
    // the lists it was given.
    if (!data) {
        data = &controller->addComponent<ShopData>();
        data->LoadDefaultLists(scene.engine().resources());
    }
    // This has to follow the catalogue setup because the sizes are taken from its lists; the
    // default lists give 5 card backs and 3 backgrounds. Without a saved object there is nothing
    // to inform, and the step is skipped.
    if (services.seam.saved) {
        ProductTableSizes tables;
        tables.backCards = data->ProductCount(categories::back_Cards);
        tables.avatars = data->ProductCount(categories::avatars);
        tables.backgrounds = data->ProductCount(categories::backgrounds);
        tables.chats = data->ProductCount(categories::chats);
        services.seam.saved->SetProductTables(tables);
    }
    // Unlike the services above, the advert settings are written only when the component is first
    // added, so a second call with another game id leaves the first one in place.
    if (!controller->getComponent<AdsInitialize>()) {
        auto& init = controller->addComponent<AdsInitialize>();
        init.gameId = services.adsGameId;
        init.testMode = services.adsTestMode;
    }
    return *hooks;
}

namespace {

/// The controller that wireShopData prepared.
GameObject* shopController(Scene& scene) {
    GameObject* controller = ControllerObject(scene);
    // A controller without a ShopContext counts as unprepared too. The null test comes first, so
    // the component lookup is reached only with a real object.
    if (GW_EXPECT(controller && controller->getComponent<ShopContext>(),
                  "the shop's screens need wireShopData first"))
        return controller;
    // Release builds: a shop that saves nothing, so the wiring goes on.
    ShopServices inert;
    inert.seam = SceneSeam::Inert();
    // wireShopData finds or creates the controller and gives it a context. The result is therefore
    // never null, and the next screen wired in this scene passes the test above.
    return &wireShopData(scene, inert).gameObject();
}

}  // namespace

// ---- Shop screen ----------------------------------------------------------------------

GameObject& wireShopScreen(Scene& scene, GameObject& parent) {
    GameObject* controller = shopController(scene);
    // The Shop component sits on the controller, not under the screen's root. The tab listeners
    // below hold a reference to it, so it has to stay in place as long as the tabs can be tapped.
    auto& shop = controller->addComponent<Shop>();

    // The host screen (shop_Panel of the menus) brings the title and the back button.
    GameObject& root = stretched(scene, "shopScreen", parent);

    // Coins, the pop-up label under them and the rewarded-advert button beside them.
    // Upright (720 units across) the title takes the top row: coins and advert go below it,
    // the tabs in two rows.
    GameObject& coinsPanel = placed(scene, "coinsPanel", root, {1, 0}, {220, 64}, {-150, 56});
    coinsPanel.getComponent<RectTransform>()->placeInPortrait({1, 0}, {220, 64}, {-130, 126});
    Image::addPanel(coinsPanel, look::quietButton.normal, look::radiusPill, true).raycastTarget =
        false;
    picture(placed(scene, "coinImage", coinsPanel, {0, 0.5f}, {44, 44}, {36, 0}), "@coin");
    GameObject& coinsTxt = spanned(scene, "coinsTxt", coinsPanel, {0.3f, 0}, {0.95f, 1});
    label(coinsTxt, "0", look::textButton, look::ink, true);
    shop.coinsTxt = coinsTxt.getComponent<Text>();

    // What the button does, over the amount it pays.
    GameObject& adsButton = button(scene, "rewardedAdsButton", root, {0, 0}, {270, 72}, {160, 52},
                                   look::confirmButton, "");
    adsButton.getComponent<RectTransform>()->placeInPortrait({0, 0}, {270, 72}, {155, 126});
    GameObject& adsCaption =
        spanned(scene, "rewardedAdsCaptionTxt", adsButton, {0.05f, 0.06f}, {0.8f, 0.44f});
    label(adsCaption, "", look::textTiny, look::inkOnDark);
    translated(scene, adsCaption, "Watch a sponsor");
    GameObject& adsTxt =
        spanned(scene, "rewarededCoinsTxt", adsButton, {0.05f, 0.4f}, {0.8f, 0.98f});
    label(adsTxt, "+100", look::textBody, look::inkOnDark, true);
    picture(placed(scene, "rewardedCoinImage", adsButton, {1, 0.5f}, {40, 40}, {-40, 0}), "@coin");
    auto& rewarded = controller->addComponent<RewardedAds>();
    rewarded.rewardedAdsButton = &adsButton;
    rewarded.rewarededCoinsTxt = adsTxt.getComponent<Text>();
    // The button starts hidden; RewardedAds holds the pointer it needs to show it.
    adsButton.setActive(false);

    // One tab button and one scrolling grid per category.
    static constexpr const char* kTabWords[kCategoryCount] = {"Memo Packs", "Card Backs", "Avatars",
                                                              "Backgrounds", "Chats"};
    // The index c ties together the tab word, the tab, the scroll view, the grid panel and the
    // number passed to ChangeShopCategory. The order of kTabWords therefore has to follow the
    // category numbers.
    for (int c = 0; c < kCategoryCount; ++c) {
        // The first centre is the 48 unit margin plus half the tab's width, so the tab's left edge
        // lines up with the scroll view. The step of 240 leaves gaps of 16 between tabs.
        GameObject& tab =
            button(scene, "shopTab_" + std::to_string(c), root, {0, 0}, {224, 56},
                   {48 + 112 + 240.0f * c, 132}, look::quietButton, "", look::textSmall);
        const bool firstRow = c < 3;
        // Upright, the first three tabs sit at 120, 360 and 600 and the last two at 240 and 480,
        // so both rows are centred on the 720 unit width.
        tab.getComponent<RectTransform>()->placeInPortrait(
            {0, 0}, {224, 56},
            {firstRow ? 120 + 240.0f * c : 240 + 240.0f * (c - 3), firstRow ? 202.0f : 266.0f});
        translated(scene, tab, kTabWords[c]);
        shop.shopTabs[c] = &tab;
        // c is captured by value because the loop variable is gone by the time a tab is tapped,
        // and each listener needs its own category.
        tab.getComponent<Button>()->onClick.addListener(shop,
                                                        [&shop, c] { shop.ChangeShopCategory(c); });

        GameObject& view = node(scene, "scrollViewPanel_" + std::to_string(c), root);
        auto* rt = view.getComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        // The top inset keeps the grid below the tabs. The tabs end at 132 + 28 = 160 and the grid
        // starts at 172; upright, the second row ends at 266 + 28 = 294 and the grid starts at
        // 306. Moving the tabs means moving these values too.
        rt->offsetMin = {48, 172};
        rt->offsetMax = {-48, -104};  // clear of the host's back button
        rt->anchorInPortrait({0, 0}, {1, 1}, {16, 306}, {-16, -104});
        // The panel is fully transparent but still takes touches, so a drag that starts between
        // two entries has something to land on.
        Image::addPanel(view, Color::clear(), 0);
        auto& scroll = view.addComponent<ScrollView>();
        GameObject& content = stretched(scene, "productsPanel_" + std::to_string(c), view);
        scroll.content = &content;
        shop.scrollViewPanels[c] = &view;
        shop.productsPanel[c] = &content;
    }

    // The pop-up label draws over the tabs and the grid.
    GameObject& minus = placed(scene, "minusCashPanel", root, {1, 0}, {200, 48}, {-150, 116});
    Image::addPanel(minus, look::panel, look::radiusPill, true).raycastTarget = false;
    GameObject& minusTxt = stretched(scene, "minusCashTxt", minus);
    label(minusTxt, "", look::textButton, look::inkWarning, true);
    minus.addComponent<Animator>().controller = popupController();
    // This matches the scale of the "closed" state, so the label has no visible size if it is
    // activated before the opening animation runs.
    minus.transform.localScale = {0, 0};
    minus.setActive(false);  // until the first amount
    shop.minusCashPanel = &minus;
    shop.minusCashTxt = minusTxt.getComponent<Text>();

    // The templates wait, hidden once measured, in a neutral container.
    GameObject& bottom = placed(scene, "panel_Bottom", root, {0, 0}, {400, 300}, {200, 150});
    shop.panel_Bottom = &bottom;
    shop.products[0] = &smallTemplate(scene, bottom);
    shop.products[1] = &largeTemplate(scene, bottom);
    // Index 0 is the small and index 1 the large template in both arrays. Each search starts
    // inside its own template, so the shared name "products_Image" causes no mix-up.
    shop.products_Images[0] = shop.products[0]->findDescendant("products_Image");
    shop.products_Images[1] = shop.products[1]->findDescendant("products_Image");

    // The buy-product panel, over the shop.
    auto& buy = controller->addComponent<ShopBuyProduct>();
    GameObject* card = nullptr;
    GameObject& panel = modal(scene, "shopBuyProductPanel", root, {640, 520}, card);
    buy.shopBuyProductPanel = &panel;
    GameObject& pTitle = placed(scene, "productTitleTxt", *card, {0.5f, 0}, {600, 56}, {0, 52});
    label(pTitle, "", look::textHeading, look::ink, true);
    buy.productTitleTxt = pTitle.getComponent<Text>();
    // The buy panel exists once and is not copied, so its component gets direct pointers instead
    // of looking parts up by name. As in the large template, the groups of pictures overlap in one
    // area as alternatives.
    GameObject& pictures = placed(scene, "productPictures", *card, {0.5f, 0}, {520, 240}, {0, 220});
    GameObject& pImage = placed(scene, "productImage", pictures, {0.5f, 0.5f}, {220, 220});
    buy.productImage = &picture(pImage);
    // The centres run from -186 to 186 in steps of 124. Pictures 110 wide leave gaps of 14 and
    // take up 482 of the 520 units.
    for (int k = 0; k < 4; ++k) {
        GameObject& m = placed(scene, "memoImages_" + std::to_string(k), pictures, {0.5f, 0.5f},
                               {110, 110}, {-186.0f + 124.0f * k, 0});
        buy.memoImages[k] = &picture(m);
    }
    buy.backgrounds[0] = &picture(stretched(scene, "backgrounds_0", pictures));
    buy.backgrounds[1] =
        &picture(spanned(scene, "backgrounds_1", pictures, {0.1f, 0.45f}, {0.9f, 1}));
    buy.backgrounds[2] =
        &picture(spanned(scene, "backgrounds_2", pictures, {0.1f, 0.45f}, {0.9f, 1}));
    for (auto& b : buy.backgrounds) b->preserveAspect = false;
    GameObject& chats = stretched(scene, "chatsPanel", pictures);
    buy.chatsPanel = &chats;
    for (int k = 0; k < 6; ++k) {
        const float x = (k % 2) * 0.5f, y = (k / 2) / 3.0f;
        GameObject& t = spanned(scene, "chatTexts_" + std::to_string(k), chats, {x, y},
                                {x + 0.5f, y + 1 / 3.0f}, 4);
        Image::addPanel(t, look::panelHeader, look::radiusSmall).raycastTarget = false;
        // Three lines of the longest phrase (German) fit at this size.
        buy.chatTexts[k] = &label(t, "", look::textTiny, look::ink);
    }
    // Measured from the middle of the card, this button covers -240 to 60 and the close button 70
    // to 270, so widening either one soon makes them touch. The price and the coin are added below
    // in place of the empty label.
    GameObject& buyButton = button(scene, "buyButton", *card, {0.5f, 1}, {300, 80}, {-90, -70},
                                   look::confirmButton, "");
    buy.buttonPriceImg = buyButton.getComponent<Image>();
    buyButton.getComponent<Button>()->onClick.addListener(buy, [&buy] { buy.BuyProduct(); });
    GameObject& price = spanned(scene, "priceTxt", buyButton, {0.05f, 0}, {0.7f, 1});
    buy.priceTxt = &label(price, "0", look::textButton, look::inkOnDark, true);
    GameObject& coin = placed(scene, "currency", buyButton, {1, 0.5f}, {48, 48}, {-50, 0});
    buy.currency = &picture(coin, "@coin");
    GameObject& close = button(scene, "closeBuyProductButton", *card, {0.5f, 1}, {200, 80},
                               {170, -70}, look::dangerButton, "", look::textSmall);
    translated(scene, close, "Close");
    close.getComponent<Button>()->onClick.addListener(buy, [&buy] { buy.CloseBuyProductPanel(); });
    panel.setActive(false);
    return root;
}

// ---- Pickers --------------------------------------------------------------------------

namespace {

// What picker hands back for its caller to finish. The container is the content of the scroll
// view, templates takes the template entry, and close still needs its listener.
struct PickerParts {
    GameObject* root = nullptr;
    GameObject* card = nullptr;
    GameObject* container = nullptr;
    GameObject* templates = nullptr;
    GameObject* close = nullptr;
};

PickerParts picker(Scene& scene, const std::string& name, GameObject& parent,
                   const std::string& titleKey) {
    PickerParts p;
    p.root = &modal(scene, name, parent, {940, 640}, p.card);
    GameObject& t = placed(scene, name + "_Title", *p.card, {0.5f, 0}, {700, 56}, {0, 48});
    label(t, "", look::textHeading, look::ink, true);
    translated(scene, t, titleKey);
    GameObject& view = node(scene, name + "_ScrollView", *p.card);
    auto* rt = view.getComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    // The 96 units at the top and bottom keep the list clear of its neighbours: the title ends at
    // 48 + 28 = 76, and the close button reaches 52 + 32 = 84 up from the card's lower edge.
    rt->offsetMin = {40, 96};
    rt->offsetMax = {-40, -96};
    rt->anchorInPortrait({0, 0}, {1, 1}, {12, 96}, {-12, -96});  // the narrow card's width
    Image::addPanel(view, Color::clear(), 0);
    auto& scroll = view.addComponent<ScrollView>();
    p.container = &stretched(scene, "products_Panel", view);
    scroll.content = p.container;
    p.templates = &placed(scene, "panel_Buttom", *p.card, {0, 0}, {400, 300}, {200, 150});
    p.close = &button(scene, name + "_CloseButton", *p.card, {0.5f, 1}, {240, 64}, {0, -52},
                      look::secondaryButton, "", look::textSmall);
    translated(scene, *p.close, "Close");
    return p;
}

void markPanel(Scene& scene, GameObject& entry, std::string_view panelName,
               std::string_view textName, float y) {
    // The width is read from the entry, so the entry must already have its size when this is
    // called. A 150 wide avatar entry gets a mark of 130, a 400 wide memo-pack entry one of 380.
    GameObject& mark = placed(scene, std::string(panelName), entry, {0.5f, 1},
                              {entry.getComponent<RectTransform>()->size().x - 20, 34}, {0, y});
    Image::addPanel(mark, kPriceTagOwned, look::radiusPill).raycastTarget = false;
    label(stretched(scene, std::string(textName), mark), "", look::textTiny, look::inkOnDark, true);
}

GameObject& notAvailable(Scene& scene, GameObject& entry, bool withPrice) {
    // The overlay covers the whole entry and has a Button of its own, so a tap lands on it and not
    // on the entry below. Both pickers use AvatarObj's name for it, so changing that constant
    // renames the part in memo-pack entries too.
    GameObject& overlay = stretched(scene, std::string(AvatarObj::kNotAvailableObj), entry);
    Image::addPanel(overlay, look::dim, look::radiusMedium);
    overlay.addComponent<Button>();
    if (withPrice) {
        GameObject& price = placed(scene, "notAvailablePrice", overlay, {0.5f, 0.5f}, {130, 44});
        Image::addPanel(price, kPriceTagNotOwned, look::radiusPill).raycastTarget = false;
        // This is fixed text that equals the avatar price set in ShopData::GetProductData; a
        // change there has to be repeated here.
        label(spanned(scene, "notAvailablePriceTxt", price, {0, 0}, {0.65f, 1}), "500",
              look::textSmall, look::ink, true);
        picture(placed(scene, "notAvailableCoin", price, {0.82f, 0.5f}, {28, 28}), "@coin");
    }
    return overlay;
}

}  // namespace

GameObject& wireAvatarsPanel(Scene& scene, GameObject& parent) {
    GameObject* controller = shopController(scene);
    auto& panel = controller->addComponent<AvatarsPanel>();
    PickerParts p = picker(scene, "avatarsPanel", parent, "Choose your avatar");
    panel.avatarsPanel = p.root;
    panel.products_Panel = p.container;
    panel.panel_Buttom = p.templates;

    // The template sits in the templates holder, outside the scrolling container, so it takes no
    // place in the list itself.
    GameObject& e = placed(scene, "avatarObj", *p.templates, {0, 0}, {150, 200}, {75, 100});
    Image::addPanel(e, look::panelHeader, look::radiusMedium, true);
    e.addComponent<Button>();
    e.addComponent<AvatarObj>().isVorlage = true;
    GameObject& area = placed(scene, "products_Image", e, {0.5f, 0}, {110, 110}, {0, 64});
    picture(stretched(scene, std::string(AvatarObj::kImage), area));
    GameObject& t =
        placed(scene, std::string(AvatarObj::kTitleTxt), e, {0.5f, 0}, {148, 28}, {0, 134});
    label(t, "", look::textTiny, look::ink, true).wrap = false;
    markPanel(scene, e, AvatarObj::kInUsePanel, AvatarObj::kInUseTxt, -24);
    // The overlay is built last so that it lies above the picture, the title and the mark.
    notAvailable(scene, e, true);
    panel.product = &e;
    panel.products_Image = &area;

    // The listener is attached here because picker serves both panels and does not know which
    // component has to close.
    p.close->getComponent<Button>()->onClick.addListener(panel,
                                                         [&panel] { panel.CloseAvatarsPanel(); });
    p.root->setActive(false);
    return *p.root;
}

GameObject& wireMemoPackPanel(Scene& scene, GameObject& parent) {
    GameObject* controller = shopController(scene);
    auto& panel = controller->addComponent<MemoPackPanel>();
    PickerParts p = picker(scene, "memoPackPanel", parent, "Choose a memo pack");
    panel.memoPackPanel = p.root;
    panel.products_Panel = p.container;
    panel.panel_Buttom = p.templates;

    GameObject& e = placed(scene, "memoPackObj", *p.templates, {0, 0}, {400, 210}, {200, 105});
    Image::addPanel(e, look::panelHeader, look::radiusMedium, true);
    e.addComponent<Button>();
    e.addComponent<MemoPackObj>().isVorlage = true;
    // This square holds no picture and only gives the panel an area to measure. The four pictures
    // below are separate children of the entry.
    placed(scene, "products_Image", e, {0.5f, 0}, {180, 180}, {0, 100});
    for (int k = 0; k < 4; ++k) {
        // The centres lie at -135, -45, 45 and 135; pictures 80 wide leave gaps of 10.
        GameObject& m = placed(scene, std::string(MemoPackObj::kImage) + std::to_string(k), e,
                               {0.5f, 0}, {80, 80}, {-135.0f + 90.0f * k, 64});
        picture(m);
    }
    GameObject& t =
        placed(scene, std::string(MemoPackObj::kTitleTxt), e, {0.5f, 0}, {380, 32}, {0, 128});
    label(t, "", look::textSmall, look::ink, true).wrap = false;
    markPanel(scene, e, MemoPackObj::kInUsePanel, MemoPackObj::kInUseTxt, -26);
    // The overlay carries no price here and starts hidden, so the entry's own button can be
    // reached.
    notAvailable(scene, e, false).setActive(false);
    panel.product = &e;
    panel.products_Image = e.findDescendant("products_Image");

    p.close->getComponent<Button>()->onClick.addListener(panel,
                                                         [&panel] { panel.CloseMemoPackPanel(); });
    p.root->setActive(false);
    return *p.root;
}

// ---- Sponsor screen -------------------------------------------------------------------

GameObject& wireSponsorScreen(Scene& scene) {
    GameObject* controller = shopController(scene);
    auto& sponsor = controller->addComponent<SponsorScreen>();

    GameObject& canvas = scene.create("sponsorCanvas");
    // The screen gets a top-level canvas of its own, and the high sorting order draws it over
    // canvases with lower numbers, whichever screen is open.
    canvas.addComponent<Canvas>().sortingOrder = 100;
    canvas.addComponent<RectTransform>().stretch();
    GameObject& panel = stretched(scene, "sponsorPanel", canvas);
    Image::addPanel(panel, look::ink, 0);
    sponsor.sponsorPanel = &panel;

    GameObject& card = placed(scene, "sponsorCard", panel, {0.5f, 0.5f}, {760, 460});
    Image::addPanel(card, look::backgroundTop, look::radiusLarge, true);
    label(placed(scene, "sponsorTitleTxt", card, {0.5f, 0}, {700, 60}, {0, 60}), "Gallowind",
          look::textTitle, look::ink, true);
    picture(placed(scene, "sponsorImage", card, {0.5f, 0.5f}, {180, 180}, {0, -10}), "🃏");
    GameObject& message = placed(scene, "sponsorMessageTxt", card, {0.5f, 1}, {700, 80}, {0, -70});
    label(message, "", look::textBody, look::ink);
    translated(scene, message, "Find 3 memos that belong together!");

    GameObject& countdown =
        placed(scene, "sponsorCountdownTxt", panel, {1, 0}, {80, 80}, {-60, 60});
    Image::addPanel(countdown, look::panel, look::radiusPill).raycastTarget = false;
    sponsor.countdownTxt = &label(countdown, "5", look::textHeading, look::ink, true);
    GameObject& close = button(scene, "sponsorCloseButton", panel, {0, 0}, {200, 64}, {130, 60},
                               look::quietButton, "", look::textSmall);
    translated(scene, close, "Skip");
    // No listener is attached here; SponsorScreen receives the button object itself.
    sponsor.closeButton = &close;
    // Only the panel is switched off. The canvas that is returned stays active, so showing the
    // panel is enough to bring the screen up.
    panel.setActive(false);
    return canvas;
}

}  // namespace gw

/*
 * Builds a grid of memo pack entries once, shortly after the first activation, and refills it on
 * each refresh. An entry is a place in the grid rather than a fixed pack: refreshing hands it
 * another product number so that owned packs come first. A tap goes from the entry to the panel,
 * which stores the choice and closes, and then back to the entry, which updates the setup screen.
 * Saved values, menus, sound and ownership are all reached through the shared ShopContext.
 */
#include "shop/memo_pack_panel.h"

#include <spdlog/spdlog.h>

#include "engine/scene.h"
#include "engine/ui.h"
#include "shop/grid_layout.h"
#include "shop/shop_context.h"
#include "shop/shop_data.h"
#include "shop/shop_product.h"

namespace gw {

namespace {
// Gives null both when no descendant has the name and when it lacks the component. Callers test
// for that, so an entry without some part is filled as far as possible.
template <class T>
T* partOf(const GameObject& root, std::string_view name) {
    GameObject* obj = root.findDescendant(name);
    return obj ? obj->getComponent<T>() : nullptr;
}
}  // namespace

// ---- MemoPackPanel --------------------------------------------------------------------

void MemoPackPanel::start() {
    // The isInvoking test keeps a repeated start from queuing a second build while the first is
    // waiting.
    if (!built_ && !isInvoking(kErsterSet)) invoke(kErsterSet, 0.1f, [this] { ErsterSet(); });
}

void MemoPackPanel::ErsterSet() {
    // Without a template it returns before built_ is set, so a later start can still build.
    if (built_ || !product) return;
    const Vec2 picture = LayoutSize(products_Image);
    productsImageWidth = picture.x;
    productsImageHeight = picture.y;
    if (auto* rt = product->getComponent<RectTransform>()) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
    }
    product->setActive(false);
    built_ = true;
    auto* data = OnController<ShopData>(scene());
    // Without ShopData the count is 0 and no entry is made.
    LoadProductsPanel(data ? data->ProductCount(categories::memo_Packs) : 0);
    // LoadProductsPanel fills the entries in catalogue order; this pass puts owned packs first and
    // sets the overlays.
    RefreshMemoPackPanel();
}

void MemoPackPanel::LoadProductsPanel(int _count) {
    if (!product || !products_Panel) return;
    const auto made = BuildGridEntries(scene(), *product, {productsImageWidth, productsImageHeight},
                                       1.0f, *products_Panel, _count);
    for (std::size_t k = 0; k < made.size(); ++k) {
        made[k]->setName(std::string(kEntryTag) + "_" + std::to_string(k));
        made[k]->setTag(std::string(kEntryTag));
        auto* obj = made[k]->getComponent<MemoPackObj>();
        if (!obj) continue;
        // Must come before SetData, which returns at once for a template and would leave the copy
        // unfilled.
        obj->isVorlage = false;
        made[k]->setActive(true);
        memoPackObjs.push_back(obj);
        obj->SetData(static_cast<int>(k));
    }
}

// Entry indices serve directly as product numbers here, which needs the memo packs to be numbered
// from 0. With four packs of which 1 and 3 are owned the result is 1, 3, 0, 2.
std::vector<int> MemoPackPanel::GetOrderOfProducts() const {
    const ShopContext& hooks = shopContext(scene());
    std::vector<int> owned, others;
    for (int k = 0; k < static_cast<int>(memoPackObjs.size()); ++k)
        (hooks.IsOwned(k) ? owned : others).push_back(k);
    owned.insert(owned.end(), others.begin(), others.end());
    return owned;
}

void MemoPackPanel::RefreshMemoPackPanel() {
    const ShopContext& hooks = shopContext(scene());
    const auto order = GetOrderOfProducts();
    for (std::size_t i = 0; i < memoPackObjs.size() && i < order.size(); ++i) {
        MemoPackObj* obj = memoPackObjs[i].get();
        if (!obj) continue;
        // The entry may have shown another pack before, so the overlay is set both ways on each
        // refresh, from the same order[i] that SetData gets.
        if (GameObject* overlay = obj->gameObject().findDescendant(MemoPackObj::kNotAvailableObj)) {
            overlay->setActive(!hooks.IsOwned(order[i]));
        }
        obj->SetData(order[i]);
    }
}

// Asked anew on each call, so a switch between online and offline play needs no update here.
// Offline, pack 0 is the default when nothing is saved.
int MemoPackPanel::PackInUse() const {
    const ShopContext& hooks = shopContext(scene());
    return hooks.menus->IsOnlineGame() ? hooks.menus->MemoPack()
                                       : hooks.saved->GetInt(ProductTag(0), 0);
}

void MemoPackPanel::OpenMemoPackPanel() {
    if (memoPackPanel) memoPackPanel->setActive(true);
    // Ownership, order and the pack in use may have changed since the picker was last shown.
    RefreshMemoPackPanel();
}

void MemoPackPanel::CloseMemoPackPanel() {
    if (memoPackPanel) memoPackPanel->setActive(false);
    shopContext(scene()).sound->PlayClickBackSound();
}

bool MemoPackPanel::IsMemoPackPanelIsOpen() const {
    return memoPackPanel && memoPackPanel->activeSelf();
}

void MemoPackPanel::ChooseMemoPack(int productNr) {
    // A number from another category must not be stored under the memo pack key; it is logged and
    // the picker stays open.
    if (CategoryOf(productNr) != categories::memo_Packs) {
        spdlog::warn("MemoPackPanel: {} is no memo pack", productNr);
        return;
    }
    (void)shopContext(scene()).Choose(categories::memo_Packs, productNr, ProductTag(0));
    // The picker closes whatever Choose returns, and closing also plays the back sound.
    CloseMemoPackPanel();
}

void MemoPackPanel::describe(FieldWriter& out) const {
    out.field("isOpen", IsMemoPackPanelIsOpen());
    out.field("entries", static_cast<int>(memoPackObjs.size()));
}

// ---- MemoPackObj ----------------------------------------------------------------------

void MemoPackObj::awake() {
    if (auto* button = getComponent<Button>())
        button->onClick.addListener(*this, [this] { ChooseMemoPack(); });
}

void MemoPackObj::SetData(int _productNr) {
    if (isVorlage) return;
    auto* data = OnController<ShopData>(scene());
    if (!data) return;
    ShopContext& hooks = shopContext(scene());
    productNr = _productNr;
    // GetProductData leaves its result in the ShopData object, so the title and pictures are
    // copied out before another product is asked for.
    data->GetProductData(productNr);
    title = data->_title;
    for (std::size_t k = 0; k < 4; ++k) {
        if (Image* img = partOf<Image>(gameObject(), std::string(kImage) + std::to_string(k)))
            img->sprite = data->memo_Images[k];
    }
    if (Text* t = partOf<Text>(gameObject(), kTitleTxt)) t->text = EntryTitle(title);
    int inUsePack = hooks.saved->GetInt(ProductTag(0), 0);
    // The saved pack is only the fallback; when the panel exists its answer counts, which covers
    // the online lobby.
    if (auto* panel = OnController<MemoPackPanel>(scene())) inUsePack = panel->PackInUse();
    // In random mode no entry is marked as in use, even if its number is the stored one.
    const bool inUse = inUsePack == productNr && !hooks.menus->IsRandomMode();
    if (Text* t = partOf<Text>(gameObject(), kInUseTxt))
        t->text = hooks.translator->Translate(inUse ? "In use!" : "Not in use!");
    if (Image* img = partOf<Image>(gameObject(), kInUsePanel))
        img->color = inUse ? kPriceTagInUse : kPriceTagOwned;
}

void MemoPackObj::ChooseMemoPack() {
    if (isVorlage) return;
    ShopContext& hooks = shopContext(scene());
    // The pack is stored before the previews are refreshed and random mode is switched off.
    if (auto* panel = OnController<MemoPackPanel>(scene())) panel->ChooseMemoPack(productNr);
    hooks.menus->RefreshMemoPreviews(-1);
    hooks.menus->ChangeToRandomMode(false);
    // Closing the picker has just asked for the back sound, so the choose sound plays only if
    // nothing is sounding.
    if (!hooks.sound->IsPlaying()) hooks.sound->PlayItemChooseSound();
}

// Read from the Text component rather than from title, so it reports what is on display; empty if
// the part is missing.
std::string MemoPackObj::shownTitle() const {
    Text* t = partOf<Text>(gameObject(), kTitleTxt);
    return t ? t->text : std::string();
}
std::string MemoPackObj::shownMark() const {
    Text* t = partOf<Text>(gameObject(), kInUseTxt);
    return t ? t->text : std::string();
}
Color MemoPackObj::markColor() const {
    Image* img = partOf<Image>(gameObject(), kInUsePanel);
    return img ? img->color : Color::clear();
}
// Position k belongs to the part images_k; a missing picture leaves an empty string there and does
// not shift the others.
std::array<std::string, 4> MemoPackObj::shownImages() const {
    std::array<std::string, 4> out{};
    for (std::size_t k = 0; k < 4; ++k) {
        if (Image* img = partOf<Image>(gameObject(), std::string(kImage) + std::to_string(k)))
            out[k] = img->sprite;
    }
    return out;
}

void MemoPackObj::describe(FieldWriter& out) const {
    out.field("productNr", productNr);
    out.field("isVorlage", isVorlage);
    out.field("title", title);
    out.field("mark", shownMark());
}

}  // namespace gw

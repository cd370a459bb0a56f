/*
 * Builds a picker's entries from a template and decides which product each one shows. start()
 * schedules ErsterSet, which measures and hides the template, has LoadProductsPanel create the
 * entries, and then sorts the products with refreshEntries. After that the entries stay in their
 * cells in creation order; a refresh only hands them other product numbers. Opening the pop-up
 * refreshes too, so ownership is read anew each time.
 */
#include "shop/product_picker.h"

#include "engine/scene.h"
#include "engine/ui.h"
#include "shop/avatars_panel.h"
#include "shop/grid_layout.h"
#include "shop/memo_pack_panel.h"
#include "shop/shop_data.h"
#include "shop/shop_product.h"

namespace gw {

// ---- ProductPicker --------------------------------------------------------------------

template <class Self, class Entry>
void ProductPicker<Self, Entry>::start() {
    // The two checks keep a repeated start() from queuing a second build while one is waiting or
    // done.
    if (!built_ && !this->isInvoking(kErsterSet))
        this->invoke(kErsterSet, 0.1f, [this] { ErsterSet(); });
}

template <class Self, class Entry>
void ProductPicker<Self, Entry>::ErsterSet() {
    // Without a template built_ stays false, so a later call can still build.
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
    auto* data = OnController<ShopData>(this->scene());
    // Without ShopData the count is 0 and the grid stays empty, but the picker still counts as
    // built.
    LoadProductsPanel(data ? data->ProductCount(Self::kCategory) : 0);
    refreshEntries();
}

template <class Self, class Entry>
void ProductPicker<Self, Entry>::LoadProductsPanel(int _count) {
    if (!product || !products_Panel) return;
    const std::vector<GameObject*> made =
        BuildGridEntries(this->scene(), *product, {productsImageWidth, productsImageHeight}, 1.0f,
                         *products_Panel, _count);
    for (std::size_t k = 0; k < made.size(); ++k) {
        made[k]->setName(std::string(Self::kEntryTag) + "_" + std::to_string(k));
        made[k]->setTag(std::string(Self::kEntryTag));
        auto* entry = made[k]->getComponent<Entry>();
        // A copy without the Entry component is neither listed nor activated here, though it keeps
        // its grid cell.
        if (!entry) continue;
        // Must come before SetData, since an entry still flagged as the template ignores that
        // call.
        entry->isVorlage = false;
        made[k]->setActive(true);
        self().entries().push_back(entry);
        // These numbers are in catalogue order; the refresh that follows in ErsterSet brings owned
        // products to the front and sets the overlays.
        entry->SetData(FirstProductNr(Self::kCategory) + static_cast<int>(k));
    }
}

template <class Self, class Entry>
std::vector<int> ProductPicker<Self, Entry>::GetOrderOfProducts() const {
    const ShopContext& hooks = shopContext(this->scene());
    std::vector<int> owned, others;
    const int count = static_cast<int>(self().entries().size());
    // Works on indices within the category, not product numbers. With five entries of which 1 and
    // 3 are owned, owned becomes 1, 3 and others 0, 2, 4, so the result is 1, 3, 0, 2, 4.
    for (int k = 0; k < count; ++k)
        (hooks.IsOwned(FirstProductNr(Self::kCategory) + k) ? owned : others).push_back(k);
    owned.insert(owned.end(), others.begin(), others.end());
    return owned;
}

template <class Self, class Entry>
void ProductPicker<Self, Entry>::refreshEntries() {
    const ShopContext& hooks = shopContext(this->scene());
    const auto order = GetOrderOfProducts();
    const auto& entries = self().entries();
    for (std::size_t i = 0; i < entries.size() && i < order.size(); ++i) {
        Entry* entry = entries[i].get();
        if (!entry) continue;
        // The index becomes a product number again: in the avatars category, which starts at
        // 2000000, index 3 is 2000003.
        const int nr = FirstProductNr(Self::kCategory) + order[i];
        // Set in both directions, because the same entry may show an owned product now and one not
        // owned after the next refresh, or the reverse.
        if (GameObject* overlay = entry->notAvailableObj()) overlay->setActive(!hooks.IsOwned(nr));
        entry->SetData(nr);
    }
}

template <class Self, class Entry>
void ProductPicker<Self, Entry>::openPopup() {
    if (GameObject* popup = self().popup()) popup->setActive(true);
    refreshEntries();
}

template <class Self, class Entry>
void ProductPicker<Self, Entry>::closePopup() {
    if (GameObject* popup = self().popup()) popup->setActive(false);
    // The back click sounds even when no pop-up is wired.
    shopContext(this->scene()).sound->PlayClickBackSound();
}

template <class Self, class Entry>
bool ProductPicker<Self, Entry>::popupOpen() const {
    GameObject* popup = self().popup();
    return popup && popup->activeSelf();
}

// ---- PickerEntry ----------------------------------------------------------------------

template <class Self>
std::string PickerEntry<Self>::shownTitle() const {
    Text* t = part<Text>(kTitleTxt);
    return t ? t->text : std::string();
}

template <class Self>
std::string PickerEntry<Self>::shownMark() const {
    // Reads the label itself, so the result is the translated text, not the key given to the
    // translator.
    Text* t = part<Text>(kInUseTxt);
    return t ? t->text : std::string();
}

template <class Self>
Color PickerEntry<Self>::markColor() const {
    Image* img = part<Image>(kInUsePanel);
    // A missing panel gives the clear colour, which tells it apart from the two mark colours.
    return img ? img->color : Color::clear();
}

template <class Self>
GameObject* PickerEntry<Self>::notAvailableObj() const {
    return this->gameObject().findDescendant(kNotAvailableObj);
}

template <class Self>
bool PickerEntry<Self>::isNotAvailableShown() const {
    GameObject* overlay = notAvailableObj();
    return overlay && overlay->activeSelf();
}

template <class Self>
void PickerEntry<Self>::showTitleAndMark(bool inUse) {
    // Only the label gets the adapted text; the title field keeps the catalogue's wording. Each
    // part is optional, and a missing one does not stop the others.
    if (Text* t = part<Text>(kTitleTxt)) t->text = EntryTitle(title);
    if (Text* t = part<Text>(kInUseTxt))
        t->text =
            shopContext(this->scene()).translator->Translate(inUse ? "In use!" : "Not in use!");
    if (Image* img = part<Image>(kInUsePanel)) img->color = inUse ? kPriceTagInUse : kPriceTagOwned;
}

template <class Self>
void PickerEntry<Self>::describe(FieldWriter& out) const {
    // The number, flag and title come from the fields, while the mark and the overlay are read
    // from the shown objects.
    out.field("productNr", productNr);
    out.field("isVorlage", isVorlage);
    out.field("title", title);
    out.field("mark", shownMark());
    out.field("notAvailable", isNotAvailableShown());
}

// The member templates are defined in this source file, so a new picker needs its own pair of
// lines here, for the picker and its entry, or its calls will not link. Both classes must be
// complete at this point, hence the panel headers included above.
template class ProductPicker<AvatarsPanel, AvatarObj>;
template class ProductPicker<MemoPackPanel, MemoPackObj>;
template class PickerEntry<AvatarObj>;
template class PickerEntry<MemoPackObj>;

}  // namespace gw

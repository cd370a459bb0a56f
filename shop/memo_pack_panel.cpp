/*
 * Lets the player pick a memo pack and marks the one in use. The ProductPicker base builds the
 * entries and gives each its product through SetData. A tap runs from the entry to the panel,
 * which saves the choice through ShopContext and closes the pop-up; the entry then updates the
 * menus.
 */
#include "shop/memo_pack_panel.h"

#include <spdlog/spdlog.h>

#include "engine/scene.h"
#include "engine/ui.h"
#include "shop/shop_context.h"
#include "shop/shop_data.h"

namespace gw {

// ---- MemoPackPanel --------------------------------------------------------------------

void MemoPackPanel::RefreshMemoPackPanel() { refreshEntries(); }

int MemoPackPanel::PackInUse() const {
    const ShopContext& hooks = shopContext(scene());
    // Without a saved key this falls back to 0, which is also the first memo pack's number.
    return hooks.menus->IsOnlineGame() ? hooks.menus->MemoPack()
                                       : hooks.saved->GetInt(ProductTag(0), 0);
}

void MemoPackPanel::OpenMemoPackPanel() { openPopup(); }

void MemoPackPanel::CloseMemoPackPanel() { closePopup(); }

bool MemoPackPanel::IsMemoPackPanelIsOpen() const { return popupOpen(); }

void MemoPackPanel::ChooseMemoPack(int productNr) {
    // Memo packs own the block from 0 to 999999; 1000000, the first card back, is refused and the
    // picker stays open.
    if (CategoryOf(productNr) != categories::memo_Packs) {
        spdlog::warn("MemoPackPanel: {} is no memo pack", productNr);
        return;
    }
    (void)shopContext(scene()).Choose(categories::memo_Packs, productNr, ProductTag(0));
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
    // LoadProductsPanel clears this flag on each copy before calling here; otherwise the copy
    // would stay unfilled.
    if (isVorlage) return;
    auto* data = OnController<ShopData>(scene());
    if (!data) return;
    ShopContext& hooks = shopContext(scene());
    productNr = _productNr;
    // The result is left in data's own fields, so the title and pictures are copied from there
    // right after the call.
    data->GetProductData(productNr);
    title = data->_title;
    for (std::size_t k = 0; k < 4; ++k) {
        if (Image* img = part<Image>(std::string(kImage) + std::to_string(k)))
            img->sprite = data->memo_Images[k];
    }
    // The saved pack serves only when the controller has no panel; the panel also knows the pack
    // of an online lobby.
    int inUsePack = hooks.saved->GetInt(ProductTag(0), 0);
    if (auto* panel = OnController<MemoPackPanel>(scene())) inUsePack = panel->PackInUse();
    // In random mode no entry is marked, even the one whose number is saved.
    showTitleAndMark(inUsePack == productNr && !hooks.menus->IsRandomMode());
}

void MemoPackObj::ChooseMemoPack() {
    if (isVorlage) return;
    ShopContext& hooks = shopContext(scene());
    if (auto* panel = OnController<MemoPackPanel>(scene())) panel->ChooseMemoPack(productNr);
    hooks.menus->RefreshMemoPreviews(-1);
    hooks.menus->ChangeToRandomMode(false);
    // Closing the panel has already asked for the back click, so the choose sound is added only
    // when nothing is playing.
    if (!hooks.sound->IsPlaying()) hooks.sound->PlayItemChooseSound();
}

std::array<std::string, 4> MemoPackObj::shownImages() const {
    // A picture part that is missing leaves its string empty, so the index still matches the
    // part's number.
    std::array<std::string, 4> out{};
    for (std::size_t k = 0; k < 4; ++k) {
        if (Image* img = part<Image>(std::string(kImage) + std::to_string(k))) out[k] = img->sprite;
    }
    return out;
}

}  // namespace gw

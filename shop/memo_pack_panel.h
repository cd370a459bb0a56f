// MemoPackPanel: the pop-up picker, on the controller object, that chooses the memo pack of
// the next board. Every memo pack is a MemoPackObj entry with four preview pictures; choosing
// one turns the setup screen's random mode off.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "shop/product_picker.h"

namespace gw {

class MemoPackObj;

class MemoPackPanel : public ProductPicker<MemoPackPanel, MemoPackObj> {
  public:
    std::string_view typeName() const override { return "MemoPackPanel"; }
    static constexpr categories kCategory = categories::memo_Packs;
    static constexpr std::string_view kEntryTag = "MemoPackObj";

    // ---- Scene-wired fields (the grid's are in ProductPicker) ----
    GameObject* memoPackPanel = nullptr;  ///< the pop-up; shown while open

    // ---- State ----
    std::vector<Ref<MemoPackObj>> memoPackObjs;  ///< in creation order

    // ---- Operations ----
    void OpenMemoPackPanel();
    void CloseMemoPackPanel();
    bool IsMemoPackPanelIsOpen() const;
    /// Saves the pack under "Product_Memo_Packs" and closes the picker.
    void ChooseMemoPack(int productNr);
    void RefreshMemoPackPanel();
    /// The pack the board would use: the saved one offline, the room's in an online lobby.
    int PackInUse() const;

    void describe(FieldWriter& out) const override;

  private:
    friend class ProductPicker<MemoPackPanel, MemoPackObj>;
    GameObject* popup() const { return memoPackPanel; }
    std::vector<Ref<MemoPackObj>>& entries() { return memoPackObjs; }
    const std::vector<Ref<MemoPackObj>>& entries() const { return memoPackObjs; }
};

/// One memo-pack entry of the picker.
class MemoPackObj : public PickerEntry<MemoPackObj> {
  public:
    std::string_view typeName() const override { return "MemoPackObj"; }
    static constexpr std::string_view kImage = "images_";  ///< + 0..3

    void SetData(int _productNr);
    /// Tap on an entry: choose the pack, refresh the setup's previews, random mode off.
    void ChooseMemoPack();

    std::array<std::string, 4> shownImages() const;

    void awake() override;
};

}  // namespace gw

// MemoPackPanel: the pop-up picker, on the controller object, that chooses the memo pack of
// the next board. Every memo pack is a MemoPackObj entry with four preview pictures; choosing
// one turns the setup screen's random mode off.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "shop/shop_context.h"

namespace gw {

class MemoPackObj;

class MemoPackPanel : public ComponentOf<MemoPackPanel>, private FindsShopContext {
  public:
    std::string_view typeName() const override { return "MemoPackPanel"; }
    static constexpr std::string_view kErsterSet = "ErsterSet";
    static constexpr std::string_view kEntryTag = "MemoPackObj";

    // ---- Scene-wired fields ----
    GameObject* memoPackPanel = nullptr;
    GameObject* product = nullptr;
    GameObject* products_Image = nullptr;
    GameObject* products_Panel = nullptr;
    GameObject* panel_Buttom = nullptr;

    // ---- State ----
    float productsImageWidth = 0, productsImageHeight = 0;
    Vec2 anchorMin, anchorMax;
    std::vector<Ref<MemoPackObj>> memoPackObjs;

    // ---- Operations ----
    void OpenMemoPackPanel();
    void CloseMemoPackPanel();
    bool IsMemoPackPanelIsOpen() const;
    /// Saves the pack under "Product_Memo_Packs" and closes the picker.
    void ChooseMemoPack(int productNr);
    void RefreshMemoPackPanel();
    std::vector<int> GetOrderOfProducts() const;
    void LoadProductsPanel(int _count);
    void ErsterSet();
    /// The pack the board would use: the saved one offline, the room's in an online lobby.
    int PackInUse() const;

    void start() override;
    void describe(FieldWriter& out) const override;

  private:
    bool built_ = false;
};

class MemoPackObj : public ComponentOf<MemoPackObj>, private FindsShopContext {
  public:
    std::string_view typeName() const override { return "MemoPackObj"; }
    static constexpr std::string_view kImage = "images_";  ///< + 0..3
    static constexpr std::string_view kTitleTxt = "titleTxt";
    static constexpr std::string_view kInUseTxt = "inUseTxt";
    static constexpr std::string_view kInUsePanel = "inUsePanel";
    static constexpr std::string_view kNotAvailableObj = "notAvailableObj";

    int productNr = 0;
    bool isVorlage = false;
    std::string title;

    void SetData(int _productNr);
    /// Tap on an entry: choose the pack, refresh the setup's previews, random mode off.
    void ChooseMemoPack();

    std::string shownTitle() const;
    std::string shownMark() const;
    Color markColor() const;
    std::array<std::string, 4> shownImages() const;

    void awake() override;
    void describe(FieldWriter& out) const override;
};

}  // namespace gw

// ProductPicker: what the avatar and memo-pack pickers share: the entry template measured and
// hidden, one entry per product of the picker's category built once 0.1 s after the picker
// first wakes, owned products first, and the pop-up shown and hidden. PickerEntry: what their
// entries share: product number, template flag, title and the in-use mark.
// The two pickers are the only instantiations (product_picker.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "shop/shop_context.h"

namespace gw {

/// Self (the picker) provides kCategory, kEntryTag and, for this base only, popup() and
/// entries() over its own fields; Entry derives from PickerEntry<Entry>.
template <class Self, class Entry>
class ProductPicker : public ComponentOf<Self>, protected FindsShopContext {
  public:
    static constexpr std::string_view kErsterSet = "ErsterSet";

    // ---- Scene-wired fields ----
    GameObject* product = nullptr;         ///< the entry template
    GameObject* products_Image = nullptr;  ///< its picture area
    GameObject* products_Panel = nullptr;  ///< the entries' container
    GameObject* panel_Buttom = nullptr;    ///< holds the template while it is placed

    // ---- State, measured at set-up ----
    float productsImageWidth = 0, productsImageHeight = 0;
    Vec2 anchorMin, anchorMax;

    // ---- Operations ----
    /// Entry indices whose product is owned, ascending, then the others ascending.
    std::vector<int> GetOrderOfProducts() const;
    /// Copies the template _count times into the grid; entry k shows product first + k.
    void LoadProductsPanel(int _count);
    /// Builds the entries once (0.1 s after the first activation).
    void ErsterSet();

    void start() override;

  protected:
    /// Entry i shows product order[i], with its not-available overlay when not owned.
    void refreshEntries();
    /// Shows the pop-up and refreshes its entries.
    void openPopup();
    /// Hides the pop-up with the back click.
    void closePopup();
    bool popupOpen() const;

  private:
    friend Self;
    ProductPicker() = default;  // only as the base of Self
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
    bool built_ = false;
};

/// An entry of a picker; Self is the entry's own class.
template <class Self>
class PickerEntry : public ComponentOf<Self>, protected FindsShopContext {
  public:
    // Names of the entry's parts, found below it.
    static constexpr std::string_view kTitleTxt = "titleTxt";
    static constexpr std::string_view kInUseTxt = "inUseTxt";
    static constexpr std::string_view kInUsePanel = "inUsePanel";
    static constexpr std::string_view kNotAvailableObj = "notAvailableObj";

    int productNr = 0;
    bool isVorlage = false;  ///< the template: ignores every call
    std::string title;       ///< copied from the catalogue

    // ---- Shown state ----
    std::string shownTitle() const;
    std::string shownMark() const;  ///< "In use!" or "Not in use!" as shown
    Color markColor() const;
    GameObject* notAvailableObj() const;
    bool isNotAvailableShown() const;

    void describe(FieldWriter& out) const override;

  protected:
    /// The component T of the part called name below the entry, or nullptr.
    template <class T>
    T* part(std::string_view name) const {
        GameObject* obj = this->gameObject().findDescendant(name);
        return obj ? obj->template getComponent<T>() : nullptr;
    }
    /// The title with its no-break space, and the mark with its colour.
    void showTitleAndMark(bool inUse);

  private:
    friend Self;
    PickerEntry() = default;  // only as the base of Self
};

}  // namespace gw

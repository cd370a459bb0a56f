// AvatarsPanel: the pop-up picker, on the controller object, that chooses the avatar of one
// player slot. Every avatar is an AvatarObj entry, owned ones first; a not-owned avatar
// opens the buy-product panel, which chooses it for the slot after the purchase.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "shop/shop_context.h"

namespace gw {

class AvatarObj;

class AvatarsPanel : public ComponentOf<AvatarsPanel>, private FindsShopContext {
  public:
    std::string_view typeName() const override { return "AvatarsPanel"; }
    static constexpr std::string_view kErsterSet = "ErsterSet";
    static constexpr std::string_view kEntryTag = "AvatarObj";

    // ---- Scene-wired fields ----
    GameObject* avatarsPanel = nullptr;    ///< the pop-up; shown while open
    GameObject* product = nullptr;         ///< the entry template
    GameObject* products_Image = nullptr;  ///< its picture area
    GameObject* products_Panel = nullptr;  ///< the entries' container
    GameObject* panel_Buttom = nullptr;

    // ---- State ----
    float productsImageWidth = 0, productsImageHeight = 0;
    Vec2 anchorMin, anchorMax;
    std::vector<Ref<AvatarObj>> avatarObjs;  ///< in creation order
    int currentPlayerChosen = 0;             ///< the slot whose avatar is being chosen

    // ---- Operations ----
    /// Opens the picker for a player slot 0-3.
    void OpenAvatarsPanel(int _player);
    void CloseAvatarsPanel();
    bool IsAvatarsPanelIsOpen() const;
    /// Saves the avatar for currentPlayerChosen, shows it where that slot's avatar is shown
    /// and closes the picker.
    void ChooseAvatar(int productNr);
    void RefreshAvatarPanel();
    /// Avatar indices: owned ones ascending, then the others ascending.
    std::vector<int> GetOrderOfProducts() const;
    void LoadProductsPanel(int _count);
    /// Builds the entries once (0.1 s after the first activation).
    void ErsterSet();
    /// The key holding the avatar of a slot in the menus' current mode.
    std::string SlotKey(int slot) const;

    void start() override;
    void describe(FieldWriter& out) const override;

  private:
    bool built_ = false;
};

/// One avatar entry of the picker.
class AvatarObj : public ComponentOf<AvatarObj>, private FindsShopContext {
  public:
    std::string_view typeName() const override { return "AvatarObj"; }
    static constexpr std::string_view kImage = "image";
    static constexpr std::string_view kTitleTxt = "titleTxt";
    static constexpr std::string_view kInUseTxt = "inUseTxt";
    static constexpr std::string_view kInUsePanel = "inUsePanel";
    static constexpr std::string_view kNotAvailableObj = "notAvailableObj";

    int productNr = 0;
    bool isVorlage = false;
    std::string title;
    float price = 0;

    /// Fills the entry for an avatar number.
    void SetData(int _productNr);
    /// Tap on an owned entry.
    void ChooseAvatar();
    /// Tap on the not-available overlay: offer the avatar for the picker's slot.
    void OpenShop();

    // ---- Shown state ----
    std::string shownTitle() const;
    std::string shownMark() const;  ///< "In use!" or "Not in use!" as shown
    Color markColor() const;
    bool isNotAvailableShown() const;
    GameObject* notAvailableObj() const;

    void awake() override;
    void describe(FieldWriter& out) const override;
};

}  // namespace gw

// AvatarsPanel: the pop-up picker, on the controller object, that chooses the avatar of one
// player slot. Every avatar is an AvatarObj entry, owned ones first; a not-owned avatar
// opens the buy-product panel, which chooses it for the slot after the purchase.
#pragma once

#include <string>
#include <vector>

#include "shop/product_picker.h"

namespace gw {

class AvatarObj;

class AvatarsPanel : public ProductPicker<AvatarsPanel, AvatarObj> {
  public:
    std::string_view typeName() const override { return "AvatarsPanel"; }
    static constexpr categories kCategory = categories::avatars;
    static constexpr std::string_view kEntryTag = "AvatarObj";

    // ---- Scene-wired fields (the grid's are in ProductPicker) ----
    GameObject* avatarsPanel = nullptr;  ///< the pop-up; shown while open

    // ---- State ----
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

    void describe(FieldWriter& out) const override;

  private:
    friend class ProductPicker<AvatarsPanel, AvatarObj>;
    GameObject* popup() const { return avatarsPanel; }
    std::vector<Ref<AvatarObj>>& entries() { return avatarObjs; }
    const std::vector<Ref<AvatarObj>>& entries() const { return avatarObjs; }
};

/// One avatar entry of the picker.
class AvatarObj : public PickerEntry<AvatarObj> {
  public:
    std::string_view typeName() const override { return "AvatarObj"; }
    static constexpr std::string_view kImage = "image";

    float price = 0;  ///< copied from the catalogue

    /// Fills the entry for an avatar number.
    void SetData(int _productNr);
    /// Tap on an owned entry.
    void ChooseAvatar();
    /// Tap on the not-available overlay: offer the avatar for the picker's slot.
    void OpenShop();

    void awake() override;
};

}  // namespace gw

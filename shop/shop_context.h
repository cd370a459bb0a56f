// ShopContext: what the shop, the pickers and the rewarded adverts need from the rest of the
// game (chat titles, memo packs, adverts, the menus) and the seam they share with every
// subsystem (saved data, sound, translator), on the controller object. Also the notice that a
// product was chosen, which the board, the menus and the setup listen to so they show the new
// choice at once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/game_sound.h"
#include "engine/component.h"
#include "engine/ui.h"
#include "match/scene_seam.h"
#include "profile/profile_data.h"
#include "text/translator.h"

namespace gw {

class AdvertisingService;
class Chat;
class Text;

// ---------------------------------------------------------------------------------------
// Product numbers
// ---------------------------------------------------------------------------------------

/// The shop's categories; the same values serve Shop, ShopData and ShopProduct.
enum class categories { memo_Packs = 0, back_Cards = 1, avatars = 2, backgrounds = 3, chats = 4 };
inline constexpr int kCategoryCount = 5;
inline constexpr int kProductBlock = 1000000;

/// The first product number of a category.
constexpr int FirstProductNr(categories c) { return static_cast<int>(c) * kProductBlock; }
/// The category whose block holds productNr, or nothing outside the five blocks.
std::optional<categories> CategoryOf(int productNr);
/// "Product_" followed by the category word; "Product_" alone for a value outside 0-4.
std::string ProductTag(int c);
/// The chosen-avatar key of a player slot: "Player2-Product_Avatars", "OnlinePlayer0-...".
std::string AvatarKey(bool online, int slot);

// ---------------------------------------------------------------------------------------
// The notice of a choice
// ---------------------------------------------------------------------------------------

/// Sent after a chosen-product key was written (a purchase chooses its product too).
struct ProductChosen {
    categories category = categories::memo_Packs;
    int productNr = 0;
    int playerSlot = 0;   ///< avatars: the slot whose avatar changed; 0 otherwise
    bool online = false;  ///< avatars: the online key was written
    std::string key;      ///< the saved key that now holds productNr
};

// ---------------------------------------------------------------------------------------
// The calls into the menus (defaults keep the state in memory and show nothing)
// ---------------------------------------------------------------------------------------

class ShopMenus {
  public:
    virtual ~ShopMenus() = default;
    /// `isOnline` of Menu: the menus are in online mode.
    virtual bool IsOnline() const { return isOnline; }
    /// `isOnlineGame` of PrepareMenu: the setup screen runs an online lobby.
    virtual bool IsOnlineGame() const { return isOnlineGame; }
    /// `memoPack` of PrepareMenu (the room's pack in the lobby).
    virtual int MemoPack() const { return memoPack; }
    /// `isRandomMode` of PrepareMenu.
    virtual bool IsRandomMode() const { return isRandomMode; }
    /// Sets `isRandomMode` of PrepareMenu alone (the shop writes the saved key itself).
    virtual void SetRandomModeFlag(bool on) { isRandomMode = on; }
    /// `ChangeToRandomMode` of PrepareMenu.
    virtual void ChangeToRandomMode(bool isRandom) { isRandomMode = isRandom; }
    /// `RefreshMemoPreviews` of PrepareMenu.
    virtual void RefreshMemoPreviews(int /*onlineMemoPackage*/) {}
    /// `RefreshBackgroundImages` of Menu.
    virtual void RefreshBackgroundImages(int /*onlineBackground*/) {}
    /// `ShowMeldePanel` of OnlineMenu: one line in the message panel.
    virtual void ShowMeldePanel(const std::string& text) { lastMelde = text; }
    /// The setup screen's avatar picture of a slot (`avatarImages` of PrepareMenu).
    virtual void ShowSetupAvatar(int /*slot*/, const std::string& /*sprite*/) {}
    /// The online menu's avatar picture, and the statistics panel's when it is open.
    virtual void ShowOnlineAvatar(const std::string& /*sprite*/) {}
    /// The tutorial's avatar picture.
    virtual void ShowTutorialAvatar(const std::string& /*sprite*/) {}
    /// `RefreshChats` of ChatsPanel.
    virtual void RefreshChats() {}
    /// `isTutorial` of Settings.
    virtual bool IsTutorial() const;

    bool isOnline = false;
    bool isOnlineGame = false;
    bool isRandomMode = false;
    int memoPack = 0;
    std::string lastMelde;
};

// ---------------------------------------------------------------------------------------
// The component
// ---------------------------------------------------------------------------------------

class ShopContext : public ComponentOf<ShopContext>, public SceneSeam {
  public:
    std::string_view typeName() const override { return "ShopContext"; }

    // The seam (saved, sound, translator) comes from the wiring; never null after it.

    // ---- Services (not owned; they outlive the scene) ----
    const Chat* chat = nullptr;         ///< nullptr: chat packs without titles or phrases
    AdvertisingService* ads = nullptr;  ///< nullptr: no adverts
    /// The pictures of memo pack 0-2 (`GetMemoPack` of MemoCards).
    std::function<std::vector<std::string>(int pack)> GetMemoPack;

    std::shared_ptr<ShopMenus> menus = std::make_shared<ShopMenus>();

    /// Every choice of a product, after its key was saved.
    Event<const ProductChosen&> onProductChosen;

    // ---- Saved data ----
    /// Ownership key holds 1.
    bool IsOwned(int productNr) const;
    /// Writes key = productNr through the hashed write and, when it is saved, sends
    /// onProductChosen.
    [[nodiscard]] StoreResult Choose(categories c, int productNr, std::string key,
                                     int playerSlot = 0, bool online = false);

    // ---- Texts ----
    /// Shows the main-table translation of key in t now and after every change of language.
    void TranslateText(Text& t, std::string key);
    /// After a change of language: the registered texts and the shop's entries again.
    void Retranslate();

    /// The context on the scene's controller object (tag "GameController"). A scene without
    /// it is a wiring mistake: it asserts (in release: an inert context that saves nothing).
    static ShopContext& of(Scene& scene);
    /// Asserts that the wiring gave the seam; follows the translator's language.
    void awake() override;
    void onDestroy() override;
    void describe(FieldWriter& out) const override;

  private:
    struct TranslatedText {
        Ref<Text> text;
        std::string key;
    };
    std::vector<TranslatedText> translatedTexts_;
    std::uint64_t retranslation_ = 0;  // the translator's registration, 0 when none
};

/// For the shop's components: the scene's ShopContext, found the first time it is asked for
/// and kept, so a component still reaches it while its scene is torn down.
class FindsShopContext {
  protected:
    ShopContext& shopContext(Scene& scene) const;

  private:
    mutable Ref<ShopContext> context_;
};

/// The controller object (tag "GameController"), or nullptr.
GameObject* ControllerObject(Scene& scene);
/// A component of the controller object, or nullptr.
template <class T>
T* OnController(Scene& scene) {
    GameObject* gc = ControllerObject(scene);
    return gc ? gc->getComponent<T>() : nullptr;
}

}  // namespace gw

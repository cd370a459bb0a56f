/*
 * Maps product numbers to categories and saved keys, records choices, and keeps registered texts
 * in the current language. A choice is written first and announced second, so listeners hear only
 * of saved ones. On waking, the component registers with the translator; each change of language
 * then runs through the stored texts and refreshes the shop, until destruction ends the
 * registration.
 */
#include "shop/shop_context.h"

#include <spdlog/spdlog.h>

#include "audio/game_sound.h"
#include "engine/expect.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/settings.h"
#include "shop/shop.h"
#include "text/translator.h"

namespace gw {

namespace {
constexpr std::string_view kTagGameController = "GameController";
// Indexed by the category value, so the order must follow the enum. The avatar word is part of the
// keys built by AvatarKey; changing it would lose the avatars already saved.
constexpr std::string_view kCategoryWords[kCategoryCount] = {"Memo_Packs", "Back_Cards", "Avatars",
                                                             "Backgrounds", "Chat"};
}  // namespace

std::optional<categories> CategoryOf(int productNr) {
    // The negative test is needed because division truncates towards zero: -5 would land in block
    // 0. Valid numbers run from 0 to 4999999, and 2000003 gives 2, avatars.
    if (productNr < 0 || productNr >= kCategoryCount * kProductBlock) return std::nullopt;
    return static_cast<categories>(productNr / kProductBlock);
}

std::string ProductTag(int c) {
    std::string tag = "Product_";
    if (c >= 0 && c < kCategoryCount) tag += kCategoryWords[c];
    return tag;
}

std::string AvatarKey(bool online, int slot) {
    return (online ? "OnlinePlayer" : "Player") + std::to_string(slot) + "-" +
           ProductTag(static_cast<int>(categories::avatars));
}

bool ShopMenus::IsTutorial() const { return Settings::isTutorial; }

// ---- Saved data -----------------------------------------------------------------------

bool ShopContext::IsOwned(int productNr) const {
    return saved->GetInt(GekauftKey(productNr), 0) == 1;
}

StoreResult ShopContext::Choose(categories c, int productNr, std::string key, int playerSlot,
                                bool online) {
    StoreResult r = saved->SaveData(key, productNr);
    // The key is moved only here, after SaveData has used it.
    if (r.ok())
        onProductChosen.invoke(ProductChosen{c, productNr, playerSlot, online, std::move(key)});
    return r;
}

// ---- Texts ----------------------------------------------------------------------------

GameObject* ControllerObject(Scene& scene) { return scene.findWithTag(kTagGameController); }

ShopContext& ShopContext::of(Scene& scene) {
    return ControllerHooks<ShopContext>(
        scene, "no ShopContext on the scene's GameController: wire it with wireShopData");
}

ShopContext& FindsShopContext::shopContext(Scene& scene) const {
    if (!context_) context_ = Ref<ShopContext>(&ShopContext::of(scene));
    return *context_.get();
}

void ShopContext::TranslateText(Text& t, std::string key) {
    t.text = translator->Translate(key);
    // Entries are kept for the life of the context. A text registered twice ends up with its
    // latest key, since Retranslate goes through them in order.
    translatedTexts_.push_back({&t, std::move(key)});
}

void ShopContext::Retranslate() {
    for (const auto& entry : translatedTexts_) {
        if (Text* t = entry.text.get()) t->text = translator->Translate(entry.key);
    }
    if (auto* shop = OnController<Shop>(scene())) shop->RefreshShop(false);
}

void ShopContext::onDestroy() {
    // The registered callback captures this, so it must be gone before the object is.
    if (translator && retranslation_ != 0) translator->Unregister(retranslation_);
    retranslation_ = 0;
}

void ShopContext::awake() {
    if (!GW_EXPECT(complete(),
                   "ShopContext without saved data, sound, translator or vibration: wire it with "
                   "wireShopData"))
        return;
    // A repeated awake keeps the existing registration instead of adding a second callback.
    if (retranslation_ == 0)
        retranslation_ = translator->RegisterRetranslation([this] { Retranslate(); });
}

void ShopContext::describe(FieldWriter& out) const {
    out.field("hasSavedData", saved != nullptr);
    out.field("hasTranslator", translator != nullptr);
    out.field("hasAds", ads != nullptr);
}

}  // namespace gw

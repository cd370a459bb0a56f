#include "shop/shop_context.h"

#include <spdlog/spdlog.h>

#include "audio/sound_controller.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/settings.h"
#include "platform/key_value_store.h"
#include "shop/shop.h"
#include "text/translator.h"

namespace gw {

namespace {
constexpr std::string_view kTagGameController = "GameController";
constexpr std::string_view kCategoryWords[kCategoryCount] = {"Memo_Packs", "Back_Cards", "Avatars",
                                                             "Backgrounds", "Chat"};

std::string orKey(std::string text, std::string_view key) {
    return text.empty() ? std::string(key) : text;
}
}  // namespace

std::optional<categories> CategoryOf(int productNr) {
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

// ---- Sound ----------------------------------------------------------------------------

void ShopSound::PlayClickSound() {
    if (auto* s = soundController.get()) s->PlayClickSound();
}
void ShopSound::PlayClickBackSound() {
    if (auto* s = soundController.get()) s->PlayClickBackSound();
}
void ShopSound::PlayItemGekauftSound() {
    if (auto* s = soundController.get()) s->PlayItemGekauftSound();
}
void ShopSound::PlayShopItemAufgerufenSound() {
    if (auto* s = soundController.get()) s->PlayShopItemAufgerufenSound();
}
void ShopSound::PlayItemChooseSound() {
    if (auto* s = soundController.get()) s->PlayItemChooseSound();
}
void ShopSound::PlayEarnCoinsSound() {
    if (auto* s = soundController.get()) s->PlayEarnCoinsSound();
}
bool ShopSound::IsPlaying() const {
    auto* s = soundController.get();
    return s && s->IsPlaying();
}

// ---- Saved data -----------------------------------------------------------------------

int ShopContext::GetInt(std::string_view key, int defaultValue) const {
    return store ? store->getInt(key, defaultValue) : defaultValue;
}

SaveOutcome ShopContext::SaveData(std::string_view key, int value) {
    if (!antiCheat) {
        spdlog::warn("Shop: no saved data to write {} to", key);
        return SaveOutcome::failed;
    }
    const SaveOutcome outcome = antiCheat->SaveData(key, value);
    if (outcome != SaveOutcome::written) spdlog::warn("Shop: {} was not saved", key);
    return outcome;
}

SaveOutcome ShopContext::SaveData(std::initializer_list<KeyValueStore::Entry> entries) {
    if (!antiCheat) {
        spdlog::warn("Shop: no saved data to write to");
        return SaveOutcome::failed;
    }
    const SaveOutcome outcome = antiCheat->SaveData(entries);
    if (outcome != SaveOutcome::written) spdlog::warn("Shop: a purchase was not saved");
    return outcome;
}

void ShopContext::SetInt(std::string_view key, int value) {
    if (!store) return;
    if (auto r = store->setInt(key, value); !r.ok()) spdlog::warn("Shop: {}", r.message);
}

bool ShopContext::IsOwned(int productNr) const { return GetInt(GekauftKey(productNr), 0) == 1; }

SaveOutcome ShopContext::Choose(categories c, int productNr, std::string key, int playerSlot,
                                bool online) {
    const SaveOutcome outcome = SaveData(key, productNr);
    if (outcome == SaveOutcome::written) {
        onProductChosen.invoke(ProductChosen{c, productNr, playerSlot, online, std::move(key)});
    }
    return outcome;
}

// ---- Texts ----------------------------------------------------------------------------

std::string ShopContext::GetTranslation(std::string_view s) const {
    return orKey(translator ? translator->GetTranslation(s) : std::string(), s);
}
std::string ShopContext::GetMeldeTranslation(std::string_view s) const {
    return orKey(translator ? translator->GetMeldeTranslation(s) : std::string(), s);
}
std::string ShopContext::GetShopTranslation(std::string_view s) const {
    return orKey(translator ? translator->GetShopTranslation(s) : std::string(), s);
}

GameObject* ControllerObject(Scene& scene) { return scene.findWithTag(kTagGameController); }

ShopContext& ShopContext::of(Scene& scene) {
    if (GameObject* gc = scene.findWithTag(kTagGameController)) {
        if (auto* h = gc->getComponent<ShopContext>()) return *h;
    }
    static ShopContext fallback;
    return fallback;
}

void ShopContext::TranslateText(Text& t, std::string key) {
    t.text = GetTranslation(key);
    translatedTexts_.push_back({&t, std::move(key)});
}

void ShopContext::Retranslate() {
    for (const auto& entry : translatedTexts_) {
        if (Text* t = entry.text.get()) t->text = GetTranslation(entry.key);
    }
    if (auto* shop = OnController<Shop>(scene())) shop->RefreshShop(false);
}

void ShopContext::onDestroy() {
    if (translator && retranslation_ != 0) translator->Unregister(retranslation_);
    retranslation_ = 0;
}

void ShopContext::awake() {
    if (translator && retranslation_ == 0)
        retranslation_ = translator->RegisterRetranslation([this] { Retranslate(); });
    if (sound && !sound->soundController) {
        if (GameObject* obj = scene().findWithTag("SoundController"))
            sound->soundController = obj->getComponent<SoundController>();
    }
}

void ShopContext::describe(FieldWriter& out) const {
    out.field("hasStore", store != nullptr);
    out.field("hasTranslator", translator != nullptr);
    out.field("hasAds", ads != nullptr);
}

}  // namespace gw

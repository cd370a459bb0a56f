#include "screens/screen_hooks.h"

#include <spdlog/spdlog.h>

#include "engine/engine.h"
#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "screens/screen_names.h"
#include "text/translator.h"

namespace gw {

// ---- ScreenSaveData (in memory) ---------------------------------------------------------------

int ScreenSaveData::GetInt(std::string_view key, int defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

float ScreenSaveData::GetFloat(std::string_view key, float defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string ScreenSaveData::GetString(std::string_view key, std::string_view defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(defaultValue);
}

void ScreenSaveData::SetInt(std::string_view key, int value) { values_[std::string(key)] = value; }
void ScreenSaveData::SetFloat(std::string_view key, float value) {
    values_[std::string(key)] = value;
}
void ScreenSaveData::SetString(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
}

// ---- StoreScreenSaveData ----------------------------------------------------------------------

StoreScreenSaveData::StoreScreenSaveData(KeyValueStore& store, AntiCheatSystem* antiCheat)
    : store_(store), antiCheat_(antiCheat) {}

int StoreScreenSaveData::GetInt(std::string_view key, int defaultValue) {
    return store_.getInt(key, defaultValue);
}
float StoreScreenSaveData::GetFloat(std::string_view key, float defaultValue) {
    return store_.getFloat(key, defaultValue);
}
std::string StoreScreenSaveData::GetString(std::string_view key, std::string_view defaultValue) {
    return store_.getString(key, defaultValue);
}

void StoreScreenSaveData::SetInt(std::string_view key, int value) {
    if (StoreResult r = store_.setInt(key, value); !r)
        spdlog::warn("saving {}: {}", key, r.message);
}
void StoreScreenSaveData::SetFloat(std::string_view key, float value) {
    if (StoreResult r = store_.setFloat(key, value); !r)
        spdlog::warn("saving {}: {}", key, r.message);
}
void StoreScreenSaveData::SetString(std::string_view key, std::string_view value) {
    if (StoreResult r = store_.setString(key, value); !r)
        spdlog::warn("saving {}: {}", key, r.message);
}

void StoreScreenSaveData::SaveData(std::string_view key, int value) {
    if (!antiCheat_) return SetInt(key, value);
    if (antiCheat_->SaveData(key, value) != SaveOutcome::written)
        spdlog::warn("hashed write of {} refused", key);
}

void StoreScreenSaveData::SaveData(std::string_view key, float value) {
    if (!antiCheat_) return SetFloat(key, value);
    if (antiCheat_->SaveData(key, value) != SaveOutcome::written)
        spdlog::warn("hashed write of {} refused", key);
}

// ---- RewardHooks -------------------------------------------------------------------------

void RewardHooks::CallPlayerRewardPanel(Component& caller, const std::string& /*name*/, int /*xp*/,
                                        int /*coins*/) {
    caller.engine().loadScene(std::string(screen_names::kMainScene));
}

// ---- ScreenHooks -------------------------------------------------------------------------

ScreenHooks& ScreenHooks::of(Scene& scene) {
    if (GameObject* gc = scene.findWithTag(screen_names::kTagGameController)) {
        if (auto* h = gc->getComponent<ScreenHooks>()) return *h;
    }
    static ScreenHooks fallback;
    return fallback;
}

std::string ScreenHooks::tr(std::string_view key) const {
    if (!translator) return std::string(key);
    std::string t = translator->GetTranslation(key);
    return t.empty() ? std::string(key) : t;
}

}  // namespace gw

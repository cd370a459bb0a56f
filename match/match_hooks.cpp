#include "match/match_hooks.h"

#include <spdlog/spdlog.h>

#include <typeinfo>

#include "audio/music_player.h"
#include "audio/sound_controller.h"
#include "engine/engine.h"
#include "match/match_names.h"
#include "match/settings.h"
#include "profile/anti_cheat_system.h"

namespace gw {

int MatchRandom::Range(int a, int b) {
    if (b <= a) return a;
    // Plain modulo keeps the draws identical on every standard library.
    return a + static_cast<int>(engine_() % static_cast<std::uint32_t>(b - a));
}

int MatchSaveData::GetInt(std::string_view key, int defaultValue) {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void MatchSaveData::SetInt(std::string_view key, int value) { values_[std::string(key)] = value; }

void MatchSaveData::SaveData(std::string_view key, int value) { SetInt(key, value); }

void MatchResultScreen::OpenPauseMenu(Component& caller) {
    // Until the pause menu exists the button stops and restarts game time.
    Settings::isPause = !Settings::isPause;
    caller.engine().setTimeScale(Settings::isPause ? 0.0f : 1.0f);
    spdlog::info("match {}", Settings::isPause ? "paused" : "resumed");
}

namespace {

// Saved data of the profile: plain reads and writes on the store, hashed writes through
// the AntiCheatSystem.
class ProfileSaveData : public MatchSaveData {
  public:
    explicit ProfileSaveData(AntiCheatSystem& acs) : acs_(&acs) {}
    int GetInt(std::string_view key, int defaultValue) override {
        KeyValueStore* store = acs_ ? acs_->store() : nullptr;
        return store ? store->getInt(key, defaultValue) : defaultValue;
    }
    void SetInt(std::string_view key, int value) override {
        KeyValueStore* store = acs_ ? acs_->store() : nullptr;
        if (!store) return;
        if (StoreResult r = store->setInt(key, value); !r)
            spdlog::warn("saving '{}' failed: {}", key, r.message);
    }
    void SaveData(std::string_view key, int value) override {
        if (AntiCheatSystem* a = acs_.get(); a && a->SaveData(key, value) != SaveOutcome::written) {
            spdlog::warn("protected value '{}' not saved", key);
        }
    }

  private:
    Ref<AntiCheatSystem> acs_;
};

// Sound and music on the tagged objects, found when something plays.
class TaggedSound : public MatchSound {
  public:
    explicit TaggedSound(Scene& scene) : scene_(&scene) {}
    void PlayMemoAufgedecktSound() override {
        if (SoundController* s = sounds()) s->PlayMemoAufgedecktSound();
    }
    void PlayMemoZudeckenSound() override {
        if (SoundController* s = sounds()) s->PlayMemoZudeckenSound();
    }
    void PlayRightAufgedecktSound(int combo) override {
        if (SoundController* s = sounds()) s->PlayRightAufgedecktSound(combo);
    }
    void PlayGameMusic() override {
        GameObject* o = scene_->findWithTag("MusicPlayer");
        if (MusicPlayer* m = o ? o->getComponent<MusicPlayer>() : nullptr) m->PlayGameMusic();
    }

  private:
    SoundController* sounds() const {
        GameObject* o = scene_->findWithTag("SoundController");
        return o ? o->getComponent<SoundController>() : nullptr;
    }
    Scene* scene_;  // the scene owns the hooks' object, so it outlives them
};

}  // namespace

void MatchHooks::awake() {
    if (!saveData) saveData = std::make_shared<MatchSaveData>();
    if (!sound) sound = std::make_shared<MatchSound>();
    const MatchSaveData& save = *saveData;
    if (typeid(save) == typeid(MatchSaveData)) {
        if (auto* acs = getComponent<AntiCheatSystem>(); acs && acs->store()) {
            saveData = std::make_shared<ProfileSaveData>(*acs);
        }
    }
    const MatchSound& snd = *sound;
    if (typeid(snd) == typeid(MatchSound)) sound = std::make_shared<TaggedSound>(scene());
}

MatchHooks& MatchHooks::of(Scene& scene) {
    if (GameObject* gc = scene.findWithTag(match_names::kTagGameController)) {
        if (auto* h = gc->getComponent<MatchHooks>()) return *h;
    }
    static MatchHooks fallback;
    return fallback;
}

}  // namespace gw

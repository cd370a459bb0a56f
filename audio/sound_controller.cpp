/*
 * Turns the game's sound events into effects on the audio backend. Each event method chooses a
 * clip: a fixed one, a random variant, one by combo, or tic and tac in turn. All of them go
 * through PlaySound(), which checks the sound setting and calls the backend. The clip fields must
 * be filled first, as SoundBank::wire() does.
 */
#include "audio/sound_controller.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cassert>

namespace gw {

// The backend is used without a null check on later calls, so it has to stay valid as long as the
// controller is in use.
SoundController::SoundController(AudioBackend* backend, SettingReader settings)
    : backend_(backend), settings_(std::move(settings)) {
    assert(backend_ &&
           "SoundController needs an audio backend (the silent one where there is no device)");
}

void SoundController::PlaySound(const AudioClipPtr& _audioClip) {
    // Read on each call, so a change counts from the next sound on. Checking it first also keeps a
    // muted game from logging unwired clips.
    if (readSetting(settings_, kSoundSetting) == 0) return;
    if (!_audioClip) {
        spdlog::warn("SoundController: a sound was played that is not wired");
        return;
    }
    backend_->playEffect(_audioClip);
}

bool SoundController::IsPlaying() const { return backend_->isEffectPlaying(); }

void SoundController::playRandom(const std::vector<AudioClipPtr>& variants, const char* listName) {
    if (variants.empty()) {
        spdlog::warn("SoundController: {} has no sounds", listName);
        return;
    }
    // Both bounds are inclusive, hence the minus one. With an empty list it would wrap to a huge
    // index, so the check above has to come first.
    std::uniform_int_distribution<std::size_t> pick(0, variants.size() - 1);
    PlaySound(variants[pick(random_)]);
}

void SoundController::PlayClickSound() { PlaySound(clickSound); }
void SoundController::PlayClickBackSound() { PlaySound(clickBackSound); }
void SoundController::PlayItemGekauftSound() { PlaySound(itemGekauftSound); }
void SoundController::PlayMenuSwitchedSound() {
    playRandom(menuSwitchedSounds, "menuSwitchedSounds");
}
void SoundController::PlayMemoAufgedecktSound() {
    playRandom(memoCardAufgedecktSounds, "memoCardAufgedecktSounds");
}
void SoundController::PlayMemoZudeckenSound() {
    playRandom(memoCardZudeckenSounds, "memoCardZudeckenSounds");
}

void SoundController::PlayRightAufgedecktSound(int combo) {
    if (comboRightAufgedecktSounds.empty()) {
        spdlog::warn("SoundController: comboRightAufgedecktSounds has no sounds");
        return;
    }
    // With six clips last is 5, so combo 8 plays number 5 and a negative combo number 0.
    const int last = static_cast<int>(comboRightAufgedecktSounds.size()) - 1;
    PlaySound(comboRightAufgedecktSounds[static_cast<std::size_t>(std::clamp(combo, 0, last))]);
}

void SoundController::PlayTicTacSound() {
    if (ticTacSounds.size() < 2) {
        spdlog::warn("SoundController: ticTacSounds needs a tic and a tac");
        return;
    }
    // isTic is true when the tic came last, so the tac is next. It flips even while the setting
    // mutes the sound.
    PlaySound(isTic ? ticTacSounds[1] : ticTacSounds[0]);
    isTic = !isTic;
}

void SoundController::PlayPlayersTimeOver() { PlaySound(playersTimeOverSound); }
void SoundController::PlaypPayerInTurnSound() { PlaySound(playerInTurnSound); }
void SoundController::PlayExplosionSound() { PlaySound(explosionSound); }
void SoundController::PlayVSSound() { PlaySound(vsSound); }
void SoundController::PlayShopItemAufgerufenSound() { PlaySound(shopItemAufgerufenSound); }
void SoundController::PlayItemChooseSound() { PlaySound(itemChooseSound); }
void SoundController::PlayLevelUpSound() { PlaySound(levelUpSound); }
void SoundController::PlayEarnXPSound() { PlaySound(earnXPSound); }
void SoundController::PlayEarnCoinsSound() { PlaySound(earnCoinsSound); }
void SoundController::PlayUINoticeSound() { PlaySound(uiNotice); }

void SoundController::describe(FieldWriter& out) const {
    out.field("isTic", isTic);
    out.field("isPlaying", IsPlaying());
}

}  // namespace gw

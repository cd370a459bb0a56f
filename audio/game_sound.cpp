/*
 * Forwards each sound event to the attached SoundController or MusicPlayer and does nothing when
 * the one it needs is absent. The target is looked up again at every call, so events before attach
 * stay silent.
 */
#include "audio/game_sound.h"

#include "audio/music_player.h"
#include "audio/sound_controller.h"

namespace gw {

// Both targets are replaced at once: passing null for one drops what was attached there before.
void GameSound::attach(SoundController* effects, MusicPlayer* music) {
    effects_ = Ref<SoundController>(effects);
    music_ = Ref<MusicPlayer>(music);
}

void GameSound::PlayClickSound() {
    if (auto* s = effects()) s->PlayClickSound();
}
void GameSound::PlayClickBackSound() {
    if (auto* s = effects()) s->PlayClickBackSound();
}
void GameSound::PlayItemGekauftSound() {
    if (auto* s = effects()) s->PlayItemGekauftSound();
}
void GameSound::PlayShopItemAufgerufenSound() {
    if (auto* s = effects()) s->PlayShopItemAufgerufenSound();
}
void GameSound::PlayItemChooseSound() {
    if (auto* s = effects()) s->PlayItemChooseSound();
}
void GameSound::PlayEarnCoinsSound() {
    if (auto* s = effects()) s->PlayEarnCoinsSound();
}
void GameSound::PlayMemoAufgedecktSound() {
    if (auto* s = effects()) s->PlayMemoAufgedecktSound();
}
void GameSound::PlayMemoZudeckenSound() {
    if (auto* s = effects()) s->PlayMemoZudeckenSound();
}
void GameSound::PlayRightAufgedecktSound(int combo) {
    if (auto* s = effects()) s->PlayRightAufgedecktSound(combo);
}
// Without a SoundController the answer is false, so code that waits for effects to end is not held
// up.
bool GameSound::IsPlaying() const {
    auto* s = effects();
    return s && s->IsPlaying();
}

void GameSound::PlayGameMusic() {
    if (auto* m = music()) m->PlayGameMusic();
}

}  // namespace gw

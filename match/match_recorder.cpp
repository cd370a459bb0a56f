/*
 * Collects a match as it is played and hands the finished text to the profile's stored records.
 * MatchStarted empties the record, CardTurned appends the turns and calls takeBoard while the card
 * lists are still empty, and MatchFinished encodes and stores the result. The flag kept_ closes
 * the record between the end of one match and the next MatchStarted.
 */
#include "match/match_recorder.h"

#include <spdlog/spdlog.h>

#include "engine/scene.h"
#include "match/game_controller.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/memory_card.h"
#include "match/settings.h"
#include "profile/match_records.h"

namespace gw {

MatchRecorder* MatchRecorder::of(Scene& scene) {
    GameObject* c = scene.findWithTag(match_names::kTagGameController);
    return c ? c->getComponent<MatchRecorder>() : nullptr;
}

void MatchRecorder::awake() { gc_ = getComponent<GameController>(); }

void MatchRecorder::MatchStarted() {
    record_ = MatchRecord{};
    kept_ = false;
}

void MatchRecorder::takeBoard() {
    record_.difficulty = static_cast<int>(Settings::difficulty);
    record_.players = Settings::players;
    record_.online = gc_->isOnlineGame;
    record_.localSlot = gc_->myOnlineTurn;
    for (std::size_t s = 0; s < 4; ++s) {
        if (static_cast<int>(s) >= Settings::players) {
            record_.seats[s] = MatchRecord::kEmpty;
        } else if (Settings::isKI[s]) {
            // The clamp keeps the seat within the four computer codes that begin at kComputer:
            // strength 3 becomes kComputer + 2, while 0 counts as 1 and 9 as 4.
            const int strength = std::clamp(Settings::kiDifficulties[s], 1, 4);
            record_.seats[s] = static_cast<std::uint8_t>(MatchRecord::kComputer + strength - 1);
        } else {
            record_.seats[s] = MatchRecord::kHuman;
        }
    }
    const std::vector<MemoryCard*> cards = gc_->BoardCards();
    record_.sets.assign(cards.size(), 0);
    record_.pictures.assign(cards.size(), std::string());
    for (const MemoryCard* c : cards) {
        // Both lists are indexed by card id, not by the order of the board, so a card whose id
        // falls outside them is skipped.
        if (c->id < 0 || c->id >= static_cast<int>(cards.size())) continue;
        record_.sets[static_cast<std::size_t>(c->id)] = c->memoryIndex;
        record_.pictures[static_cast<std::size_t>(c->id)] = c->sr ? c->sr->sprite : std::string();
    }
}

void MatchRecorder::CardTurned(const MemoryCard& card, int slot) {
    if (!gc_ || kept_ || Settings::isTutorial) return;
    // Online guests deal when the draws arrive: the board is read at its first turned card.
    if (record_.sets.empty()) takeBoard();
    record_.turns.push_back({slot, card.id, gc_->timerHundredths});
}

void MatchRecorder::MatchFinished() {
    if (!gc_ || kept_ || record_.turns.empty()) return;
    // Set before the write, so a second call can neither store the match twice nor retry a failed
    // Add.
    kept_ = true;
    ProfileData& saved = *MatchHooks::of(scene()).saved;
    const std::string text = record_.Encode();
    if (!match_records::Add(saved, text)) return;  // the player hears of a failed write once
    int missed = 0;
    for (const MissedChance& m : FindMissedChances(record_)) {
        // A miss counts only for the local slot, and only if a human sits there. The mask keeps
        // the index inside the four seats.
        if (m.slot == record_.localSlot &&
            record_.seats[static_cast<std::size_t>(m.slot & 3)] == MatchRecord::kHuman)
            ++missed;
    }
    const std::string key(match_records::kMissedChancesKey);
    (void)saved.SetInt(key, saved.GetInt(key, 0) + missed);
    spdlog::debug("match recorded: {} card turns, {} characters, {} missed", record_.turns.size(),
                  text.size(), missed);
}

void MatchRecorder::describe(FieldWriter& out) const {
    out.field("turns", static_cast<int>(record_.turns.size()));
    out.field("cards", static_cast<int>(record_.sets.size()));
    out.field("kept", kept_);
}

}  // namespace gw

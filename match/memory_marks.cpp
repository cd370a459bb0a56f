/*
 * Shows on the back of a face-down card which computer opponents remember it, with one coloured
 * dot per slot that fades in and out. Marks are kept by card id and slot; their sprites are
 * created when first needed and afterwards only change colour, opacity and active state. The
 * update reads the board and the opponents' memories through the GameController found in awake,
 * and start takes the initial on/off state from the saved settings.
 */
#include "match/memory_marks.h"

#include <algorithm>
#include <string>

#include "engine/scene.h"
#include "match/game_controller.h"
#include "match/ki.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/memory_card.h"

namespace gw {

namespace {

// One dot per slot along the top edge of the back, clear of the card's middle.
Vec2 dotPosition(int slot) { return {-0.57f + 0.38f * static_cast<float>(slot), 0.68f}; }

}  // namespace

MemoryMarks* MemoryMarks::of(Scene& scene) {
    GameObject* c = scene.findWithTag(match_names::kTagGameController);
    return c ? c->getComponent<MemoryMarks>() : nullptr;
}

void MemoryMarks::awake() { gc_ = getComponent<GameController>(); }

void MemoryMarks::start() { shown_ = MatchHooks::of(scene()).saved->GetInt(kSettingKey, 0) == 1; }

void MemoryMarks::SetShown(bool on) { shown_ = on; }

// The table grows to fit the id: card 7 needs 8 entries. The id must not be negative and the slot
// must be 0-3. A later call that grows the table may invalidate the returned reference.
MemoryMarks::Mark& MemoryMarks::markOf(int cardId, int slot) {
    if (cardId >= static_cast<int>(marks_.size()))
        marks_.resize(static_cast<std::size_t>(cardId) + 1);
    return marks_[static_cast<std::size_t>(cardId)][static_cast<std::size_t>(slot)];
}

bool MemoryMarks::IsMarked(int cardId, int slot) const {
    if (cardId < 0 || cardId >= static_cast<int>(marks_.size()) || slot < 0 || slot > 3)
        return false;
    const Mark& m = marks_[static_cast<std::size_t>(cardId)][static_cast<std::size_t>(slot)];
    return m.on && m.dot;
}

float MemoryMarks::MarkAlpha(int cardId, int slot) const {
    if (cardId < 0 || cardId >= static_cast<int>(marks_.size()) || slot < 0 || slot > 3) return 0;
    const Mark& m = marks_[static_cast<std::size_t>(cardId)][static_cast<std::size_t>(slot)];
    return m.dot ? m.alpha : 0;
}

// The dot is a child of the rim, and update switches only the rim on and off. Without a back
// nothing is created and m.dot stays null, which update tests again.
void MemoryMarks::place(MemoryCard& card, int slot, Mark& m) {
    // On the back, so a turned card never shows a dot over its picture.
    GameObject* back = card.memory_Cover;
    if (!back) return;
    const std::string s = std::to_string(slot);
    GameObject& rim = scene().create("memoryMarkRim_" + s, back);
    // Slots 0 to 3 land at x -0.57, -0.19, 0.19 and 0.57.
    rim.transform.position = dotPosition(slot);
    rim.transform.rotation = 45;
    auto& r = rim.addComponent<SpriteRenderer>();
    r.size = {kRimSize, kRimSize};
    r.sortingOrder = 12;
    GameObject& dot = scene().create("memoryMark_" + s, &rim);
    auto& d = dot.addComponent<SpriteRenderer>();
    d.size = {kDotSize, kDotSize};
    d.sortingOrder = 13;
    m.rim = &r;
    m.dot = &d;
    m.alpha = 0;
}

void MemoryMarks::update(float dt) {
    // Switched off with every mark faded out there is nothing to follow: the board is not
    // walked on every frame of every match.
    if (!gc_ || (!shown_ && !anyVisible_)) return;
    // Worked out anew on each walk, so after switching off the walks go on until the last dot has
    // faded.
    anyVisible_ = false;
    const float step = dt / kFadeSeconds;
    for (MemoryCard* card : gc_->BoardCards()) {
        const bool faceDown = !card->isChosen && !card->isRight;
        for (int s = 0; s < 4; ++s) {
            const KI* ki = gc_->spieler[static_cast<std::size_t>(s)].get();
            const bool remembered = ki && (ki->IsInShortMemory(card) || ki->IsInLongMemory(card));
            Mark& m = markOf(card->id, s);
            m.on = shown_ && faceDown && remembered;
            if (!m.dot) {
                if (!m.on) continue;
                place(*card, s, m);
                if (!m.dot) continue;
            }
            // Example: a frame lasting a quarter of kFadeSeconds moves the opacity by 0.25, so a
            // full fade takes four such frames. A change of mind halfway turns back from the
            // present value without a jump.
            m.alpha = std::clamp(m.alpha + (m.on ? step : -step), 0.0f, 1.0f);
            anyVisible_ = anyVisible_ || m.alpha > 0;
            GameObject& rim = m.rim->gameObject();
            rim.setActive(m.alpha > 0);
            Color c = gc_->player_Colors[static_cast<std::size_t>(s)];
            c.a = m.alpha;
            m.dot->color = c;
            m.rim->color = Color(1, 1, 1, m.alpha);
        }
    }
}

void MemoryMarks::describe(FieldWriter& out) const {
    out.field("shown", shown_);
    // Marks that are only fading out are not counted.
    int marked = 0;
    for (const auto& card : marks_) {
        for (const Mark& m : card) marked += m.on && m.dot ? 1 : 0;
    }
    out.field("marked", marked);
}

}  // namespace gw

/*
 * Plays a computer opponent's turn of up to three cards from two small memories. Cards passed to
 * MemoryAufgedeckt enter a short memory, which drops its oldest entry when full, and a long one,
 * which then admits few newcomers. StartTurn schedules Aufdecken: if three cards of one set are
 * known, UpcomingAufdecken turns them one by one, otherwise a random card is turned. Both ways
 * lead through MemoryAufgedeckt, which records the card and schedules the next step until three
 * are turned. Named delayed calls carry the turn, so cancelling, pausing and resuming act on
 * those.
 */
#include "match/ki.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/scene.h"
#include "match/game_controller.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/memory_card.h"

namespace gw {

using namespace match_names;

namespace {

// Searches only the first count places, so whatever lies behind them is not matched; -1 means not
// found.
template <std::size_t N>
int indexOf(const std::array<MemoryCard*, N>& mem, int count, const MemoryCard* card) {
    for (int i = 0; i < count; ++i) {
        if (mem[static_cast<std::size_t>(i)] == card) return i;
    }
    return -1;
}

// Removes entry i; the later entries move one place toward the front.
template <std::size_t N>
void removeAt(std::array<MemoryCard*, N>& mem, int& count, int i) {
    // Removing entry 0 of A, B, C leaves B, C, null and a count of 2, which keeps the order from
    // oldest to newest. The index must be valid: with a count of 0 the null would land outside the
    // array.
    for (int k = i; k + 1 < count; ++k)
        mem[static_cast<std::size_t>(k)] = mem[static_cast<std::size_t>(k + 1)];
    mem[static_cast<std::size_t>(count - 1)] = nullptr;
    --count;
}

}  // namespace

void KI::awake() { gc_ = GameController::of(scene()); }

// Collects the cards on the board, from which Aufdecken later draws its random ones, so the cards
// must exist by now. Sorting puts the cards of a set next to each other.
void KI::start() {
    allMemos.clear();
    for (GameObject* o : scene().findAllWithTag(kTagMemo)) {
        if (auto* c = o->getComponent<MemoryCard>()) allMemos.push_back(c);
    }
    memoCount = static_cast<int>(allMemos.size());
    std::stable_sort(
        allMemos.begin(), allMemos.end(),
        [](const MemoryCard* a, const MemoryCard* b) { return a->memoryIndex < b->memoryIndex; });
}

// Sets how many cards each memory may hold, from 3 and 2 up to 7 and 4; the arrays need at least
// that many places. An unknown value keeps the earlier limits.
void KI::SetDifficulty(int difficulty) {
    switch (difficulty) {
        case 1:
            schwierigkeit = easy;
            maxGedaechtnis = 3;
            maxFestesGedaechtnis = 2;
            break;
        case 2:
            schwierigkeit = medium;
            maxGedaechtnis = 5;
            maxFestesGedaechtnis = 2;
            break;
        case 3:
            schwierigkeit = hard;
            maxGedaechtnis = 6;
            maxFestesGedaechtnis = 3;
            break;
        case 4:
            schwierigkeit = expert;
            maxGedaechtnis = 7;
            maxFestesGedaechtnis = 4;
            break;
        default:
            spdlog::info("computer strength {} unknown; unchanged", difficulty);
            break;
    }
}

bool KI::isCurrent() const { return gc_ && gc_->players_Turn_Zaehler == myKITurn; }

void KI::StartTurn() {
    // Clears leftovers of an earlier turn, such as planned cards that were not turned. It has to
    // come before isInTurn is set, because CancelTurn resets that flag.
    CancelTurn();
    isInTurn = true;
    hasInvokeUpcomingAufdecken = false;
    invoke(kKIAufdecken, kFirstCardDelay, [this] { Aufdecken(); });
}

// Drops the turn's scheduled calls and its cards, but leaves both memories alone, so cards seen so
// far still help in later turns.
void KI::CancelTurn() {
    cancelInvoke(kKIAufdecken);
    cancelInvoke(kKIUpcomingAufdecken);
    upcomingAufdeckMemos = {};
    memosRoundAufgedeckt = {};
    memosAufgedecktThisRound = 0;
    isInTurn = false;
    hasInvokeUpcomingAufdecken = false;
}

void KI::PauseTurn() {
    // The flag is only set here, not cleared, so a second pause with nothing scheduled does not
    // lose the note that a planned set was under way.
    if (isInvoking(kKIUpcomingAufdecken)) hasInvokeUpcomingAufdecken = true;
    cancelInvoke(kKIAufdecken);
    cancelInvoke(kKIUpcomingAufdecken);
}

// A planned set goes on with UpcomingAufdecken, anything else with Aufdecken, whose own checks
// stop it when three cards are turned or another slot is in turn. A call that is already pending
// is not scheduled again.
void KI::ResumeTurn() {
    if (hasInvokeUpcomingAufdecken && !isInvoking(kKIUpcomingAufdecken) &&
        !isInvoking(kKIAufdecken)) {
        invoke(kKIUpcomingAufdecken, kResumeDelay, [this] { UpcomingAufdecken(); });
    } else if (!isInvoking(kKIAufdecken)) {
        invoke(kKIAufdecken, kResumeDelay, [this] { Aufdecken(); });
    }
    hasInvokeUpcomingAufdecken = false;
}

bool KI::IsInShortMemory(const MemoryCard* card) const {
    return indexOf(rememberedMemos, currentGedaechtnis, card) >= 0;
}

bool KI::IsInLongMemory(const MemoryCard* card) const {
    return indexOf(festRememberedMemos, currentFestesGedaechtnis, card) >= 0;
}

// Keeps the entries ordered from oldest to newest sighting. With room for three, A, B, C becomes
// A, C, B when B is seen again, and B, C, D when D is new, so A is forgotten.
void KI::rememberShort(MemoryCard* card) {
    const int i = indexOf(rememberedMemos, currentGedaechtnis, card);
    if (i >= 0) {
        removeAt(rememberedMemos, currentGedaechtnis, i);
        rememberedMemos[static_cast<std::size_t>(currentGedaechtnis++)] = card;
        return;
    }
    if (currentGedaechtnis < maxGedaechtnis) {
        rememberedMemos[static_cast<std::size_t>(currentGedaechtnis++)] = card;
        return;
    }
    if (maxGedaechtnis <= 0) return;
    for (int k = 0; k + 1 < maxGedaechtnis; ++k) {
        rememberedMemos[static_cast<std::size_t>(k)] =
            rememberedMemos[static_cast<std::size_t>(k + 1)];
    }
    rememberedMemos[static_cast<std::size_t>(maxGedaechtnis - 1)] = card;
}

// Works like rememberShort until the memory is full. From then on nothing moves up to make room: a
// new card with no partner in the list is not stored, and the list stays as it is.
void KI::rememberLong(MemoryCard* card) {
    const int i = indexOf(festRememberedMemos, currentFestesGedaechtnis, card);
    if (i >= 0) {
        removeAt(festRememberedMemos, currentFestesGedaechtnis, i);
        festRememberedMemos[static_cast<std::size_t>(currentFestesGedaechtnis++)] = card;
        return;
    }
    if (currentFestesGedaechtnis < maxFestesGedaechtnis) {
        festRememberedMemos[static_cast<std::size_t>(currentFestesGedaechtnis++)] = card;
        return;
    }
    // Full: only a partner of a remembered card gets in, over the newest entry of another set.
    const int n = currentFestesGedaechtnis;
    for (int j = 0; j < n; ++j) {
        const MemoryCard* e = festRememberedMemos[static_cast<std::size_t>(j)];
        if (e->memoryIndex != card->memoryIndex || e->id == card->id) continue;
        int p = -1;
        for (int k = 0; k < n; ++k) {
            const MemoryCard* o = festRememberedMemos[static_cast<std::size_t>(k)];
            const bool partnerOfJ = o->memoryIndex == e->memoryIndex && o->id != e->id;
            if (!partnerOfJ || k == j) p = k;
        }
        if (p >= 1) {
            festRememberedMemos[static_cast<std::size_t>(p)] = card;
            return;
        }
    }
}

void KI::MemoryAufgedeckt(MemoryCard* card) {
    if (!card) return;
    rememberShort(card);
    rememberLong(card);
    // A card seen while another slot is in turn is only remembered; any turn state still left here
    // is dropped, and the next check returns.
    if (!isCurrent()) CancelTurn();
    if (!isInTurn) return;
    if (memosAufgedecktThisRound >= 3) return;
    memosRoundAufgedeckt[static_cast<std::size_t>(memosAufgedecktThisRound++)] = card;
    // The third card closes the turn, so later calls still remember their card but neither record
    // nor choose it. After the first and second card the next step is scheduled.
    if (memosAufgedecktThisRound == 3) {
        isInTurn = false;
    } else {
        invoke(kKIAufdecken, kNextCardDelay, [this] { Aufdecken(); });
    }
    // Comes last, so that whatever choosing the card sets off finds the memories, the turn's
    // record and the next call already in place.
    card->Choose();
}

// Takes a card out of both memories. Aufdecken does not look at isChosen when it searches for a
// known set, so cards of a set already found would otherwise be picked again.
void KI::MemoryPaarAufgedeckt(MemoryCard* card) {
    if (int i = indexOf(rememberedMemos, currentGedaechtnis, card); i >= 0) {
        removeAt(rememberedMemos, currentGedaechtnis, i);
    }
    if (int i = indexOf(festRememberedMemos, currentFestesGedaechtnis, card); i >= 0) {
        removeAt(festRememberedMemos, currentFestesGedaechtnis, i);
    }
}

void KI::Aufdecken() {
    // MemoryAufgedeckt schedules this method during a planned set as well; the pending
    // UpcomingAufdecken makes that call return, so no card outside the plan is turned.
    if (memosAufgedecktThisRound >= 3 || isInvoking(kKIUpcomingAufdecken) || !isCurrent()) return;

    auto inTurn = [&](const MemoryCard* c) {
        for (int k = 0; k < memosAufgedecktThisRound; ++k) {
            if (memosRoundAufgedeckt[static_cast<std::size_t>(k)] == c) return true;
        }
        return false;
    };
    std::vector<MemoryCard*> known;
    known.reserve(static_cast<std::size_t>(currentGedaechtnis + currentFestesGedaechtnis + 3));
    // A card can be in both memories and in this turn at once. It is listed once, or three copies
    // of one card could pass for a full set.
    auto addKnown = [&](MemoryCard* c) {
        if (c && std::find(known.begin(), known.end(), c) == known.end()) known.push_back(c);
    };
    for (int k = 0; k < currentGedaechtnis; ++k)
        addKnown(rememberedMemos[static_cast<std::size_t>(k)]);
    for (int k = 0; k < currentFestesGedaechtnis; ++k)
        addKnown(festRememberedMemos[static_cast<std::size_t>(k)]);
    for (int k = 0; k < memosAufgedecktThisRound; ++k)
        addKnown(memosRoundAufgedeckt[static_cast<std::size_t>(k)]);
    std::stable_sort(known.begin(), known.end(), [](const MemoryCard* a, const MemoryCard* b) {
        return a->memoryIndex < b->memoryIndex;
    });

    // After sorting, three equal indexes in a row are a complete set. Writing k + 2 < size also
    // copes with short lists, where size - 2 would wrap around as an unsigned number.
    for (std::size_t k = 0; k + 2 < known.size(); ++k) {
        const int set = known[k]->memoryIndex;
        if (known[k + 1]->memoryIndex != set || known[k + 2]->memoryIndex != set) continue;
        for (std::size_t l = 0; l < 3; ++l) {
            // Cards already turned get no place in the plan: for A, B, C with B turned, places 0
            // and 2 are filled and place 1 stays empty.
            if (!inTurn(known[k + l])) upcomingAufdeckMemos[l] = known[k + l];
        }
        UpcomingAufdecken();
        return;
    }

    // Cards in neither memory are preferred, since turning a remembered one would reveal nothing
    // new.
    std::vector<MemoryCard*> unseen, faceDown;
    for (MemoryCard* c : allMemos) {
        if (c->isChosen) continue;
        faceDown.push_back(c);
        if (!IsInShortMemory(c) && !IsInLongMemory(c)) unseen.push_back(c);
    }
    // Every face-down card remembered only happens while the last turn's cards still cover.
    const std::vector<MemoryCard*>& pool = unseen.empty() ? faceDown : unseen;
    if (pool.empty()) {
        spdlog::warn("computer opponent {} finds no face-down card", myKITurn);
        return;
    }
    if (!GW_EXPECT(gc_, "computer opponent without a GameController: wire the match first")) return;
    MatchRandom& rnd = *gc_->hooks().random;
    MemoryAufgedeckt(pool[static_cast<std::size_t>(rnd.Range(0, static_cast<int>(pool.size())))]);
}

void KI::UpcomingAufdecken() {
    if (memosAufgedecktThisRound >= 3) return;
    // Works from place 2 down to place 0, emptying each place before its card is turned so that it
    // cannot be turned twice. With places 0 and 2 filled, 2 goes first and a delayed call turns 0,
    // after which no further call is needed. The limit of three cards above ends the plan even if
    // a place is still filled.
    for (std::size_t l : {std::size_t{2}, std::size_t{1}}) {
        if (MemoryCard* c = upcomingAufdeckMemos[l]) {
            upcomingAufdeckMemos[l] = nullptr;
            MemoryAufgedeckt(c);
            invoke(kKIUpcomingAufdecken, kNextCardDelay, [this] { UpcomingAufdecken(); });
            return;
        }
    }
    if (MemoryCard* c = upcomingAufdeckMemos[0]) {
        upcomingAufdeckMemos[0] = nullptr;
        MemoryAufgedeckt(c);
    }
}

// Writes limits, counts and flags but not the cards themselves, so two different memories of the
// same size look alike here.
void KI::describe(FieldWriter& out) const {
    out.field("schwierigkeit", static_cast<int>(schwierigkeit));
    out.field("maxGedaechtnis", maxGedaechtnis);
    out.field("maxFestesGedaechtnis", maxFestesGedaechtnis);
    out.field("currentGedaechtnis", currentGedaechtnis);
    out.field("currentFestesGedaechtnis", currentFestesGedaechtnis);
    out.field("memoCount", memoCount);
    out.field("lastMemoAufgedeckt", lastMemoAufgedeckt);
    out.field("memosAufgedecktThisRound", memosAufgedecktThisRound);
    out.field("myKITurn", myKITurn);
    out.field("isInTurn", isInTurn);
    out.field("hasInvokeUpcomingAufdecken", hasInvokeUpcomingAufdecken);
}

}  // namespace gw

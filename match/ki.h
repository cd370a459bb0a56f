// KI: a computer opponent. It remembers cards it has seen turned up, by anyone, in a
// short-term and a long-term memory sized by its strength; in its turn it turns up a whole
// triple when its memory holds one, else cards it has not seen, at a pace a person can
// follow. It only ever uses the set numbers of cards that were shown, and reaches the board
// through MemoryCard::Choose like a touch.
#pragma once

#include <array>
#include <vector>

#include "engine/component.h"

namespace gw {

class GameController;
class MemoryCard;

class KI : public ComponentOf<KI> {
  public:
    std::string_view typeName() const override { return "KI"; }

    enum difficult { easy = 0, medium = 1, hard = 2, expert = 3 };

    static constexpr float kFirstCardDelay = 2.0f;
    static constexpr float kNextCardDelay = 1.0f;
    static constexpr float kResumeDelay = 0.2f;

    // ---- Fields (cards are the board's; the opponent lives no longer than the board) ----
    difficult schwierigkeit = easy;
    std::array<MemoryCard*, 60> rememberedMemos{};
    std::array<MemoryCard*, 60> festRememberedMemos{};
    std::vector<MemoryCard*> allMemos;
    std::array<MemoryCard*, 3> memosRoundAufgedeckt{};
    std::array<MemoryCard*, 3> upcomingAufdeckMemos{};
    int maxGedaechtnis = 6;
    int maxFestesGedaechtnis = 3;
    int currentGedaechtnis = 0;
    int currentFestesGedaechtnis = 0;
    int memoCount = 0;
    int lastMemoAufgedeckt = -1;
    int memosAufgedecktThisRound = 0;
    int myKITurn = -1;
    bool isInTurn = false;
    bool hasInvokeUpcomingAufdecken = false;

    // ---- Operations ----
    /// Strength 1-4; other values change nothing.
    void SetDifficulty(int difficulty);
    void StartTurn();
    void CancelTurn();
    void PauseTurn();
    void ResumeTurn();
    /// Chooses the next card: a known triple, else an unseen card.
    void Aufdecken();
    /// Turns up the next planned card, the last planned first.
    void UpcomingAufdecken();
    /// A card was turned up (by anyone): remember it; in its own turn, choose it.
    void MemoryAufgedeckt(MemoryCard* card);
    /// A card of a found triple: forget it.
    void MemoryPaarAufgedeckt(MemoryCard* card);

    // ---- Memory queries (tests and tools) ----
    bool IsInShortMemory(const MemoryCard* card) const;
    bool IsInLongMemory(const MemoryCard* card) const;

    // ---- Component ----
    void awake() override;
    void start() override;
    void describe(FieldWriter& out) const override;

  private:
    void rememberShort(MemoryCard* card);
    void rememberLong(MemoryCard* card);
    bool isCurrent() const;
    GameController* gc_ = nullptr;
};

}  // namespace gw

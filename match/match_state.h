// MatchState: what every device of an online match must hold alike, as one value: the turn,
// the message clock and card-turn counts, the cards open in the turn and those found, the
// scores, the removed slots, the skips and idle counts, the turn time and the reveal queue.
// The match controller owns it (GameController::Snapshot and Restore); the
// resynchronisation carries it from one device to another and touches nothing else.
#pragma once

#include <array>
#include <vector>

namespace gw {

struct MatchState {
    int turn = 0;           ///< the slot in turn; while the turn passes, the one that comes next
    int timerRound = 5;     ///< the seconds the turn timer shows
    int clock = 0;          ///< the message clock (`Settings::timerCountGame`)
    int cardTurns = 0;      ///< card turns applied in the match (`Settings::memosAufgedeckt`)
    int cardTurnsHere = 0;  ///< cards this device turned (`Settings::memosAufgedecktThisGame`)
    int turnCards = 0;      ///< cards turned in the current turn
    std::array<int, 3> openCards{-1, -1, -1};  ///< their ids, -1 for none
    std::vector<int> found;                    ///< ids of the found cards, ascending
    std::vector<int> scores;                   ///< per slot of the match
    std::vector<bool> removed;                 ///< per slot of the match
    /// Skips applied and, per slot, the skips of its expired turns. A device of an older
    /// build does not send them (`withSkips` false): the receiver keeps its own.
    int skips = -1;
    std::array<int, 4> lazy{};
    bool withSkips = true;
    /// The reveal queue: card turns applied but not shown yet, in order.
    struct Queued {
        int id = 0, cardTurn = 0, slot = 0;
    };
    std::vector<Queued> queue;
};

/// What a reconnecting device asks the others with, and what a fitting answer echoes: its
/// slot, its message clock when it asked, and the game of the series.
struct StateRequest {
    int slot = 0;
    int clock = 0;
    int gameCount = 0;
};

}  // namespace gw

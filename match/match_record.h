// MatchRecord: one match as the sequence of its card turns: the dealt board (each card's set
// and picture), the seats, and who turned which card when. Small enough that the profile keeps
// the last matches; the same record from every device of an online match says where they
// parted. Also the pure reading of a record: replaying it and finding the missed chances.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

struct MatchRecord {
    static constexpr int kVersion = 1;
    /// Seat kinds: empty, a person, or a computer opponent of strength 1-4 (kComputer + s - 1).
    enum Seat : std::uint8_t { kEmpty = 0, kHuman = 1, kComputer = 2 };

    int difficulty = 0;
    int players = 1;
    int localSlot = 0;  ///< the device's own slot (online), 0 offline
    bool online = false;
    std::array<std::uint8_t, 4> seats{};
    /// By card id: the card's set (memoryIndex) and its picture.
    std::vector<int> sets;
    std::vector<std::string> pictures;
    struct Turn {
        int slot = 0;
        int card = 0;
        long long hundredths = 0;  ///< match clock when the card was turned
        bool operator==(const Turn&) const = default;
    };
    std::vector<Turn> turns;
    bool operator==(const MatchRecord&) const = default;

    /// A compact text (base64 of a small binary form), safe for the saved-data store.
    std::string Encode() const;
    /// The record of an encoded text, or nothing when the text is not one (damaged, other version).
    static std::optional<MatchRecord> Decode(std::string_view text);
};

/// Where a record's replay stands after a number of card turns.
struct ReplayState {
    std::vector<bool> found;     ///< by card id
    std::vector<bool> faceUp;    ///< cards of the turn in progress
    std::array<int, 4> score{};  ///< 300 per triple
    int attempts = 0;            ///< completed turns of three cards
    int slot = -1;               ///< the player of the turn in progress (or the last one)
    std::vector<int> turnCards;  ///< the cards of the turn in progress
    bool operator==(const ReplayState&) const = default;
};

/// Applies the first `upTo` card turns (all when negative) to the dealt board.
ReplayState Replay(const MatchRecord& record, int upTo = -1);

/// A turn in which the player had seen all three cards of a triple still on the board and
/// did not take a triple.
struct MissedChance {
    int turnIndex = 0;  ///< index in `turns` of the turn's first card
    int slot = 0;
    std::array<int, 3> cards{};  ///< the triple that was there to take, by card id
    bool operator==(const MissedChance&) const = default;
};

std::vector<MissedChance> FindMissedChances(const MatchRecord& record);

/// The first card turn at which two records differ (the board counts as turn 0 differing
/// when the deals differ: then -1), or nothing when they are the same match. Times are not
/// compared: every device has its own clock.
struct RecordDifference {
    int turn = -1;  ///< -1: the boards or seats differ
    std::string what;
};
std::optional<RecordDifference> CompareRecords(const MatchRecord& a, const MatchRecord& b);

}  // namespace gw

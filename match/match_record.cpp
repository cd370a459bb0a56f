/*
 * Turns a match record into a short text and back, and reads records: replaying the card turns,
 * finding triples left on the board and locating where two records part. Encode builds a byte
 * sequence and passes it through base64; Decode walks the same bytes in the same order, so a
 * change to one needs the matching change in the other and a new kVersion. Replay works out the
 * board from the first turn on every call and keeps nothing between calls. FindMissedChances
 * relies on it for the board before and after each turn.
 */
#include "match/match_record.h"

#include <algorithm>

namespace gw {

namespace {

// A character's position is its six-bit value, so reordering would make stored texts decode to
// other bytes. The array also holds a terminating zero, which is why the lookup stops at 64
// entries.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string toBase64(const std::vector<std::uint8_t>& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < in.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint32_t>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<std::uint32_t>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= in[i + 2];
        // A short last group gets one character more than it has bytes, without padding: one byte
        // left gives 2 characters, two give 3, three or more give 4.
        const std::size_t chars = std::min<std::size_t>(4, in.size() - i + 1);
        for (std::size_t k = 0; k < chars; ++k) out += kAlphabet[(v >> (18 - 6 * k)) & 63];
    }
    return out;
}

// Any character outside the alphabet, including '=' and white space, rejects the whole text. Bits
// left at the end that do not fill a byte are dropped: 2 characters carry 12 bits, giving one byte
// and 4 unused bits.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view in) {
    std::vector<std::uint8_t> out;
    std::uint32_t v = 0;
    int bits = 0;
    for (char ch : in) {
        const char* p = std::find(kAlphabet, kAlphabet + 64, ch);
        if (p == kAlphabet + 64) return std::nullopt;
        // Old bits are never cleared; they shift out at the top of the unsigned value. At most 12
        // bits are pending at once, so none still needed is lost.
        v = (v << 6) | static_cast<std::uint32_t>(p - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((v >> bits) & 0xFF));
        }
    }
    return out;
}

// Writes seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02. Zero still takes one byte.
void putVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

// Reads past the end return 0 and clear ok, which stays cleared, so a caller may do several reads
// and check once. It refers to the bytes without owning them; they must outlive it.
struct Reader {
    const std::vector<std::uint8_t>& in;
    std::size_t at = 0;
    bool ok = true;
    std::uint8_t byte() {
        if (at >= in.size()) {
            ok = false;
            return 0;
        }
        return in[at++];
    }
    // A cut-off number can still return a value, because the missing byte reads as 0 and ends the
    // loop; only ok tells. Ten bytes that all announce another one also fail.
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64 && ok; shift += 7) {
            const std::uint8_t b = byte();
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
};

// Boards hold at most 36 cards and ids fit six bits beside the two bits of the slot.
constexpr int kMaxCards = 64;

}  // namespace

std::string MatchRecord::Encode() const {
    std::vector<std::uint8_t> out;
    out.push_back(kVersion);
    out.push_back(static_cast<std::uint8_t>(difficulty));
    out.push_back(static_cast<std::uint8_t>(players));
    // Bits 0 and 1 hold the slot and bit 2 the online flag: slot 2 online is stored as 6.
    out.push_back(static_cast<std::uint8_t>((localSlot & 3) | (online ? 4 : 0)));
    out.insert(out.end(), seats.begin(), seats.end());
    // Pictures are stored once per set, in set order; each card names set and place in it.
    const int n = static_cast<int>(std::min(sets.size(), pictures.size()));
    int setCount = 0;
    for (int i = 0; i < n; ++i)
        setCount = std::max(setCount, sets[static_cast<std::size_t>(i)] + 1);
    std::vector<std::string> table(static_cast<std::size_t>(3 * setCount));
    // A card's place is its order of appearance within its set. Sets {1, 0, 1} give places 0, 0, 1
    // and the card codes 3, 0, 4. Set numbers index these tables, so they must not be negative.
    std::vector<int> place(static_cast<std::size_t>(n), 0);
    std::vector<int> filled(static_cast<std::size_t>(setCount), 0);
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<std::size_t>(sets[static_cast<std::size_t>(i)]);
        const int k = std::min(filled[s]++, 2);
        place[static_cast<std::size_t>(i)] = k;
        table[3 * s + static_cast<std::size_t>(k)] = pictures[static_cast<std::size_t>(i)];
    }
    putVarint(out, static_cast<std::uint64_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(3 * sets[static_cast<std::size_t>(i)] +
                                                place[static_cast<std::size_t>(i)]));
    // The bar separates the pictures and is not escaped, so a picture name must not contain one,
    // or Decode would split it and shift the later entries.
    std::string joined;
    for (std::size_t k = 0; k < table.size(); ++k) {
        if (k) joined += '|';
        joined += table[k];
    }
    putVarint(out, joined.size());
    out.insert(out.end(), joined.begin(), joined.end());
    putVarint(out, turns.size());
    long long last = 0;
    for (const Turn& t : turns) {
        // The slot takes the top two bits and the card the lower six: slot 2 with card 5 is stored
        // as 133.
        out.push_back(static_cast<std::uint8_t>(((t.slot & 3) << 6) | (t.card & 63)));
        // Times are stored as steps from the latest time so far, which keeps them short. A time
        // that runs backwards becomes a step of 0: 150, 400, 390 is stored as 150, 250, 0 and read
        // back as 150, 400, 400.
        putVarint(out, static_cast<std::uint64_t>(std::max(0LL, t.hundredths - last)));
        last = std::max(last, t.hundredths);
    }
    return toBase64(out);
}

std::optional<MatchRecord> MatchRecord::Decode(std::string_view text) {
    const auto bytes = fromBase64(text);
    if (!bytes || bytes->empty()) return std::nullopt;
    Reader r{*bytes};
    if (r.byte() != kVersion) return std::nullopt;
    MatchRecord m;
    m.difficulty = r.byte();
    m.players = r.byte();
    const std::uint8_t local = r.byte();
    m.localSlot = local & 3;
    m.online = (local & 4) != 0;
    for (auto& s : m.seats) s = r.byte();
    const std::uint64_t n = r.varint();
    if (!r.ok || n > kMaxCards) return std::nullopt;
    std::vector<int> codes;
    for (std::uint64_t i = 0; i < n; ++i) codes.push_back(r.byte());
    const std::uint64_t len = r.varint();
    // Comparing with the bytes that remain, rather than adding len to the position, keeps a huge
    // length from wrapping round and passing. The range copied next depends on this check.
    if (!r.ok || len > bytes->size() - std::min(bytes->size(), r.at)) return std::nullopt;
    const std::string joined(bytes->begin() + static_cast<std::ptrdiff_t>(r.at),
                             bytes->begin() + static_cast<std::ptrdiff_t>(r.at + len));
    r.at += len;
    std::vector<std::string> table;
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = joined.find('|', from);
        table.push_back(joined.substr(from, bar == std::string::npos ? bar : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    for (int code : codes) {
        // Code 4 means set 1, place 1; the same number indexes the picture table directly, so it
        // must lie within the table.
        if (static_cast<std::size_t>(code) >= table.size()) return std::nullopt;
        m.sets.push_back(code / 3);
        m.pictures.push_back(table[static_cast<std::size_t>(code)]);
    }
    const std::uint64_t count = r.varint();
    // Each turn takes at least two bytes, so a count above the total size cannot be genuine and is
    // refused before the loop.
    if (!r.ok || count > bytes->size()) return std::nullopt;
    long long clock = 0;
    for (std::uint64_t i = 0; i < count && r.ok; ++i) {
        const std::uint8_t b = r.byte();
        clock += static_cast<long long>(r.varint());
        const int card = b & 63;
        if (card >= static_cast<int>(n)) return std::nullopt;
        m.turns.push_back({b >> 6, card, clock});
    }
    // Bytes left over are refused as well as missing ones.
    if (!r.ok || r.at != bytes->size()) return std::nullopt;
    return m;
}

ReplayState Replay(const MatchRecord& record, int upTo) {
    const std::size_t n = record.sets.size();
    ReplayState st;
    st.found.assign(n, false);
    st.faceUp.assign(n, false);
    const std::size_t end = upTo < 0
                                ? record.turns.size()
                                : std::min(record.turns.size(), static_cast<std::size_t>(upTo));
    // Three cards that do not match stay face up until the next card turn arrives, so a replay
    // stopped right after them still shows them.
    auto coverTurn = [&] {
        for (int c : st.turnCards) st.faceUp[static_cast<std::size_t>(c)] = false;
        st.turnCards.clear();
    };
    for (std::size_t i = 0; i < end; ++i) {
        const MatchRecord::Turn& t = record.turns[i];
        const auto card = static_cast<std::size_t>(t.card);
        // Another player's card ends a turn left short (a skipped or removed player).
        if (t.slot != st.slot || st.turnCards.size() == 3) coverTurn();
        st.slot = t.slot;
        // An unknown, found or already open card is skipped, which also guarantees that turnCards
        // holds three different cards. The turn change above has taken effect by then.
        if (card >= n || st.found[card] || st.faceUp[card]) continue;
        st.faceUp[card] = true;
        st.turnCards.push_back(t.card);
        if (st.turnCards.size() < 3) continue;
        ++st.attempts;
        const int set = record.sets[card];
        if (std::all_of(st.turnCards.begin(), st.turnCards.end(),
                        [&](int c) { return record.sets[static_cast<std::size_t>(c)] == set; })) {
            for (int c : st.turnCards) {
                st.found[static_cast<std::size_t>(c)] = true;
                st.faceUp[static_cast<std::size_t>(c)] = false;
            }
            st.score[static_cast<std::size_t>(t.slot & 3)] += 300;
            st.turnCards.clear();
        }
    }
    return st;
}

// What counts as seen is every card turned by any player before the turn began. Cards are marked
// only after the turn is judged, so one first shown during it is no missed chance.
std::vector<MissedChance> FindMissedChances(const MatchRecord& record) {
    const std::size_t n = record.sets.size();
    std::vector<bool> seen(n, false);
    std::vector<MissedChance> out;
    std::size_t i = 0;
    while (i < record.turns.size()) {
        // One turn: up to three cards of one player.
        const int slot = record.turns[i].slot;
        std::size_t j = i;
        while (j < record.turns.size() && j - i < 3 && record.turns[j].slot == slot) ++j;
        const ReplayState before = Replay(record, static_cast<int>(i));
        std::optional<MissedChance> chance;
        int setCount = 0;
        for (int s : record.sets) setCount = std::max(setCount, s + 1);
        // The lowest-numbered complete set wins, so a turn reports at most one chance even when
        // several triples were known.
        for (int s = 0; s < setCount && !chance; ++s) {
            std::vector<int> cards;
            for (std::size_t c = 0; c < n; ++c) {
                if (record.sets[c] == s && seen[c] && !before.found[c])
                    cards.push_back(static_cast<int>(c));
            }
            if (cards.size() == 3)
                chance = MissedChance{static_cast<int>(i), slot, {cards[0], cards[1], cards[2]}};
        }
        // A rise in the player's score means some triple was taken, not necessarily the known one;
        // either way nothing was missed.
        const ReplayState after = Replay(record, static_cast<int>(j));
        const bool took = after.score[static_cast<std::size_t>(slot & 3)] >
                          before.score[static_cast<std::size_t>(slot & 3)];
        if (chance && !took) out.push_back(*chance);
        for (std::size_t k = i; k < j; ++k) {
            const auto c = static_cast<std::size_t>(record.turns[k].card);
            if (c < n) seen[c] = true;
        }
        i = j;
    }
    return out;
}

// localSlot and online are left out of the comparison, since localSlot belongs to the device that
// made the record.
std::optional<RecordDifference> CompareRecords(const MatchRecord& a, const MatchRecord& b) {
    if (a.sets != b.sets || a.pictures != b.pictures)
        return RecordDifference{-1, "the dealt boards differ"};
    if (a.players != b.players || a.seats != b.seats || a.difficulty != b.difficulty)
        return RecordDifference{-1, "the seats or the board size differ"};
    const std::size_t common = std::min(a.turns.size(), b.turns.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto& x = a.turns[i];
        const auto& y = b.turns[i];
        if (x.slot != y.slot || x.card != y.card) {
            return RecordDifference{static_cast<int>(i),
                                    "slot " + std::to_string(x.slot) + " card " +
                                        std::to_string(x.card) + " against slot " +
                                        std::to_string(y.slot) + " card " + std::to_string(y.card)};
        }
    }
    // Reached only when all shared turns agree; the index is the first turn that just one record
    // has, so 5 turns against 7 gives 5.
    if (a.turns.size() != b.turns.size()) {
        return RecordDifference{static_cast<int>(common),
                                "one record ends after " + std::to_string(common) + " card turns"};
    }
    return std::nullopt;
}

}  // namespace gw

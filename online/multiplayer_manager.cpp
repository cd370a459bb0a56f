/*
 * Carries lobby and match messages between the devices of a room, and vets arriving ones before
 * acting on them. The static senders go through SendVia and Send, which hand a named argument list
 * to the network service and, for ToAll and ToAllBuffered, also run it on this device. An arriving
 * call enters at Receive, is looked up by name in one table, and must pass its signature, slot
 * range and sender rule before its handler checks the values and calls the linked objects. Claims
 * of missed messages are held as evidence until a match state taken later confirms or refutes
 * them.
 */
#include "online/multiplayer_manager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <functional>
#include <map>

#include "engine/scene.h"
#include "match/match_clock.h"
#include "match/settings.h"
#include "online/call_senders.h"
#include "online/launch_manager.h"
#include "online/online_links.h"
#include "text/translator.h"

namespace gw {

using namespace online_names;

// ---------------------------------------------------------------------------------------
// List forms
// ---------------------------------------------------------------------------------------

int ReadCommaForm(const std::string& s, std::array<int, 63>& out) {
    // Parsing works on a copy, so a refused list leaves out untouched. A shorter list that reads
    // well keeps the caller's earlier values in the places it does not reach, so the returned
    // count tells how many are new.
    std::array<int, 63> parsed = out;
    std::string pending;
    int n = 0;
    // A number is stored when the character after it is met, and whatever is not a digit counts as
    // a separator. "12,7,3," returns 3, but "12,7,3" returns 2 because nothing closes the last
    // number.
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            if (pending.size() >= 9) return -1;  // no draw is that large; an int would overflow
            pending += c;
            continue;
        }
        if (pending.empty()) continue;  // two separators in a row carry no number
        // A 64th number refuses the whole list instead of writing past the array.
        if (n >= static_cast<int>(parsed.size())) return -1;
        parsed[n++] = std::stoi(pending);
        pending.clear();
    }
    out = parsed;
    return n;
}

// The last number gets a comma too, which ReadCommaForm needs to count it: {4, 17} becomes
// "4,17,". The form suits numbers from zero up, since the reader takes a minus for a separator and
// would lose the sign.
std::string CommaForm(const std::vector<int>& numbers) {
    std::string s;
    for (int v : numbers) s += std::to_string(v) + ",";
    return s;
}

// Unlike the comma form, this one carries negative numbers: {12, -1} becomes "12|-1|" and
// ReadBarForm gives both back. Numbers of more than nine characters, sign included, are written
// here but refused by the reader.
std::string BarForm(const std::vector<int>& numbers) {
    std::string s;
    for (int v : numbers) s += std::to_string(v) + "|";
    return s;
}

// Stricter than ReadCommaForm: one stray character fails the whole text, and out is replaced only
// when all of it reads well. Empty text is a valid list of no numbers, so callers that need a
// fixed count must check the size themselves.
bool ReadBarForm(const std::string& s, std::vector<int>& out) {
    std::vector<int> parsed;
    std::string pending;
    for (char c : s) {
        if (c == '|') {
            // std::stoi throws on an empty string or a lone minus, so "||" and "-|" are turned
            // away before it is called.
            if (pending.empty() || pending == "-") return false;
            parsed.push_back(std::stoi(pending));
            pending.clear();
        } else if ((c >= '0' && c <= '9') || (c == '-' && pending.empty())) {
            // The nine characters include a minus, so values run from -99999999 to 999999999 and
            // fit an int.
            if (pending.size() >= 9) return false;
            pending += c;
        } else {
            return false;
        }
    }
    // Characters after the last bar mean an item was never closed: "12|5" is refused rather than
    // read as a list of 12 alone.
    if (!pending.empty()) return false;
    out = std::move(parsed);
    return true;
}

// ---------------------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------------------

namespace {

namespace mc = match_clock;

// The argument types of a message: i int, b bool, s string.
struct Args {
    // The accessors check nothing themselves: std::get throws on a wrong type and args[k] has no
    // bounds check. They rely on matches having accepted the call, and an optional argument needs
    // a look at args.size() first. The call is held by reference, so an Args must not outlive it.
    const NetCall& call;
    int i(size_t k) const { return std::get<std::int32_t>(call.args[k]); }
    bool b(size_t k) const { return std::get<bool>(call.args[k]); }
    const std::string& s(size_t k) const { return std::get<std::string>(call.args[k]); }
};

// A '?' in a signature: the arguments after it may be left off (a device of an older
// build sends fewer).
bool matches(const NetCall& call, std::string_view signature) {
    // The '?' is taken out of the type list and its position becomes the least number of
    // arguments. "iii?i" turns into "iiii" with least 3, so three or four integers pass, while two
    // or five do not.
    std::string types(signature);
    size_t least = types.size();
    if (const size_t at = types.find('?'); at != std::string::npos) {
        types.erase(at, 1);
        least = at;
    }
    if (call.args.size() < least || call.args.size() > types.size()) return false;
    for (size_t k = 0; k < call.args.size(); ++k) {
        const NetValue& v = call.args[k];
        // Types must agree exactly, with no conversion: a bool does not pass for an int. The
        // handlers' unchecked std::get calls depend on this.
        const bool ok = (types[k] == 'i' && std::holds_alternative<std::int32_t>(v)) ||
                        (types[k] == 'b' && std::holds_alternative<bool>(v)) ||
                        (types[k] == 's' && std::holds_alternative<std::string>(v));
        if (!ok) return false;
    }
    return true;
}

// Slots index arrays of four, so this is the widest range a slot may have. Lobby messages use it,
// because the player count of a match may not be settled yet.
bool isSlot(int v) { return v >= 0 && v <= 3; }
// A slot of the match being played: below the player count.
bool isMatchSlot(int v) { return v >= 0 && v < std::min(Settings::players, 4); }
// Product numbers come in blocks of a million: block 2 runs from 2000000 to 2999999. isIndex
// covers the numbers below the first full million.
bool inBlock(int v, int block) { return v >= block * 1000000 && v < (block + 1) * 1000000; }
bool isIndex(int v) { return v >= 0 && v < 1000000; }
// Measured against this device's own running clock, so the accepted range moves along with the
// match. It is a coarse test; handlers apply the narrower ahead and stale rules after it.
bool isClock(int t) { return mc::IsNear(t, Settings::timerCountGame, mc::kClockWindow); }
bool isCardTurnCount(int n) {
    return n >= 0 && mc::IsNear(n, Settings::memosAufgedeckt, mc::kCountWindow);
}
constexpr size_t kMaxNameBytes = 64;
constexpr size_t kMaxListBytes = 1024;
constexpr int kMaxCards = 63;
// 63 / 3 is 21, times 300 gives 6300 as the highest score a match state may carry.
constexpr int kMaxScore = kMaxCards / 3 * 300;
// The chat packs that exist: five of six phrases.
constexpr int kFirstChatPack = 4000000, kChatPacks = 5, kChatPhrases = 6;

std::string cutAtZeroWidthSpace(const std::string& s) {
    const size_t at = s.find("\u200B");
    return at == std::string::npos ? s : s.substr(0, at);
}

// Built by receive for a single call and made of references, so a handler must not keep it. The
// roles in room are a snapshot from before the handler ran, and do not follow changes the handler
// makes to the settings or the turn.
struct Context {
    MultiplayerManager& mm;
    OnlineLinks& links;
    Scene& scene;
    const RoomRoles& room;
};

// Each handler returns false when it drops the call; the reason goes to the log.
using Handler = std::function<bool(Context&, const Args&)>;
// The signature is a view, which works because the table is filled from string literals. slotArg
// must point at an 'i' that stands before any '?', since receive reads that argument without
// asking whether it was sent.
struct Entry {
    std::string_view signature;
    Sender sender;
    int slotArg;  // the argument naming the slot the sender rule looks at; -1 for none
    Handler handle;
};
using Table = std::map<std::string, Entry, std::less<>>;

// The result is false on purpose, so a handler can log the reason and refuse the call in one
// return statement.
bool drop(const NetCall& call, std::string_view why) {
    spdlog::info("online: '{}' from actor {} dropped: {}", call.name, call.senderActor, why);
    return false;
}

// A call that says this device has missed messages starts a reconnection. Whether it did
// shows in the state taken; a sender whose word once proved nothing is not taken at its word
// again in this room (a guest could stop the match once a turn). Clocks and card counts are
// judged apart: clocks may drift between honest devices, card counts never do.
using Evidence = MultiplayerManager::Evidence;
bool distrusted(Context& c, const Args& a, Evidence kind) {
    // Doubt is kept per kind and per actor: a sender who was wrong about the clock may still be
    // believed about card turns.
    if (!c.mm.doubted[static_cast<size_t>(kind)].contains(a.call.senderActor)) return false;
    // drop returns false, so its negation makes this function answer true. The refusal is already
    // logged by then, and the caller just has to stop.
    return !drop(a.call, "says messages were missed; its last such call proved nothing");
}
// Every such call while the reconnection runs is judged by the state it ends with.
void noteEvidence(Context& c, const Args& a, Evidence kind) {
    // Nothing is recorded unless a reconnection is running, so callers must start it, or let the
    // match start it, before they call this. Otherwise the claim would wait in the list with no
    // state on its way to judge it.
    if (c.links.match->isReconnecting()) c.mm.evidence.push_back({a.call.senderActor, kind});
}

// A carried clock ahead of this device's: the sign of missed messages when the device that
// drives the turn in play sent it. From anyone else it proves nothing, and is dropped.
bool aheadOfTheClock(Context& c, const Args& a, int slot) {
    // Two conditions have to hold: the message concerns the slot in turn, and its sender is the
    // device allowed to drive that slot. Each way out of this function returns false, so the tick
    // or skip that led here is not applied.
    if (slot == c.room.inTurn && MaySend(Sender::DriverOfSlot, c.room, a.call.senderActor, slot)) {
        // The doubt is checked before the reconnection starts, so a sender already proved wrong
        // about clocks cannot stop the match with another such call.
        if (distrusted(c, a, Evidence::clock)) return false;
        // This has to come before noteEvidence, which records a claim only while the match is
        // reconnecting.
        c.links.match->StartReconnecting();
        noteEvidence(c, a, Evidence::clock);
        return drop(a.call, "ahead of the clock: reconnecting");
    }
    return drop(a.call, "ahead of the clock, not from the turn in play");
}

// ---- Lobby (the master's choices, and every player's avatar and level) ----

void addLobby(Table& t) {
    // The map's insert keeps the first entry for a name, so a second handler under the same name
    // would be ignored without a sign. Names and argument orders here must agree with the static
    // senders further down.
    t.insert({"GameSizeChanged", {"i", Sender::Master, -1, [](Context& c, const Args& a) {
                                      if (a.i(0) < 1 || a.i(0) > 4)
                                          return drop(a.call, "size out of range");
                                      c.links.lobby->ChangeGameSizeButtons(a.i(0));
                                      return true;
                                  }}});
    t.insert({"KIAnzahlChanged", {"i", Sender::Master, -1, [](Context& c, const Args& a) {
                                      if (a.i(0) < 0 || a.i(0) > 3)
                                          return drop(a.call, "count out of range");
                                      c.links.lobby->ChangeKIPlayer(a.i(0));
                                      return true;
                                  }}});
    t.insert({"AddKIPlayer", {"i", Sender::Master, -1, [](Context& c, const Args& a) {
                                  if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
                                  c.links.lobby->AddKI(a.i(0));
                                  return true;
                              }}});
    t.insert({"RemoveKIPlayer", {"i", Sender::Master, -1, [](Context& c, const Args& a) {
                                     if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
                                     c.links.lobby->RemovePlayer(a.i(0));
                                     return true;
                                 }}});
    // The name's limit counts bytes, not letters: 64 bytes of UTF-8 hold fewer than 64 characters
    // once accents or other scripts are used.
    t.insert({"PlayerNameChanged", {"is", Sender::Master, -1, [](Context& c, const Args& a) {
                                        if (!isSlot(a.i(0)))
                                            return drop(a.call, "slot out of range");
                                        if (a.s(1).size() > kMaxNameBytes)
                                            return drop(a.call, "name too long");
                                        c.links.lobby->ChangePlayersNameTxt(a.i(0), a.s(1));
                                        return true;
                                    }}});
    t.insert({"KIDifficultyChanged", {"ii", Sender::Master, -1, [](Context& c, const Args& a) {
                                          if (!isSlot(a.i(0)))
                                              return drop(a.call, "slot out of range");
                                          if (a.i(1) < 1 || a.i(1) > 4)
                                              return drop(a.call, "strength out of range");
                                          c.links.lobby->ChangeKIDificulty(a.i(0), a.i(1));
                                          return true;
                                      }}});
    // Slot argument 0 needs no range check here: receive has already limited it to 0 to 3 and
    // checked that the sender may speak for it. The same holds for SendPlayersLevel.
    t.insert({"SendAvatarPic", {"ii", Sender::OwnSlot, 0, [](Context& c, const Args& a) {
                                    if (!inBlock(a.i(1), 2))
                                        return drop(a.call, "not an avatar product");
                                    c.links.lobby->ReceivePlayersAvatarImage(a.i(0), a.i(1));
                                    return true;
                                }}});
    t.insert({"SendPlayersLevel", {"ii", Sender::OwnSlot, 0, [](Context& c, const Args& a) {
                                       if (a.i(1) < 1 || a.i(1) > 9999)
                                           return drop(a.call, "level out of range");
                                       c.links.lobby->ReveicePlayersLevel(a.i(0), a.i(1));
                                       return true;
                                   }}});
    // isIndex bounds the number but does not tell whether such a card back exists on this device.
    // The background and memo pack messages below are checked the same way.
    t.insert({"SendMemoBackcard", {"i", Sender::Master, -1, [](Context& c, const Args& a) {
                                       if (!isIndex(a.i(0)))
                                           return drop(a.call, "card back out of range");
                                       c.links.lobby->ReceiveMemoBackcards(a.i(0));
                                       return true;
                                   }}});
    t.insert({"SendBackgroundImage", {"i", Sender::Master, -1, [](Context& c, const Args& a) {
                                          if (!isIndex(a.i(0)))
                                              return drop(a.call, "background out of range");
                                          c.links.lobby->RefreshBackgroundImages(a.i(0));
                                          return true;
                                      }}});
    t.insert({"ChangeRandomNormalMemos", {"b", Sender::Master, -1, [](Context& c, const Args& a) {
                                              c.links.lobby->ReceiveRandomNormalMemos(a.b(0));
                                              return true;
                                          }}});
    t.insert({"SendMemoPack", {"i", Sender::Master, -1, [](Context& c, const Args& a) {
                                   if (!isIndex(a.i(0)))
                                       return drop(a.call, "memo pack out of range");
                                   c.links.lobby->ReceiveMemoPack(a.i(0));
                                   return true;
                               }}});
}

// ---- The master's start, and slot 0's deal ----

void addStart(Table& t) {
    t.insert({"ReceiveGameSettings", {"ii", Sender::Master, -1, [](Context&, const Args& a) {
                                          if (a.i(1) < 1 || a.i(1) > 4)
                                              return drop(a.call, "player count out of range");
                                          // The player count bounds isMatchSlot and the list
                                          // lengths of a match state, so it must not change while
                                          // a match runs.
                                          if (Settings::onlineGameHasAlreadyStarted)
                                              return drop(a.call, "a match is running");
                                          // Messages count difficulty from 1 and the settings from
                                          // 0: a 3 becomes SetDifficulty(2). A value outside 1 to
                                          // 4 does not drop the call; the difficulty stays as it
                                          // was and the player count is still taken.
                                          if (a.i(0) >= 1 && a.i(0) <= 4)
                                              Settings::SetDifficulty(a.i(0) - 1);
                                          Settings::players = a.i(1);
                                          return true;
                                      }}});
    t.insert({"ReceivePlayerNamen", {"ssss", Sender::Master, -1, [](Context&, const Args& a) {
                                         // The lengths are checked in a loop of their own, so one
                                         // name that is too long leaves the four stored names
                                         // unchanged instead of half replaced. ReceiveKIDifficults
                                         // uses the same two passes.
                                         for (size_t k = 0; k < 4; ++k)
                                             if (a.s(k).size() > kMaxNameBytes)
                                                 return drop(a.call, "name too long");
                                         for (size_t k = 0; k < 4; ++k)
                                             Settings::playerNamen[k] = cutAtZeroWidthSpace(a.s(k));
                                         return true;
                                     }}});
    t.insert({"ReceiveBoolIsKI", {"bbbb", Sender::Master, -1, [](Context&, const Args& a) {
                                      if (Settings::onlineGameHasAlreadyStarted)
                                          return drop(a.call, "a match is running");
                                      for (size_t k = 0; k < 4; ++k) Settings::isKI[k] = a.b(k);
                                      return true;
                                  }}});
    t.insert({"ReceiveKIDifficults", {"iiii", Sender::Master, -1, [](Context&, const Args& a) {
                                          for (size_t k = 0; k < 4; ++k)
                                              if (a.i(k) < 1 || a.i(k) > 4)
                                                  return drop(a.call, "strength out of range");
                                          for (size_t k = 0; k < 4; ++k)
                                              Settings::kiDifficulties[k] = a.i(k);
                                          return true;
                                      }}});
    t.insert({"StartGame", {"", Sender::Master, -1, [](Context& c, const Args& a) {
                                if (Settings::onlineGameHasAlreadyStarted)
                                    return drop(a.call, "a match is running");
                                // A reconnection still waits for the state of a match, so a start
                                // arriving meanwhile is refused rather than run alongside it.
                                if (c.links.match->isReconnecting())
                                    return drop(a.call, "reconnecting");
                                c.links.lobby->StartOnlineMatch();
                                return true;
                            }}});
    // The deal's three messages share their clock rule.
    const auto dealt = [](const Args& a, Context& c, int clockArg) {
        // A deal is refused during a reconnection, then if its clock does not belong near this
        // match, then if it lies too far behind. The last test uses kDealBehind, the deal's own
        // limit, where ticks use kTickBehind. clockArg tells which argument holds the clock.
        if (c.links.match->isReconnecting()) return drop(a.call, "reconnecting");
        if (!isClock(a.i(static_cast<size_t>(clockArg))))
            return drop(a.call, "not a clock of this match");
        if (mc::IsStale(a.i(static_cast<size_t>(clockArg)), Settings::timerCountGame,
                        mc::kDealBehind))
            return drop(a.call, "stale");
        return true;
    };
    t.insert({"GetOnlineRandomTurnZaehler",
              {"ii", Sender::SlotZero, -1, [dealt](Context& c, const Args& a) {
                   // The shared rule is captured by value because the table keeps this handler
                   // long after addStart has returned and its local lambda is gone.
                   if (!dealt(a, c, 1)) return false;
                   if (!isMatchSlot(a.i(0))) return drop(a.call, "slot out of range");
                   c.links.match->SetOnlinePlayerTurnZaehler(a.i(0));
                   return true;
               }}});
    t.insert({"GetRCount", {"si", Sender::SlotZero, -1, [dealt](Context& c, const Args& a) {
                                if (!dealt(a, c, 1)) return false;
                                // The length test comes first, so an oversized text is never
                                // parsed. The list is read straight into the member: a refused one
                                // leaves the earlier draws in place, and a shorter one replaces
                                // just the first entries.
                                if (a.s(0).size() > kMaxListBytes ||
                                    ReadCommaForm(a.s(0), c.mm.rCounts) < 0)
                                    return drop(a.call, "not a list of draws");
                                c.links.match->SetOnlineRCounts(c.mm.rCounts);
                                return true;
                            }}});
    t.insert({"GetMemories", {"si", Sender::SlotZero, -1, [dealt](Context& c, const Args& a) {
                                  if (!dealt(a, c, 1)) return false;
                                  if (a.s(0).size() > kMaxListBytes ||
                                      ReadCommaForm(a.s(0), c.mm.memoriePicsIndexer) < 0)
                                      return drop(a.call, "not a list of draws");
                                  c.links.match->SetOnlineMemorieIndexers(c.mm.memoriePicsIndexer);
                                  // When new cards are being waited for, this message sets the
                                  // rematch off. The indexers are handed to the match first, so
                                  // they are in place when StartRematch runs.
                                  if (Settings::erwartetNeueKarten) c.links.result->StartRematch();
                                  return true;
                              }}});
}

// ---- Turns: card turns, ticks, skips, the chat ----

void addTurns(Table& t) {
    t.insert({"DeckeAufMemory", {"iiii", Sender::DriverOfSlot, 1, [](Context& c, const Args& a) {
                                     const int id = a.i(0), p = a.i(1), seq = a.i(2);
                                     const int cards = c.links.match->cardCount();
                                     // While the match reports no cards, the limit falls back to
                                     // kMaxCards, which allows ids 0 to 62.
                                     if (id < 0 || id >= (cards > 0 ? cards : kMaxCards))
                                         return drop(a.call, "card out of range");
                                     if (!isMatchSlot(p)) return drop(a.call, "slot out of range");
                                     if (!isCardTurnCount(seq))
                                         return drop(a.call, "not a card turn of this match");
                                     if (!isClock(a.i(3)))
                                         return drop(a.call, "not a clock of this match");
                                     // The sender's count of card turns is compared with the local
                                     // one. Being ahead by the kCardTurnsAhead rule means that
                                     // turns were missed here, which is believed only for the slot
                                     // in turn and from a sender not yet doubted.
                                     const bool ahead = mc::IsAhead(seq, Settings::memosAufgedeckt,
                                                                    mc::kCardTurnsAhead);
                                     if (ahead && p != c.room.inTurn)
                                         return drop(a.call,
                                                     "card turns ahead, not from the turn in play");
                                     if (ahead && distrusted(c, a, Evidence::cardTurns))
                                         return false;
                                     // A card turn that is ahead still goes to the match, which
                                     // decides what to do with it. The claim is noted afterwards,
                                     // because noteEvidence has to see whether a reconnection is
                                     // running by then.
                                     c.links.match->DeckeAufMemory(id, p, seq, a.i(3));
                                     if (ahead) noteEvidence(c, a, Evidence::cardTurns);
                                     return true;
                                 }}});
    t.insert({"PleaseSynchronise", {"ii", Sender::Anyone, -1, [](Context& c, const Args& a) {
                                        // The sender rule gets no slot for this message, so
                                        // receive has not checked the argument and the handler
                                        // must do it.
                                        if (!isMatchSlot(a.i(0)))
                                            return drop(a.call, "slot out of range");
                                        if (!isCardTurnCount(a.i(1)))
                                            return drop(a.call, "not a card turn of this match");
                                        // Ahead here means any higher count, even by one: with 12
                                        // card turns applied, a 13 is a claim that one was missed.
                                        // It is worked out before the match acts on the call.
                                        const bool ahead = a.i(1) > Settings::memosAufgedeckt;
                                        if (ahead && distrusted(c, a, Evidence::cardTurns))
                                            return false;
                                        // Only the slot's driver follows it: judged only
                                        // when it started the reconnection here.
                                        const bool was = c.links.match->isReconnecting();
                                        // The earlier reconnection state is read just before this
                                        // call. Without it, a sender could be judged for a
                                        // reconnection that somebody else had caused.
                                        c.links.match->PleaseSynchronise(a.i(0), a.i(1));
                                        if (ahead && !was) noteEvidence(c, a, Evidence::cardTurns);
                                        return true;
                                    }}});
    t.insert({"ReduceTimer", {"ii", Sender::DriverOfSlot, 1, [](Context& c, const Args& a) {
                                  const int clock = a.i(0), p = a.i(1);
                                  // The clock is about to be replaced by a state from another
                                  // device, so a tick applied now would be lost or judged against
                                  // the wrong clock.
                                  if (c.links.match->isSynchronising() ||
                                      c.links.match->isReconnecting())
                                      return drop(a.call, "synchronising");
                                  if (!isMatchSlot(p)) return drop(a.call, "slot out of range");
                                  if (!isClock(clock))
                                      return drop(a.call, "not a clock of this match");
                                  // A tick that is too far ahead is a possible sign of missed
                                  // messages and goes to the reconnection rule, while one that is
                                  // too far behind is merely old and is dropped. Between the two
                                  // limits it is applied.
                                  if (mc::IsAhead(clock, Settings::timerCountGame, mc::kTickAhead))
                                      return aheadOfTheClock(c, a, p);
                                  if (mc::IsStale(clock, Settings::timerCountGame, mc::kTickBehind))
                                      return drop(a.call, "stale");
                                  c.links.match->Reduce_Timer(clock, p);
                                  return true;
                              }}});
    t.insert(
        {"IncreaseTimer", {"i", Sender::DriverInTurn, -1, [](Context& c, const Args& a) {
                               if (c.links.match->isReconnecting())
                                   return drop(a.call, "reconnecting");
                               if (!isClock(a.i(0)))
                                   return drop(a.call, "not a clock of this match");
                               // The clock serves to vet the message and nothing more:
                               // IncreaseTimer takes no argument, so the sender's value is not
                               // copied into this match.
                               if (mc::IsStale(a.i(0), Settings::timerCountGame, mc::kTickBehind))
                                   return drop(a.call, "stale");
                               c.links.match->IncreaseTimer();
                               return true;
                           }}});
    t.insert({"SkipPlayer",
              {"iii?i", Sender::Decider, 0, [](Context& c, const Args& a) {
                   const int p = a.i(0), counter = a.i(1), clock = a.i(2);
                   // Beyond the three: the card turns the sender had applied.
                   const int cardTurns = a.call.args.size() > 3 ? a.i(3) : -1;
                   if (!isMatchSlot(p)) return drop(a.call, "slot out of range");
                   if (!isClock(clock)) return drop(a.call, "not a clock of this match");
                   // The counter tells one skip from another, so it is held against the match's
                   // own skip counter. One from far off belongs to some other match.
                   if (counter < 0 ||
                       !mc::IsNear(counter, c.links.match->skipCounter(), mc::kCountWindow))
                       return drop(a.call, "not a skip of this match");
                   if (cardTurns != -1 && !isCardTurnCount(cardTurns))
                       return drop(a.call, "not a card turn of this match");
                   // While reconnecting the local clock is the one of before the gap:
                   // a skip made meanwhile is ahead of it, and is kept for the state
                   // to come all the same.
                   if (c.links.match->isReconnecting()) {
                       // The skip is kept although the handler reports a drop, so false from
                       // Receive does not mean here that the call had no effect. The ranges were
                       // checked above, so what is kept has already passed them.
                       c.links.match->KeepSkipWhileReconnecting(p, counter, clock, cardTurns);
                       return drop(a.call, "reconnecting");
                   }
                   // The skipped slot p is passed on as the slot in question: a skip that is ahead
                   // starts a reconnection only if p is in turn and the sender may drive it.
                   if (mc::IsAhead(clock, Settings::timerCountGame, mc::kTickAhead))
                       return aheadOfTheClock(c, a, p);
                   // Clocks drift apart between devices; the card turns say the same
                   // everywhere.
                   if (cardTurns < 0 &&
                       mc::IsStale(clock, Settings::timerCountGame, mc::kTickBehind))
                       return drop(a.call, "stale");
                   // Asked last, after the clock rules. A skip for a slot whose turn has already
                   // passed ends here, so a repeated one does not move the turn a second time.
                   if (p != c.links.match->playerInTurn()) return drop(a.call, "not in turn");
                   c.links.match->SkipPlayer(p, counter, clock, cardTurns);
                   return true;
               }}});
    t.insert({"SendChat",
              {"iii", Sender::OwnSlot, 0, [](Context& c, const Args& a) {
                   // Packs 4000000 to 4000004 pass, and phrases 0 to 5 within them.
                   if (a.i(1) < kFirstChatPack || a.i(1) >= kFirstChatPack + kChatPacks)
                       return drop(a.call, "not a chat pack");
                   if (a.i(2) < 0 || a.i(2) >= kChatPhrases)
                       return drop(a.call, "phrase out of range");
                   // A phrase the room keeps would be said again to everyone who
                   // enters later.
                   if (a.call.target != NetTarget::ToAll && a.call.target != NetTarget::ToOthers)
                       return drop(a.call, "a phrase the room keeps");
                   // The actor number goes along with the slot, so the chat gets the real sender
                   // and not just the slot the message names.
                   c.links.chat->ReceiveChat(a.call.senderActor, a.i(0), a.i(1), a.i(2));
                   return true;
               }}});
}

// ---- Resynchronisation ----

// The lists of a match state: bar forms of the board's cards, a score and a removal flag per
// slot of the match, at most three cards open.
bool readsAsMatchState(const Args& a, int cards) {
    // The argument numbers follow the order in which GetSyncData sends the fields: 5 memosRight, 6
    // playerScores, 7 sPlayerTimeOut, 8 sMemosAufgedeckt, and 12 to 14 the three queMemo texts.
    // The player count is clamped to 1 to 4, so an unset count still gives a usable limit.
    const size_t players = static_cast<size_t>(std::clamp(Settings::players, 1, 4));
    const auto isCard = [cards](int id) { return id >= 0 && id < (cards > 0 ? cards : kMaxCards); };
    // Lengths are checked before any parsing. For arguments 12 to 14 this is the whole test; their
    // contents are not read here.
    for (size_t k : {5u, 6u, 7u, 8u, 12u, 13u, 14u})
        if (a.s(k).size() > kMaxListBytes) return false;
    std::vector<int> v;
    if (!ReadBarForm(a.s(5), v) || !std::all_of(v.begin(), v.end(), isCard)) return false;
    if (!ReadBarForm(a.s(6), v) || v.size() > players) return false;
    for (int score : v)
        if (score < 0 || score > kMaxScore) return false;
    // The flags are one character per slot without separators, so "010" marks the second of three
    // players. Fewer flags than players are accepted.
    if (a.s(7).size() > players) return false;
    for (char ch : a.s(7))
        if (ch != '0' && ch != '1') return false;
    if (!ReadBarForm(a.s(8), v) || v.size() > 3) return false;
    // An open card may be given as -1, which is allowed in this list but not among the cards of
    // argument 5.
    for (int id : v)
        if (id != -1 && !isCard(id)) return false;
    return true;
}

void addSync(Table& t) {
    t.insert({"RequestedSyncData", {"iii", Sender::OwnSlot, 0, [](Context& c, const Args& a) {
                                        if (!isMatchSlot(a.i(0)))
                                            return drop(a.call, "slot out of range");
                                        if (!isClock(a.i(1)))
                                            return drop(a.call, "not a clock of this match");
                                        // The series count keeps a request left from an earlier
                                        // match from being answered with the state of the present
                                        // one.
                                        if (!mc::IsSeriesCount(a.i(2), Settings::gameCount))
                                            return drop(a.call, "older match");
                                        // Slot and clock go back inside the answer as
                                        // requestedPlayer and requestedTime, where GetSyncData
                                        // checks them as arguments 10 and 11.
                                        c.links.match->SendSyncData(a.i(0), a.i(1));
                                        return true;
                                    }}});
    t.insert(
        {"GetSyncData",
         {"iiiiissssiiisss?s", Sender::StateAnswerer, 10, [](Context& c, const Args& a) {
              // A state is taken only by a device that is waiting for one. Answers go out to all
              // the others in the room, so devices in step with the match receive them too and
              // must leave them alone.
              if (!c.links.match->isSynchronising()) return drop(a.call, "not synchronising");
              if (!isMatchSlot(a.i(0)) || !isMatchSlot(a.i(10)))
                  return drop(a.call, "slot out of range");
              // The three counts nest: the turns of this game cannot exceed those of the series,
              // and one round has 0 to 3. With 20 in total, 8 this game and 2 this round pass,
              // while 21 this game does not.
              if (!isCardTurnCount(a.i(1)) || a.i(2) < 0 || a.i(2) > a.i(1) || a.i(3) < 0 ||
                  a.i(3) > 3)
                  return drop(a.call, "not card turns of this match");
              if (a.i(4) < -1 || a.i(4) > 10) return drop(a.call, "turn time out of range");
              if (!isClock(a.i(9)) || !isClock(a.i(11)))
                  return drop(a.call, "not a clock of this match");
              if (mc::IsStale(a.i(9), Settings::timerCountGame, mc::kTickBehind))
                  return drop(a.call, "stale");
              if (!readsAsMatchState(a, c.links.match->cardCount()))
                  return drop(a.call, "not a match state");
              // Fifteen arguments are a state without the turn-timer list, sixteen one with it.
              // Argument 15 may be read only when this is true.
              const bool withTurnTimer = a.call.args.size() > 15;
              if (withTurnTimer) {
                  std::vector<int> timer;
                  if (a.s(15).size() > kMaxListBytes || !ReadBarForm(a.s(15), timer) ||
                      timer.size() != 6)
                      return drop(a.call, "not a turn-timer list");
                  // The list holds six numbers: first the skip counter, which must lie near this
                  // match's own, then five lazy counts from 0 to 5.
                  if (!mc::IsNear(timer[0], c.links.match->skipCounter(), mc::kCountWindow))
                      return drop(a.call, "not a skip of this match");
                  for (size_t k = 1; k < 6; ++k)
                      if (timer[k] < 0 || timer[k] > 5) return drop(a.call, "not a lazy count");
              }
              // The values are placed by position, so the order must stay that of SyncData's
              // fields and of the argument list in the GetSyncData sender. Swapping two integers
              // would still compile and pass the signature.
              SyncData d{a.i(0),  a.i(1),  a.i(2),  a.i(3),
                         a.i(4),  a.s(5),  a.s(6),  a.s(7),
                         a.s(8),  a.i(9),  a.i(10), a.i(11),
                         a.s(12), a.s(13), a.s(14), withTurnTimer ? a.s(15) : std::string()};
              // Both are read before ReceiveSyncData, which may overwrite them. Compared
              // afterwards, the state would be measured against itself and no claim could be
              // proved.
              const int turnsHere = Settings::memosAufgedeckt, clockHere = Settings::timerCountGame;
              c.links.match->ReceiveSyncData(d);
              // If the match is still reconnecting, this state was not taken, and the evidence
              // stays in the list for the next one.
              if (!c.links.match->isReconnecting()) {
                  // Taken: did this device miss what the calls that sent it here said?
                  for (const auto& [actor, kind] : c.mm.evidence) {
                      // A claim about the clock is proved if the state's clock is ahead of the old
                      // local one, a claim about card turns if the state has more of them. With 12
                      // turns here, a state with 14 clears the sender, and one with 12 puts the
                      // sender among the doubted.
                      const bool missed = kind == Evidence::clock
                                              ? mc::IsAhead(d.timerCount, clockHere, mc::kTickAhead)
                                              : d.memosAufgedeckt > turnsHere;
                      if (missed) continue;
                      spdlog::warn("online: actor {} said messages were missed; none were", actor);
                      c.mm.doubted[static_cast<size_t>(kind)].insert(actor);
                  }
                  // One accepted state settles the claims gathered so far. Left in the list, they
                  // would be judged again by a later state they had nothing to do with.
                  c.mm.evidence.clear();
              }
              return true;
          }}});
}

// ---- Rematch and leaving ----

void addEnd(Table& t) {
    t.insert({"PlayerWantsRematch", {"ii", Sender::OwnSlot, 0, [](Context& c, const Args& a) {
                                         if (!isMatchSlot(a.i(0)))
                                             return drop(a.call, "slot out of range");
                                         if (!mc::IsSeriesCount(a.i(1), Settings::gameCount))
                                             return drop(a.call, "not a game of this series");
                                         c.links.result->PlayerStartedRematching(a.i(0));
                                         return true;
                                     }}});
    t.insert({"Rematch", {"i", Sender::SlotZero, -1, [](Context& c, const Args& a) {
                              if (!mc::IsSeriesCount(a.i(0), Settings::gameCount))
                                  return drop(a.call, "not a game of this series");
                              // Only slot 0 raises the count, so an equal one is a copy of the
                              // start this device has followed already (a rejoin replays the
                              // room's buffer).
                              if (a.i(0) == Settings::gameCount)
                                  return drop(a.call, "rematch already started");
                              // The count is raised before the result screen is called, so a
                              // second copy of this message meets an equal count above and is
                              // dropped.
                              Settings::gameCount = a.i(0);
                              // The two calls part a player who has asked for the rematch, and
                              // goes along into it, from one who has not and is just told that it
                              // started.
                              if (!c.links.result->hasAskedForRematch())
                                  c.links.result->RematchJustStarted();
                              else
                                  c.links.result->Rematch();
                              return true;
                          }}});
    t.insert({"PlayerExitedGame", {"i", Sender::OwnSlot, 0, [](Context& c, const Args& a) {
                                       const int p = a.i(0);
                                       // The player is removed before isMatchFinished is asked, so
                                       // the answer already takes the departure into account. The
                                       // slot is 0 to 3 through receive's check, which the index
                                       // into playerNamen relies on.
                                       c.links.match->RemovePlayer(p);
                                       if (!c.links.match->isMatchFinished() ||
                                           Settings::gameMode == Settings::friends) {
                                           const Translator& tr = *c.links.translator;
                                           c.links.screens->ShowMessage(
                                               tr.Translate("Player") + " \"" +
                                                   Settings::playerNamen[static_cast<size_t>(p)] +
                                                   "\" " + tr.TranslateMelde("left room!"),
                                               false);
                                       }
                                       c.links.result->PlayerExitedGame(p);
                                       return true;
                                   }}});
    t.insert({"RemovePlayerAfterTime", {"ii", Sender::Master, -1, [](Context& c, const Args& a) {
                                            const int p = a.i(0);
                                            if (!isMatchSlot(p))
                                                return drop(a.call, "slot out of range");
                                            // An exact match is required, where the rematch
                                            // messages use IsSeriesCount: a removal meant for
                                            // another game of the series must not touch this one.
                                            if (a.i(1) != Settings::gameCount)
                                                return drop(a.call, "another game of the series");
                                            // The room itself says whether the player left.
                                            if (c.room.present[static_cast<size_t>(p)])
                                                return drop(a.call, "the player is in the room");
                                            c.links.match->RemovePlayerAfterTime(p);
                                            return true;
                                        }}});
}

const Table& handlers() {
    // Built once, on the first call, and shared by all endpoints afterwards. The handlers
    // therefore keep no state of their own and get everything that varies through Context.
    static const Table table = [] {
        Table t;
        addLobby(t);
        addStart(t);
        addTurns(t);
        addSync(t);
        addEnd(t);
        return t;
    }();
    return table;
}

}  // namespace

RoomRoles MultiplayerManager::roomRoles() const {
    RoomRoles r;
    r.isKI = Settings::isKI;
    LaunchManager* lm = launch();
    // Without a LaunchManager only the isKI flags are filled in; the other roles keep their
    // defaults.
    if (!lm) return r;
    r.master = lm->MasterActor();
    const std::vector<NetPlayer> list = lm->PlayerList();
    // A match keeps the slots it started with; the lobby's are the room's list as it stands.
    if (Settings::onlineGameHasAlreadyStarted) {
        // Slots must not shift when somebody leaves during a match. If the second of three players
        // goes, the room's list moves the third up by one, but the stored actor numbers keep that
        // player in the old slot.
        r.slotActor = Settings::actorNumbers;
    } else {
        for (size_t k = 0; k < list.size() && k < 4; ++k) r.slotActor[k] = list[k].actor;
    }
    // A slot counts as present if its actor is in the room's list and active there. Actor 0 stands
    // for a slot without a device and is never present.
    for (size_t s = 0; s < 4; ++s)
        for (const NetPlayer& p : list)
            if (r.slotActor[s] != 0 && p.actor == r.slotActor[s] && p.active) r.present[s] = true;
    r.inTurn = lm->links.match->playerInTurn();
    return r;
}

// The entry for calls from the network: the sender rule is applied. Send uses receive directly for
// this device's own copy.
bool MultiplayerManager::Receive(const NetCall& call) { return receive(call, true); }

bool MultiplayerManager::receive(const NetCall& call, bool fromTheRoom) {
    const auto& table = handlers();
    auto it = table.find(call.name);
    if (it == table.end()) return drop(call, "unknown message");
    const Entry& e = it->second;
    // This has to precede the reading of the slot argument: it guarantees that the argument exists
    // and holds an int, without which the std::get below could throw.
    if (!matches(call, e.signature)) return drop(call, "wrong arguments");
    const RoomRoles room = roomRoles();
    const int slot =
        e.slotArg >= 0 ? std::get<std::int32_t>(call.args[static_cast<size_t>(e.slotArg)]) : -1;
    // MaySend is given the slot, and handlers use it as an index, so it must be within 0 to 3
    // before either sees it.
    if (e.slotArg >= 0 && !isSlot(slot)) return drop(call, "slot out of range");
    // This device's own ToAll runs at once: its screens allowed the choice already.
    if (fromTheRoom && !MaySend(e.sender, room, call.senderActor, slot))
        return drop(call, fmt::format("only {} may send it", toString(e.sender)));
    LaunchManager* lm = launch();
    static OnlineLinks fallback;  // an endpoint without a LaunchManager (tools) changes nothing
    // The roles are passed on from the same snapshot the sender rule was checked with, so the rule
    // and the handler judge the call by the same room.
    Context c{*this, lm ? lm->links : fallback, scene(), room};
    return e.handle(c, Args{call});
}

// ---------------------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------------------

bool MultiplayerManager::Send(NetTarget target, const std::string& name,
                              std::vector<NetValue> args) {
    LaunchManager* lm = launch();
    // The targets that go by way of the server are not run here. For those, this device acts when
    // the call comes back through Receive, in the same order as the others and under the sender
    // rule.
    const bool runsHere = target == NetTarget::ToAll || target == NetTarget::ToAllBuffered;
    NetCall local;
    if (runsHere) {
        local.senderActor = lm && lm->service ? lm->service->localActor() : 0;
        // The target is copied along because handlers may ask for it: SendChat refuses phrases
        // whose target is not ToAll or ToOthers, and would drop this device's own otherwise.
        local.target = target;
        local.name = name;
        // This has to be a copy, as args is moved into raiseCall below.
        local.args = args;
    }
    bool sent = false;
    if (lm && lm->service && lm->service->inRoom())
        sent = lm->service->raiseCall(target, name, std::move(args));
    // The local run comes after the call has been raised, so messages the handler sends in turn
    // follow this one on the network. A drop by the handler is logged but does not change the
    // result of Send.
    if (runsHere) receive(local, false);
    // True does not prove that the network took the call: ToAll and ToAllBuffered give true even
    // outside a room, because they ran here.
    return sent || runsHere;
}

MultiplayerManager* MultiplayerManager::of(Scene& scene) {
    // A room has one endpoint at a time: the one found last is kept while it is still the
    // scene's (leaving a room clears its tag at once), so a send or a call looks it up once.
    static Ref<MultiplayerManager> found;
    // A remembered endpoint has to pass all these tests, since it may belong to another scene, be
    // destroyed, have lost its tag or be inactive. Otherwise the search below replaces it, with
    // null if nothing is found, and the next call searches again.
    if (MultiplayerManager* mm = found.get();
        mm && &mm->scene() == &scene && !mm->gameObject().isDestroyed() &&
        mm->gameObject().tag() == kMultiplayerManagerTag && mm->gameObject().activeInHierarchy())
        return mm;
    GameObject* obj = scene.findWithTag(kMultiplayerManagerTag);
    MultiplayerManager* mm = obj ? obj->getComponent<MultiplayerManager>() : nullptr;
    found = mm;
    return mm;
}

bool MultiplayerManager::SendVia(Scene& scene, NetTarget target, const std::string& name,
                                 std::vector<NetValue> args) {
    MultiplayerManager* mm = of(scene);
    // Without an endpoint nothing is sent and nothing runs here, not even a ToAll, so a caller
    // that relies on the local run must look at the result.
    if (!mm) return false;
    return mm->Send(target, name, std::move(args));
}

namespace {
using T = NetTarget;
// Names the integer type outright, so the value is stored as the std::int32_t that matches looks
// for behind an 'i'.
NetValue I(int v) { return static_cast<std::int32_t>(v); }
}  // namespace

// In this and the following senders, the name and the order and types of the arguments must agree
// with the table entry of that name; a mismatch shows only as a dropped call on the receiving
// side. With toAll the change also runs here, otherwise the caller has to make it itself.
bool MultiplayerManager::GameSizeChanged(Scene& s, int size, bool toAll) {
    return SendVia(s, toAll ? T::ToAll : T::ToOthers, "GameSizeChanged", {I(size)});
}
bool MultiplayerManager::KIAnzahlChanged(Scene& s, int anzahl) {
    return SendVia(s, T::ToOthers, "KIAnzahlChanged", {I(anzahl)});
}
bool MultiplayerManager::AddKIPlayer(Scene& s, int player) {
    return SendVia(s, T::ToOthers, "AddKIPlayer", {I(player)});
}
bool MultiplayerManager::RemoveKIPlayer(Scene& s, int player) {
    return SendVia(s, T::ToOthers, "RemoveKIPlayer", {I(player)});
}
bool MultiplayerManager::PlayerNameChanged(Scene& s, int number, const std::string& name,
                                           bool toAll) {
    return SendVia(s, toAll ? T::ToAll : T::ToOthers, "PlayerNameChanged", {I(number), name});
}
bool MultiplayerManager::KIDifficultyChanged(Scene& s, int number, int difficulty, bool toAll) {
    return SendVia(s, toAll ? T::ToAll : T::ToOthers, "KIDifficultyChanged",
                   {I(number), I(difficulty)});
}
bool MultiplayerManager::SendAvatarPic(Scene& s, int p, int avatarNr) {
    return SendVia(s, T::ToAll, "SendAvatarPic", {I(p), I(avatarNr)});
}
bool MultiplayerManager::SendPlayersLevel(Scene& s, int p, int level) {
    // Buffered, so a player who enters the room later still learns the levels sent before. The
    // memo pack is kept in the same way.
    return SendVia(s, T::ToOthersBuffered, "SendPlayersLevel", {I(p), I(level)});
}
bool MultiplayerManager::SendMemoBackcard(Scene& s, int backCard) {
    return SendVia(s, T::ToAll, "SendMemoBackcard", {I(backCard)});
}
bool MultiplayerManager::SendBackgroundImage(Scene& s, int background) {
    return SendVia(s, T::ToAll, "SendBackgroundImage", {I(background)});
}
bool MultiplayerManager::ChangeRandomNormalMemos(Scene& s, bool isRandom) {
    return SendVia(s, T::ToOthers, "ChangeRandomNormalMemos", {isRandom});
}
bool MultiplayerManager::SendMemoPack(Scene& s, int memoPack) {
    return SendVia(s, T::ToOthersBuffered, "SendMemoPack", {I(memoPack)});
}
// ToAll runs the handler on the master as well, so its own settings pass the same range checks as
// everyone else's. The names, KI flags and KI strengths below work alike.
bool MultiplayerManager::ReceiveGameSettings(Scene& s, int difficulty, int players) {
    return SendVia(s, T::ToAll, "ReceiveGameSettings", {I(difficulty), I(players)});
}
bool MultiplayerManager::ReceivePlayerNamen(Scene& s, const std::array<std::string, 4>& n) {
    return SendVia(s, T::ToAll, "ReceivePlayerNamen", {n[0], n[1], n[2], n[3]});
}
bool MultiplayerManager::ReceiveBoolIsKI(Scene& s, const std::array<bool, 4>& k) {
    return SendVia(s, T::ToAll, "ReceiveBoolIsKI", {k[0], k[1], k[2], k[3]});
}
bool MultiplayerManager::ReceiveKIDifficults(Scene& s, const std::array<int, 4>& d) {
    return SendVia(s, T::ToAll, "ReceiveKIDifficults", {I(d[0]), I(d[1]), I(d[2]), I(d[3])});
}
bool MultiplayerManager::StartGame(Scene& s) {
    // The master's own start does not come from this call, since ToOthersBuffered runs nothing on
    // the sending device.
    return SendVia(s, T::ToOthersBuffered, "StartGame", {});
}
bool MultiplayerManager::GetOnlineRandomTurnZaehler(Scene& s, int r, int timerCount) {
    return SendVia(s, T::ToOthersBuffered, "GetOnlineRandomTurnZaehler", {I(r), I(timerCount)});
}
// The text must come from CommaForm or end in a comma like it, or the receiver misses the last
// number. The same goes for GetMemories.
bool MultiplayerManager::GetRCount(Scene& s, const std::string& commaForm, int timerCount) {
    return SendVia(s, T::ToOthersBuffered, "GetRCount", {commaForm, I(timerCount)});
}
bool MultiplayerManager::GetMemories(Scene& s, const std::string& commaForm, int timerCount) {
    return SendVia(s, T::ToOthersBuffered, "GetMemories", {commaForm, I(timerCount)});
}
bool MultiplayerManager::DeckeAufMemory(Scene& s, int id, int pTurn, int memosAufgedeckt,
                                        int timerCount) {
    // This device turns the card by this message only when the call comes back from the server, so
    // the card turns reach the devices in one common order. The count and the clock are what
    // receivers use to notice a gap.
    return SendVia(s, T::ToAllViaServerBuffered, "DeckeAufMemory",
                   {I(id), I(pTurn), I(memosAufgedeckt), I(timerCount)});
}
bool MultiplayerManager::PleaseSynchronise(Scene& s, int p, int memosAufgedeckt) {
    return SendVia(s, T::ToAll, "PleaseSynchronise", {I(p), I(memosAufgedeckt)});
}
bool MultiplayerManager::ReduceTimer(Scene& s, int timerCount, int pTurn) {
    return SendVia(s, T::ToAllViaServerBuffered, "ReduceTimer", {I(timerCount), I(pTurn)});
}
bool MultiplayerManager::IncreaseTimer(Scene& s, int timerCount) {
    return SendVia(s, T::ToAllViaServerBuffered, "IncreaseTimer", {I(timerCount)});
}
bool MultiplayerManager::SkipPlayer(Scene& s, int oldPlayer, int skippedPlayerCounter,
                                    int timerCount, int cardTurns) {
    // The card turns are always sent, though the table marks them optional. Passing -1 makes
    // receivers treat the skip as one without them and apply the stale rule to its clock.
    return SendVia(s, T::ToAllViaServerBuffered, "SkipPlayer",
                   {I(oldPlayer), I(skippedPlayerCounter), I(timerCount), I(cardTurns)});
}
bool MultiplayerManager::SendChat(Scene& s, int p, int productNr, int chatNr) {
    return SendVia(s, T::ToAll, "SendChat", {I(p), I(productNr), I(chatNr)});
}
bool MultiplayerManager::RequestedSyncData(Scene& s, int requestedPlayer, int requestedTime,
                                           int gameCount) {
    return SendVia(s, T::ToOthers, "RequestedSyncData",
                   {I(requestedPlayer), I(requestedTime), I(gameCount)});
}
bool MultiplayerManager::GetSyncData(Scene& s, const SyncData& d) {
    // The turn-timer text always goes along as the sixteenth argument, so it must read as a bar
    // form of six numbers; receivers drop the whole state otherwise. The fields must stay in the
    // order in which the GetSyncData handler reads them.
    return SendVia(s, T::ToOthers, "GetSyncData",
                   {I(d.p_Turn), I(d.memosAufgedeckt), I(d.memosAufgedecktThisGame),
                    I(d.memosAufgedecktThisRound), I(d.timerRound), d.memosRight, d.playerScores,
                    d.sPlayerTimeOut, d.sMemosAufgedeckt, I(d.timerCount), I(d.requestedPlayer),
                    I(d.requestedTime), d.queMemo, d.queMemo_ID, d.queMemo_PTurn, d.turnTimer});
}
bool MultiplayerManager::PlayerWantsRematch(Scene& s, int player, int gameCounter, bool kept) {
    // With kept, the room holds the wish for later arrivals and the handler also runs here.
    // Without it, only the others hear of it and the caller must update its own result screen.
    return SendVia(s, kept ? T::ToAllBuffered : T::ToOthers, "PlayerWantsRematch",
                   {I(player), I(gameCounter)});
}
bool MultiplayerManager::Rematch(Scene& s, int gameCounter) {
    // Slot 0's own Settings::gameCount is not raised by this call, as the handler does not run on
    // the sending device.
    return SendVia(s, T::ToOthersBuffered, "Rematch", {I(gameCounter)});
}
bool MultiplayerManager::PlayerExitedGame(Scene& s, int p) {
    return SendVia(s, T::ToOthersBuffered, "PlayerExitedGame", {I(p)});
}
bool MultiplayerManager::RemovePlayerAfterTime(Scene& s, int slot, int gameCount) {
    // Going by way of the server means the master's device also checks on arrival whether the
    // player is back in the room, and keeps the player if so.
    return SendVia(s, T::ToAllViaServerBuffered, "RemovePlayerAfterTime", {I(slot), I(gameCount)});
}

// ---------------------------------------------------------------------------------------
// Component
// ---------------------------------------------------------------------------------------

void MultiplayerManager::awake() { launch_ = LaunchManager::of(scene()); }

LaunchManager* MultiplayerManager::launch() const {
    // Looked up again as long as none is known, so an endpoint that woke before the LaunchManager
    // existed still finds it later. The result may be null, and callers here test for that.
    if (!launch_) launch_ = LaunchManager::of(scene());
    return launch_.get();
}

}  // namespace gw

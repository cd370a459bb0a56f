/*
 * Turns game actions into named room messages and incoming messages back into calls on the lobby,
 * match, result, chat and screens. A sender packs typed arguments and passes them through SendVia
 * and Send to the network service. Receive finds the name in a table, compares the arguments with
 * the entry's signature and runs its handler, which checks values before acting. Handlers judge
 * staleness against Settings::timerCountGame or Settings::gameCount, so both must be current when
 * a call arrives. Sender and table entry must agree on name, argument order and types.
 */
#include "online/multiplayer_manager.h"

#include <spdlog/spdlog.h>

#include <functional>
#include <map>

#include "engine/scene.h"
#include "match/settings.h"
#include "online/launch_manager.h"
#include "online/online_links.h"
#include "text/translator.h"

namespace gw {

using namespace online_names;

// ---------------------------------------------------------------------------------------
// List forms
// ---------------------------------------------------------------------------------------

int ReadCommaForm(const std::string& s, std::array<int, 63>& out) {
    // Works on a copy, so that a failure halfway leaves the caller's array as it was. The copy
    // starts from the old contents, which is why a list shorter than 63 keeps the old tail.
    std::array<int, 63> parsed = out;
    std::string pending;
    int n = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            if (pending.size() >= 9) return -1;  // no draw is that large; an int would overflow
            pending += c;
            continue;
        }
        if (pending.empty()) continue;  // two separators in a row carry no number
        // Checked before the write: with 63 numbers stored, a 64th fails the whole list instead of
        // running past the array.
        if (n >= static_cast<int>(parsed.size())) return -1;
        // A number is stored only when its separator arrives: "4,0,17," gives 3 numbers, while
        // "4,0,17" gives 2, because the closing 17 is never finished.
        parsed[n++] = std::stoi(pending);
        pending.clear();
    }
    out = parsed;
    return n;
}

// Puts a comma after the last number too, which ReadCommaForm needs to store it: {4, 0, 17}
// becomes "4,0,17,". An empty list becomes an empty string.
std::string CommaForm(const std::vector<int>& numbers) {
    std::string s;
    for (int v : numbers) s += std::to_string(v) + ",";
    return s;
}

// Like the comma form, with the bar closing the last number as well: {3, -1} becomes "3|-1|".
// ReadBarForm refuses a text whose last number is not closed.
std::string BarForm(const std::vector<int>& numbers) {
    std::string s;
    for (int v : numbers) s += std::to_string(v) + "|";
    return s;
}

bool ReadBarForm(const std::string& s, std::vector<int>& out) {
    // Collected apart from `out`, which stays untouched on every false return. An empty text is a
    // valid list of no numbers.
    std::vector<int> parsed;
    std::string pending;
    for (char c : s) {
        if (c == '|') {
            // Both cases must be caught before std::stoi, which throws on text without a digit. So
            // "3||4|" and "-|" are refused, where ReadCommaForm would skip an empty entry.
            if (pending.empty() || pending == "-") return false;
            parsed.push_back(std::stoi(pending));
            pending.clear();
        } else if ((c >= '0' && c <= '9') || (c == '-' && pending.empty())) {
            // The limit counts the minus sign too: nine digits for a positive number, eight for a
            // negative one. Either fits an int, so std::stoi cannot overflow.
            if (pending.size() >= 9) return false;
            pending += c;
        } else {
            return false;
        }
    }
    // Leftover characters mean that the last number has no closing bar, as when a text was cut
    // short: "3|-1" is refused.
    if (!pending.empty()) return false;
    out = std::move(parsed);
    return true;
}

// ---------------------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------------------

namespace {

// The argument types of a message: i int, b bool, s string.
struct Args {
    // Held by reference, so an Args must not outlive its call. The getters check neither index nor
    // presence, and std::get throws on another type; they rely on matches() having accepted the
    // call first. An argument after the '?' may be read only once args.size() shows that it is
    // there.
    const NetCall& call;
    int i(size_t k) const { return std::get<std::int32_t>(call.args[k]); }
    bool b(size_t k) const { return std::get<bool>(call.args[k]); }
    const std::string& s(size_t k) const { return std::get<std::string>(call.args[k]); }
};

// A '?' in a signature: the arguments after it may be left off (a device of an older
// build sends fewer).
bool matches(const NetCall& call, std::string_view signature) {
    // The signature has one letter per argument. "iii?i" becomes the types "iiii" with a least
    // count of 3, so three or four ints pass; without a '?' the count must be exact.
    std::string types(signature);
    size_t least = types.size();
    if (const size_t at = types.find('?'); at != std::string::npos) {
        types.erase(at, 1);
        least = at;
    }
    // The upper bound also protects the loop below, which indexes `types` by argument position.
    if (call.args.size() < least || call.args.size() > types.size()) return false;
    for (size_t k = 0; k < call.args.size(); ++k) {
        const NetValue& v = call.args[k];
        const bool ok = (types[k] == 'i' && std::holds_alternative<std::int32_t>(v)) ||
                        (types[k] == 'b' && std::holds_alternative<bool>(v)) ||
                        (types[k] == 's' && std::holds_alternative<std::string>(v));
        if (!ok) return false;
    }
    return true;
}

// The four player slots, 0 to 3. Handlers use this before a slot number indexes one of the
// four-entry Settings arrays or goes to the lobby or match.
bool isSlot(int v) { return v >= 0 && v <= 3; }
// Product numbers are grouped in blocks of a million: block 2 covers 2000000 to 2999999.
bool inBlock(int v, int block) { return v >= block * 1000000 && v < (block + 1) * 1000000; }
bool isIndex(int v) { return v >= 0 && v < 1000000; }
// Counted in bytes, not in letters, so a name with multi-byte UTF-8 characters reaches the limit
// with fewer than 64 letters.
constexpr size_t kMaxNameBytes = 64;
// Leaves room for a full list of draws: 63 numbers of nine digits, each with its separator, take
// 630 bytes.
constexpr size_t kMaxListBytes = 1024;
// The chat packs that exist: five of six phrases.
constexpr int kFirstChatPack = 4000000, kChatPacks = 5, kChatPhrases = 6;

// Keeps the part before the first zero-width space and returns a text without one whole. The match
// start's names pass through here; the lobby's PlayerNameChanged hands its name on uncut.
std::string cutAtZeroWidthSpace(const std::string& s) {
    const size_t at = s.find("\u200B");
    return at == std::string::npos ? s : s.substr(0, at);
}

// What a handler may reach besides the arguments. Receive builds one per call on its stack, and it
// holds references only, so a handler must not keep it for later.
struct Context {
    MultiplayerManager& mm;
    OnlineLinks& links;
    Scene& scene;
};

// Each handler returns false when it drops the call; the reason goes to the log.
using Handler = std::function<bool(Context&, const Args&)>;
struct Entry {
    // A view, not a copy: it has to point at text that lives as long as the table, as the string
    // literals below do.
    std::string_view signature;
    Handler handle;
};

// Returns false so that a handler can log and leave in one statement, `return drop(...)`. The
// result means "not applied" and not "no effect": some callers start a reconnect or keep a skip
// before dropping.
bool drop(const NetCall& call, std::string_view why) {
    spdlog::info("online: '{}' from actor {} dropped: {}", call.name, call.senderActor, why);
    return false;
}

const std::map<std::string, Entry, std::less<>>& handlers() {
    // Built once, on the first call, and shared by all endpoints; the handlers capture nothing and
    // get their endpoint through Context. The keys are the names that the senders further down
    // pass to SendVia, so renaming one side alone makes receivers drop the message as unknown.
    static const std::map<std::string, Entry, std::less<>> table = {
        // ---- Lobby ----
        {"GameSizeChanged",
         {"i",
          [](Context& c, const Args& a) {
              if (a.i(0) < 1 || a.i(0) > 4) return drop(a.call, "size out of range");
              c.links.lobby->ChangeGameSizeButtons(a.i(0));
              return true;
          }}},
        {"KIAnzahlChanged",
         {"i",
          [](Context& c, const Args& a) {
              if (a.i(0) < 0 || a.i(0) > 3) return drop(a.call, "count out of range");
              c.links.lobby->ChangeKIPlayer(a.i(0));
              return true;
          }}},
        {"AddKIPlayer",
         {"i",
          [](Context& c, const Args& a) {
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              c.links.lobby->AddKI(a.i(0));
              return true;
          }}},
        {"RemoveKIPlayer",
         {"i",
          [](Context& c, const Args& a) {
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              c.links.lobby->RemovePlayer(a.i(0));
              return true;
          }}},
        {"PlayerNameChanged",
         {"is",
          [](Context& c, const Args& a) {
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              if (a.s(1).size() > kMaxNameBytes) return drop(a.call, "name too long");
              c.links.lobby->ChangePlayersNameTxt(a.i(0), a.s(1));
              return true;
          }}},
        {"KIDifficultyChanged",
         {"ii",
          [](Context& c, const Args& a) {
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              if (a.i(1) < 1 || a.i(1) > 4) return drop(a.call, "strength out of range");
              c.links.lobby->ChangeKIDificulty(a.i(0), a.i(1));
              return true;
          }}},
        {"SendAvatarPic",
         {"ii",
          [](Context& c, const Args& a) {
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              // The picture is sent as a product number, so 2000000 to 2999999 pass and a bare
              // index such as 5 is dropped.
              if (!inBlock(a.i(1), 2)) return drop(a.call, "not an avatar product");
              c.links.lobby->ReceivePlayersAvatarImage(a.i(0), a.i(1));
              return true;
          }}},
        {"SendPlayersLevel",
         {"ii",
          [](Context& c, const Args& a) {
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              if (a.i(1) < 1 || a.i(1) > 9999) return drop(a.call, "level out of range");
              c.links.lobby->ReveicePlayersLevel(a.i(0), a.i(1));
              return true;
          }}},
        {"SendMemoBackcard",
         {"i",
          [](Context& c, const Args& a) {
              if (!isIndex(a.i(0))) return drop(a.call, "card back out of range");
              c.links.lobby->ReceiveMemoBackcards(a.i(0));
              return true;
          }}},
        {"SendBackgroundImage",
         {"i",
          [](Context& c, const Args& a) {
              if (!isIndex(a.i(0))) return drop(a.call, "background out of range");
              c.links.lobby->RefreshBackgroundImages(a.i(0));
              return true;
          }}},
        {"ChangeRandomNormalMemos",
         {"b",
          [](Context& c, const Args& a) {
              c.links.lobby->ReceiveRandomNormalMemos(a.b(0));
              return true;
          }}},
        {"SendMemoPack",
         {"i",
          [](Context& c, const Args& a) {
              if (!isIndex(a.i(0))) return drop(a.call, "memo pack out of range");
              c.links.lobby->ReceiveMemoPack(a.i(0));
              return true;
          }}},
        // ---- Start ----
        {"ReceiveGameSettings",
         {"ii",
          [](Context&, const Args& a) {
              if (a.i(1) < 1 || a.i(1) > 4) return drop(a.call, "player count out of range");
              // The message counts difficulties from 1 and the setting from 0: a 3 is stored as 2.
              // A difficulty outside 1 to 4 leaves the setting alone but does not drop the
              // message, so the player count is still taken over.
              if (a.i(0) >= 1 && a.i(0) <= 4) Settings::SetDifficulty(a.i(0) - 1);
              Settings::players = a.i(1);
              return true;
          }}},
        {"ReceivePlayerNamen",
         {"ssss",
          [](Context&, const Args& a) {
              // All four are checked before the first is stored, so a dropped message cannot leave
              // a mix of old and new names.
              for (size_t k = 0; k < 4; ++k)
                  if (a.s(k).size() > kMaxNameBytes) return drop(a.call, "name too long");
              for (size_t k = 0; k < 4; ++k) Settings::playerNamen[k] = cutAtZeroWidthSpace(a.s(k));
              return true;
          }}},
        {"ReceiveBoolIsKI",
         {"bbbb",
          [](Context&, const Args& a) {
              for (size_t k = 0; k < 4; ++k) Settings::isKI[k] = a.b(k);
              return true;
          }}},
        {"ReceiveKIDifficults",
         {"iiii",
          [](Context&, const Args& a) {
              // Check first, then store, as with the names. These strengths keep their range of 1
              // to 4, unlike the game difficulty, which is shifted to start at 0.
              for (size_t k = 0; k < 4; ++k)
                  if (a.i(k) < 1 || a.i(k) > 4) return drop(a.call, "strength out of range");
              for (size_t k = 0; k < 4; ++k) Settings::kiDifficulties[k] = a.i(k);
              return true;
          }}},
        {"StartGame",
         {"",
          [](Context& c, const Args& a) {
              // The start is sent buffered and can therefore reach a device again when it rejoins;
              // a running match or a reconnect under way must not be started over by it.
              if (Settings::onlineGameHasAlreadyStarted) return drop(a.call, "a match is running");
              if (c.links.match->isReconnecting()) return drop(a.call, "reconnecting");
              c.links.lobby->StartOnlineMatch();
              return true;
          }}},
        // ---- Dealing ----
        {"GetOnlineRandomTurnZaehler",
         {"ii",
          [](Context& c, const Args& a) {
              if (c.links.match->isReconnecting()) return drop(a.call, "reconnecting");
              // The dealing messages carry the sender's clock and may lag by up to three: with the
              // local clock at 10, a 7 is still taken and a 6 is stale.
              if (a.i(1) + 3 < Settings::timerCountGame) return drop(a.call, "stale");
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              c.links.match->SetOnlinePlayerTurnZaehler(a.i(0));
              return true;
          }}},
        {"GetRCount",
         {"si",
          [](Context& c, const Args& a) {
              if (c.links.match->isReconnecting()) return drop(a.call, "reconnecting");
              if (a.i(1) + 3 < Settings::timerCountGame) return drop(a.call, "stale");
              // The length is tested before parsing. ReadCommaForm writes straight into the
              // endpoint's array but only on success, so a refused list keeps the previous draws.
              // A short list replaces just the front, and the match below is given all 63 entries.
              if (a.s(0).size() > kMaxListBytes || ReadCommaForm(a.s(0), c.mm.rCounts) < 0)
                  return drop(a.call, "not a list of draws");
              c.links.match->SetOnlineRCounts(c.mm.rCounts);
              return true;
          }}},
        {"GetMemories",
         {"si",
          [](Context& c, const Args& a) {
              if (c.links.match->isReconnecting()) return drop(a.call, "reconnecting");
              if (a.i(1) + 3 < Settings::timerCountGame) return drop(a.call, "stale");
              if (a.s(0).size() > kMaxListBytes ||
                  ReadCommaForm(a.s(0), c.mm.memoriePicsIndexer) < 0)
                  return drop(a.call, "not a list of draws");
              c.links.match->SetOnlineMemorieIndexers(c.mm.memoriePicsIndexer);
              // Must follow the hand-over above: a device that is waiting for new cards starts its
              // rematch here, and by then the match has to hold the new draws.
              if (Settings::erwartetNeueKarten) c.links.result->StartRematch();
              return true;
          }}},
        // ---- Turns ----
        {"DeckeAufMemory",
         {"iiii",
          [](Context& c, const Args& a) {
              // Card ids run from 0 to 62, the same 63 places as in the arrays of draws.
              if (a.i(0) < 0 || a.i(0) >= 63) return drop(a.call, "card out of range");
              if (!isSlot(a.i(1))) return drop(a.call, "slot out of range");
              c.links.match->DeckeAufMemory(a.i(0), a.i(1), a.i(2), a.i(3));
              return true;
          }}},
        {"PleaseSynchronise",
         {"ii",
          [](Context& c, const Args& a) {
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              c.links.match->PleaseSynchronise(a.i(0), a.i(1));
              return true;
          }}},
        {"ReduceTimer",
         {"ii",
          [](Context& c, const Args& a) {
              // The accepted window reaches from one behind the local clock to two ahead. At clock
              // 20, 19 to 22 are applied, 18 is stale, and 23 shows that this device has missed
              // something and starts a reconnect.
              const int t = a.i(0), clock = Settings::timerCountGame;
              // Comes before the comparison with the clock, because a device that is catching up
              // has an outdated one and would otherwise start another reconnect on the next timer
              // message.
              if (c.links.match->isSynchronising() || c.links.match->isReconnecting())
                  return drop(a.call, "synchronising");
              if (!isSlot(a.i(1))) return drop(a.call, "slot out of range");
              if (t > clock + 2) {
                  c.links.match->StartReconnecting();
                  return drop(a.call, "ahead of the clock: reconnecting");
              }
              if (t + 1 < clock) return drop(a.call, "stale");
              c.links.match->Reduce_Timer(t, a.i(1));
              return true;
          }}},
        {"IncreaseTimer",
         {"i",
          [](Context& c, const Args& a) {
              if (c.links.match->isReconnecting()) return drop(a.call, "reconnecting");
              // The number serves this check alone and is not passed on: at clock 20 a 19 still
              // counts, an 18 does not.
              if (a.i(0) + 1 < Settings::timerCountGame) return drop(a.call, "stale");
              c.links.match->IncreaseTimer();
              return true;
          }}},
        {"SkipPlayer",
         {"iii?i",
          [](Context& c, const Args& a) {
              const int t = a.i(2), clock = Settings::timerCountGame;
              // Beyond the three: the card turns the sender had applied (newer devices).
              const int cardTurns = a.call.args.size() > 3 ? a.i(3) : -1;
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              // While reconnecting the local clock is the one of before the gap: a skip made
              // meanwhile is ahead of it, and is kept for the state to come all the same.
              if (c.links.match->isReconnecting()) {
                  c.links.match->KeepSkipWhileReconnecting(a.i(0), a.i(1), t, cardTurns);
                  return drop(a.call, "reconnecting");
              }
              // Applies with or without card turns: at clock 20 a skip stamped 22 goes on, and one
              // stamped 23 starts a reconnect instead of being applied.
              if (clock + 2 < t) {
                  c.links.match->StartReconnecting();
                  return drop(a.call, "ahead of the clock: reconnecting");
              }
              // Clocks drift apart between devices; the card turns say the same everywhere.
              if (cardTurns < 0 && t < clock - 1) return drop(a.call, "stale");
              // Argument 0 names the player being skipped. Once the turn has moved on, a second
              // copy of the same skip no longer fits and ends here, so it does not skip the next
              // player as well.
              if (a.i(0) != c.links.match->playerInTurn()) return drop(a.call, "not in turn");
              c.links.match->SkipPlayer(a.i(0), a.i(1), t, cardTurns);
              return true;
          }}},
        {"SendChat",
         {"iii",
          [](Context& c, const Args& a) {
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              // Valid packs are 4000000 to 4000004, with phrases 0 to 5 in each.
              if (a.i(1) < kFirstChatPack || a.i(1) >= kFirstChatPack + kChatPacks)
                  return drop(a.call, "not a chat pack");
              if (a.i(2) < 0 || a.i(2) >= kChatPhrases) return drop(a.call, "phrase out of range");
              // A phrase the room keeps would be said again to everyone who enters later.
              if (a.call.target != NetTarget::ToAll && a.call.target != NetTarget::ToOthers)
                  return drop(a.call, "a phrase the room keeps");
              c.links.chat->ReceiveChat(a.call.senderActor, a.i(0), a.i(1), a.i(2));
              return true;
          }}},
        // ---- Resynchronisation ----
        {"RequestedSyncData",
         {"iii",
          [](Context& c, const Args& a) {
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              // A request from a match before the current one gets no answer, because the state
              // sent back would belong to a different game.
              if (a.i(2) < Settings::gameCount) return drop(a.call, "older match");
              c.links.match->SendSyncData(a.i(0), a.i(1));
              return true;
          }}},
        {"GetSyncData",
         {"iiiiissssiiisss?s",
          [](Context& c, const Args& a) {
              // The state goes to everyone else in the room, not just to the device that asked;
              // those that are not synchronising must keep their own.
              if (!c.links.match->isSynchronising()) return drop(a.call, "not synchronising");
              if (a.i(9) + 1 < Settings::timerCountGame) return drop(a.call, "stale");
              // Fifteen arguments are required, and a sixteenth holds the turn timer. The flag
              // guards each use of a.s(15) below.
              const bool withTurnTimer = a.call.args.size() > 15;
              for (size_t k : {5u, 6u, 7u, 8u, 12u, 13u, 14u})
                  if (a.s(k).size() > kMaxListBytes) return drop(a.call, "list too long");
              std::vector<int> check;
              // Parsed only to test the form; the results in `check` are overwritten and the texts
              // themselves are handed on. Together with the checks below, this ensures that
              // nothing reaches the match if one of the tested lists is malformed.
              for (size_t k : {5u, 6u, 8u})
                  if (!ReadBarForm(a.s(k), check)) return drop(a.call, "not a bar list");
              // The time-out list has no separators: it is one character per entry, so "0100"
              // passes and "0|1|" does not.
              for (char ch : a.s(7))
                  if (ch != '0' && ch != '1') return drop(a.call, "not a time-out list");
              // The order inside the condition matters: ReadBarForm fills `check`, and only then
              // does its size say how many numbers this list had. Exactly six are needed.
              if (withTurnTimer && (a.s(15).size() > kMaxListBytes ||
                                    !ReadBarForm(a.s(15), check) || check.size() != 6))
                  return drop(a.call, "not a turn-timer list");
              // Filled by position, so the order must stay that of the GetSyncData sender:
              // argument 9 is timerCount, 10 and 11 are the requested player and time. A missing
              // turn timer becomes an empty text.
              SyncData d{a.i(0),  a.i(1),  a.i(2),  a.i(3),
                         a.i(4),  a.s(5),  a.s(6),  a.s(7),
                         a.s(8),  a.i(9),  a.i(10), a.i(11),
                         a.s(12), a.s(13), a.s(14), withTurnTimer ? a.s(15) : std::string()};
              c.links.match->ReceiveSyncData(d);
              return true;
          }}},
        // ---- Rematch and leaving ----
        {"PlayerWantsRematch",
         {"ii",
          [](Context& c, const Args& a) {
              if (!isSlot(a.i(0))) return drop(a.call, "slot out of range");
              if (a.i(1) < Settings::gameCount) return drop(a.call, "older match");
              c.links.result->PlayerStartedRematching(a.i(0));
              return true;
          }}},
        {"Rematch",
         {"i",
          [](Context& c, const Args& a) {
              if (a.i(0) < Settings::gameCount) return drop(a.call, "older match");
              // Only slot 0 raises the count, so an equal one is a copy of the start this
              // device has followed already (a rejoin replays the room's buffer).
              if (a.i(0) == Settings::gameCount) return drop(a.call, "rematch already started");
              // Raised before the result screen is told, so that whatever runs from there sees the
              // new match number. From then on, requests carrying the old number are dropped as
              // "older match". With a count of 2, a 3 is followed, a 2 is a copy and a 1 is older.
              Settings::gameCount = a.i(0);
              if (!c.links.result->hasAskedForRematch())
                  c.links.result->RematchJustStarted();
              else
                  c.links.result->Rematch();
              return true;
          }}},
        {"PlayerExitedGame",
         {"i",
          [](Context& c, const Args& a) {
              const int p = a.i(0);
              if (!isSlot(p)) return drop(a.call, "slot out of range");
              c.links.match->RemovePlayer(p);
              // The notice is left out only when the match is over and the mode is not `friends`.
              // The removal above and the result screen's update below happen in either case.
              if (!c.links.match->isMatchFinished() || Settings::gameMode == Settings::friends) {
                  const Translator& t = *c.links.translator;
                  c.links.screens->ShowMessage(t.Translate("Player") + " \"" +
                                                   Settings::playerNamen[p] + "\" " +
                                                   t.TranslateMelde("left room!"),
                                               false);
              }
              c.links.result->PlayerExitedGame(p);
              return true;
          }}},
    };
    return table;
}

}  // namespace

// The order of the checks is what lets handlers read their arguments without testing them: name
// first, then count and types, then the handler. Messages run locally by Send take the same path
// and can be dropped just the same.
bool MultiplayerManager::Receive(const NetCall& call) {
    const auto& table = handlers();
    auto it = table.find(call.name);
    if (it == table.end()) return drop(call, "unknown message");
    if (!matches(call, it->second.signature)) return drop(call, "wrong arguments");
    LaunchManager* lm = launch();
    static OnlineLinks fallback;  // an endpoint without a LaunchManager (tools) changes nothing
    Context c{*this, lm ? lm->links : fallback, scene()};
    return it->second.handle(c, Args{call});
}

// ---------------------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------------------

bool MultiplayerManager::Send(NetTarget target, const std::string& name,
                              std::vector<NetValue> args) {
    LaunchManager* lm = launch();
    // For these two targets the sender's own device handles the message at once through Receive.
    // The other targets, including ToAllViaServerBuffered for the turn messages, run nothing from
    // here.
    const bool runsHere = target == NetTarget::ToAll || target == NetTarget::ToAllBuffered;
    NetCall local;
    // The copy has to be made before raiseCall, which is given `args` by move; reading them
    // afterwards could find them empty. Without a service the sender counts as actor 0.
    if (runsHere) {
        local.senderActor = lm && lm->service ? lm->service->localActor() : 0;
        local.target = target;
        local.name = name;
        local.args = args;
    }
    bool sent = false;
    if (lm && lm->service && lm->service->inRoom())
        sent = lm->service->raiseCall(target, name, std::move(args));
    if (runsHere) Receive(local);
    // True for a ToAll message even outside a room or when the local handler dropped it, so the
    // result does not prove that another device was reached.
    return sent || runsHere;
}

MultiplayerManager* MultiplayerManager::of(Scene& scene) {
    GameObject* obj = scene.findWithTag(kMultiplayerManagerTag);
    return obj ? obj->getComponent<MultiplayerManager>() : nullptr;
}

bool MultiplayerManager::SendVia(Scene& scene, NetTarget target, const std::string& name,
                                 std::vector<NetValue> args) {
    MultiplayerManager* mm = of(scene);
    if (!mm) return false;
    return mm->Send(target, name, std::move(args));
}

namespace {
using T = NetTarget;
// Gives the value the exact type that matches() looks for under the letter 'i'. Numbers go through
// it, while bools and strings are passed directly.
NetValue I(int v) { return static_cast<std::int32_t>(v); }
}  // namespace

bool MultiplayerManager::GameSizeChanged(Scene& s, int size, bool toAll) {
    // With toAll the sender's own lobby is updated by the handler; otherwise the caller has to
    // change its own display.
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
bool MultiplayerManager::ReceiveGameSettings(Scene& s, int difficulty, int players) {
    // Also writes this device's Settings through the handler, so difficulty is given here as 1 to
    // 4 and ends up stored as 0 to 3.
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
    // Goes to the others only: the calling device has to start its own match. The empty list fits
    // the entry's empty signature.
    return SendVia(s, T::ToOthersBuffered, "StartGame", {});
}
bool MultiplayerManager::GetOnlineRandomTurnZaehler(Scene& s, int r, int timerCount) {
    return SendVia(s, T::ToOthersBuffered, "GetOnlineRandomTurnZaehler", {I(r), I(timerCount)});
}
bool MultiplayerManager::GetRCount(Scene& s, const std::string& commaForm, int timerCount) {
    // The text must be in the comma form, with a separator after the last number and no more than
    // 63 numbers, or receivers drop it or miss the last draw.
    return SendVia(s, T::ToOthersBuffered, "GetRCount", {commaForm, I(timerCount)});
}
bool MultiplayerManager::GetMemories(Scene& s, const std::string& commaForm, int timerCount) {
    return SendVia(s, T::ToOthersBuffered, "GetMemories", {commaForm, I(timerCount)});
}
bool MultiplayerManager::DeckeAufMemory(Scene& s, int id, int pTurn, int memosAufgedeckt,
                                        int timerCount) {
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
    // Sends all four arguments in any case. A negative cardTurns is treated by receivers like one
    // left off, so the clock check then applies.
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
    // The turn timer always goes along, so d.turnTimer must hold six numbers in bar form;
    // receivers refuse the whole state for an empty text, which counts as present with no numbers.
    return SendVia(s, T::ToOthers, "GetSyncData",
                   {I(d.p_Turn), I(d.memosAufgedeckt), I(d.memosAufgedecktThisGame),
                    I(d.memosAufgedecktThisRound), I(d.timerRound), d.memosRight, d.playerScores,
                    d.sPlayerTimeOut, d.sMemosAufgedeckt, I(d.timerCount), I(d.requestedPlayer),
                    I(d.requestedTime), d.queMemo, d.queMemo_ID, d.queMemo_PTurn, d.turnTimer});
}
bool MultiplayerManager::PlayerWantsRematch(Scene& s, int player, int gameCounter) {
    // The handler runs here too, so the player's own wish reaches the local result screen by the
    // same route and is dropped if gameCounter is below Settings::gameCount.
    return SendVia(s, T::ToAllBuffered, "PlayerWantsRematch", {I(player), I(gameCounter)});
}
bool MultiplayerManager::Rematch(Scene& s, int gameCounter) {
    // gameCounter must be higher than the receivers' count, or they take it for a copy or an older
    // match. This device's own Settings::gameCount is not changed by the call.
    return SendVia(s, T::ToOthersBuffered, "Rematch", {I(gameCounter)});
}
bool MultiplayerManager::PlayerExitedGame(Scene& s, int p) {
    return SendVia(s, T::ToOthersBuffered, "PlayerExitedGame", {I(p)});
}

// ---------------------------------------------------------------------------------------
// Component
// ---------------------------------------------------------------------------------------

void MultiplayerManager::awake() { launch_ = LaunchManager::of(scene()); }

LaunchManager* MultiplayerManager::launch() const {
    // Looks again as long as nothing was found, so an endpoint that woke before the LaunchManager
    // existed still finds it later. The cached reference is mutable because this method is const;
    // callers must be ready for a null result.
    if (!launch_) launch_ = LaunchManager::of(scene());
    return launch_.get();
}

}  // namespace gw

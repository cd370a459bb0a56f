// MultiplayerManager: the room's message endpoint. Every remote call of a room passes
// through it: the senders below find the endpoint by its tag (and send nothing without
// one), and Receive checks a call's sender, its arguments and its staleness before handing
// it on to the lobby or the match. Calls from other devices are outside input: a call its
// sender rule does not allow, or with a wrong name, count, type or range, is dropped with a
// log line.
#pragma once

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "online/call_senders.h"
#include "online/net_service.h"

namespace gw {

class LaunchManager;

/// Reads the comma form ("4,0,17,") into `out` from index 0: each number ends at the first
/// character that is not a digit; entries past the last number keep their values. Returns
/// the count read, or -1 (and `out` untouched) when a number is too long or there are more
/// numbers than entries.
int ReadCommaForm(const std::string& s, std::array<int, 63>& out);
/// The comma form and the bar form of a list of numbers.
std::string CommaForm(const std::vector<int>& numbers);
std::string BarForm(const std::vector<int>& numbers);
/// The bar form read back; false for anything that is not numbers each followed by "|".
bool ReadBarForm(const std::string& s, std::vector<int>& out);

class MultiplayerManager : public ComponentOf<MultiplayerManager> {
  public:
    std::string_view typeName() const override { return "MultiplayerManager"; }

    std::array<int, 63> memoriePicsIndexer{};
    std::array<int, 63> rCounts{};
    /// What a call that starts a reconnection says this device missed.
    enum class Evidence { clock, cardTurns };
    /// The senders of such calls during the running reconnection, and on what; per kind, the
    /// actors whose such call proved nothing once: not followed again.
    std::vector<std::pair<int, Evidence>> evidence;
    std::array<std::set<int>, 2> doubted;

    /// Handles one call; false when it was dropped (unknown, malformed, stale).
    bool Receive(const NetCall& call);
    /// Sends through this endpoint; ToAll and ToAllBuffered also run the local handler.
    bool Send(NetTarget target, const std::string& name, std::vector<NetValue> args);

    /// The scene's endpoint (tag "MultiplayerManager"), or nullptr.
    static MultiplayerManager* of(Scene& scene);
    /// Sends through the scene's endpoint; false (nothing sent) when there is none.
    static bool SendVia(Scene& scene, NetTarget target, const std::string& name,
                        std::vector<NetValue> args);

    // ---- The messages, one sender each (lobby, start, dealing, turns, sync, end) ----
    static bool GameSizeChanged(Scene& s, int size, bool toAll);
    static bool KIAnzahlChanged(Scene& s, int anzahl);
    static bool AddKIPlayer(Scene& s, int player);
    static bool RemoveKIPlayer(Scene& s, int player);
    static bool PlayerNameChanged(Scene& s, int number, const std::string& name, bool toAll);
    static bool KIDifficultyChanged(Scene& s, int number, int difficulty, bool toAll);
    static bool SendAvatarPic(Scene& s, int p, int avatarNr);
    static bool SendPlayersLevel(Scene& s, int p, int level);
    static bool SendMemoBackcard(Scene& s, int backCard);
    static bool SendBackgroundImage(Scene& s, int background);
    static bool ChangeRandomNormalMemos(Scene& s, bool isRandom);
    static bool SendMemoPack(Scene& s, int memoPack);
    static bool ReceiveGameSettings(Scene& s, int difficulty, int players);
    static bool ReceivePlayerNamen(Scene& s, const std::array<std::string, 4>& names);
    static bool ReceiveBoolIsKI(Scene& s, const std::array<bool, 4>& isKI);
    static bool ReceiveKIDifficults(Scene& s, const std::array<int, 4>& difficulties);
    static bool StartGame(Scene& s);
    static bool GetOnlineRandomTurnZaehler(Scene& s, int r, int timerCount);
    static bool GetRCount(Scene& s, const std::string& commaForm, int timerCount);
    static bool GetMemories(Scene& s, const std::string& commaForm, int timerCount);
    static bool DeckeAufMemory(Scene& s, int id, int pTurn, int memosAufgedeckt, int timerCount);
    static bool PleaseSynchronise(Scene& s, int p, int memosAufgedeckt);
    static bool ReduceTimer(Scene& s, int timerCount, int pTurn);
    static bool IncreaseTimer(Scene& s, int timerCount);
    static bool SkipPlayer(Scene& s, int oldPlayer, int skippedPlayerCounter, int timerCount,
                           int cardTurns);
    static bool SendChat(Scene& s, int p, int productNr, int chatNr);
    static bool RequestedSyncData(Scene& s, int requestedPlayer, int requestedTime, int gameCount);
    static bool GetSyncData(Scene& s, const struct SyncData& d);
    /// Kept by the room for a player who rejoins; `kept` false: only to the others present
    /// now (a request again, after the full buffer may have refused it).
    static bool PlayerWantsRematch(Scene& s, int player, int gameCounter, bool kept = true);
    static bool Rematch(Scene& s, int gameCounter);
    static bool PlayerExitedGame(Scene& s, int p);
    /// The master: the grace time of a departed slot ran out (every device removes it when
    /// this comes back in the relay's order).
    static bool RemovePlayerAfterTime(Scene& s, int slot, int gameCount);

    void awake() override;

    /// The room's master and slots as this device sees them now.
    RoomRoles roomRoles() const;

  private:
    /// `fromTheRoom`: a call the relay delivered, whose sender rule is checked.
    bool receive(const NetCall& call, bool fromTheRoom);
    LaunchManager* launch() const;
    mutable Ref<LaunchManager> launch_;
};

}  // namespace gw

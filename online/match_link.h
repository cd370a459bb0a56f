// The online match joined to the room: RelayMatchOnline is what the match sends and asks of
// the connection (MatchHooks::online), MatchOnlineLink what the room's messages and events ask
// of the match (OnlineLinks::match). The reconnection and resynchronisation are Resync's, on
// the controller object; both hand them on.
#pragma once

#include "engine/component.h"
#include "match/match_hooks.h"
#include "online/online_links.h"

namespace gw {

class GameController;
class LaunchManager;
class MultiplayerManager;
class PlayerTurnManager;
class Resync;
class Scene;

class RelayMatchOnline : public MatchOnline {
  public:
    explicit RelayMatchOnline(Scene& scene) : scene_(scene) {}

    // ---- Networking service ----
    int LocalPlayerListPosition() override;
    bool IsConnectedAndReady() override;
    bool IsNetworkReachable() override;
    bool HasMultiplayerManager() override;
    void EndMatchInRoom() override;
    void SendDraws(std::string_view rpc, const std::string& text, int timerCountGame) override;
    void SendRandomTurnZaehler(int r) override;
    // ---- Turn messages ----
    void SendDeckeAufMemory(int id, int pTurn, int memosAufgedeckt, int timerCount) override;
    void SendPleaseSynchronise(int p, int memosAufgedeckt) override;
    void SendReduceTimer(int timerCount, int pTurn) override;
    void SendIncreaseTimer(int timerCount) override;
    void SendSkipPlayer(int oldPlayer, int skippedPlayersCounter, int timerCount,
                        int cardTurns) override;
    void SendRemovePlayerAfterTime(int slot) override;
    // ---- The room ----
    bool IsInRoom() override;
    bool IsMasterClient() override;
    void LeaveRoomAfterRemoval() override;
    void ShowMessage(const std::string& text) override;
    // ---- Resynchronisation ----
    bool isSynchronising() override;
    bool isReconnecting() override;
    void StartReconnecting() override;
    bool isCancelingConnection() override;
    void DeactivateLoadingPanel() override;

  protected:
    // Found once and kept while they live: no lookup per message or frame.
    LaunchManager* launch() const;
    Resync* resync() const;
    Scene& scene_;
    mutable Ref<LaunchManager> launch_;
    mutable Ref<Resync> resync_;
};

class MatchOnlineLink : public OnlineMatch {
  public:
    explicit MatchOnlineLink(Scene& scene) : scene_(scene) {}

    // ---- State ----
    bool isOnlineGame() override;
    bool isReconnecting() override;
    bool isSynchronising() override;
    int playerInTurn() override;
    bool isMatchFinished() override;
    int cardCount() override;
    int skipCounter() override;
    // ---- Connection events ----
    void RemovePlayerWithActorNumber(int actor) override;
    void ReAddPlayerWithActorNumber(int actor) override;
    void StartReconnecting() override;
    // ---- Dealing ----
    void SetOnlinePlayerTurnZaehler(int r) override;
    void SetOnlineRCounts(const std::array<int, 63>& rCounts) override;
    void SetOnlineMemorieIndexers(const std::array<int, 63>& indexers) override;
    // ---- Turns ----
    void DeckeAufMemory(int id, int pTurn, int memosAufgedeckt, int timerCount) override;
    void PleaseSynchronise(int p, int memosAufgedeckt) override;
    void Reduce_Timer(int timerCount, int pTurn) override;
    void IncreaseTimer() override;
    void SkipPlayer(int oldPlayer, int skippedPlayerCounter, int timerCount,
                    int cardTurns) override;
    // ---- Resynchronisation ----
    void SendSyncData(int requestedPlayer, int requestedTime) override;
    void KeepSkipWhileReconnecting(int oldPlayer, int skippedPlayerCounter, int timerCount,
                                   int cardTurns) override;
    void ReceiveSyncData(const SyncData& d) override;
    // ---- Leaving ----
    void RemovePlayer(int slot) override;
    void RemovePlayerAfterTime(int slot) override;

  protected:
    // Found once and kept while they live: no lookup per message.
    GameController* gc() const;
    PlayerTurnManager* turnManager() const;
    Resync* resync() const;
    Scene& scene_;
    mutable Ref<GameController> gc_;
    mutable Ref<Resync> resync_;
};

/// Gives the match and the online layer of the main scene these two (after the menus'
/// online wiring made the LaunchManager).
void wireOnlineMatch(Scene& scene, LaunchManager& launch);

}  // namespace gw

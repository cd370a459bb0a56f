// GameController: the match controller on the controller object. Deals the board (packs,
// sets, cards, computer opponents), runs the turns and their evaluation, the scoring, the
// pause around the match-start animation, the clock, the final score and the match end.
// Online branches are written out; the network itself is reached through MatchHooks.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui.h"
#include "match/match_state.h"

namespace gw {

class KI;
class MatchHooks;
class MemoCards;
class MemoController;
class MemoryCard;
class PlayerTurnManager;

class GameController : public ComponentOf<GameController> {
  public:
    std::string_view typeName() const override { return "GameController"; }

    // ---- Board ----
    std::vector<std::string> einzel_Memos_01, einzel_Memos_02, paar_Memos;
    GameObject* memo = nullptr;  ///< card template (inactive, never on the board)
    GameObject* leftSide = nullptr;
    GameObject* rightSide = nullptr;
    GameObject* rightScreenSide = nullptr;
    GameObject* topSide = nullptr;
    GameObject* scoresTopSide = nullptr;  ///< the board's top when score cards are shown above it
    GameObject* bottomSide = nullptr;
    std::array<std::string, 63> allMemos{};
    Vec2 startPos;
    std::vector<int> remainedMemos, selectedMemos;
    float screenSizePercentageX = 0;  ///< card size unit S (world units), set by each deal
    /// A card's size before the deal scales it by S; cards lie 2S apart.
    static constexpr Vec2 kCardSize{1.7f, 1.9f};
    /// The table picture's width to height; it is drawn in that shape whatever its size.
    static constexpr float kTableAspect = 1024.0f / 576.0f;
    /// Per side, the part of the table's width and height that its wooden rim takes, with
    /// a little room: the cards stay on the felt inside it.
    static constexpr Vec2 kFeltInset{0.06f, 0.11f};
    /// Whether the table was last placed upright (an upright screen), with its rim swapped.
    bool tableUpright = false;
    int anzahlX = 0, anzahlY = 0;
    int chooseCount = 12;
    GameObject* KI = nullptr;  ///< computer-opponent template (inactive)
    /// Per slot the computer opponent of this match; empty once removed.
    std::array<Ref<gw::KI>, 4> spieler{};
    bool isOnlineGame = false;
    std::array<int, 63> onlineMemorieIndexers{};
    std::array<int, 63> onlineRCounts{};
    int rCountCounter = 0;
    int myOnlineTurn = 0;

    // ---- Match screen ----
    GameObject* multiplayer_Panel = nullptr;
    std::array<GameObject*, 4> player_Panels{}, player_Scores{}, player_NamesTxt{},
        player_Avatars{};
    GameObject* players_Turn = nullptr;
    GameObject* players_TurnAvatar = nullptr;
    GameObject* topPanel = nullptr;
    std::vector<GameObject*> singlePlayer_Items;
    Text* points_Txt = nullptr;
    Text* versuche_Txt = nullptr;
    Text* timer_Txt = nullptr;
    /// The leave-match question (set in the scene); offline the clock stands while it is open.
    GameObject* reallyExitGamePanel = nullptr;
    /// The felt under the board, placed with the board at each deal.
    GameObject* table = nullptr;

    // ---- Turn state ----
    int currentChosen = 0;
    std::array<int, 3> chosenMemoCardIndexes{};
    std::array<int, 3> chosenMemoCardIDs{-1, -1, -1};
    std::array<std::string, 4> player_Names{"Mirela", "Tobin", "Player 3", "Player 4"};
    std::array<Color, 4> player_Colors{Color(0, 0, 1), Color(1, 0, 0), Color(0, 1, 0),
                                       Color(1, 235 / 255.0f, 4 / 255.0f)};
    int players_Turn_Zaehler = 0;
    bool isMemoryTouchable = false;
    bool isGameFinished = false;
    std::array<bool, 4> timeOutPlayer{};
    bool hasStartedGame = false;
    /// The clock in whole hundredths; `Settings::timer` is derived from it on every tick.
    long long timerHundredths = 0;
    std::array<std::array<int, 3>, 4> zuege{};
    int rightCombo = 0;

    // ---- Deal ----
    void ResetAll();
    void Rematch();
    void StartGame();
    void SelectDifficulty();
    /// Places `table` as large as the board area for this many players allows, centred in
    /// it, lying or upright, whichever shape covers more of the area; its size in world units.
    Vec2 FitTable(int players);
    void SetMemosPack();
    void ChooseRandomMemos();
    void SpawnMemos();
    void SpawnKIs();

    // ---- Turns ----
    void SelectMultiplayer();
    void NextPlayer();
    int GetNextPlayer(int p) const;
    void SetPlayerTo(int p);
    /// The turn display of slot `p`: the top panel's colour, "<name>s Turn" and the avatar.
    void ShowTurn(int p);
    void MemoryCardAufgedeckt(MemoryCard& card);
    void FinishRound(bool isSkipping);
    void HideEverything();
    void AddPoints();
    void AddVersuch();
    void PauseEverything();
    void StartAnimationFinished();
    void StartAnimationFinishedResumeKITurn();

    // ---- Online turns (the other devices replay what the turn's driver sends) ----
    int onlinePlayerTurnZaehler = 0;  ///< the starting slot received from slot 0
    int skippedPlayersCounter = -1;   ///< skips applied; never reset while the scene lives
    int skipPlayer_OldPlayer = -1;
    /// The local device's card requests not yet confirmed: card id, slot, sequence number.
    std::vector<int> waitingCofirmationIDs, waitingCofirmationPlayers, waitingConfirmationMemoCount;

    void OnlineCardAufgedecktRequestConfirmation(int id, int player);
    /// Sends every unconfirmed request again (every 0.25 s until its own copy comes back).
    void SendRequestCardAufgedeckt();
    /// A card request as the server relayed it, on every device (the sender included).
    void DeckeAufMemory(int id, int pTurn, int memosAufgedeckt, int timerCount);
    /// Whether a card turn of slot `p` belongs to the match now: the slot in turn, or the one
    /// that follows once the turn in play has its three cards.
    bool MayTurnCardNow(int p) const;
    /// The turn in play has its three cards or its skip, in the relay's order (some may still
    /// wait in the reveal queue), and they are no triple.
    bool TurnInPlayIsOver() const;
    /// Another device applied more card turns than this one says for slot `p`.
    void PleaseSynchronise(int p, int memosAufgedeckt);
    /// The driver's own request came back: one confirmation.
    void GetRequestMemoCardAufgedeckt(int id, int player);
    void CleanSendingRequestsMemosAufgedeckt();
    void SkipPlayer(int oldPlayer, int skippedCounter, int timerCount);
    void FinishSkippingPlayer();
    /// Takes slot `p` out of the match for good; ends the match when too few humans are left.
    void RemovePlayer(int p);
    /// A player left the room: removed at once after the match, else after a grace time.
    void RemovePlayerWithActorNumber(int actorNumber);
    /// The player came back within the grace time.
    void ReAddPlayerWithActorNumber(int actorNumber);
    /// The grace time of `slot` ran out here (RemovePlayerAfterTime0 ... 3): the master sends
    /// its decision; the others wait for it.
    void GraceTimeOver(int slot);
    /// The master's decision came back in the relay's order: every device removes the slot.
    void RemovePlayerAfterTime(int slot);
    /// Whether this device turns the cards of `p`: its own slot, or slot 0's computer opponents.
    bool DrivesSlot(int p) const;
    /// The one rule of driving: the device of `deviceSlot` drives `p` when it is its own slot,
    /// or when it is slot 0 and `p` a computer opponent.
    static bool Drives(int deviceSlot, int p, const std::array<bool, 4>& isKI);
    /// The turn timer on the same object, or nullptr.
    PlayerTurnManager* turnManager() const;
    static constexpr float kRemovePlayerGraceSeconds = 15;

    // ---- The online match's state (resynchronisation) ----
    /// The match state as this device holds it; while the turn passes, the turn that follows.
    MatchState Snapshot() const;
    /// Stops playing for a reconnection: no touches, no delayed calls, no turn timer and no
    /// card requests; a computer opponent's turn pauses.
    void HaltForReconnection();
    /// Replaces the match state with another device's (the turn, counts, cards, scores,
    /// removed slots, skips, turn time and reveal queue).
    void Restore(const MatchState& state);
    /// Plays on after a restored state: the turn display, a computer opponent's turn, touches.
    void ResumeAfterReconnection();
    /// Whether the online match of the room has been dealt (and not left).
    static bool OnlineMatchStarted();
    /// The lobby was left before a match: this device plays offline again.
    void LeaveOnlineMode() { isOnlineGame = false; }
    /// Whether a reconnection may start: an online match that runs here and is not played out.
    bool MayReconnect() const;
    /// A gap noticed after the match ended: the local player leaves it. False when the match
    /// had not ended.
    bool LeaveIfFinished();
    /// The request for the state as it stands now.
    StateRequest CurrentStateRequest() const;
    /// Whether this device answers another device's request: in a running online match, not
    /// its own slot, and not from a device ahead of it.
    bool AnswersStateRequest(int requestedPlayer, int requestedTime) const;
    /// Whether `state`, an answer to `requestedPlayer`/`requestedTime`, may replace the state
    /// here: not stale, an answer to this device's request as it stands, and holding every
    /// card turn applied here (else the next answer will).
    bool FitsStateRequest(const MatchState& state, int requestedPlayer, int requestedTime) const;
    /// A skip kept while reconnecting is still due on the restored state: its slot is in
    /// turn, the state has not counted it, it is not stale (unless the state counted its skips
    /// itself), and it was decided on as many card turns as the state holds.
    bool SkipStillDue(int slot, int counter, int clock, int cardTurns,
                      bool stateCountedSkips) const;
    /// The state taken shows the board played out: the match ends here too.
    void FinishIfPlayedOut();
    /// No fitting state came in time: the local player gives the match up.
    void GiveUpAfterReconnection();

    // ---- Clock and match end ----
    void StartTimer();
    void Timer();
    void BerechneScore();
    void AddFinalScore();
    bool isGameFinish() const;
    bool CheckIfPlayersWin() const;
    void FinishGame();

    // ---- Helpers ----
    /// The clock display for a time in seconds: 65.27 -> "1:05:27", 12.5 -> "0:12:5", 7 -> "0:07".
    static std::string FormatTimer(float seconds);
    /// Final-score bonus of a board size: 300, 600, 900, 1200.
    static int Bonus(int difficulty);
    /// Cards of a row of `zuege` that are recorded (not -1).
    int RecordedCards(int player) const;
    /// The screen position of a marker mapped into the world.
    Vec2 MarkerWorld(const GameObject* marker) const;
    /// The controller of the scene (on the object tagged "GameController"), or nullptr.
    static GameController* of(Scene& scene);
    /// Every card on the board, in creation order.
    std::vector<MemoryCard*> BoardCards() const;
    /// The card with this id, or nullptr.
    MemoryCard* CardById(int id) const;
    MatchHooks& hooks() const;
    /// The wiring hands over the hooks at once, for calls made before the controller wakes.
    void wire(MatchHooks& hooks) { hooks_ = &hooks; }
    /// The reveal queue on the same object, or nullptr.
    MemoController* memoController() const;

    // ---- Component ----
    void awake() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    bool isCurrentKI() const;
    void resetZuege();
    void setText(GameObject* obj, const std::string& text);
    void leftRoomMessage(int slot);
    static std::string graceTimerName(int slot);
    MatchHooks* hooks_ = nullptr;  // on the same object, handed over by the wiring
    // Card requests applied in this match (id, slot, sequence number): a resent copy of one
    // is dropped alike on every device, so every device counts the same card turns.
    std::set<std::array<int, 3>> appliedCardTurns_;
};

}  // namespace gw

// PlayerTurnManager: the turn timer of an online match, on the controller object. Every device
// shows the same countdown: the driver of the slot in turn sends one tick a second through the
// server and every device counts down when it comes back. A watchdog expires a turn after 5 s
// without a tick, card turn or skip; the turn's driver or the master then sends the skip, and
// every device applies it in the relay's order, removing the slot at its fifth. Offline it
// does nothing.
#pragma once

#include <array>

#include "engine/component.h"
#include "engine/math.h"

namespace gw {

class GameController;
class MatchHooks;
class SoundController;
class Text;

class PlayerTurnManager : public ComponentOf<PlayerTurnManager> {
  public:
    std::string_view typeName() const override { return "PlayerTurnManager"; }

    // ---- Fields ----
    GameObject* turn_Timer = nullptr;  ///< the display, shown in online matches
    Text* roundTimer_Txt = nullptr;    ///< the remaining seconds
    static constexpr int max_PlayerLazy = 5;
    /// Per slot, the skips applied for its expired turns; never reset in a scene.
    std::array<int, 4> counter_PlayerLazy{};
    static constexpr int default_TimerRound = 5;
    int timer_Round = default_TimerRound;
    static constexpr float default_TimerConfirmation = 5;  ///< seconds of silence to expiry
    int playerTurn = -1;
    int onlinePlayersTurn = -1;  ///< the local player's slot

    /// Black above 3 seconds, red at 3 or below.
    static Color TimerColor(int timerRound);

    // ---- Turns ----
    void StartNewGame(int onlineTurn);
    void StartNewTurn(int p);
    /// Resumes slot `p` with the time left (a found triple, the end of the start animation).
    void StartOldTurn(int p);
    void ContinueGame(int p, int timerRound);
    /// Whether this device drives slot `p`: its own slot, or slot 0's computer opponents.
    bool DrivesSlot(int p) const;

    // ---- Ticks ----
    void SendTimerReduction();
    /// One tick from the server (its staleness already checked by the endpoint). From 4 to 3
    /// in the local player's turn the device vibrates, when the saved "Vibration" is 1.
    void Reduce_Timer(int timerCount, int pTurn);
    /// Restarts the watchdog.
    void ClearExpiredTimer();
    /// 3 more seconds, at most 10.
    void IncreaseTimer();
    void SendTimerIncrease();
    void DecreaseTimer();

    // ---- Expiry ----
    void Expired_Timer_Round();
    void Expired_Timer_Round_Counter_Abgelaufen();
    /// A skip of slot `p`'s turn came after card turns of that turn: the turn goes on, and
    /// the timer this device's expiry stopped runs again.
    void ExpiryOvertaken(int p);
    /// Takes the lazy counts of a match state from another device (resynchronisation).
    void TakeLazyCounts(const std::array<int, 4>& counts);
    /// The fifth skip of `idle` was applied: the slot is removed (a computer opponent with
    /// all the others, since slot 0 stopped driving them).
    void RemovePlayer(int idle);
    /// Whether this device decides the skip of `p`'s expired turn: its driver, or the master.
    bool DecidesTurn(int p) const;
    /// Cancels every delayed call of the timer.
    void FinishGame();

    // ---- Component ----
    void awake() override;
    void describe(FieldWriter& out) const override;

  private:
    void show(int value, bool black);
    SoundController* effects() const;
    void scheduleWatchdog(float seconds);
    void scheduleTick();
    GameController* gc_ = nullptr;
    MatchHooks* hooks_ = nullptr;
};

}  // namespace gw

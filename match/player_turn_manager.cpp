/*
 * Runs the clock of a turn: shows its seconds, sends and applies the ticks, and asks for a skip
 * when time or ticks run out. Starting a turn leads to ContinueGame, which schedules a tick on the
 * device that drives the slot and a watchdog on the others. Sending a tick changes nothing here;
 * Reduce_Timer lowers the time when a tick is applied, restarts the watchdog and schedules the
 * next tick. Three named delayed calls carry this (tick, watchdog, and the wait after time ran
 * out), and FinishGame stops them together.
 */
#include "match/player_turn_manager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

#include "audio/audio_settings.h"
#include "audio/game_sound.h"
#include "audio/sound_controller.h"
#include "audio/vibration.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/match_clock.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/settings.h"

namespace gw {

using namespace match_names;

namespace {
constexpr Color kTimerRed{0.85f, 0.1f, 0.1f};
constexpr int kMaxTimerRound = 10;
}  // namespace

Color PlayerTurnManager::TimerColor(int timerRound) {
    return timerRound > 3 ? Color::black() : kTimerRed;
}

void PlayerTurnManager::awake() {
    gc_ = getComponent<GameController>();
    hooks_ = getComponent<MatchHooks>();
}

SoundController* PlayerTurnManager::effects() const {
    return hooks_ && hooks_->sound ? hooks_->sound->effects() : nullptr;
}

// The caller picks the colour, so it need not follow TimerColor: IncreaseTimer shows black at any
// value. Without a text object the timer runs on unseen.
void PlayerTurnManager::show(int value, bool black) {
    if (!roundTimer_Txt) return;
    roundTimer_Txt->text = std::to_string(value);
    roundTimer_Txt->color = black ? Color::black() : kTimerRed;
}

bool PlayerTurnManager::DrivesSlot(int p) const {
    return GameController::Drives(onlinePlayersTurn, p, Settings::isKI);
}

// A watchdog already waiting keeps its deadline; whoever wants a fresh one must cancel first, as
// Reduce_Timer does.
void PlayerTurnManager::scheduleWatchdog(float seconds) {
    if (!isInvoking(kExpiredTimerRound))
        invoke(kExpiredTimerRound, seconds, [this] { Expired_Timer_Round(); });
}

// At most one tick is pending, so several callers may ask for it without making the clock run
// faster.
void PlayerTurnManager::scheduleTick() {
    if (!isInvoking(kSendTimerReduction))
        invoke(kSendTimerReduction, 1.0f, [this] { SendTimerReduction(); });
}

// ---------------------------------------------------------------------------------------
// Turns
// ---------------------------------------------------------------------------------------

void PlayerTurnManager::StartNewGame(int onlineTurn) {
    timer_Round = default_TimerRound;
    onlinePlayersTurn = onlineTurn;
}

void PlayerTurnManager::StartNewTurn(int p) {
    // Needed first, because the scheduling helpers leave a pending call alone and the last turn's
    // deadline would otherwise carry over.
    FinishGame();
    if (p == onlinePlayersTurn) {
        if (SoundController* s = effects()) s->PlaypPayerInTurnSound();
    }
    ContinueGame(p, default_TimerRound);
}

// Resumes with the seconds left, so a turn stopped at 2 goes on at 2, without the sound of a new
// turn.
void PlayerTurnManager::StartOldTurn(int p) {
    FinishGame();
    ContinueGame(p, timer_Round);
}

void PlayerTurnManager::ContinueGame(int p, int timerRound) {
    timer_Round = timerRound;
    show(timer_Round, timer_Round > 3);
    playerTurn = p;
    if (DrivesSlot(p)) {
        scheduleTick();
        // The driving device gets its watchdog later, when Reduce_Timer applies its first tick.
        return;
    }
    // Time shown below zero still waits for the watchdog's full second.
    scheduleWatchdog(static_cast<float>(std::max(timerRound, 1)));
}

// ---------------------------------------------------------------------------------------
// Ticks
// ---------------------------------------------------------------------------------------

void PlayerTurnManager::SendTimerReduction() {
    if (!DrivesSlot(playerTurn) || !hooks_ || !hooks_->online->HasMultiplayerManager()) return;
    hooks_->online->SendReduceTimer(Settings::timerCountGame, playerTurn);
}

void PlayerTurnManager::Reduce_Timer(int timerCount, int pTurn) {
    if (gc_ && (gc_->isGameFinished || gc_->isGameFinish())) {
        FinishGame();
        return;
    }
    // Ticks for another slot, or after the time ran out, are dropped before they can move the
    // message clock.
    if (timer_Round < 0 || pTurn != playerTurn) return;
    if (match_clock::IsStale(timerCount, Settings::timerCountGame, match_clock::kTickBehind))
        return;
    // A tick too far ahead means this device has missed messages, so it resynchronises instead of
    // counting on.
    if (match_clock::IsAhead(timerCount, Settings::timerCountGame, match_clock::kTickAhead)) {
        if (hooks_) hooks_->online->StartReconnecting();
        return;
    }
    Settings::timerCountGame = match_clock::AfterTick(Settings::timerCountGame);
    // An applied tick shows that the turn is still being driven, so the wait for the next one
    // starts afresh.
    cancelInvoke(kExpiredTimerRound);
    scheduleWatchdog(default_TimerConfirmation);
    // From 5 the fifth tick reaches 0 and the sixth -1; only -1 ends the turn.
    --timer_Round;
    // The pocket buzz: the local player's own turn is running out.
    if (timer_Round == 3 && playerTurn == onlinePlayersTurn && hooks_ && hooks_->vibration &&
        hooks_->saved->GetInt(kVibrationSetting, kSettingOnByDefault) == 1)
        hooks_->vibration->vibrate();
    show(timer_Round, timer_Round > 3);
    if (timer_Round <= 3) {
        if (SoundController* s = effects())
            timer_Round < 0 ? s->PlayPlayersTimeOver() : s->PlayTicTacSound();
    }
    if (timer_Round > 0) cancelInvoke(kExpiredTimerRoundCounterAbgelaufen);
    // No further tick is scheduled below zero. The expiry follows 1.1 seconds later, and an
    // IncreaseTimer arriving before then still cancels it.
    if (timer_Round < 0) {
        if (!isInvoking(kExpiredTimerRoundCounterAbgelaufen))
            invoke(kExpiredTimerRoundCounterAbgelaufen, 1.1f,
                   [this] { Expired_Timer_Round_Counter_Abgelaufen(); });
    } else {
        scheduleTick();
    }
}

// Restarts the watchdog with its full time; it does not merely stop it.
void PlayerTurnManager::ClearExpiredTimer() {
    cancelInvoke(kExpiredTimerRound);
    invoke(kExpiredTimerRound, default_TimerConfirmation, [this] { Expired_Timer_Round(); });
}

void PlayerTurnManager::IncreaseTimer() {
    ClearExpiredTimer();
    cancelInvoke(kExpiredTimerRoundCounterAbgelaufen);
    // Ticks stop once the time is below zero, so the driving device has to start them again here.
    if (gc_ && DrivesSlot(gc_->players_Turn_Zaehler)) scheduleTick();
    // At -1 the turn gets back to 2; at 9 it stops at 10 instead of 12.
    timer_Round = std::clamp(timer_Round + 3, -1, kMaxTimerRound);
    show(timer_Round, true);
}

void PlayerTurnManager::SendTimerIncrease() {
    if (!hooks_ || !hooks_->online->HasMultiplayerManager() || !DrivesSlot(playerTurn)) return;
    hooks_->online->SendIncreaseTimer(Settings::timerCountGame);
}

// There is no lower bound: 5 becomes 2, but 1 becomes -2. Reduce_Timer then ignores further ticks,
// and the watchdog restarted here brings the expiry.
void PlayerTurnManager::DecreaseTimer() {
    ClearExpiredTimer();
    timer_Round -= 3;
    show(timer_Round, timer_Round > 3);
}

// ---------------------------------------------------------------------------------------
// Expiry
// ---------------------------------------------------------------------------------------

bool PlayerTurnManager::DecidesTurn(int p) const {
    // The master can decide as well, so a turn whose driver has gone silent still ends.
    return DrivesSlot(p) || (hooks_ && hooks_->online->IsMasterClient());
}

void PlayerTurnManager::Expired_Timer_Round() {
    if (!gc_ || !gc_->isOnlineGame) return;
    FinishGame();
    if (playerTurn < 0 || playerTurn > 3) return;
    spdlog::info("turn of slot {} expired", playerTurn);
    // Only the turn's driver or the master decides the skip; every device applies it when it
    // comes back in the relay's order. The others watch, and look again each second: when
    // the master leaves, the room names another.
    if (!DecidesTurn(playerTurn)) {
        scheduleWatchdog(1.0f);
        return;
    }
    // The counter is not raised here, so deciding again before a skip is applied sends the same
    // number: with 2 skips applied, each attempt asks for skip 3.
    if (hooks_ && hooks_->online->HasMultiplayerManager())
        hooks_->online->SendSkipPlayer(playerTurn, gc_->skippedPlayersCounter + 1,
                                       Settings::timerCountGame, Settings::memosAufgedeckt);
    // A skip that is applied stops this watchdog; one that never is (it came back stale, or
    // this device lost it in a reconnection) is decided again.
    scheduleWatchdog(default_TimerConfirmation);
}

// Has a call name of its own so that the wait after time ran out can be cancelled without touching
// the watchdog.
void PlayerTurnManager::Expired_Timer_Round_Counter_Abgelaufen() { Expired_Timer_Round(); }

void PlayerTurnManager::ExpiryOvertaken(int p) {
    // The expiry stopped this device's timer; the turn goes on.
    if (p != playerTurn || p < 0 || p > 3) return;
    // Makes up for the FinishGame in Expired_Timer_Round: the watchdog runs again, and the driver
    // ticks on unless the time is below zero.
    ClearExpiredTimer();
    if (DrivesSlot(p) && timer_Round >= 0) scheduleTick();
}

void PlayerTurnManager::TakeLazyCounts(const std::array<int, 4>& counts) {
    counter_PlayerLazy = counts;
}

void PlayerTurnManager::RemovePlayer(int idle) {
    if (!gc_ || idle < 0 || idle > 3) return;
    if (Settings::isKI[static_cast<std::size_t>(idle)]) {
        // Slot 0 stopped driving its computer opponents: they all go, on every device alike.
        for (int s = 0; s < Settings::players && s < 4; ++s) {
            // The idle slot is left for the call below, so it is removed once and last: with
            // computers in slots 1 to 3 and 2 idle, the order is 1, 3, 2.
            if (Settings::isKI[static_cast<std::size_t>(s)] && s != idle) gc_->RemovePlayer(s);
        }
    }
    gc_->RemovePlayer(idle);
}

// Leaves timer_Round and playerTurn as they are; StartOldTurn resumes from the first, and
// Expired_Timer_Round still reads the second after calling this.
void PlayerTurnManager::FinishGame() {
    cancelInvoke(kSendTimerReduction);
    cancelInvoke(kExpiredTimerRound);
    cancelInvoke(kExpiredTimerRoundCounterAbgelaufen);
}

void PlayerTurnManager::describe(FieldWriter& out) const {
    out.field("timer_Round", timer_Round);
    out.field("playerTurn", playerTurn);
    out.field("onlinePlayersTurn", onlinePlayersTurn);
    std::string lazy;
    for (int v : counter_PlayerLazy) lazy += std::to_string(v) + "|";
    out.field("counter_PlayerLazy", lazy);
}

}  // namespace gw

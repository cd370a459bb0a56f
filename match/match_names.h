// Tags, delayed-call names and animation names of a match, written once.
#pragma once

#include <string_view>

namespace gw::match_names {

// ---- Tags ----
inline constexpr std::string_view kTagGameController = "GameController";
// Set on the card template that wireCardTemplate builds and leaves inactive.
inline constexpr std::string_view kTagMemo = "Memo_Obj";
inline constexpr std::string_view kTagKI = "KI";

// ---- Pictures ----
/// The table under the board, lying for a wide screen, upright for a phone held upright.
inline constexpr std::string_view kTablePicture = "@table/0";
inline constexpr std::string_view kTableUprightPicture = "@tableUpright/0";

// ---- Card animation ----
inline constexpr std::string_view kTriggerAufdecken = "isAufdecken";
// Wired only from the Memory_Aufgedeckt state, which a card reaches when its turning-up clip has
// ended.
inline constexpr std::string_view kTriggerZudecken = "isZudecken";
inline constexpr std::string_view kTriggerRight = "isRight";
// The default state of the card animator. Its clip loops and has no pose, because a turn already
// ends at full width.
inline constexpr std::string_view kStateZugedeckt = "Memory_Zugedeckt";
// flipPose sets the flip to |1 - t / kTurnHalf|: 1 at the start, 0 halfway, 1 again at the end. On
// its end the animator moves on to Memory_Aufgedeckt.
inline constexpr std::string_view kStateAufdecken = "Memory_Aufdecken";
inline constexpr std::string_view kStateAufgedeckt = "Memory_Aufgedeckt";
inline constexpr std::string_view kStateZudecken = "Memory_Zudecken";
// Lasts 0.6 seconds, and no end transition leads out of it. The picture's scale follows a half
// sine: 1 at 0 s, look::foundPopScale at 0.3 s, 1 again at 0.6 s.
inline constexpr std::string_view kStateRight = "Memory_Right";
// Fired halfway through turning up, when the flip is 0, so the change falls where the card has no
// width. Memory_Right fires it at time 0 instead, as foundPose holds the flip at 1.
inline constexpr std::string_view kShowPicture = "ShowPicture";
inline constexpr std::string_view kHidePicture = "HidePicture";

// ---- Delayed calls ----
inline constexpr std::string_view kHideEverything = "HideEverything";
inline constexpr std::string_view kNextPlayer = "NextPlayer";
inline constexpr std::string_view kFinishGame = "FinishGame";
inline constexpr std::string_view kTimer = "Timer";
inline constexpr std::string_view kAddFinalScore = "AddFinalScore";
inline constexpr std::string_view kResumeKITurn = "StartAnimationFinishedResumeKITurn";
inline constexpr std::string_view kRematch = "Rematch";
inline constexpr std::string_view kMemoCardNotTouched = "MemoCardNotTouched";
inline constexpr std::string_view kResetColorToWhite = "ResetColorToWhite";
inline constexpr std::string_view kSyncAufdecken = "SyncAufdecken";
inline constexpr std::string_view kSetFinalScale = "SetFinalScale";
inline constexpr std::string_view kDeactivateHandClick = "DeactivateHandClick";
inline constexpr std::string_view kActivateTouchable = "ActivateTouchable";
inline constexpr std::string_view kMemoAufdeckenController = "MemoAufdeckenController";
inline constexpr std::string_view kKIAufdecken = "Aufdecken";
inline constexpr std::string_view kKIUpcomingAufdecken = "UpcomingAufdecken";
// OnPauseButton cancels the pending call before scheduling a new one 0.2 seconds ahead, so presses
// at 0 and 0.15 s clear the flag at 0.35 s, not 0.2 s.
inline constexpr std::string_view kClearButtonTouched = "ClearButtonHasBeenTouched";
// Online turns and the turn timer.
inline constexpr std::string_view kSendRequestCardAufgedeckt = "SendRequestCardAufgedeckt";
inline constexpr std::string_view kFinishSkippingPlayer = "FinishSkippingPlayer";
/// Followed by the slot's digit: "RemovePlayerAfterTime0" ... "RemovePlayerAfterTime3".
inline constexpr std::string_view kRemovePlayerAfterTime = "RemovePlayerAfterTime";
inline constexpr std::string_view kSendTimerReduction = "SendTimerReduction";
inline constexpr std::string_view kExpiredTimerRound = "Expired_Timer_Round";
inline constexpr std::string_view kExpiredTimerRoundCounterAbgelaufen =
    "Expired_Timer_Round_Counter_Abgelaufen";

}  // namespace gw::match_names

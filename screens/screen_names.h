// Tags, triggers, animation states, delayed-call names and saved keys of the menus, written once.
#pragma once

#include <string_view>

namespace gw::screen_names {

// ---- Tags ----
inline constexpr std::string_view kTagGameController = "GameController";
// Each name is a view of a string literal, so it stays valid for the whole run and a callback may
// keep it without copying the text. `inline` gives every including file the same object.
inline constexpr std::string_view kTagSoundController = "SoundController";
inline constexpr std::string_view kTagMusicPlayer = "MusicPlayer";
inline constexpr std::string_view kTagMainCamera = "MainCamera";
// Comparing string_views is exact and case-sensitive, so the underscore and the capitals are part
// of the tag.
inline constexpr std::string_view kTagMemoObj = "Memo_Obj";
inline constexpr std::string_view kTagKI = "KI";

// ---- Screen triggers and states ----
inline constexpr std::string_view kIsOpen = "isOpen";
// This trigger reads "isClose", without a d, while the clip in kGameFinishClosedClip ends in
// "isClosed". The two texts never compare equal.
inline constexpr std::string_view kIsClose = "isClose";
inline constexpr std::string_view kIsSofortOpen = "isSofortOpen";
inline constexpr std::string_view kIsSofortClose = "isSofortClose";
inline constexpr std::string_view kIsStarting = "isStarting";
// States have no "is" in front: "Closed" names where an animation stands, "isClose" what sets it
// off. Passing one for the other still compiles, since both are plain string_views.
inline constexpr std::string_view kStateClosed = "Closed";
inline constexpr std::string_view kStateOpening = "Opening";
inline constexpr std::string_view kStateOpened = "Opened";
inline constexpr std::string_view kStateClosing = "Closing";
inline constexpr std::string_view kGameFinishClosedClip = "game_Finish_isClosed";

// ---- Animation events (MenuUIs) ----
inline constexpr std::string_view kObjectClosed = "ObjectClosed";
// An event name differs from the state it resembles: "ObjectOpened" here, "Opened" in
// kStateOpened.
inline constexpr std::string_view kObjectOpened = "ObjectOpened";
inline constexpr std::string_view kPauseMenuClosed = "PauseMenuClosed";
inline constexpr std::string_view kStartGameAnimFinished = "StartGameAnimFinished";
inline constexpr std::string_view kPlayerRewardClosed = "PlayerRewardClosed";
inline constexpr std::string_view kStartExplosionAnim = "StartExplosionAnim";
inline constexpr std::string_view kCloseVSPanel = "CloseVSPanel";
inline constexpr std::string_view kDisableAnimator = "DisableAnimator";

// ---- Delayed calls ----
inline constexpr std::string_view kDeactivateTempTouchPanel = "DeactivateTempTouchPanel";
// In this group each text equals its constant's name without the k, so rename both together.
inline constexpr std::string_view kSetButtonHasBeenTouchedToFalse =
    "SetButtonHasBeenTouchedToFalse";
inline constexpr std::string_view kLoadScene = "LoadScene";
inline constexpr std::string_view kStartRematch = "StartRematch";
inline constexpr std::string_view kCheckIfEnoughPlayersToRematch = "CheckIfEnoughPlayersToRematch";
inline constexpr std::string_view kSetRematchingFalse = "SetRematchingFalse";

// ---- The rematch marks: triggers and the states that count as open ----
inline constexpr std::string_view kIsRematch = "isRematch";
inline constexpr std::string_view kIsReset = "isReset";
inline constexpr std::string_view kRestartPanelOpen = "Restart_Panel_01_Open";
// "Opend" is a second state name beside "Open", not a duplicate. A check for an open panel has to
// compare with both, and respelling this text would stop it matching.
inline constexpr std::string_view kRestartPanelOpend = "Restart_Panel_01_Opend";

// ---- Scenes ----
inline constexpr std::string_view kMainScene = "Main Scene";

}  // namespace gw::screen_names

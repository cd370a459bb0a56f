// Settings: the state every screen and component of a match share. Class-wide, so it lives
// once per process and survives reloads of the main scene; the component, placed in the
// main scene, puts part of it back to its start values each time that scene is created.
#pragma once

#include <array>
#include <string>

#include "engine/component.h"

namespace gw {

class Settings : public ComponentOf<Settings> {
  public:
    enum difficulties { easy = 0, medium = 1, hard = 2, expert = 3 };
    enum gameModes { random = 0, friends = 1 };

    std::string_view typeName() const override { return "Settings"; }

    // ---- Shared match state ----
    static inline difficulties difficulty = easy;
    static inline gameModes gameMode = random;
    static inline int players = 1;
    static inline std::array<std::string, 4> playerNamen{};
    static inline std::array<int, 4> actorNumbers{};
    static inline std::array<bool, 4> isKI{};
    static inline std::array<bool, 4> isHuman{};
    static inline std::array<int, 4> kiDifficulties{};
    static inline std::array<int, 4> player_Score_Zaehler{};
    static inline std::array<int, 4> winnings{};
    static inline float timer = 0;
    static inline int points = 0;
    static inline int versuche = 0;
    static inline int memosAufgedeckt = 0;
    static inline int memosAufgedecktThisGame = 0;
    static inline int timerCountGame = 0;
    static inline int gameCount = 0;
    static inline bool isPause = false;
    static inline bool notEnoughPlayersToPlay = false;
    static inline bool thisPlayerHasSurrendered = false;
    static inline bool onlineGameHasAlreadyStarted = false;
    static inline bool buttonHasBeenTouched = false;
    static inline bool hasGameJustStarted = false;
    static inline bool isJoiningRoom = false;
    static inline bool isAnimationOnStartingGame = false;
    static inline bool erwartetNeueKarten = false;
    static inline int timeOutReason = -1;
    static inline bool isStillOnlineGame = false;
    static inline bool isTutorial = false;
    static inline bool isTutorialRealGame = false;

    // ---- Operations ----
    /// Sets `difficulty` to d when d is 0-3; other values leave it unchanged.
    static void SetDifficulty(int d);
    /// Puts every field back to its value at process start (tests and tools only).
    static void ResetProcessState();

    /// The reset that runs each time the main scene is created.
    void awake() override;
    void describe(FieldWriter& out) const override;
};

const char* toString(Settings::difficulties d);

}  // namespace gw

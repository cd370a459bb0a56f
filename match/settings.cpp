/*
 * Resets, reports and range-checks the match state that is shared through static fields. Two
 * resets differ in reach: awake runs with each main scene and spares what must outlive it, while
 * ResetProcessState returns all fields to their initial values. Because the fields are static,
 * either one changes them for every user at once. A new field belongs in ResetProcessState and
 * describe, and in awake only if it should not survive a scene change.
 */
#include "match/settings.h"

#include <spdlog/spdlog.h>

namespace gw {

const char* toString(Settings::difficulties d) {
    switch (d) {
        case Settings::easy:
            return "easy";
        case Settings::medium:
            return "medium";
        case Settings::hard:
            return "hard";
        case Settings::expert:
            return "expert";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "?";
}

void Settings::SetDifficulty(int d) {
    // The check is made on the plain int before the cast, so 4 or -1 never becomes a difficulties
    // value here.
    if (d < easy || d > expert) {
        spdlog::info("SetDifficulty({}) ignored: not a board size", d);
        return;
    }
    difficulty = static_cast<difficulties>(d);
    spdlog::info("difficulty set to {}", toString(difficulty));
}

// A scene starts at medium, whereas the process itself starts at easy. With players back at 1, the
// slot arrays may still hold entries of the last match, so code that reads them must not take a
// filled entry for a present player.
void Settings::awake() {
    // The slot arrays, hasGameJustStarted, isStillOnlineGame and the tutorial flags stay.
    difficulty = medium;
    gameMode = random;
    players = 1;
    timer = 0;
    points = 0;
    versuche = 0;
    gameCount = 0;
    notEnoughPlayersToPlay = false;
    thisPlayerHasSurrendered = false;
    onlineGameHasAlreadyStarted = false;
    buttonHasBeenTouched = false;
    isAnimationOnStartingGame = false;
    isJoiningRoom = false;
    erwartetNeueKarten = false;
    isPause = false;
    memosAufgedeckt = 0;
    memosAufgedecktThisGame = 0;
    // PlayerTurnManager compares incoming ticks with this count; a leftover 40 would make it drop
    // ticks 0 to 38 of the next match.
    timerCountGame = 0;
    timeOutReason = -1;
}

void Settings::ResetProcessState() {
    // Must agree with the initialiser in the class, not with the medium that awake sets.
    difficulty = easy;
    gameMode = random;
    players = 1;
    playerNamen = {};
    actorNumbers = {};
    isKI = {};
    isHuman = {};
    kiDifficulties = {};
    player_Score_Zaehler = {};
    winnings = {};
    timer = 0;
    points = versuche = memosAufgedeckt = memosAufgedecktThisGame = timerCountGame = gameCount = 0;
    isPause = notEnoughPlayersToPlay = thisPlayerHasSurrendered = onlineGameHasAlreadyStarted =
        false;
    buttonHasBeenTouched = hasGameJustStarted = isJoiningRoom = isAnimationOnStartingGame = false;
    erwartetNeueKarten = isStillOnlineGame = isTutorial = isTutorialRealGame = false;
    timeOutReason = -1;
}

void Settings::describe(FieldWriter& out) const {
    out.field("difficulty", static_cast<int>(difficulty));
    out.field("gameMode", static_cast<int>(gameMode));
    out.field("players", players);
    // All four slots are written whatever players says, under keys such as "isKI_2", so the set of
    // keys stays the same.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        out.field("playerNamen_" + n, playerNamen[i]);
        out.field("actorNumbers_" + n, actorNumbers[i]);
        out.field("isKI_" + n, isKI[i]);
        out.field("isHuman_" + n, isHuman[i]);
        out.field("kiDifficulties_" + n, kiDifficulties[i]);
        out.field("player_Score_Zaehler_" + n, player_Score_Zaehler[i]);
        out.field("winnings_" + n, winnings[i]);
    }
    out.field("timer", timer);
    out.field("points", points);
    out.field("versuche", versuche);
    out.field("memosAufgedeckt", memosAufgedeckt);
    out.field("memosAufgedecktThisGame", memosAufgedecktThisGame);
    out.field("timerCountGame", timerCountGame);
    out.field("gameCount", gameCount);
    out.field("isPause", isPause);
    out.field("notEnoughPlayersToPlay", notEnoughPlayersToPlay);
    out.field("thisPlayerHasSurrendered", thisPlayerHasSurrendered);
    out.field("onlineGameHasAlreadyStarted", onlineGameHasAlreadyStarted);
    out.field("buttonHasBeenTouched", buttonHasBeenTouched);
    out.field("hasGameJustStarted", hasGameJustStarted);
    out.field("isJoiningRoom", isJoiningRoom);
    out.field("isAnimationOnStartingGame", isAnimationOnStartingGame);
    out.field("erwartetNeueKarten", erwartetNeueKarten);
    out.field("timeOutReason", timeOutReason);
    out.field("isStillOnlineGame", isStillOnlineGame);
    out.field("isTutorial", isTutorial);
    out.field("isTutorialRealGame", isTutorialRealGame);
}

}  // namespace gw

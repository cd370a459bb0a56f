/*
 * Fills and shows one panel that serves both as the pause screen and as the match result, and runs
 * the online agreement on a rematch. CallMenu reads Settings::isPause and the finished flag to
 * pick the score table, and a pass without pause also counts wins or enters a highscore, so Pause
 * sets the flag before calling it. Rematch requests and departures are kept per slot in
 * playersIsRematching and playersIsExited; the slot-0 device decides when enough have asked.
 * Rematch then clears the old board and either schedules StartRematch or, on the other devices,
 * waits for new cards. Menu leaves through the online menu, the reward panel or a reload of the
 * main scene.
 */
#include "screens/menu_game_finish.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "audio/music_player.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/look.h"
#include "match/game_controller.h"
#include "match/match_hooks.h"
#include "match/match_recorder.h"
#include "match/memo_controller.h"
#include "match/settings.h"
#include "profile/konfetti.h"
#include "profile/level_manager.h"
#include "screens/menu.h"
#include "screens/message_panel.h"
#include "screens/missed_chances.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/settings_menu.h"
#include "screens/ui_kit.h"

namespace gw {

using namespace screen_names;

namespace {

// The first four colour the banner: grey while paused, then tie, win and loss. The row colours
// belong to the highscore table, where kRowNew marks the row just entered.
const Color kPauseColor = ui_kit::rgba(53, 53, 53);
const Color kTieColor = ui_kit::rgba(255, 242, 0);
const Color kWinColor = ui_kit::rgba(1, 226, 0);
const Color kLoseColor = ui_kit::rgba(255, 12, 0);
const Color kRowLight = ui_kit::rgba(255, 255, 255);
const Color kRowDark = ui_kit::rgba(188, 188, 188);
const Color kRowNew = ui_kit::rgba(255, 224, 0);
// As the settings screen's toggles.
const Color kToggleOn = ui_kit::rgba(22, 219, 0);
const Color kToggleOff = ui_kit::rgba(255, 35, 0);
const Color kDimmedLabel = ui_kit::rgba(255, 255, 255, 150);

/// Two decimals, trailing zeros dropped: 12.5 -> "12.5", 42.857 -> "42.86", 3 -> "3".
std::string twoDecimals(double v) {
    // Rounds before printing, so 42.857 becomes 4286 / 100. The search for a point keeps zeros
    // from being stripped off text without decimals, and a tiny negative such as -0.001 ends as
    // "-0", which is turned into "0".
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100.0) / 100.0);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

// Accepts null, so callers need to test just the result, which is also null for an object without
// an Animator.
Animator* animatorOf(GameObject* o) { return o ? o->getComponent<Animator>() : nullptr; }

/// The coloured pill of a rematch mark (the mark's first child, which its animation shows).
GameObject* pillOf(GameObject* mark) {
    return mark && !mark->children().empty() ? mark->children().front() : nullptr;
}

}  // namespace

// ---- Component ---------------------------------------------------------------------------

void MenuGameFinish::awake() {
    // The sibling components are looked up once here; except for hooks_, the methods test these
    // pointers before use, because the object may lack the component.
    hooks_ = &ScreenHooks::of(scene());
    gc_ = getComponent<GameController>();
    prepareMenu_ = getComponent<PrepareMenu>();
    menu_ = getComponent<gw::Menu>();
}

void MenuGameFinish::describe(FieldWriter& out) const {
    out.field("isOpen", CheckIfMenuIsSchonOpen());
    out.field("isPause", Settings::isPause);
    out.field("isRematching", isRematching);
    out.field("isNotAbleToRematch", isNotAbleToRematch);
    out.field("allowRematching", allowRematching);
    out.field("rematchHasAlreadyStarted", rematchHasAlreadyStarted);
    // One digit per slot, slot 0 first: "1010" means that slots 0 and 2 are set.
    std::string asking, gone;
    for (int i = 0; i < 4; ++i) {
        asking += playersIsRematching[i] ? '1' : '0';
        gone += playersIsExited[i] ? '1' : '0';
    }
    out.field("playersIsRematching", asking);
    out.field("playersIsExited", gone);
    out.field("banner", ui_kit::getText(winnerTxt));
}

bool MenuGameFinish::isFinished() const { return gc_ && gc_->isGameFinished; }
bool MenuGameFinish::isOnline() const { return gc_ && gc_->isOnlineGame; }
// Clamped so that the result can index the four-slot arrays; without a game controller it is slot
// 0.
int MenuGameFinish::myOnlineTurn() const { return gc_ ? std::clamp(gc_->myOnlineTurn, 0, 3) : 0; }

void MenuGameFinish::showMessage(std::string_view key) {
    if (MessagePanel* p = MessagePanel::of(scene()))
        p->ShowMeldePanel(hooks_->translator->TranslateMelde(key));
}

void MenuGameFinish::setLabels(const char* first, const char* second) {
    ui_kit::setText(rematchTxt, hooks_->tr(first));
    ui_kit::setText(menuTxt, hooks_->tr(second));
}

// Keeps the touched flag raised for 0.2 seconds, so that the press which closed or left the panel
// can be told from a new one.
void MenuGameFinish::touchGuard() {
    Settings::buttonHasBeenTouched = true;
    invoke(kSetButtonHasBeenTouchedToFalse, 0.2f, [this] { SetButtonHasBeenTouchedToFalse(); });
}

void MenuGameFinish::SetButtonHasBeenTouchedToFalse() { Settings::buttonHasBeenTouched = false; }

void MenuGameFinish::playWin() {
    if (auto* m = hooks_->sound->music()) m->PlayWinMusic();
}

void MenuGameFinish::playLose() {
    if (auto* m = hooks_->sound->music()) m->PlayLoseMusic();
}

// ---- Showing the panel -------------------------------------------------------------------

bool MenuGameFinish::CheckIfMenuIsSchonOpen() const {
    // Being active is not enough: after the closing animation the object can still be active, so
    // the closed clip counts as closed. Without an Animator the active state alone decides.
    if (!menuGameFinish || !menuGameFinish->activeSelf()) return false;
    Animator* a = animatorOf(menuGameFinish);
    return !a || a->currentClipName() != kGameFinishClosedClip;
}

void MenuGameFinish::CallMenu() {
    // Must be read before the panel is activated below, since the answer depends on the active
    // state.
    const bool wasOpen = CheckIfMenuIsSchonOpen();
    ui_kit::setActive(menuGameFinish, true);
    ui_kit::setInteractable(rematchButton, true);
    const bool finished = isFinished();
    if (finished) {
        setLabels("Rematch", "Menu");
        ui_kit::setActive(pauseButton, false);
        // NotAbleToRematch may have been called during the match, when it sets no more than its
        // flag. Its visible part is made up for here, now that the match is finished.
        if (isNotAbleToRematch) NotAbleToRematch();
    }
    if (Animator* a = animatorOf(menuGameFinish)) {
        // A panel that is already open, or a pause during the match, takes the immediate trigger;
        // a result that comes up fresh plays the opening animation.
        a->setTrigger(wasOpen || (Settings::isPause && !finished) ? std::string(kIsSofortOpen)
                                                                  : std::string(kIsOpen));
    }
    // Locked until the kind of match is known: online the number of remaining humans decides,
    // offline the button is released at once.
    ui_kit::setInteractable(rematchButton, false);
    for (int i = 0; i < 4; ++i) {
        if (i >= Settings::players || !avatarImages[i]) continue;
        auto* dst = avatarImages[i]->getComponent<Image>();
        GameObject* src = prepareMenu_ ? prepareMenu_->avatarImages[i] : nullptr;
        auto* srcImg = src ? src->getComponent<Image>() : nullptr;
        if (dst && srcImg) dst->sprite = srcImg->sprite;
    }
    const bool online = isOnline();
    if (online)
        CheckIfRemtachButtonCouldBePossible();
    else
        ui_kit::setInteractable(rematchButton, true);
    ui_kit::setActive(kiMemoryButton, !finished && !online);
    const MatchRecorder* recorder = MatchRecorder::of(scene());
    // The replay needs recorded turns, so the button stays hidden during a pause and after a match
    // whose record is empty.
    ui_kit::setActive(missedChancesButton,
                      finished && recorder && !recorder->record().turns.empty());
    if (SettingsMenu* s = getComponent<SettingsMenu>())
        ui_kit::setColor(kiMemoryButton, s->isKIMemoryShown == 1 ? kToggleOn : kToggleOff);
    // An online match uses the multiplayer table whatever the player count; the highscore table is
    // for one player offline.
    if (Settings::players > 1 || online)
        multiplayerTable(finished);
    else
        highscoreTable(finished);
    // A random room has no rematch: its devices leave the room at the result.
    if (online && Settings::gameMode == Settings::random) NotAbleToRematch();
}

// ---- Multiplayer table -------------------------------------------------------------------

void MenuGameFinish::multiplayerTable(bool finished) {
    ui_kit::setActive(multiplayerScorePanel, true);
    ui_kit::setActive(singlePlayerScorePanel, false);
    // Starting from INT_MIN lets the first score win the comparison even if it is negative. A
    // higher score clears an earlier tie: 7, 7, 9 ends with leader 2 and no tie, while 5, 7, 7
    // ends as a tie at 7.
    int best = INT_MIN, leader = 0;
    bool tie = false;
    for (int i = 0; i < 4; ++i) {
        if (i < Settings::players) {
            const int score = Settings::player_Score_Zaehler[i];
            ui_kit::setText(playerNames[i], Settings::playerNamen[i]);
            ui_kit::setText(scoreTxts[i], std::to_string(score));
            ui_kit::setText(winningsTxt[i], std::to_string(Settings::winnings[i]));
            if (score > best) {
                best = score;
                leader = i;
                tie = false;
            } else if (score == best) {
                tie = true;
            }
        } else {
            ui_kit::setText(playerNames[i], "-");
            ui_kit::setText(scoreTxts[i], "-");
            ui_kit::setText(winningsTxt[i], "-");
        }
        ui_kit::setActive(avatarImages[i], i < Settings::players);
    }
    // The result part, skipped while a running match is paused. Each pass adds to the win counts
    // and saves them, so a call that should just show the table needs isPause set.
    if (finished || !Settings::isPause) {
        engine().setTimeScale(1);
        Settings::isPause = false;
        const bool online = gc_ && gc_->isOnlineGame;
        if (online && Settings::gameMode == Settings::random) {
            ui_kit::setActive(hooks_->chats->chatsButton, false);
            hooks_->chats->CloseChatsPanel();
        }
        if (online && gc_) {
            if (MemoController* mc = gc_->memoController()) mc->ClearAll();
        }
        if (tie) {
            ui_kit::setText(winnerTxt, hooks_->tr("Tie!!!"));
            playLose();
            ui_kit::setColor(winnerPanel, kTieColor);
            // A tie at zero or below gives nobody a win. Otherwise each slot at the top score gets
            // one: with 7, 7, 3 slots 0 and 1 go up by one.
            if (best > 0) {
                for (int i = 0; i < Settings::players && i < 4; ++i) {
                    if (Settings::player_Score_Zaehler[i] >= best) {
                        ++Settings::winnings[i];
                        ui_kit::setText(winningsTxt[i], std::to_string(Settings::winnings[i]));
                    }
                }
            }
        } else {
            ui_kit::setText(winnerTxt, Settings::playerNamen[leader] + " " + hooks_->tr("Wins!!!"));
            ++Settings::winnings[leader];
            ui_kit::setText(winningsTxt[leader], std::to_string(Settings::winnings[leader]));
            // Online, a win by another slot is a loss for this device. Offline, people share the
            // device, so just a computer opponent's win counts as a loss.
            const bool someoneElse = online ? leader != gc_->myOnlineTurn : Settings::isKI[leader];
            if (someoneElse) {
                ui_kit::setColor(winnerPanel, kLoseColor);
                playLose();
            } else {
                ui_kit::setColor(winnerPanel, kWinColor);
                playWin();
            }
        }
        // All four counts are stored under "Winnings0" to "Winnings3", including those of slots
        // not in this match.
        for (int n = 0; n < 4; ++n)
            (void)hooks_->saved->SetInt("Winnings" + std::to_string(n), Settings::winnings[n]);
    }
    if (finished && gc_) {
        ui_kit::setActive(gc_->multiplayer_Panel, false);
        ui_kit::setActive(gc_->topPanel, false);
        CheckForAllRematchAnimations();
    }
    const bool online = gc_ && gc_->isOnlineGame;
    // Comes after the normal result on purpose: a surrender or a lost connection replaces the
    // banner and colour set above with the time-out text. The room is left just while the
    // connection still stands.
    if (online && (finished || !Settings::isPause) &&
        (Settings::thisPlayerHasSurrendered || !hooks_->online->IsConnected())) {
        ui_kit::setColor(winnerPanel, kLoseColor);
        ui_kit::setInteractable(rematchButton, false);
        if (hooks_->online->IsConnected()) {
            hooks_->online->hasBeenKicked = true;
            hooks_->online->LeaveEverything();
        }
        ui_kit::setText(winnerTxt, hooks_->tr("Time Out!") + "(" +
                                       std::to_string(Settings::timeOutReason) + ")");
        playLose();
    }
}

// ---- Highscore table ---------------------------------------------------------------------

void MenuGameFinish::highscoreTable(bool finished) {
    ui_kit::setActive(multiplayerScorePanel, false);
    ui_kit::setActive(singlePlayerScorePanel, true);
    ProfileData& saved = *hooks_->saved;
    int n = saved.GetInt("HighscoreAnzahl", 0);
    // Outside a pause the stored count grows by one, up to four, to make room for this result. The
    // added row reads its defaults, such as "Player 2" with score 0 when the count goes from 2 to
    // 3, unless older values are stored.
    if (n <= 3 && !Settings::isPause) {
        ++n;
        (void)saved.SetInt("HighscoreAnzahl", n);
    }
    // Protects the four-row array from a stored count outside its range.
    n = std::clamp(n, 0, 4);
    struct Row {
        std::string name;
        int score = 0, fails = 0;
        float time = 0;
    };
    std::array<Row, 4> rows;
    for (int k = 0; k < n; ++k) {
        const std::string i = std::to_string(k);
        rows[k] = {saved.GetString("HighscoreName" + i, "Player " + i),
                   saved.GetInt("HighscoreScore" + i, 0), saved.GetInt("HighscoreFails" + i, 0),
                   saved.GetFloat("HighscoreTime" + i, 0)};
    }
    // Repaints all rows, which also removes the highlight left by an earlier entry.
    for (int r = 0; r < 4; ++r) {
        for (GameObject* cell : zeilenSinglePlayer[r])
            ui_kit::setColor(cell, r % 2 == 0 ? kRowLight : kRowDark);
    }
    int entered = -1;
    // A pause shows the stored table without entering the unfinished score.
    if (!Settings::isPause) {
        for (int k = 0; k < n; ++k) {
            // Strictly smaller, so an equal score stays below the existing one, and zero points
            // cannot replace an empty row of score 0. Taking the first match relies on the rows
            // being sorted from high to low.
            if (rows[k].score < Settings::points) {
                entered = k;
                break;
            }
        }
        if (entered >= 0) {
            // Shifts from the bottom up so that no row is overwritten before it is copied, and the
            // last one drops out. With 90, 60, 40, 20 and a new 70, entered is 1 and the table
            // becomes 90, 70, 60, 40.
            for (int k = n - 1; k > entered; --k) rows[k] = rows[k - 1];
            rows[entered] = {Settings::playerNamen[0], Settings::points, Settings::versuche,
                             Settings::timer};
            // Rows above the new entry have not changed, so writing starts at its position.
            for (int k = entered; k < n; ++k) {
                const std::string i = std::to_string(k);
                (void)saved.SetString("HighscoreName" + i, rows[k].name);
                (void)saved.SaveData("HighscoreScore" + i, rows[k].score);
                (void)saved.SaveData("HighscoreFails" + i, rows[k].fails);
                (void)saved.SaveData("HighscoreTime" + i, rows[k].time);
            }
            for (GameObject* cell : zeilenSinglePlayer[entered]) ui_kit::setColor(cell, kRowNew);
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (k < n) {
            ui_kit::setText(rankTexts[k], std::to_string(k + 1) + "#");
            ui_kit::setText(playerNamesSinglePlayer[k], rows[k].name);
            ui_kit::setText(scoreTextsSinglePlayer[k], std::to_string(rows[k].score));
            ui_kit::setText(failTexts[k], std::to_string(rows[k].fails));
            ui_kit::setText(timeTexts[k], twoDecimals(rows[k].time));
        } else {
            for (GameObject* t : {rankTexts[k], playerNamesSinglePlayer[k],
                                  scoreTextsSinglePlayer[k], failTexts[k], timeTexts[k]}) {
                ui_kit::setText(t, "-");
            }
        }
    }
    if (finished || !Settings::isPause) {
        setLabels("Rematch", "Menu");
        // entered doubles as the result: -1 means that no row was beaten, which gives the losing
        // banner and stops confetti that is still running.
        if (entered >= 0) {
            ui_kit::setColor(winnerPanel, kWinColor);
            ui_kit::setText(winnerTxt, hooks_->tr("New Highscore!!!"));
            playWin();
            if (konfetti) konfetti->Play();
        } else {
            if (konfetti) konfetti->Stop();
            ui_kit::setColor(winnerPanel, kLoseColor);
            ui_kit::setText(winnerTxt, hooks_->tr("No new Highscore!!!"));
            playLose();
        }
    }
}

// ---- Pause, continue, rematch ------------------------------------------------------------

void MenuGameFinish::Pause() {
    // A second press works as Continue, which Rematch handles while isPause is set.
    if (Settings::isPause) {
        Rematch();
        return;
    }
    // Set before CallMenu, which would otherwise treat the running match as a result and count a
    // win or enter a highscore.
    Settings::isPause = true;
    showPauseIcon(true);
    ui_kit::setText(winnerTxt, hooks_->tr("Pause"));
    setLabels("Continue", "Exit");
    ui_kit::setColor(winnerPanel, kPauseColor);
    if (gc_) ui_kit::setActive(gc_->multiplayer_Panel, false);
    CallMenu();
    const bool online = gc_ && gc_->isOnlineGame;
    // In a pause this button means Continue, so it is released again even if CallMenu locked it
    // for lack of human players. It stays locked for a finished online match.
    ui_kit::setInteractable(rematchButton, !(online && isFinished()));
    // An online match runs on for the other devices, so time is stopped offline only.
    if (!online) engine().setTimeScale(0);
}

void MenuGameFinish::ToggleKIMemory() {
    SettingsMenu* s = getComponent<SettingsMenu>();
    if (!s) return;
    s->KIMemoryOnOff(true);
    // The colour is read back from the settings after the switch, so it shows the state they
    // really hold.
    ui_kit::setColor(kiMemoryButton, s->isKIMemoryShown == 1 ? kToggleOn : kToggleOff);
}

void MenuGameFinish::OpenMissedChances() {
    const MatchRecorder* recorder = MatchRecorder::of(scene());
    MissedChancesReplay* replay = getComponent<MissedChancesReplay>();
    if (!recorder || !replay || recorder->record().turns.empty()) return;
    std::array<std::string, 4> names;
    for (std::size_t s = 0; s < 4; ++s) {
        names[s] = Settings::playerNamen[s];
        // Slots without a name in Settings fall back to the name held by the game controller.
        if (names[s].empty() && gc_) names[s] = gc_->player_Names[s];
    }
    replay->Open(recorder->record(), names);
}

// Hides the panel at once, without a closing trigger, and leaves it with the pause texts and
// colour.
void MenuGameFinish::HidePauseMenu() {
    ui_kit::setColor(winnerPanel, kPauseColor);
    ui_kit::setText(winnerTxt, hooks_->tr("Pause"));
    setLabels("Continue", "Exit");
    ui_kit::setActive(menuGameFinish, false);
}

// One button, two jobs: during a pause it continues the match, otherwise it asks for or starts a
// rematch. Online it can run several times before the start, once for the press and again as
// requests arrive or the waiting time ends.
void MenuGameFinish::Rematch() {
    if (rematchHasAlreadyStarted) return;
    // Continue: undoes what Pause changed, namely the time scale, the match panel, the flag and
    // the icon. It returns before the rematch steps.
    if (Settings::isPause) {
        if (Animator* a = animatorOf(menuGameFinish)) a->setTrigger(std::string(kIsSofortClose));
        setLabels("Rematch", "Menu");
        engine().setTimeScale(1);
        if (Settings::players > 1 && gc_) ui_kit::setActive(gc_->multiplayer_Panel, true);
        Settings::isPause = false;
        showPauseIcon(false);
        touchGuard();
        return;
    }
    // A second press before the restart runs would deal a second board.
    if (isRematching || isInvoking(kStartRematch) || Settings::erwartetNeueKarten) return;
    const bool online = isOnline();
    const int me = myOnlineTurn();
    if (online && !playersIsRematching[me] && hooks_->online->HasMultiplayerManager()) {
        // Runs here at once too: marks the local player, and slot 0 may decide right away.
        hooks_->online->SendPlayerWantsRematch(me, Settings::gameCount);
        if (isRematching || isInvoking(kStartRematch) || Settings::erwartetNeueKarten) return;
    }
    if (online) {
        // Slot 0 goes on when everyone present has asked, or when the waiting time has run out
        // with at least two ready. The other slots go on only if allowRematching is set.
        if (me == 0 && !IsEnoughPlayersToRematch() && !hasCheckedIfEnoughPlayersToRematch) return;
        if (me != 0 && !allowRematching) return;
        // The start has come without this player's request, so the next match runs without them
        // and the rematch is closed on this device.
        if (!playersIsRematching[me]) {
            NotAbleToRematch();
            showMessage("Game has already started!");
            return;
        }
    }
    allowRematching = false;
    hasCheckedIfEnoughPlayersToRematch = false;
    // A waiting check left running would call Rematch again later. The test of
    // IsEnoughPlayersToRematch above may itself have armed one.
    cancelInvoke(kCheckIfEnoughPlayersToRematch);
    (void)hooks_->saved->SetInt("Rematch", 1);
    ClearAll();
    if (gc_) {
        if (MemoController* mc = gc_->memoController()) mc->ClearAll();
        if (Settings::players > 1) ui_kit::setActive(gc_->multiplayer_Panel, true);
        ui_kit::setActive(gc_->topPanel, true);
    }
    if (online) {
        // Who did not ask is out of the next match, and slot 0 puts them out of the room.
        for (int i = 0; i < Settings::players && i < 4; ++i) {
            if (!Settings::isHuman[i] || playersIsRematching[i]) continue;
            // Read before removeFromMatch, which marks the slot as gone. With the old value, slot
            // 0 kicks just those who had not left by themselves and have a valid actor number.
            const bool wasGone = playersIsExited[i];
            removeFromMatch(i);
            if (me == 0 && !wasGone && Settings::actorNumbers[i] > 0)
                hooks_->online->KickPlayer(Settings::actorNumbers[i]);
        }
        // The pack and the room are settled before the message goes out, and the count is raised
        // first so that the others receive the number of the new match, for example 4 after match
        // 3.
        if (me == 0) {
            hooks_->online->ChooseRematchMemoPack();
            hooks_->online->PrepareRoomForRematch();
            ++Settings::gameCount;
            hooks_->online->SendRematch(Settings::gameCount);
        }
    }
    // The pending call also serves as a lock: a further Rematch returns while kStartRematch is
    // scheduled.
    invoke(kStartRematch, 0.1f, [this] { StartRematch(); });
    // Cleared after the loop above, which still needs to know who asked.
    playersIsRematching = {};
    for (int i = 0; i < 4; ++i) triggerMark(i, false);
    if (online && me != 0) {
        // The others start when the slot-0 device's new board arrives.
        cancelInvoke(kStartRematch);
        // Takes over as the lock from the cancelled call, so further presses are ignored while the
        // cards are awaited.
        Settings::erwartetNeueKarten = true;
    }
}

void MenuGameFinish::StartRematch() {
    Settings::isPause = false;
    // Holds for 0.05 seconds, during which Rematch and Menu ignore presses.
    isRematching = true;
    Settings::timer = 0;
    Settings::versuche = 0;
    Settings::points = 0;
    if (gc_) {
        if (gc_->versuche_Txt) gc_->versuche_Txt->text.clear();
        if (gc_->points_Txt) gc_->points_Txt->text.clear();
        if (gc_->timer_Txt) gc_->timer_Txt->text = "0:00:00";
        gc_->ResetAll();
    }
    if (konfetti) konfetti->Stop();
    invoke(kSetRematchingFalse, 0.05f, [this] { SetRematchingFalse(); });
    if (Animator* a = animatorOf(menuGameFinish)) a->setTrigger(std::string(kIsSofortClose));
    ui_kit::setActive(pauseButton, true);
}

void MenuGameFinish::SetRematchingFalse() { isRematching = false; }

void MenuGameFinish::ClearAll() {
    // The finished board and its computer opponents go before the next ones are made.
    for (std::string_view tag : {kTagMemoObj, kTagKI}) {
        for (GameObject* o : scene().findAllWithTag(std::string(tag))) scene().destroy(o);
    }
}

// ---- Rematch marks, asking and leaving (online) -------------------------------------------

void MenuGameFinish::triggerMark(int slot, bool open) {
    Animator* a = animatorOf(playerRematchPanels[slot]);
    if (!a) return;
    // A trigger that no state takes would wait and undo the next change.
    a->resetTrigger(open ? kIsReset : kIsRematch);
    a->setTrigger(open ? kIsRematch : kIsReset);
}

// Changes the look of the mark and nothing else; the request itself is stored by
// PlayerStartedRematching.
void MenuGameFinish::markAsking(int slot) {
    ui_kit::setColor(pillOf(playerRematchPanels[slot]), look::success);
    ui_kit::setText(playerRematchTxts[slot], hooks_->tr("Rematch"));
    triggerMark(slot, true);
}

void MenuGameFinish::markGone(int slot) {
    // Tested before the request is cleared below: a slot that had asked already shows its mark, so
    // just the text and colour change there, while other slots must have it opened.
    if (!playersIsRematching[slot]) triggerMark(slot, true);
    playersIsRematching[slot] = false;
    playersIsExited[slot] = true;
    // The departure is also noted in the match's result-screen hook and, below, in the
    // controller's timeOutPlayer, so both sides agree on who is gone.
    MatchHooks::of(scene()).resultScreen->playersIsExited[slot] = true;
    ui_kit::setColor(pillOf(playerRematchPanels[slot]), look::inkWarning);
    ui_kit::setText(playerRematchTxts[slot], hooks_->tr("Left!"));
    if (gc_) gc_->timeOutPlayer[slot] = true;
}

// RemovePlayer goes first; if the slot is still not marked as gone afterwards, the panel is hidden
// and PlayerExitedGame is called here.
void MenuGameFinish::removeFromMatch(int slot) {
    if (gc_) gc_->RemovePlayer(slot);
    // The match removes only from a started online match; the marks say so anyway.
    if (!playersIsExited[slot]) {
        if (gc_) ui_kit::setActive(gc_->player_Panels[slot], false);
        PlayerExitedGame(slot);
    }
}

int MenuGameFinish::readyPlayers() const {
    int ready = 0;
    for (int i = 0; i < 4; ++i) {
        // A slot removed by the match does not count, even if its request came in before.
        const bool removed = gc_ && gc_->timeOutPlayer[i];
        if (playersIsRematching[i] && !playersIsExited[i] && !removed) ++ready;
    }
    return ready;
}

void MenuGameFinish::PlayerStartedRematching(int _player) {
    if (_player < 0 || _player > 3) return;
    // The flag is set for the asking slot alone. Computer opponents get just the mark, so they do
    // not raise the count in readyPlayers.
    playersIsRematching[_player] = true;
    markAsking(_player);
    if (_player == 0) {
        // The slot-0 device plays the computer opponents: they ask with it.
        for (int i = 1; i < Settings::players && i < 4; ++i)
            if (Settings::isKI[i] && !playersIsExited[i]) markAsking(i);
    }
    // The request that completes the group starts the rematch directly on the slot-0 device,
    // without another press.
    if (isOnline() && myOnlineTurn() == 0 && IsEnoughPlayersToRematch()) Rematch();
}

bool MenuGameFinish::IsEnoughPlayersToRematch() {
    int present = 0;
    for (int i = 0; i < 4; ++i)
        if (Settings::isHuman[i] && !playersIsExited[i]) ++present;
    const int ready = readyPlayers();
    // With three humans present, three requests give true at once, two give false but start a
    // five-second wait on slot 0, and one gives false with no wait.
    if (ready >= present) return true;
    if (present > 1 && ready > 1 && myOnlineTurn() == 0 &&
        !isInvoking(kCheckIfEnoughPlayersToRematch)) {
        invoke(kCheckIfEnoughPlayersToRematch, 5.0f, [this] { CheckIfEnoughPlayersToRematch(); });
    }
    return false;
}

// Counts afresh when the wait ends, because players may have left meanwhile. The flag then lets
// Rematch pass without those who did not ask.
void MenuGameFinish::CheckIfEnoughPlayersToRematch() {
    if (readyPlayers() < 2) return;
    if (!playersIsRematching[myOnlineTurn()]) return;
    hasCheckedIfEnoughPlayersToRematch = true;
    Rematch();
}

void MenuGameFinish::PlayerExitedGame(int _player) {
    if (_player < 0 || _player > 3) return;
    // A repeated report is dropped only when both records agree; if the controller does not yet
    // have the slot as timed out, markGone still runs.
    if (playersIsExited[_player] && gc_ && gc_->timeOutPlayer[_player]) return;
    markGone(_player);
    if (_player != 0) {
        CheckIfRemtachButtonCouldBePossible();
        return;
    }
    // Slot 0 dealt and drove the computer opponents: they leave with it.
    for (int i = 1; i < Settings::players && i < 4; ++i)
        if (Settings::isKI[i]) markGone(i);
    CheckIfRemtachButtonCouldBePossible();
    // Locked explicitly, since the check before may have released the button and NotAbleToRematch
    // does not touch it while the match is running.
    ui_kit::setInteractable(rematchButton, false);
    NotAbleToRematch();
    // After a finished match outside friends mode no message appears, as leaving is expected
    // there.
    if (!isFinished() || Settings::gameMode == Settings::friends)
        showMessage(myOnlineTurn() == 0 ? "You left room!" : "Host left room!");
}

void MenuGameFinish::CheckIfRemtachButtonCouldBePossible() {
    int humans = 0;
    for (int i = 0; i < 4; ++i)
        if (Settings::isHuman[i] && !playersIsExited[i]) ++humans;
    // Needs two humans still present, this device's player among them: of three humans one may
    // leave, with the second departure the button locks. The opposite is passed on in
    // notEnoughPlayersToPlay.
    const bool usable = humans >= 2 && !playersIsExited[myOnlineTurn()] && !isNotAbleToRematch;
    ui_kit::setInteractable(rematchButton, usable);
    Settings::notEnoughPlayersToPlay = !usable;
}

void MenuGameFinish::ResultPanelOpened() {
    if (isFinished()) CheckForAllRematchAnimations();
}

// Brings the marks in line with the stored state. Those already opening or open are skipped, so it
// can be called repeatedly without restarting their animation.
void MenuGameFinish::CheckForAllRematchAnimations() {
    const bool slot0Asked = playersIsRematching[0];
    for (int i = 0; i < 4; ++i) {
        // Computer opponents have no request of their own and are shown as asking once slot 0 has
        // asked.
        const bool followsSlot0 = slot0Asked && Settings::isKI[i] && i < Settings::players;
        if (!playersIsRematching[i] && !playersIsExited[i] && !followsSlot0) continue;
        Animator* a = animatorOf(playerRematchPanels[i]);
        if (!a) continue;
        const std::string clip = a->currentClipName();
        if (clip != kRestartPanelOpend && clip != kRestartPanelOpen) triggerMark(i, true);
    }
}

void MenuGameFinish::NotAbleToRematch() {
    // Set even during a match, where it makes CallMenu lock the rematch at the result and lets the
    // exit button skip its question.
    isNotAbleToRematch = true;
    if (!isFinished()) return;  // the result screen applies it when it opens
    ui_kit::setInteractable(rematchButton, false);
    ui_kit::setColor(rematchTxt, kDimmedLabel);
    ui_kit::setActive(remtachSchaffriert, true);
    Settings::buttonHasBeenTouched = true;
    if (hooks_->online->IsInRoom()) hooks_->online->LeaveRoom();
}

void MenuGameFinish::RematchJustStarted() {
    allowRematching = false;
    rematchHasAlreadyStarted = true;
    showMessage("Game has already started!");
    NotAbleToRematch();
    // NotAbleToRematch leaves the room only for a finished match; this covers the remaining case.
    if (hooks_->online->IsInRoom()) hooks_->online->LeaveRoom();
}

void MenuGameFinish::AskForRematchAgain() {
    if (!isOnline() || !isFinished() || rematchHasAlreadyStarted || isNotAbleToRematch) return;
    const int me = myOnlineTurn();
    // Not asked, or already followed: the start is on its way or here.
    if (!playersIsRematching[me] || isRematching || isInvoking(kStartRematch) ||
        Settings::erwartetNeueKarten)
        return;
    // A copy that did arrive marks the slot again, and an older count is dropped.
    spdlog::info("online: the rematch request of slot {} goes again", me);
    // Sends the unchanged game count, so the request still refers to the match that has just
    // ended.
    hooks_->online->ResendPlayerWantsRematch(me, Settings::gameCount);
}

// Shows what a press will do: the play sign while paused, the pause sign while running.
void MenuGameFinish::showPauseIcon(bool paused) {
    GameObject* icon = pauseButton ? pauseButton->child("pauseIcon") : nullptr;
    if (auto* img = icon ? icon->getComponent<Image>() : nullptr)
        img->sprite = paused ? "▶️" : "⏸️";
}

// ---- Leaving -----------------------------------------------------------------------------

void MenuGameFinish::Menu() {
    if (isRematching) return;
    (void)hooks_->saved->SetInt("Rematch", 0);
    // Kept before the flag is cleared, because the reward below is meant for leaving a result, not
    // a pause.
    const bool wasPaused = Settings::isPause;
    engine().setTimeScale(1);
    Settings::isPause = false;
    touchGuard();
    // An online game is prepared but its match has not begun, so there is nothing to give up and
    // the online menu opens without a scene reload.
    const bool inLobby =
        prepareMenu_ && prepareMenu_->isOnlineGame && !(gc_ && gc_->hasStartedGame);
    if (inLobby && !Settings::onlineGameHasAlreadyStarted) {
        if (menu_) menu_->OpenOnlineScreen(menu_->online_Menu_Panel);
        return;
    }
    if (Settings::onlineGameHasAlreadyStarted) {
        Settings::onlineGameHasAlreadyStarted = false;
        Settings::isStillOnlineGame = true;
        if (prepareMenu_) prepareMenu_->isOnlineGame = false;
        ui_kit::setInteractable(rematchButton, false);
        // The others are told before the room is left, as the message needs the room to travel
        // through.
        if (hooks_->online->HasMultiplayerManager())
            hooks_->online->SendPlayerExitedGame(myOnlineTurn());
        hooks_->online->LeaveRoom();
    }
    // After an online match in random mode the reward panel comes up with the earned experience
    // and coins, and this method ends without loading the scene.
    if (gc_ && gc_->isOnlineGame && !wasPaused && Settings::gameMode == Settings::random) {
        const int me = gc_->myOnlineTurn;
        const bool hasWin = gc_->CheckIfPlayersWin();
        const int score = Settings::player_Score_Zaehler[me];
        const int cards = static_cast<int>(gc_->BoardCards().size());
        hooks_->reward->CallPlayerRewardPanel(*this, Settings::playerNamen[me],
                                              LevelManager::GetEarnedXP(hasWin, score, cards),
                                              LevelManager::GetEarnedCoins(hasWin, score, cards));
        return;
    }
    invoke(kLoadScene, 0.1f, [this] { LoadScene(); });
}

void MenuGameFinish::LoadScene() { engine().loadScene(std::string(kMainScene)); }

// ---- The leave-match panel ---------------------------------------------------------------

void MenuGameFinish::CallReallyWantToExitPanel() {
    // Works as a toggle: a second call closes the question again.
    ui_kit::setActive(reallyExitGamePanel, !ui_kit::isShown(reallyExitGamePanel));
}

void MenuGameFinish::CloseReallyWantToExitPanel() { ui_kit::setActive(reallyExitGamePanel, false); }

void MenuGameFinish::MenuGameFinishCallReallyWantToExit() {
    // With no rematch possible there is nothing left to lose, so the player leaves without being
    // asked.
    if (isNotAbleToRematch)
        Menu();
    else
        CallReallyWantToExitPanel();
}

}  // namespace gw

/*
 * Runs a match from the deal to the results: StartGame sizes the board to the table, settles who
 * begins, draws the picture sets, deals the cards and starts the clock. FinishRound judges three
 * chosen cards; a miss schedules HideEverything and then NextPlayer, while a find keeps the turn
 * and ends in FinishGame once the whole board is found. The slot in players_Turn_Zaehler and the
 * cards recorded in zuege decide whether a turn may pass, with -1 for an empty entry. Online, slot
 * 0 draws at random and sends the drawn positions, and the other devices replay them on the same
 * lists to reach the same deal. Much of the flow hangs on named delayed calls, so cancelling or
 * renaming one changes the order of a turn.
 */
#include "match/game_controller.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "match/ki.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/match_recorder.h"
#include "match/memo_cards.h"
#include "match/memo_controller.h"
#include "match/memory_card.h"
#include "match/memory_card_movement.h"
#include "match/picture_lists.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"
#include "text/unicode_text.h"

namespace gw {

using namespace match_names;

namespace {

// Accepts null, so callers can pass scene objects that a setup may leave out.
void setActive(GameObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Finding
// ---------------------------------------------------------------------------------------

GameController* GameController::of(Scene& scene) {
    // Gives nullptr both when no object has the tag and when the tagged object has no controller.
    GameObject* o = scene.findWithTag(kTagGameController);
    return o ? o->getComponent<GameController>() : nullptr;
}

// Prefers the hooks fixed in awake; without them it reports the broken setup and looks them up
// through the scene.
MatchHooks& GameController::hooks() const {
    if (hooks_) return *hooks_;
    GW_EXPECT(false, "GameController without MatchHooks: create it with WireMatchController");
    return MatchHooks::of(scene());
}

MemoController* GameController::memoController() const { return getComponent<MemoController>(); }

// Collected anew from the scene on each call and includes cards already found, so callers test
// isRight themselves. Where a list is needed more than once, as in FinishRound, fetch it once and
// keep it.
std::vector<MemoryCard*> GameController::BoardCards() const {
    std::vector<MemoryCard*> out;
    for (GameObject* o : scene().findAllWithTag(kTagMemo)) {
        if (auto* c = o->getComponent<MemoryCard>()) out.push_back(c);
    }
    return out;
}

MemoryCard* GameController::CardById(int cardId) const {
    // The name alone is not enough: another object could carry the same one, so the tag has to
    // match too.
    GameObject* o = scene().find(MemoryCard::ObjectName(cardId));
    if (o && o->tag() == kTagMemo) return o->getComponent<MemoryCard>();
    return nullptr;
}

// Counts the entries that are not -1: {4, 7, -1} gives 2. A slot outside 0 to 3 gives 0, so a bad
// turn index reads as a turn with nothing recorded.
int GameController::RecordedCards(int player) const {
    if (player < 0 || player > 3) return 0;
    int n = 0;
    for (int v : zuege[static_cast<std::size_t>(player)]) n += v != -1 ? 1 : 0;
    return n;
}

bool GameController::isCurrentKI() const {
    const int p = players_Turn_Zaehler;
    return p >= 0 && p < 4 && Settings::isKI[static_cast<std::size_t>(p)];
}

void GameController::resetZuege() {
    for (auto& row : zuege) row = {-1, -1, -1};
}

// Does nothing for a missing object or one without a Text, so optional labels need no checks at
// the call.
void GameController::setText(GameObject* obj, const std::string& text) {
    if (!obj) return;
    if (auto* t = obj->getComponent<Text>()) t->text = text;
}

// Turns a UI marker into a world point through the centre of its screen rectangle. A marker
// without a RectTransform has its position taken as a screen point. A null marker gives the
// origin, and without a camera the screen point comes back unconverted.
Vec2 GameController::MarkerWorld(const GameObject* marker) const {
    if (!marker) return {};
    Camera* cam = Camera::main(scene());
    Vec2 screen = marker->worldPosition();
    if (auto* rt = marker->getComponent<RectTransform>()) screen = rt->screenRect().center();
    return cam ? cam->screenToWorld(screen) : screen;
}

// ---------------------------------------------------------------------------------------
// Deal
// ---------------------------------------------------------------------------------------

void GameController::awake() {
    // ResetAll below reads the save through the hooks, so they are looked up first; hooks set
    // before awake are kept.
    if (!hooks_) hooks_ = getComponent<MatchHooks>();
    resetZuege();
    ResetAll();
}

void GameController::ResetAll() {
    Settings::erwartetNeueKarten = false;
    ProfileData& save = *hooks().saved;
    // "Rematch" is 1 when the last match asked for another. The winnings are then moved from the
    // save into Settings and zeroed in the save, so they are taken over once.
    if (save.GetInt("Rematch", 0) == 1) {
        Settings::player_Score_Zaehler = {};
        for (int n = 0; n < 4; ++n) {
            const std::string key = "Winnings" + std::to_string(n);
            Settings::winnings[static_cast<std::size_t>(n)] = save.GetInt(key, 0);
            (void)save.SetInt(key, 0);
        }
        // The received set draws are read again from the first entry; ChooseRandomMemos moves this
        // counter on but does not reset it.
        if (isOnlineGame) rCountCounter = 0;
        // The match starts a moment later, and this early return keeps the winnings just loaded
        // from being cleared below.
        invoke(kRematch, 0.1f, [this] { Rematch(); });
        return;
    }
    Settings::player_Score_Zaehler = {};
    Settings::winnings = {};
    for (int n = 0; n < 4; ++n) (void)save.SetInt("Winnings" + std::to_string(n), 0);
    (void)save.SetInt("Rematch", 0);
}

void GameController::Rematch() {
    // The start goes through the setup hook, and the flag is cleared here after that call, so code
    // run by the start can still see that this is a rematch.
    hooks().prepareMenu->StartGame();
    (void)hooks().saved->SetInt("Rematch", 0);
}

void GameController::StartGame() {
    // The order of the steps matters. SelectDifficulty sets the number of sets, the card scale and
    // the first position; SetMemosPack fills the lists that ChooseRandomMemos draws from;
    // SpawnMemos deals what was drawn. SelectMultiplayer already opens the first turn, before the
    // cards are dealt.
    MatchHooks& h = hooks();
    isOnlineGame = h.prepareMenu->isOnlineGame;
    if (isOnlineGame) {
        // The slot is the place in the player list at the room's first match; rematches keep
        // it. (The lobby marks the match as started before the guests' match is dealt.)
        if (Settings::gameCount == 0) myOnlineTurn = h.online->LocalPlayerListPosition();
        const char* key =
            Settings::gameMode == Settings::random ? "PlayedGames" : "PlayedFriendGames";
        (void)h.saved->SaveData(key, h.saved->GetInt(key, 0) + 1);
    } else {
        // Offline this device holds slot 0.
        myOnlineTurn = 0;
    }
    h.sound->PlayGameMusic();
    isMemoryTouchable = true;
    hasStartedGame = true;
    isGameFinished = false;
    chosenMemoCardIDs = {-1, -1, -1};
    resetZuege();
    currentChosen = 0;
    rightCombo = 0;
    appliedCardTurns_.clear();
    CleanSendingRequestsMemosAufgedeckt();
    // The recorder is optional and hears of the match before the turns and the deal are set up.
    if (auto* rec = getComponent<MatchRecorder>()) rec->MatchStarted();

    SelectDifficulty();
    SelectMultiplayer();
    SetMemosPack();
    ChooseRandomMemos();
    if (!(Settings::isTutorial && !Settings::isTutorialRealGame)) SpawnMemos();

    // The tutorial runs without a clock: its label is fixed and the timer is not started.
    if (Settings::isTutorial) {
        if (timer_Txt) timer_Txt->text = "Tutorial";
    } else {
        StartTimer();
    }
    // Comes last because the steps above switch on the panels and the touches that the opening
    // animation needs off; StartAnimationFinished brings them back.
    if (Settings::isAnimationOnStartingGame) PauseEverything();
}

void GameController::SelectDifficulty() {
    // A set is three cards, so columns times rows must equal three times chooseCount: 3x3 for 3
    // sets, 4x3 for 4, 6x4 for 8 and 9x4 for 12. A new difficulty has to keep this, or the last
    // row is left uneven.
    switch (Settings::difficulty) {
        case Settings::easy:
            chooseCount = 3;
            anzahlX = 3;
            anzahlY = 3;
            break;
        case Settings::medium:
            chooseCount = 4;
            anzahlX = 4;
            anzahlY = 3;
            break;
        case Settings::hard:
            chooseCount = 8;
            anzahlX = 6;
            anzahlY = 4;
            break;
        case Settings::expert:
            chooseCount = 12;
            anzahlX = 9;
            anzahlY = 4;
            break;
    }
    // The cards fill the table's felt as far as it allows: from the first card's edge to the
    // last one's, a board is 2S per card less the gap at its ends.
    const Vec2 tableSize = FitTable(Settings::players);
    // FitTable has just set tableUpright. The inset is a share of the picture on each side, so its
    // two axes swap with an upright table and it is taken off twice below.
    const Vec2 inset = tableUpright ? Vec2{kFeltInset.y, kFeltInset.x} : kFeltInset;
    const Vec2 felt = tableSize.mul(Vec2{1, 1} - inset * 2.0f);
    // Finds the largest S, half the distance between neighbouring card centres, at which the grid
    // fits both ways. Four columns of cards of width w span 8 - (2 - w) = 6 + w units of S, since
    // the last card has no gap after it. A felt without room gives 0, not a negative scale.
    auto unit = [&](int columns, int rows) {
        const float cx = static_cast<float>(columns), cy = static_cast<float>(rows);
        const Vec2 board{2 * cx - (2 - kCardSize.x), 2 * cy - (2 - kCardSize.y)};  // in S
        return std::max(0.0f, std::min(felt.x / board.x, felt.y / board.y));
    };
    // An upright table takes the grid turned: the cards as large as the felt allows.
    if (unit(anzahlY, anzahlX) > unit(anzahlX, anzahlY)) std::swap(anzahlX, anzahlY);
    // The counts may have been swapped just above, so everything from here on, SpawnMemos
    // included, must read the members and not the values of the switch.
    const float nx = static_cast<float>(anzahlX), ny = static_cast<float>(anzahlY);
    const float S = unit(anzahlX, anzahlY);
    // Kept for SpawnMemos, which uses it both as the scale of a card and as half the step between
    // cards.
    screenSizePercentageX = S;
    const Vec2 c = table ? table->transform.position : Vec2{};
    // The centre of the top left card, with the grid centred on the table. With 4 columns the
    // first centre lies at c.x - 3S and the last, three steps of 2S on, at c.x + 3S.
    startPos = {c.x - (nx - 1) * S, c.y + (ny - 1) * S};
    spdlog::info("board {}: {} sets, {}x{}", toString(Settings::difficulty), chooseCount, anzahlX,
                 anzahlY);
}

// Besides returning the table's size it moves the table and sets tableUpright, which
// SelectDifficulty reads right after the call.
Vec2 GameController::FitTable(int players) {
    // The board area runs from the left marker to the score cards' edge when several play,
    // else to the right edge of the screen, between the top bar and the bottom marker.
    const float xL = MarkerWorld(leftSide).x;
    const float xEnd = players > 1 ? MarkerWorld(rightSide).x : MarkerWorld(rightScreenSide).x;
    const float yT = MarkerWorld(players > 1 && scoresTopSide ? scoresTopSide : topSide).y;
    const float yB = MarkerWorld(bottomSide).y;
    // Markers that cross on a very small screen give an empty area instead of a negative one.
    const Vec2 area{std::max(0.0f, xEnd - xL), std::max(0.0f, yT - yB)};
    // The table picture keeps its shape, so the largest table of that shape fits the area;
    // on an upright screen the upright table covers more of it.
    const float wide = std::min(area.x, area.y * kTableAspect);
    // Each shape is measured by its long side. With an aspect of 2, an area of 16 by 10 gives wide
    // 16 and tall 10, so the table lies at 16 by 8; an area of 6 by 10 gives wide 6 and tall 10,
    // so it stands at 5 by 10.
    const float tall = std::min(area.y, area.x * kTableAspect);
    // A tie keeps the lying table.
    tableUpright = tall > wide;
    const Vec2 size =
        tableUpright ? Vec2{tall / kTableAspect, tall} : Vec2{wide, wide / kTableAspect};
    // The size is returned even without a table object, so the cards can still be laid out.
    if (table) {
        table->transform.position = {(xL + xEnd) / 2.0f, (yT + yB) / 2.0f};
        if (auto* felt = table->getComponent<SpriteRenderer>()) {
            felt->size = size;
            felt->sprite = std::string(tableUpright ? kTableUprightPicture : kTablePicture);
        }
    }
    return size;
}

void GameController::SetMemosPack() {
    // Settles on one pack number in steps where the later ones win: the saved choice, then a
    // random owned pack in random mode, then the online rules. The pack is then split into three
    // parallel lists that share one index per set.
    MatchHooks& h = hooks();
    MemoCards* packs = getComponent<MemoCards>();
    if (!packs) {
        spdlog::error("no memo packs on the controller object");
        return;
    }
    const int packCount = static_cast<int>(pictures::packNames.size());
    // A pack counts as owned when its "Gekauft: " entry in the save is 1.
    auto ownedPacks = [&] {
        std::vector<int> owned;
        for (int n = 0; n < packCount; ++n) {
            if (h.saved->GetInt("Gekauft: " + std::to_string(n), 0) == 1) owned.push_back(n);
        }
        return owned;
    };
    int pack = h.saved->GetInt("Product_Memo_Packs", 0);
    // With no owned pack the saved choice stands.
    if (h.prepareMenu->isRandomMode) {
        const auto owned = ownedPacks();
        if (!owned.empty())
            pack =
                owned[static_cast<std::size_t>(h.random->Range(0, static_cast<int>(owned.size())))];
    }
    // Friends all play with the room's pack. In other rooms a player who lacks it gets a random
    // pack of their own, or pack 0 when none is owned. The match still agrees, because a card's
    // memoryIndex comes from the card draws and not from its picture.
    if (h.prepareMenu->isOnlineGame) {
        if (Settings::gameMode == Settings::friends) {
            pack = h.prepareMenu->memoPack;
        } else if (h.saved->GetInt("Gekauft: " + std::to_string(h.prepareMenu->memoPack), 0) == 1) {
            pack = h.prepareMenu->memoPack;
        } else {
            const auto owned = ownedPacks();
            pack = owned.empty() ? 0
                                 : owned[static_cast<std::size_t>(
                                       h.random->Range(0, static_cast<int>(owned.size())))];
        }
    }
    const auto& pictures = packs->GetMemoPack(pack);
    einzel_Memos_01.clear();
    einzel_Memos_02.clear();
    paar_Memos.clear();
    // Three pictures in a row make a set: two singles, then the pair. An incomplete set at the end
    // is dropped, so 10 pictures give 3 sets and the tenth goes unused.
    for (std::size_t k = 0; k + 2 < pictures.size(); k += 3) {
        einzel_Memos_01.push_back(pictures[k]);
        einzel_Memos_02.push_back(pictures[k + 1]);
        paar_Memos.push_back(pictures[k + 2]);
    }
    spdlog::info("memo pack {} with {} sets", pack, paar_Memos.size());
}

void GameController::ChooseRandomMemos() {
    // Draws sets without repeats by removing each drawn entry from remainedMemos. From [0, 1, 2,
    // 3] a draw of 1 takes set 1 and leaves [0, 2, 3], where another 1 takes set 2. A draw is
    // therefore a position in the shrinking list, and a guest gets the same sets only by replaying
    // the draws in order.
    MatchHooks& h = hooks();
    const int sets = static_cast<int>(paar_Memos.size());
    remainedMemos.clear();
    for (int k = 0; k < sets; ++k) remainedMemos.push_back(k);
    selectedMemos.clear();
    // Packs are assets that must hold enough sets; a short one deals what it has.
    const int count = std::min({chooseCount, sets, 21});
    if (count < chooseCount)
        spdlog::error("memo pack has {} sets; the board needs {}", sets, chooseCount);
    // One device decides for everyone: offline this one, online the one in slot 0. SpawnMemos uses
    // the same rule, and the two must stay alike.
    const bool dealer = !isOnlineGame || myOnlineTurn == 0;
    std::string draws;
    for (int n = 0; n < count; ++n) {
        int a = 0;
        if (dealer) {
            a = h.random->Range(0, static_cast<int>(remainedMemos.size()));
            if (isOnlineGame) draws += std::to_string(a) + ",";
        } else {
            // Received draws are read through a running counter, and past its 63 entries 0 is
            // used.
            a = rCountCounter < 63 ? onlineRCounts[static_cast<std::size_t>(rCountCounter++)] : 0;
            // The number came from another device and is about to index and erase, so anything
            // outside the remaining list is replaced by 0.
            if (a < 0 || a >= static_cast<int>(remainedMemos.size())) {
                spdlog::warn("received set draw {} out of range; 0 used", a);
                a = 0;
            }
        }
        selectedMemos.push_back(remainedMemos[static_cast<std::size_t>(a)]);
        remainedMemos.erase(remainedMemos.begin() + a);
    }
    // Sent once the loop has finished, as one text with a comma after each number, such as
    // "3,0,5,".
    if (isOnlineGame && dealer) h.online->SendDraws("GetRCount", draws, Settings::timerCountGame);
    allMemos = {};
    // Set k fills places 3k to 3k + 2, which lets SpawnMemos get the set back by dividing by
    // three: places 6, 7 and 8 all belong to set 2.
    for (int k = 0; k < count; ++k) {
        const auto sel = static_cast<std::size_t>(selectedMemos[static_cast<std::size_t>(k)]);
        allMemos[static_cast<std::size_t>(3 * k)] = einzel_Memos_01[sel];
        allMemos[static_cast<std::size_t>(3 * k + 1)] = einzel_Memos_02[sel];
        allMemos[static_cast<std::size_t>(3 * k + 2)] = paar_Memos[sel];
    }
    // Lowered to what was really drawn, since SpawnMemos deals three cards per set and must not
    // reach places without a picture.
    chooseCount = count;
}

void GameController::SpawnMemos() {
    // Deals by writing each card's values into the one template and then copying it. Without a
    // template no card is created and no draws are sent.
    if (!memo) {
        spdlog::error("no card template");
        return;
    }
    MatchHooks& h = hooks();
    const float S = screenSizePercentageX;
    const bool scripted = Settings::isTutorial && !Settings::isTutorialRealGame;
    const bool dealer = !isOnlineGame || myOnlineTurn == 0;
    std::vector<int> pool;
    // Holds the places in allMemos not dealt yet. As with the sets, a draw is a position in this
    // shrinking list.
    for (int k = 0; k < 3 * chooseCount; ++k) pool.push_back(k);
    Vec2 p = startPos;
    // The x at which a card is created, apart from its place on the board. It grows by 1.2 per
    // card and by 2 more per row: with 4 columns, card 0 starts at 18, card 3 at 21.6 and card 4
    // at 24.8.
    float b = 18;
    int c = anzahlX;
    std::string draws;
    auto* tmplCard = memo->getComponent<MemoryCard>();
    auto* tmplMove = memo->getComponent<MemoryCardMovement>();
    for (int cardId = 0; cardId < 3 * chooseCount; ++cardId) {
        // In the scripted tutorial this stays 0, so the cards come out in order: the three of set
        // 0 first, then those of set 1.
        int i = 0;
        if (!scripted) {
            if (dealer) {
                i = h.random->Range(0, static_cast<int>(pool.size()));
                if (isOnlineGame) draws += std::to_string(i) + ",";
            } else {
                // Card draws are indexed by the card itself, so unlike the set draws they need no
                // counter.
                i = onlineMemorieIndexers[static_cast<std::size_t>(cardId)];
                if (i < 0 || i >= static_cast<int>(pool.size())) {
                    spdlog::warn("received card draw {} out of range; 0 used", i);
                    i = 0;
                }
            }
        }
        const int picture = pool[static_cast<std::size_t>(i)];
        // From here to the copy everything is written to the template, so that the new card starts
        // with these values; set after the copy, they would land on the next card instead.
        memo->setName(std::to_string(cardId));
        memo->transform.localScale = {S, S};
        if (tmplCard) {
            // The set's place in this match, the value that FinishRound compares. It is not the
            // set's number in the pack.
            tmplCard->memoryIndex = picture / 3;
            tmplCard->id = cardId;
            tmplCard->isMoving = true;
            if (tmplCard->sr) tmplCard->sr->sprite = allMemos[static_cast<std::size_t>(picture)];
        }
        if (tmplMove) {
            tmplMove->pos = p;
            tmplMove->isMoving = !scripted;
        }
        // Must follow the lookup of the picture and happen once per card on each device, or later
        // draws would point at other cards.
        pool.erase(pool.begin() + i);
        GameObject& card = scene().instantiate(*memo, {b, 0});
        card.setActive(true);
        spdlog::debug("card {} set {} at ({:.2f}, {:.2f})", cardId, picture / 3, p.x, p.y);

        b += 1.2f;
        // Counts down the columns; at the end of a row the position returns to the left edge and
        // goes down one step.
        if (--c == 0) {
            c = anzahlX;
            p.x = startPos.x;
            p.y -= 2.0f * S;
            b += 2.0f;
        } else {
            p.x += 2.0f * S;
        }
    }
    spdlog::debug("dealt for online slot {}", myOnlineTurn);
    // The card draws go out as one message after the whole deal, again from the dealing device
    // alone.
    if (isOnlineGame && dealer) h.online->SendDraws("GetMemories", draws, Settings::timerCountGame);
}

void GameController::SpawnKIs() {
    if (!KI) {
        spdlog::error("no computer-opponent template");
        return;
    }
    // A rematch deals in place: the last match's opponents remember its destroyed cards.
    for (Ref<gw::KI>& old : spieler) {
        if (gw::KI* ki = old.get()) scene().destroy(&ki->gameObject());
        // The entry is emptied too, so a slot played by a person this time does not keep an old
        // opponent.
        old = {};
    }
    // Opponents are stored under their slot, and slots of people stay empty. The turn code relies
    // on this: a set entry in spieler means that the computer plays that slot.
    for (int s = 0; s < Settings::players && s < 4; ++s) {
        if (!Settings::isKI[static_cast<std::size_t>(s)]) continue;
        GameObject& obj = scene().instantiate(*KI, KI->transform.position, &gameObject());
        obj.setActive(true);
        spieler[static_cast<std::size_t>(s)] = obj.getComponent<gw::KI>();
    }
    for (int s = 0; s < Settings::players && s < 4; ++s) {
        if (!Settings::isKI[static_cast<std::size_t>(s)]) continue;
        if (gw::KI* ki = spieler[static_cast<std::size_t>(s)].get()) {
            // Difficulty and slot are given in a second pass, when the opponents of this match all
            // exist.
            ki->SetDifficulty(Settings::kiDifficulties[static_cast<std::size_t>(s)]);
            ki->myKITurn = s;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Turns
// ---------------------------------------------------------------------------------------

void GameController::SelectMultiplayer() {
    // Sets up the panels for one or several players and, with several, chooses the starting slot
    // and opens the first turn through NextPlayer.
    MatchHooks& h = hooks();
    PlayerTurnManager* ptm = turnManager();
    // Hidden at first in each case; an online match shows it again further down.
    if (ptm) setActive(ptm->turn_Timer, false);
    if (Settings::players <= 1) {
        for (GameObject* o : singlePlayer_Items) setActive(o, true);
        setActive(multiplayer_Panel, false);
        setActive(players_Turn, false);
        setActive(players_TurnAvatar, false);
        // Alone there is no drawing of a starting slot and no turn change: slot 0 plays
        // throughout.
        players_Turn_Zaehler = 0;
        return;
    }
    SpawnKIs();
    for (GameObject* o : singlePlayer_Items) setActive(o, false);
    setActive(multiplayer_Panel, true);
    setActive(players_Turn, true);
    setActive(players_TurnAvatar, true);
    for (GameObject* o : player_Panels) setActive(o, false);
    for (int s = 0; s < Settings::players && s < 4; ++s) {
        player_Names[static_cast<std::size_t>(s)] =
            unicode::toUpper(Settings::playerNamen[static_cast<std::size_t>(s)]);
    }
    // Players who left or timed out matter online only; an offline match shows each slot that
    // takes part.
    const auto& exited = h.resultScreen->playersIsExited;
    for (std::size_t s = 0; s < 4; ++s) {
        const bool inMatch = Settings::isHuman[s] || Settings::isKI[s];
        const bool gone = isOnlineGame && (exited[s] || timeOutPlayer[s]);
        setActive(player_Panels[s], inMatch && !gone && static_cast<int>(s) < Settings::players);
        setText(player_NamesTxt[s], player_Names[s]);
        setText(player_Scores[s], "0");
        // A random room's lobby leaves the received avatars with the setup hooks too.
        {
            if (player_Avatars[s]) {
                if (auto* img = player_Avatars[s]->getComponent<Image>())
                    img->sprite = h.prepareMenu->avatarImages[s];
            }
        }
    }
    // Drawn on each device, but an online guest replaces it with the slot received from slot 0.
    int r = h.random->Range(0, Settings::players);
    if (isOnlineGame && myOnlineTurn != 0) {
        r = onlinePlayerTurnZaehler;
        if (r < 0 || r >= Settings::players) {
            spdlog::warn("received starting slot {} out of range; 0 used", r);
            r = 0;
        }
    }
    int slot = r;
    // Moves on from the drawn slot to the first one still taking part. With 4 players, 2 drawn and
    // slots 2 and 3 gone, it tries 2, 3, 0 and settles on 0. If nobody is left, the drawn slot
    // stays.
    for (int n = 0; n < Settings::players; ++n) {
        const int q = (r + n) % Settings::players;
        const auto qs = static_cast<std::size_t>(q);
        if (!timeOutPlayer[qs] && !(isOnlineGame && exited[qs])) {
            slot = q;
            break;
        }
    }
    if (isOnlineGame) {
        // Sends the slot after the search above, so guests receive one that is still taking part.
        if (myOnlineTurn == 0) h.online->SendRandomTurnZaehler(slot);
        if (ptm) setActive(ptm->turn_Timer, true);
        Settings::onlineGameHasAlreadyStarted = true;
        Settings::memosAufgedecktThisGame = 0;
        players_Turn_Zaehler = slot;
        if (ptm) {
            // The turn manager is told of the game before its first turn.
            ptm->StartNewGame(myOnlineTurn);
            ptm->StartNewTurn(slot);
        }
        h.online->OnlineMatchStarted();
    }
    // The drawn slot only records a full dummy turn: the slot after it plays first.
    players_Turn_Zaehler = slot;
    // Any value but -1 counts as recorded, so three zeros pass the check in NextPlayer. With 3
    // players and slot 2 drawn, slot 0 plays first.
    zuege[static_cast<std::size_t>(slot)] = {0, 0, 0};
    NextPlayer();
}

void GameController::NextPlayer() {
    // Read before the turn changes, because SetPlayerTo clears the records. Just a full turn of
    // three cards passes on; online, anything less is taken as a lost message and starts a
    // reconnect, and offline the turn stays where it is.
    const int recorded = RecordedCards(players_Turn_Zaehler);
    if (MemoController* mc = memoController()) {
        // Online the next driver may be quicker than this device's turn change.
        if (isOnlineGame && recorded == 3)
            mc->ClearAllBut(GetNextPlayer(players_Turn_Zaehler));
        else
            mc->ClearAll();
    }
    spdlog::debug("turn of slot {} recorded {} cards", players_Turn_Zaehler, recorded);
    if (recorded == 3) {
        players_Turn_Zaehler = GetNextPlayer(players_Turn_Zaehler);
        SetPlayerTo(players_Turn_Zaehler);
        spdlog::debug("turn passes to slot {}", players_Turn_Zaehler);
        return;
    }
    if (isOnlineGame) hooks().online->StartReconnecting();
}

int GameController::GetNextPlayer(int p) const {
    // Keeps the modulo below from dividing by zero when no players are set.
    const int n = std::max(1, Settings::players);
    int q = (p + 1) % n;
    for (int guard = 0; guard < n && timeOutPlayer[static_cast<std::size_t>(q)]; ++guard)
        q = (q + 1) % n;
    // With 4 players, slot 2 playing and slot 3 timed out, this is 0. The guard ends the search
    // after one round, so it returns even when everyone has timed out.
    return q;
}

void GameController::SetPlayerTo(int p) {
    // A slot outside the table is ignored and the current turn goes on.
    if (p < 0 || p > 3) return;
    MatchHooks& h = hooks();
    // A turn change still waiting belongs to the old turn; left in place, it would run during the
    // new one.
    cancelInvoke(kNextPlayer);
    // A turn passed early (its slot removed while the turn was being ended) still has its
    // covering due: done now, or it would fall into this turn and take its cards with it.
    if (isInvoking(kHideEverything)) {
        cancelInvoke(kHideEverything);
        HideEverything();
    }
    // The online hook is called in offline matches as well, so it has to be set there too.
    h.online->DeactivateLoadingPanel();
    CleanSendingRequestsMemosAufgedeckt();
    // The new turn has to begin with empty records, since NextPlayer counts them to decide whether
    // it is complete.
    resetZuege();
    players_Turn_Zaehler = p;
    const auto ps = static_cast<std::size_t>(p);
    ShowTurn(p);
    isMemoryTouchable = true;
    // An opponent is run by one device: this one offline, slot 0 online. There the touches are
    // locked again for the length of its turn.
    if (gw::KI* ki = spieler[ps].get(); ki && (!isOnlineGame || myOnlineTurn == 0)) {
        ki->StartTurn();
        isMemoryTouchable = false;
    }
    if (isOnlineGame) {
        if (PlayerTurnManager* ptm = turnManager()) ptm->StartNewTurn(p);
    }
}

void GameController::ShowTurn(int p) {
    // The slot is clamped so that a bad one still picks a valid name and colour.
    const auto ps = static_cast<std::size_t>(std::clamp(p, 0, 3));
    if (topPanel) {
        if (auto* img = topPanel->getComponent<Image>()) img->color = player_Colors[ps];
    }
    setText(players_Turn, player_Names[ps] + "s " + hooks().translator->Translate("Turn"));
    if (players_TurnAvatar && player_Avatars[ps]) {
        auto* to = players_TurnAvatar->getComponent<Image>();
        auto* from = player_Avatars[ps]->getComponent<Image>();
        // The picture is copied from the player's own panel, so SelectMultiplayer must have filled
        // that in first.
        if (to && from) to->sprite = from->sprite;
    }
}

void GameController::MemoryCardAufgedeckt(MemoryCard& card) {
    // Called for a turned card: the recorder hears of it, and so do the computer opponents except
    // the one whose turn it is.
    if (auto* rec = getComponent<MatchRecorder>()) rec->CardTurned(card, players_Turn_Zaehler);
    for (int s = 0; s < Settings::players && s < 4; ++s) {
        if (s == players_Turn_Zaehler) continue;
        if (gw::KI* ki = spieler[static_cast<std::size_t>(s)].get()) ki->MemoryAufgedeckt(&card);
    }
}

void GameController::FinishRound(bool isSkipping) {
    // Judges the three chosen cards. Skipping counts as a miss whatever was chosen.
    MatchHooks& h = hooks();
    isMemoryTouchable = false;
    // A covering still waiting from an earlier round would hide cards of this one; a miss
    // schedules its own below.
    cancelInvoke(kHideEverything);
    CleanSendingRequestsMemosAufgedeckt();
    spdlog::debug("turn of slot {} evaluated", players_Turn_Zaehler);
    const bool find = !isSkipping && chosenMemoCardIndexes[0] == chosenMemoCardIndexes[1] &&
                      chosenMemoCardIndexes[1] == chosenMemoCardIndexes[2];
    bool allFound = false;
    if (!find) {
        // Covering after 1.0 s comes just before the turn change at 1.05 s, so the cards are down
        // when the next player starts. Keep this order if either delay changes.
        invoke(kHideEverything, 1.0f, [this] { HideEverything(); });
        AddVersuch();
        rightCombo = 0;
    } else {
        const int set = chosenMemoCardIndexes[0];
        // Whether the person at this device made the find; they may go on choosing at once.
        const bool localTurn = isOnlineGame ? myOnlineTurn == players_Turn_Zaehler : !isCurrentKI();
        const std::vector<MemoryCard*> cards = BoardCards();
        for (MemoryCard* card : cards) {
            if (card->memoryIndex != set) continue;
            if (localTurn) isMemoryTouchable = true;
            card->RightChosen();
            if (Settings::players >= 2) {
                // On a find the opponents are all told, the one playing included, so that none of
                // them keeps counting on these cards.
                for (int s = 0; s < Settings::players && s < 4; ++s) {
                    if (!Settings::isKI[static_cast<std::size_t>(s)]) continue;
                    if (gw::KI* ki = spieler[static_cast<std::size_t>(s)].get())
                        ki->MemoryPaarAufgedeckt(card);
                }
            }
        }
        // Taken after the loop has run RightChosen on the set's cards. An empty board does not
        // count as finished.
        allFound = !cards.empty() && std::all_of(cards.begin(), cards.end(),
                                                 [](MemoryCard* c) { return c->isRight; });
        // The same player goes on, so the records start empty for the next three cards.
        resetZuege();
        const auto cur = static_cast<std::size_t>(std::clamp(players_Turn_Zaehler, 0, 3));
        // An opponent that made the find gets another turn straight away, unless the board is
        // done.
        if (gw::KI* ki = spieler[cur].get();
            ki && !allFound && (!isOnlineGame || myOnlineTurn == 0))
            ki->StartTurn();
        if (Settings::isTutorial && Settings::isTutorialRealGame)
            h.tutorial->MemoCardRightAufgedeckt();
        AddPoints();
        currentChosen = 0;
        AddVersuch();
        // The sound gets the number of finds in a row before this one: 0 for the first, 1 for the
        // second. A miss sets it back to 0.
        h.sound->PlayRightAufgedecktSound(rightCombo);
        ++rightCombo;
    }
    chosenMemoCardIDs = {-1, -1, -1};
    if (!find && Settings::players > 1) invoke(kNextPlayer, 1.05f, [this] { NextPlayer(); });
    // Alone no turn change follows to clear the records and free the touches, so both happen here,
    // after a miss too.
    if (Settings::players <= 1) {
        resetZuege();
        isMemoryTouchable = true;
    }
    if (find && Settings::players > 1 && isOnlineGame && !isSkipping) {
        // The turn goes on with the same player, so it is resumed and not announced as a new one.
        if (PlayerTurnManager* ptm = turnManager()) ptm->StartOldTurn(players_Turn_Zaehler);
    }
    if (allFound) {
        invoke(kFinishGame, 1.0f, [this] { FinishGame(); });
        // The clock stops at the last find and not with FinishGame a second later, so the score
        // uses the time shown.
        cancelInvoke(kTimer);
        setActive(h.resultScreen->pauseButton, false);
        if (Settings::players <= 1) BerechneScore();
    }
}

// Covers the cards that are open or just opening and leaves found ones alone.
void GameController::HideEverything() {
    hooks().sound->PlayMemoZudeckenSound();
    for (MemoryCard* card : BoardCards()) {
        if (card->isRight) continue;
        if (Animator* a = card->animator()) {
            const std::string& st = a->currentStateName();
            if (st == kStateAufgedeckt || st == kStateAufdecken) {
                // A waiting trigger to open is removed first, or the card could turn up again
                // after being covered.
                a->resetTrigger(std::string(kTriggerAufdecken));
                a->setTrigger(std::string(kTriggerZudecken));
            }
        }
        // Cancelled for cards that are already down as well, so that no delayed step of opening
        // runs after the covering.
        card->cancelInvoke(kSyncAufdecken);
    }
    currentChosen = 0;
}

void GameController::AddPoints() {
    if (Settings::isTutorial) return;
    // The common total grows with each find by any player; with several players the finder's own
    // score grows as well.
    Settings::points += 300;
    if (points_Txt) points_Txt->text = std::to_string(Settings::points);
    if (Settings::players > 1) {
        const auto p = static_cast<std::size_t>(std::clamp(players_Turn_Zaehler, 0, 3));
        Settings::player_Score_Zaehler[p] += 300;
        setText(player_Scores[p], std::to_string(Settings::player_Score_Zaehler[p]));
    }
}

// Counts hits and misses alike, since FinishRound calls it on both ways.
void GameController::AddVersuch() {
    ++Settings::versuche;
    if (!Settings::isTutorial && versuche_Txt)
        versuche_Txt->text = std::to_string(Settings::versuche);
}

void GameController::PauseEverything() {
    // Holds the match during the opening animation: no touches, no panels, and the opponent on
    // turn is paused by the device that runs it. StartAnimationFinished is its counterpart.
    MatchHooks& h = hooks();
    isMemoryTouchable = false;
    const auto cur = static_cast<std::size_t>(std::clamp(players_Turn_Zaehler, 0, 3));
    if (gw::KI* ki = spieler[cur].get(); ki && (!isOnlineGame || myOnlineTurn == 0))
        ki->PauseTurn();
    setActive(multiplayer_Panel, false);
    setActive(h.menu->mainPanel, false);
    if (PlayerTurnManager* ptm = turnManager()) ptm->FinishGame();
}

void GameController::StartAnimationFinished() {
    MatchHooks& h = hooks();
    isMemoryTouchable = true;
    setActive(multiplayer_Panel, Settings::players >= 2);
    if (Settings::players >= 2 && isOnlineGame && players_TurnAvatar) {
        const auto cur = static_cast<std::size_t>(std::clamp(players_Turn_Zaehler, 0, 3));
        auto* to = players_TurnAvatar->getComponent<Image>();
        auto* from = player_Avatars[cur] ? player_Avatars[cur]->getComponent<Image>() : nullptr;
        if (to && from) to->sprite = from->sprite;
    }
    setActive(h.menu->mainPanel, true);
    if (Settings::isTutorial) setActive(h.resultScreen->pauseButton, false);
    // An opponent waits another 1.5 s after the panels return before it goes on.
    invoke(kResumeKITurn, 1.5f, [this] { StartAnimationFinishedResumeKITurn(); });
}

void GameController::StartAnimationFinishedResumeKITurn() {
    // Offline, just an opponent on turn needs resuming. Online, slot 0 resumes it, and each device
    // also resumes the turn in its turn manager, which PauseEverything had ended.
    const auto cur = static_cast<std::size_t>(std::clamp(players_Turn_Zaehler, 0, 3));
    gw::KI* ki = spieler[cur].get();
    if (!isOnlineGame) {
        if (ki && isCurrentKI()) ki->ResumeTurn();
        return;
    }
    if (myOnlineTurn == 0 && ki && isCurrentKI()) ki->ResumeTurn();
    if (PlayerTurnManager* ptm = turnManager()) ptm->StartOldTurn(players_Turn_Zaehler);
}

void GameController::update(float /*dt*/) {
    // Each frame handles the back key and watches the network. A match under way tries to
    // reconnect; an online match that has not started yet goes back to the online title instead.
    MatchHooks& h = hooks();
    if (engine().input().backKey) h.menu->BackButtonWasPressed();
    MatchOnline& online = *h.online;
    if (isOnlineGame) {
        // The check for a finished board comes last because it walks over the cards; it runs only
        // when the network is really gone.
        if (!online.isReconnecting() && !online.isSynchronising() && !online.IsNetworkReachable() &&
            !isGameFinish()) {
            online.StartReconnecting();
        }
    } else if (h.prepareMenu->isOnlineGame) {
        if (!Settings::onlineGameHasAlreadyStarted && !online.IsNetworkReachable() &&
            !online.isCancelingConnection()) {
            online.BackToOnlineTitle();
        }
    }
}

// ---------------------------------------------------------------------------------------
// Clock and match end
// ---------------------------------------------------------------------------------------

void GameController::StartTimer() {
    // One tick per hundredth of a second, the unit that Timer counts in.
    invokeRepeating(kTimer, 0.01f, 0.01f, [this] { Timer(); });
}

std::string GameController::FormatTimer(float seconds) {
    // The clock counts hundredths; working in them keeps float noise out of the display.
    const long long hundredths = std::llround(static_cast<double>(seconds) * 100.0);
    // One minute is 6000 hundredths, so 65.27 s is 6527: 1 minute and 527 left.
    const long long m = hundredths / 6000;
    const int sh = static_cast<int>(hundredths % 6000);
    // t: the seconds as plain decimal text without trailing zeros ("5.27", "12.5", "7").
    char t[8];
    int n = 0;
    const int whole = sh / 100, frac = sh % 100;
    if (whole >= 10) t[n++] = static_cast<char>('0' + whole / 10);
    t[n++] = static_cast<char>('0' + whole % 10);
    if (frac != 0) {
        t[n++] = '.';
        t[n++] = static_cast<char>('0' + frac / 10);
        if (frac % 10 != 0) t[n++] = static_cast<char>('0' + frac % 10);
    }
    // The place in t of the last digit before the point: 0 for "5.27", 1 for "12.5". The tenths
    // then stand at f + 2 and the hundredths at f + 3.
    const int f = sh >= 1000 ? 1 : 0;
    // Written into a buffer: the clock shows a new text a hundred times a second.
    char out[32];
    int k = std::snprintf(out, sizeof out, "%lld:", m);
    // Seconds below ten get a leading zero, but hundredths lose a trailing one: 65.27 shows as
    // "1:05:27", 12.5 as "0:12:5" and 7 as "0:07".
    if (sh < 1000) out[k++] = '0';
    out[k++] = t[0];
    if (f == 1) out[k++] = t[1];
    if (n > f + 2) {
        out[k++] = ':';
        out[k++] = t[f + 2];
    }
    if (n > f + 3) out[k++] = t[f + 3];
    return std::string(out, static_cast<std::size_t>(k));
}

void GameController::Timer() {
    if (Settings::isAnimationOnStartingGame) return;
    // Offline the question whether to leave holds the match like the pause; online the
    // others play on.
    if (!isOnlineGame && reallyExitGamePanel && reallyExitGamePanel->activeInHierarchy()) return;
    // Whole hundredths: adding 0.01f drifts by a quarter of a second in ten minutes. The
    // shared clock may have been set meanwhile (a rematch puts it back to 0).
    if (Settings::timer != static_cast<float>(static_cast<double>(timerHundredths) / 100.0))
        timerHundredths = std::llround(static_cast<double>(Settings::timer) * 100.0);
    // Comes after the comparison above, so a clock set back to 0 during a count of 4210 continues
    // at 1 and not at 4211.
    ++timerHundredths;
    Settings::timer = static_cast<float>(static_cast<double>(timerHundredths) / 100.0);
    if (timer_Txt) timer_Txt->text = FormatTimer(Settings::timer);
}

// The points added for finishing a board; an unknown difficulty adds none.
int GameController::Bonus(int difficulty) {
    switch (difficulty) {
        case Settings::easy:
            return 300;
        case Settings::medium:
            return 600;
        case Settings::hard:
            return 900;
        case Settings::expert:
            return 1200;
        default:
            return 0;
    }
}

void GameController::BerechneScore() {
    // Needs the last find already counted, as FinishRound does. On the easy board, 900 points
    // after 42.7 s and 5 tries give 900 + 300 - 42 - 25 = 1133. The result does not go below 0.
    const int score = Settings::points + Bonus(Settings::difficulty) -
                      static_cast<int>(std::floor(Settings::timer)) - 5 * Settings::versuche;
    Settings::points = std::max(0, score);
    invokeRepeating(kAddFinalScore, 0.01f, 0.01f, [this] { AddFinalScore(); });
}

void GameController::AddFinalScore() {
    if (Settings::isTutorial) return;
    if (!points_Txt) {
        cancelInvoke(kAddFinalScore);
        return;
    }
    // The label itself holds the progress: its number is read back, moved by one and written
    // again. A text that is not a number counts as 0. Going from 900 to 1133 takes 233 calls, a
    // little over two seconds.
    int shown = 0;
    const std::string& s = points_Txt->text;
    if (!s.empty()) std::from_chars(s.data(), s.data() + s.size(), shown);
    if (shown == Settings::points) {
        cancelInvoke(kAddFinalScore);
        return;
    }
    // Runs downwards too, as time and tries can cost more than the bonus brings.
    shown += shown < Settings::points ? 1 : -1;
    points_Txt->text = std::to_string(shown);
}

bool GameController::isGameFinish() const {
    // Looks at the cards themselves and so is true as soon as the last set is found; the flag
    // isGameFinished follows when FinishGame runs.
    const auto cards = BoardCards();
    return !cards.empty() &&
           std::all_of(cards.begin(), cards.end(), [](MemoryCard* c) { return c->isRight; });
}

bool GameController::CheckIfPlayersWin() const {
    const auto me = static_cast<std::size_t>(std::clamp(myOnlineTurn, 0, 3));
    const int my = Settings::player_Score_Zaehler[me];
    // Without points nobody wins, and a tie for the lead is no win either: at 900 to 900 both
    // devices get false.
    if (my <= 0) return false;
    for (std::size_t s = 0; s < 4; ++s) {
        if (s != me && Settings::player_Score_Zaehler[s] >= my) return false;
    }
    return true;
}

void GameController::FinishGame() {
    // The flag makes a second call harmless, so rewards and counters are added once per match. The
    // tutorial ends without any of this.
    if (isGameFinished || Settings::isTutorial) return;
    MatchHooks& h = hooks();
    isMemoryTouchable = false;
    isGameFinished = true;
    if (isOnlineGame) {
        if (h.online->IsConnectedAndReady() && h.online->HasMultiplayerManager())
            h.online->EndMatchInRoom();
        if (PlayerTurnManager* ptm = turnManager()) ptm->FinishGame();
    }
    Settings::isPause = false;
    // Only online matches against random players change the totals, the rewards and the row of
    // wins.
    if (isOnlineGame && Settings::gameMode == Settings::random) {
        ProfileData& save = *h.saved;
        const bool hasWin = CheckIfPlayersWin();
        const int score = Settings::player_Score_Zaehler[static_cast<std::size_t>(
            std::clamp(myOnlineTurn, 0, 3))];
        const int xp = h.rewards->GetEarnedXP(hasWin, score);
        const int coins = h.rewards->GetEarnedCoins(hasWin, score);
        (void)save.SaveData("TotalScore", save.GetInt("TotalScore", 0) + score);
        (void)save.SaveData("TotalXP", save.GetInt("TotalXP", 0) + xp);
        h.rewards->SaveAllData(xp, coins);
        if (hasWin) {
            (void)save.SaveData("Wins", save.GetInt("Wins", 0) + 1);
            // A third win after two raises the row to 3, and the maximum follows when it is
            // passed; a match not won sets the row back to 0.
            const int inRow = save.GetInt("WinsInRow", 0) + 1;
            (void)save.SaveData("WinsInRow", inRow);
            if (save.GetInt("MaximumWinsInRow", 0) < inRow)
                (void)save.SaveData("MaximumWinsInRow", inRow);
        } else {
            (void)save.SaveData("WinsInRow", 0);
        }
    }
    // The recorder is closed before the results open.
    if (auto* rec = getComponent<MatchRecorder>()) rec->MatchFinished();
    h.resultScreen->CallMenu();
    ProfileData& save = *h.saved;
    // While "HasRated" is 0, the first five finished matches raise the counter to 5; the sixth
    // asks for a rating and starts again from 0.
    if (save.GetInt("HasRated", 0) == 0) {
        const int finished = save.GetInt("ReviewFinishedGames", 0);
        if (finished < 5) {
            (void)save.SetInt("ReviewFinishedGames", finished + 1);
        } else {
            h.rewards->RateApp();
            (void)save.SetInt("ReviewFinishedGames", 0);
        }
    }
    spdlog::info("match finished after {:.2f} s", Settings::timer);
}

void GameController::describe(FieldWriter& out) const {
    out.field("screenSizePercentageX", screenSizePercentageX);
    out.field("anzahlX", anzahlX);
    out.field("anzahlY", anzahlY);
    out.field("chooseCount", chooseCount);
    out.field("startPosX", startPos.x);
    out.field("startPosY", startPos.y);
    out.field("isOnlineGame", isOnlineGame);
    out.field("myOnlineTurn", myOnlineTurn);
    out.field("currentChosen", currentChosen);
    out.field("players_Turn_Zaehler", players_Turn_Zaehler);
    out.field("isMemoryTouchable", isMemoryTouchable);
    out.field("isGameFinished", isGameFinished);
    out.field("hasStartedGame", hasStartedGame);
    out.field("timerHundredths", timerHundredths);
    out.field("rightCombo", rightCombo);
    // Worked out from the cards on each call, unlike the stored flag isGameFinished above.
    out.field("isGameFinish", isGameFinish());
    out.field("skippedPlayersCounter", skippedPlayersCounter);
    // One digit per slot, so "0100" means that slot 1 has timed out.
    std::string removed;
    for (bool t : timeOutPlayer) removed += t ? '1' : '0';
    out.field("timeOutPlayer", removed);
    out.field("waitingCofirmationIDs", static_cast<int>(waitingCofirmationIDs.size()));
    for (std::size_t s = 0; s < 4; ++s) {
        const std::string n = std::to_string(s);
        out.field("player_Names_" + n, player_Names[s]);
        // Three values with a bar after each, such as "4|7|-1|" for a turn with two cards
        // recorded.
        std::string row;
        for (int v : zuege[s]) row += std::to_string(v) + "|";
        out.field("zuege_" + n, row);
    }
}

}  // namespace gw

/*
 * Adds the "match" command to the driver, which either reports the current match as one JSON
 * object or switches an automatic player on and off. The report reads the controller, its turn
 * manager and the static Settings without changing them. The automatic player is a component on
 * the controller's object: each update checks whether the local slot may touch a card, picks one
 * from a short plan and touches it through CheckTouch. The plan lives across updates and is
 * dropped when the turn belongs to another slot.
 */
#include "app/match_commands.h"

#include <algorithm>
#include <set>
#include <vector>

#include "audio/vibration.h"
#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/match_hooks.h"
#include "match/memo_controller.h"
#include "match/memory_card.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"

namespace gw {

namespace {

/// Plays the local slot's turns of an online match: finds one triple, then misses while two
/// sets are left, so turns pass and every match ends. It knows the cards (a test player).
class AutoPlayer : public ComponentOf<AutoPlayer> {
  public:
    std::string_view typeName() const override { return "AutoPlayer"; }
    static constexpr double kPause = 0.3;  // seconds between two cards, as a quick person
    bool alwaysMiss = false;               ///< never finds while two sets are left

    // Runs every frame but touches at most one card, and only when all the conditions below allow
    // it.
    void update(float /*dt*/) override {
        GameController* g = getComponent<GameController>();
        if (!g || !g->isOnlineGame || g->isGameFinished) return;
        // Another slot's turn wipes the plan and the find, so the next own turn starts afresh.
        if (g->players_Turn_Zaehler != g->myOnlineTurn) {
            plan_.clear();
            foundThisTurn_ = false;
            return;
        }
        // Waits while the board takes no touches, the start animation runs, the round timer is
        // below zero or three cards are already chosen. The plan is kept meanwhile.
        const PlayerTurnManager* ptm = g->turnManager();
        if (!g->isMemoryTouchable || !g->hasStartedGame || Settings::isAnimationOnStartingGame ||
            (ptm && ptm->timer_Round < 0) || g->currentChosen >= 3)
            return;
        if (engine().time() < next_) return;
        MemoryCard* card = nextCard(*g);
        if (!card) return;
        card->CheckTouch(&card->gameObject());
        next_ = engine().time() + kPause;
    }

  private:
    // Gives the next card to touch, or null when there is nothing to do. A plan is followed to its
    // end before a new one is made.
    MemoryCard* nextCard(GameController& g) {
        // The first planned card that is neither turned nor found. Progress is read from the cards
        // themselves, so no position in the plan has to be stored.
        auto pending = [&] {
            for (int id : plan_) {
                MemoryCard* c = g.CardById(id);
                if (c && !c->isChosen && !c->isRight) return c;
            }
            return static_cast<MemoryCard*>(nullptr);
        };
        if (MemoryCard* c = pending()) return c;
        // The plan is played out: a find leaves its cards found.
        if (!plan_.empty()) {
            // The front card stands for the whole plan: if it counts as found, the plan was a find
            // and the next one should be a miss.
            if (MemoryCard* c = g.CardById(plan_.front()); c && c->isRight) foundThisTurn_ = true;
            if (!foundThisTurn_) return nullptr;  // a miss: the turn passes
        }
        // The distinct sets that still have unfound cards. Sorting them, and the ids below, makes
        // the choice independent of the board's order.
        std::vector<int> sets;
        for (MemoryCard* c : g.BoardCards()) {
            if (!c->isRight && std::find(sets.begin(), sets.end(), c->memoryIndex) == sets.end())
                sets.push_back(c->memoryIndex);
        }
        std::sort(sets.begin(), sets.end());
        if (sets.empty()) return nullptr;
        auto cardsOf = [&](int set) {
            std::vector<int> ids;
            for (MemoryCard* c : g.BoardCards())
                if (c->memoryIndex == set && !c->isRight) ids.push_back(c->id);
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        plan_.clear();
        const std::vector<int> a = cardsOf(sets[0]);
        // A find plays the lowest set. A miss takes two cards of the lowest set and one of the
        // next: with ids 1, 4, 6 and 2, 3, 9 the plan is 1, 4, 2. With one set left no foreign
        // card exists, so it is played even under alwaysMiss. The miss relies on the lowest set
        // having two unfound cards.
        if ((!foundThisTurn_ && !alwaysMiss) || sets.size() == 1) {
            plan_ = a;
        } else {
            const std::vector<int> b = cardsOf(sets[1]);
            plan_ = {a[0], a[1], b[0]};
        }
        return pending();
    }

    // Card ids in the order they are to be touched.
    std::vector<int> plan_;
    bool foundThisTurn_ = false;
    // Engine time before which no further card is touched.
    double next_ = 0;
};

// Every number is followed by a bar, the last one too: 3 and 7 give "3|7|", and an empty list
// gives an empty string.
std::string bars(const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += std::to_string(x) + "|";
    return s;
}

}  // namespace

void addMatchCommands(Driver& driver, Engine& engine) {
    driver.addCommand("match", [&engine](const std::vector<std::string>& args) {
        // Looked up on each call, because the scene may have changed since the last one.
        GameController* g = GameController::of(engine.scene());
        if (!g) return Driver::error("no match controller in this scene");
        if (args.size() >= 2) {
            // The command's own name is args[0]. The size is tested before args[2] is read.
            if (args[1] != "auto" || args.size() < 3 ||
                (args[2] != "on" && args[2] != "off" && args[2] != "miss"))
                return Driver::error("match takes no argument or auto on|miss|off");
            AutoPlayer* ap = g->getComponent<AutoPlayer>();
            // Added once and reused afterwards; "off" only disables it, and "on" also clears an
            // earlier "miss".
            if (!ap) ap = &g->gameObject().addComponent<AutoPlayer>();
            ap->setEnabled(args[2] != "off");
            ap->alwaysMiss = args[2] == "miss";
            return Driver::ok();
        }
        std::vector<int> found;
        for (MemoryCard* c : g->BoardCards())
            if (c->isRight) found.push_back(c->id);
        std::sort(found.begin(), found.end());
        const PlayerTurnManager* ptm = g->turnManager();
        JsonWriter w;
        w.beginObject().kv("ok", true);
        w.kv("online", g->isOnlineGame).kv("started", g->hasStartedGame);
        w.kv("finished", g->isGameFinished).kv("players", Settings::players);
        w.kv("mySlot", g->myOnlineTurn).kv("turn", g->players_Turn_Zaehler);
        w.kv("timer", ptm ? ptm->timer_Round : 0);
        w.kv("timerText", ptm && ptm->roundTimer_Txt ? ptm->roundTimer_Txt->text : std::string());
        w.kv("timerColor",
             ptm && ptm->roundTimer_Txt ? toHexString(ptm->roundTimer_Txt->color) : std::string());
        w.kv("timerShown", ptm && ptm->turn_Timer && ptm->turn_Timer->activeInHierarchy());
        w.kv("memosAufgedeckt", Settings::memosAufgedeckt);
        w.kv("versuche", Settings::versuche);
        w.kv("skips", g->skippedPlayersCounter).kv("currentChosen", g->currentChosen);
        // Without a memo controller the "queue" field is left out, whereas a missing turn manager
        // gives zero or empty values.
        if (MemoController* mc = g->memoController())
            w.kv("queue", MemoController::GetStringFromList(mc->que_Memo));
        std::string turned;
        // The clamp keeps the index inside the four slots when the turn number lies outside them.
        for (int id : g->zuege[static_cast<std::size_t>(std::clamp(g->players_Turn_Zaehler, 0, 3))])
            turned += std::to_string(id) + "|";
        w.kv("turned", turned);
        w.kv("found", bars(found)).kv("cards", static_cast<int>(g->BoardCards().size()));
        std::vector<int> scores(Settings::player_Score_Zaehler.begin(),
                                Settings::player_Score_Zaehler.end());
        // Slots beyond the number of players are dropped, so they can't take part in the search
        // for the winner.
        scores.resize(static_cast<std::size_t>(std::clamp(Settings::players, 0, 4)));
        w.kv("scores", bars(scores));
        // One digit per playing slot: with two players and the second one out, the text is "01".
        std::string removed;
        for (int s = 0; s < Settings::players && s < 4; ++s)
            removed += g->timeOutPlayer[static_cast<std::size_t>(s)] ? '1' : '0';
        w.kv("removed", removed);
        std::vector<int> lazy;
        if (ptm) lazy.assign(ptm->counter_PlayerLazy.begin(), ptm->counter_PlayerLazy.end());
        w.kv("lazy", bars(lazy));
        // The winner: the one highest score; -1 for a tie or no score.
        int winner = -1, best = 0;
        // Scores 3, 5, 5 first give slot 1 and then -1 for the tie; 5, 5, 7 end with slot 2, since
        // a strictly higher score replaces a tie.
        for (int s = 0; s < static_cast<int>(scores.size()); ++s) {
            const int v = scores[static_cast<std::size_t>(s)];
            if (v > best) {
                best = v;
                winner = s;
            } else if (v == best && v > 0) {
                winner = -1;
            }
        }
        w.kv("winner", winner).kv("timeOutReason", Settings::timeOutReason);
        const Vibration* buzz = g->hooks().vibration.get();
        w.kv("vibrations", buzz ? buzz->requests() : 0);
        w.endObject();
        return w.str();
    });
}

}  // namespace gw

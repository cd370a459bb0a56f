#include "match/board_focus.h"

#include <limits>

#include "engine/engine.h"
#include "engine/key_focus.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "match/game_controller.h"
#include "match/memo_controller.h"
#include "match/memory_card.h"
#include "match/settings.h"

namespace gw {

namespace {
// Under the card tiles (10), over the table.
constexpr int kFrameSortingOrder = 9;

bool inPlay(const MemoryCard* c) { return c && !c->isRight; }
}  // namespace

void BoardFocus::awake() {
    gc_ = getComponent<GameController>();
    mc_ = getComponent<MemoController>();
    GameObject& f = scene().create("keyFocusFrame");
    auto& r = f.addComponent<SpriteRenderer>();
    r.sprite = "@card/focus";
    r.size = GameController::kCardSize * look::cardFocusScale;
    r.sortingOrder = kFrameSortingOrder;
    f.setActive(false);
    frame_ = &f;
}

MemoryCard* BoardFocus::focusedCard(const std::vector<MemoryCard*>& cards) {
    MemoryCard* current = focusedId_ >= 0 && gc_ ? gc_->CardById(focusedId_) : nullptr;
    if (inPlay(current)) return current;
    // The first key of a match starts at the top left; a found card hands the focus to
    // the nearest card still in play.
    MemoryCard* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (MemoryCard* c : cards) {
        if (!inPlay(c)) continue;
        const Vec2 p = c->gameObject().worldPosition();
        const float score = focusedId_ < 0 ? p.x - p.y * 100 : (p - lastPosition_).length();
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    focusedId_ = best ? best->id : -1;
    return best;
}

void BoardFocus::step(const std::vector<MemoryCard*>& cards, MemoryCard* from, Key arrow) {
    Camera* cam = Camera::main(scene());
    if (!cam || !from) return;
    // Moves run on the cards' places on the screen, as the player sees them.
    std::vector<Rect> rects;
    std::vector<MemoryCard*> inPlayCards;
    int at = -1;
    const float u = cam->unitsPerPixel();
    for (MemoryCard* c : cards) {
        if (!inPlay(c)) continue;
        if (c == from) at = static_cast<int>(rects.size());
        const Vec2 p = cam->worldToScreen(c->gameObject().worldPosition());
        const Vec2 s = GameController::kCardSize.mul(c->gameObject().lossyScale()) * (1 / u);
        rects.push_back({p.x - s.x * 0.5f, p.y - s.y * 0.5f, s.x, s.y});
        inPlayCards.push_back(c);
    }
    const int next = focusStep(rects, at, arrow);
    if (next >= 0) focusedId_ = inPlayCards[static_cast<std::size_t>(next)]->id;
}

void BoardFocus::placeFrame(MemoryCard* card, bool visible) {
    if (!frame_) return;
    if (!visible || !card) {
        if (frame_->activeSelf()) frame_->setActive(false);
        return;
    }
    const GameObject& o = card->gameObject();
    frame_->transform.position = o.worldPosition();
    frame_->transform.localScale = o.lossyScale();
    if (!frame_->activeSelf()) frame_->setActive(true);
    if (gc_) {
        const int p = gc_->players_Turn_Zaehler;
        if (p >= 0 && p < 4)
            frame_->getComponent<SpriteRenderer>()->color =
                gc_->player_Colors[static_cast<std::size_t>(p)];
    }
}

void BoardFocus::update(float /*dt*/) {
    GameController* g = gc_;
    if (!g || !mc_) return;
    KeyFocus& keys = engine().ui().keyFocus();
    const bool live = g->hasStartedGame && !g->isGameFinished && !Settings::isPause;
    Camera* cam = Camera::main(scene());
    if (live && !keys.shown() && keys.worldKeys().empty() && cam) {
        // Nobody is on the keys: the next key only shows the frame, so the board claims it
        // without looking for panels, and a click on a card moves the focus there.
        for (const Touch& t : engine().ui().worldTouches()) {
            if (t.phase != TouchPhase::ended) continue;
            if (Collider2D* c = physics2d::overlapPoint(scene(), cam->screenToWorld(t.position))) {
                if (auto* mc = c->getComponent<MemoryCard>(); inPlay(mc)) focusedId_ = mc->id;
            }
        }
        MemoryCard* current = focusedId_ >= 0 ? g->CardById(focusedId_) : nullptr;
        keys.claim(*this, current ? &current->gameObject() : nullptr);
        placeFrame(nullptr, false);
        return;
    }
    // Between matches the menus run here too: no frame, and no walk over the scene for cards.
    if (!live) {
        placeFrame(nullptr, false);
        return;
    }
    const std::vector<MemoryCard*> cards = g->BoardCards();
    MemoryCard* card = focusedCard(cards);
    if (!card) {
        placeFrame(nullptr, false);
        return;
    }
    const int p = g->players_Turn_Zaehler;
    if (p >= 0 && p < 4) keys.setColor(g->player_Colors[static_cast<std::size_t>(p)]);
    // A panel over the board (pause, results, a notice) takes the keys as it takes touches.
    const Vec2 at = cam ? cam->worldToScreen(card->gameObject().worldPosition()) : Vec2{};
    if (engine().ui().raycast(scene(), at)) {
        placeFrame(nullptr, false);
        return;
    }
    // A click on a card moves the focus there; it shows again with the next key.
    for (const Touch& t : engine().ui().worldTouches()) {
        if (t.phase != TouchPhase::ended || !cam) continue;
        if (Collider2D* c = physics2d::overlapPoint(scene(), cam->screenToWorld(t.position))) {
            if (auto* mc = c->getComponent<MemoryCard>(); inPlay(mc)) {
                focusedId_ = mc->id;
                card = mc;
            }
        }
    }
    // A computer opponent's turn ignores the keys as it ignores touches.
    if (!keys.worldKeys().empty() && mc_->AcceptsChoices()) {
        for (Key k : keys.worldKeys()) {
            if (isArrow(k)) {
                step(cards, card, k);
                card = focusedCard(cards);
            } else if (k == Key::enter || k == Key::space) {
                mc_->ChooseCard(&card->gameObject());
            }
        }
    }
    lastPosition_ = card->gameObject().worldPosition();
    keys.claim(*this, &card->gameObject());
    // The frame says "your move here": not while a computer opponent or another device plays.
    const bool mine = g->isOnlineGame
                          ? g->myOnlineTurn == p
                          : !(p >= 0 && p < 4 && Settings::isKI[static_cast<std::size_t>(p)]);
    placeFrame(card, keys.shown() && !keys.control(scene()) && mine);
}

void BoardFocus::describe(FieldWriter& out) const {
    out.field("focusedId", static_cast<long long>(focusedId_));
    out.field("frameShown", frame_ && frame_->activeSelf());
}

}  // namespace gw

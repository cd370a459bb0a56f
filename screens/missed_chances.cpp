/*
 * Replays a recorded match as a function of one number, next_, the count of card turns replayed.
 * Open copies the record, finds its missed chances and builds a slot per card; update moves a
 * clock and raises next_ for the turns that are due; show works out the whole board afresh from
 * the record and next_. When the next chance belongs to the turn at next_, stop_ takes its index
 * and update rests until Continue sets it back to -1. The free function at the end builds the
 * hidden panel these methods fill.
 */
#include "screens/missed_chances.h"

#include <algorithm>

#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "screens/screen_hooks.h"
#include "screens/ui_kit.h"
#include "text/translator.h"

namespace gw {

using ui_kit::at;

namespace {

constexpr float kCardAspect = 1.9f / 1.7f;  // height to width, as on the table
constexpr Vec2 kBoardSize{780, 540};

// Other counts get a quarter of the cards, rounded up: 18 cards give (18 + 3) / 4 = 5 columns and,
// in buildBoard, 4 rows. The minimum of 1 keeps an empty board from dividing by zero.
int columnsFor(int cards) {
    switch (cards) {
        case 9:
            return 3;
        case 12:
            return 4;
        case 24:
            return 6;
        default:
            return std::max(1, (cards + 3) / 4);
    }
}

Image* imageOf(GameObject* o) { return o ? o->getComponent<Image>() : nullptr; }

}  // namespace

void MissedChancesReplay::awake() { hooks_ = &ScreenHooks::of(scene()); }

bool MissedChancesReplay::IsOpen() const { return ui_kit::isShown(missedChancesPanel); }

// Turns and chances are tested apart because update looks for a chance before it looks for the end
// of the turns, so a chance due after the last replayed turn still gets its stop.
bool MissedChancesReplay::IsFinished() const {
    return stop_ < 0 && next_ >= static_cast<int>(record_.turns.size()) &&
           nextChance_ >= static_cast<int>(chances_.size());
}

void MissedChancesReplay::caption(const std::string& text) { ui_kit::setText(replayCaption, text); }

void MissedChancesReplay::Open(const MatchRecord& record, const std::array<std::string, 4>& names) {
    record_ = record;
    names_ = names;
    chances_ = FindMissedChances(record_);
    next_ = 0;
    stop_ = -1;
    nextChance_ = 0;
    clock_ = 0;
    // The panel is switched on before the board is built, since buildBoard measures the laid-out
    // board at that moment.
    ui_kit::setActive(missedChancesPanel, true);
    buildBoard();
    caption(hooks_->tr("Replay at 4x speed"));
    show();
}

// The same stop does not come up again, because update raised nextChance_ when it began. The clock
// stood still meanwhile, so the replay goes on at the same match time.
void MissedChancesReplay::Continue() {
    if (stop_ < 0) return;
    stop_ = -1;
    caption(hooks_->tr("Replay at 4x speed"));
    show();
}

// Only the cards and the stop are cleared. The record and the counters stay until the next Open
// resets them, and update rests because the panel is hidden.
void MissedChancesReplay::Close() {
    for (GameObject* c : cards_) scene().destroy(c);
    cards_.clear();
    stop_ = -1;
    ui_kit::setActive(missedChancesPanel, false);
}

void MissedChancesReplay::buildBoard() {
    for (GameObject* c : cards_) scene().destroy(c);
    cards_.clear();
    if (!replayBoard) return;
    const int n = static_cast<int>(record_.sets.size());
    const int cols = columnsFor(n);
    const int rows = std::max(1, (n + cols - 1) / cols);
    // The board as the screen lays it out now (narrower and taller upright).
    const Rect area = replayBoard->getComponent<RectTransform>()->layout().local;
    const Vec2 board = area.w > 0 && area.h > 0 ? Vec2{area.w, area.h} : kBoardSize;
    const float cellW = board.x / static_cast<float>(cols);
    const float cellH = board.y / static_cast<float>(rows);
    // The card fills at most 86 % of its cell both ways. Twelve cards on 780 x 540 have cells of
    // 195 x 180: the width is the smaller of 167.7 and 154.8 / 1.118 = 138.5, so here the height
    // decides.
    const float w = std::min(cellW * 0.86f, cellH * 0.86f / kCardAspect);
    const float h = w * kCardAspect;
    for (int id = 0; id < n; ++id) {
        // The middle of the cell: with four columns, card 5 lies in column 1, row 1, at (292.5,
        // 270) on a 780 x 540 board of twelve cards.
        const float x = cellW * (static_cast<float>(id % cols) + 0.5f);
        const float y = cellH * (static_cast<float>(id / cols) + 0.5f);
        // The frame in the player's colour lies under the card and shows around it at a stop.
        GameObject& slot = ui_kit::group(scene(), *replayBoard, "replaySlot_" + std::to_string(id));
        // The slot is 14 units larger than the card, which leaves a rim of 7 on each side for the
        // coloured mark.
        slot.getComponent<RectTransform>()->place({0, 0}, {w + 14, h + 14}, {x, y});
        ui_kit::panel(scene(), slot, "replayMark_" + std::to_string(id),
                      at(0.5f, 0.5f, w + 14, h + 14), look::gold, look::radiusSmall)
            .setActive(false);
        Image& card = ui_kit::picture(scene(), slot, "replayCard_" + std::to_string(id), cardBack,
                                      at(0.5f, 0.5f, w, h));
        card.preserveAspect = false;
        // The mark, card and picture names are looked up again in show, so a name changed here
        // must change there too. The pictures are indexed by the same card id as the sets.
        ui_kit::picture(scene(), card.gameObject(), "replayPic_" + std::to_string(id),
                        record_.pictures[static_cast<std::size_t>(id)],
                        at(0.5f, 0.5f, w * 0.8f, w * 0.8f))
            .gameObject()
            .setActive(false);
        // Slots are added in id order, so the index in cards_ is the card id; show relies on that.
        cards_.push_back(&slot);
    }
}

void MissedChancesReplay::show() {
    const ReplayState st = Replay(record_, next_);
    const MissedChance* chance = stop_ >= 0 ? &chances_[static_cast<std::size_t>(stop_)] : nullptr;
    for (int id = 0; id < static_cast<int>(cards_.size()); ++id) {
        const auto i = static_cast<std::size_t>(id);
        const bool inChance = chance && std::find(chance->cards.begin(), chance->cards.end(), id) !=
                                            chance->cards.end();
        // At a stop the last miss is covered again, as it was when the player chose.
        const bool lastMiss = chance && st.turnCards.size() == 3;
        // Found cards and the three of the stop lie open whatever faceUp says. Other face-up cards
        // do so too, except at a stop that follows a full turn of three.
        const bool open = (st.faceUp[i] && !lastMiss) || st.found[i] || inChance;
        GameObject* slot = cards_[i];
        GameObject* mark = slot->child("replayMark_" + std::to_string(id));
        GameObject* card = slot->child("replayCard_" + std::to_string(id));
        ui_kit::setActive(mark, inChance);
        if (inChance) {
            if (Image* m = imageOf(mark))
                m->color = look::playerColors[static_cast<std::size_t>(chance->slot & 3)];
        }
        if (Image* img = imageOf(card)) {
            img->sprite = open ? "@card/face" : cardBack;
            // Found triples stay on the table, faded, so the board keeps its shape.
            img->color = st.found[i] && !inChance ? Color(1, 1, 1, 0.35f) : Color::white();
        }
        GameObject* pic = card ? card->child("replayPic_" + std::to_string(id)) : nullptr;
        ui_kit::setActive(pic, open);
        if (Image* p = imageOf(pic))
            p->color = st.found[i] && !inChance ? Color(1, 1, 1, 0.35f) : Color::white();
    }
    for (std::size_t k = 0; k < chanceCards.size(); ++k) {
        ui_kit::setActive(chanceCards[k], chance != nullptr);
        if (!chance) continue;
        GameObject* pic = chanceCards[k]->child("chanceCardPic_" + std::to_string(k));
        if (Image* p = imageOf(pic))
            p->sprite = record_.pictures[static_cast<std::size_t>(chance->cards[k])];
    }
    ui_kit::setActive(replayContinueButton, chance != nullptr);
    if (chance) {
        // The mask keeps the index within the four names.
        const std::string name = names_[static_cast<std::size_t>(chance->slot & 3)];
        caption(hooks_->tr("Missed chance") + " " + std::to_string(stop_ + 1) + "/" +
                std::to_string(chances_.size()) + ": " + name + " - " +
                hooks_->tr("all three cards were seen and not taken"));
    } else if (IsFinished()) {
        // While the replay simply runs, neither branch is taken and the caption set by Open or
        // Continue stays.
        caption(chances_.empty() ? hooks_->tr("No missed chances in this match")
                                 : hooks_->tr("End of the match"));
    }
}

void MissedChancesReplay::update(float dt) {
    if (!IsOpen() || stop_ >= 0 || IsFinished()) return;
    // In hundredths of a second of match time: a frame of 0.05 s moves the clock by 0.05 * 4 * 100
    // = 20.
    clock_ += static_cast<double>(dt) * kSpeed * 100.0;
    bool changed = false;
    for (;;) {
        // Tested before the turn at next_ is replayed, so the board shows what lay there when the
        // player chose. Only equality counts, so the chances have to be in turn order: one behind
        // next_ would not match any more.
        if (nextChance_ < static_cast<int>(chances_.size()) &&
            chances_[static_cast<std::size_t>(nextChance_)].turnIndex == next_) {
            stop_ = nextChance_++;
            changed = true;
            break;
        }
        // Counts as a change so that show runs once more and writes the closing caption.
        if (next_ >= static_cast<int>(record_.turns.size())) {
            changed = true;
            break;
        }
        // The turn is not due yet. Since the loop goes round until this holds, a long frame
        // replays several turns and draws the board once.
        if (static_cast<double>(record_.turns[static_cast<std::size_t>(next_)].hundredths) > clock_)
            break;
        ++next_;
        changed = true;
    }
    if (changed) show();
}

void MissedChancesReplay::describe(FieldWriter& out) const {
    out.field("replayed", next_);
    out.field("turns", static_cast<int>(record_.turns.size()));
    out.field("missedChances", static_cast<int>(chances_.size()));
    out.field("currentStop", stop_);
}

void buildMissedChances(Scene& scene, GameObject& canvas, MissedChancesReplay& replay) {
    GameObject& panel = ui_kit::blocker(scene, canvas, "missedChancesPanel", look::dim);
    replay.missedChancesPanel = &panel;
    // Upright everything goes in one column: the board, the caption, the set, the buttons.
    using ui_kit::upright;
    GameObject& card =
        upright(ui_kit::panel(scene, panel, "missedChancesCard", at(0.5f, 0.5f, 1240, 700)),
                at(0.5f, 0.5f, 696, 1180));
    ui_kit::label(scene, card, "missedChancesTitle", "Missed chances", at(0.5f, 0, 1000, 56, 0, 40),
                  look::textHeading, look::ink, true)
        .bold = true;
    replay.replayBoard = &upright(
        ui_kit::panel(scene, card, "replayBoard", at(0, 0, kBoardSize.x, kBoardSize.y, 410, 380),
                      look::panelHeader, look::radiusSmall),
        at(0.5f, 0, 656, 620, 0, 410));
    Text& cap = upright(ui_kit::label(scene, card, "replayCaption", "",
                                      at(0, 0, 400, 200, 1020, 190), look::textBody),
                        at(0.5f, 0, 640, 160, 0, 810));
    replay.replayCaption = &cap.gameObject();
    for (int k = 0; k < 3; ++k) {
        Image& big = ui_kit::picture(scene, card, "chanceCard_" + std::to_string(k), "@card/face",
                                     at(0, 0, 110, 123, 900 + 120.0f * k, 400));
        // Upright, the three cards stand at -130, 0 and 130 around the middle; otherwise at 900,
        // 1020 and 1140, centred under the caption at 1020.
        upright(big, at(0.5f, 0, 110, 123, -130 + 130.0f * static_cast<float>(k), 962));
        big.preserveAspect = false;
        ui_kit::picture(scene, big.gameObject(), "chanceCardPic_" + std::to_string(k), "",
                        at(0.5f, 0.5f, 88, 88));
        big.gameObject().setActive(false);
        replay.chanceCards[static_cast<std::size_t>(k)] = &big.gameObject();
    }
    Button& cont = ui_kit::button(scene, card, "replayContinueButton", "Continue",
                                  at(0, 1, 190, 64, 915, -50), look::confirmButton);
    upright(cont, at(0.5f, 1, 240, 64, -130, -50));
    cont.onClick.addListener(replay, [&replay] { replay.Continue(); });
    replay.replayContinueButton = &cont.gameObject();
    cont.gameObject().setActive(false);
    Button& close = ui_kit::button(scene, card, "replayCloseButton", "Close",
                                   at(0, 1, 190, 64, 1125, -50), look::primaryButton);
    upright(close, at(0.5f, 1, 240, 64, 130, -50));
    close.onClick.addListener(replay, [&replay] { replay.Close(); });
    // Starts hidden, which IsOpen reads, so update does nothing before the first Open.
    panel.setActive(false);
}

}  // namespace gw

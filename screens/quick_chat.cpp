/*
 * Runs the phrase chat of an online room: a panel lists the phrases of the bought packs, and a
 * tapped entry sends its product and phrase numbers through MultiplayerManager. A received phrase
 * passes a place check, the mute list and a per-sender budget before its text is looked up and
 * shown for three seconds in the speaker's bubbles. Mutes, seats and budgets live together in
 * room_, which followRoom replaces when another room is entered, so it has to run before they are
 * read or changed. A per-frame update moves the chat button between match bar and result screen
 * and keeps the mute signs current. Small hook classes at the end pass calls on to the panel and
 * do nothing without one.
 */
#include "screens/quick_chat.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/settings.h"
#include "online/launch_manager.h"
#include "online/multiplayer_manager.h"
#include "screens/ui_kit.h"
#include "text/chat.h"

namespace gw {

using namespace chat_names;

// ---------------------------------------------------------------------------------------
// Budget
// ---------------------------------------------------------------------------------------

bool ChatRateLimit::Allow(int actor, double now) {
    // Each actor has a separate bucket, so one sender's flood uses up nobody else's budget.
    auto [it, added] = buckets_.try_emplace(actor);
    Bucket& b = it->second;
    // A new bucket starts counting time now; otherwise the first refill would be measured from
    // whatever last held before.
    if (added) b.last = now;
    // Elapsed time refills the bucket, one token per kRefillSeconds and never above kBurst: after
    // a silence of twice kRefillSeconds two tokens are added, if there is room. A clock that steps
    // back adds nothing rather than taking tokens away.
    b.tokens = std::min(kBurst, b.tokens + std::max(0.0, now - b.last) / kRefillSeconds);
    // Moved forward on a refusal too, because the time up to now is already credited and must not
    // count twice.
    b.last = now;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

// ---------------------------------------------------------------------------------------
// One entry
// ---------------------------------------------------------------------------------------

namespace {
/// The panel on the scene's controller object, or nullptr.
ChatsPanel* panelOf(Scene& scene) {
    // The panel sits on the same object as the GameController, which is also why ChatsPanel finds
    // the controller with its own getComponent.
    GameController* gc = GameController::of(scene);
    return gc ? gc->getComponent<ChatsPanel>() : nullptr;
}
}  // namespace

void ChatsObj::SetData(int nr, int phrase, const std::string& text) {
    // The template entry takes no data, so LoadProductsPanel has to clear isVorlage on a copy
    // before it calls this.
    if (isVorlage) return;
    productNr = nr;
    chatNr = phrase;
    ui_kit::setText(_chatTxt, text);
}

void ChatsObj::SendChat() {
    if (isVorlage) return;
    if (ChatsPanel* p = panelOf(scene())) p->SendChat(productNr, chatNr);
}

void ChatsObj::describe(FieldWriter& out) const {
    out.field("productNr", productNr);
    out.field("chatNr", chatNr);
    out.field("isVorlage", isVorlage);
}

// ---------------------------------------------------------------------------------------
// Panel
// ---------------------------------------------------------------------------------------

void ChatsPanel::awake() { hooks_ = &ScreenHooks::of(scene()); }

LaunchManager* ChatsPanel::launch() const {
    // The lookup repeats on each call while launch_ is empty, so a LaunchManager that appears
    // later is still found. Callers must handle null.
    if (!launch_) launch_ = LaunchManager::of(scene());
    return launch_.get();
}

// Returns pack indices counted from 0, not product numbers; users add kFirstProductNr again. Only
// a saved value of exactly 1 counts as bought, and without hooks_ the list is empty.
std::vector<int> ChatsPanel::GetAllAvailableChats() const {
    std::vector<int> owned;
    for (int k = 0; k < Chat::kPackCount; ++k) {
        const std::string key = "Gekauft: " + std::to_string(Chat::kFirstProductNr + k);
        if (hooks_ && hooks_->saved->GetInt(key, 0) == 1) owned.push_back(k);
    }
    return owned;
}

void ChatsPanel::LoadProductsPanel(int count) {
    if (!product || !products_Panel) return;
    for (ChatsObj* o : chatObjs) scene().destroy(&o->gameObject());
    // The pointers refer to the entries just destroyed, so they must go before new ones are added.
    chatObjs.clear();
    const std::vector<int> packs = GetAllAvailableChats();
    // Limits count to the phrases really owned, which keeps packs[k / kPhraseCount] in range in
    // the loop below.
    count = std::min<int>(count, static_cast<int>(packs.size()) * Chat::kPhraseCount);
    const Vec2 cell = product->getComponent<RectTransform>()->size();
    // Two phrases share a row and an odd last one gets its own: 5 phrases make 3 rows.
    const int rows = (count + 1) / 2;
    // The container grows downwards with the rows, so the view scrolls over them.
    if (auto* rt = products_Panel->getComponent<RectTransform>()) {
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 0};
        rt->offsetMin = {0, 0};
        // The height is capped at 1000: with cells 100 high, 12 rows would ask for 1200 and get
        // 1000.
        rt->offsetMax = {0, std::clamp(static_cast<float>(rows) * cell.y, 0.0f, 1000.0f)};
        products_Panel->transform.position = {0, 0};
    }
    for (int k = 0; k < count; ++k) {
        // Entries fill row by row: k = 5 gives row 2, column 1, so it spans the right half of the
        // width and lies between two and three cell heights.
        const int row = k / 2, column = k % 2;
        const int nr = Chat::kFirstProductNr + packs[k / Chat::kPhraseCount];
        const int phrase = k % Chat::kPhraseCount;
        GameObject& entry = scene().instantiate(*product, {}, products_Panel);
        entry.setName("chatObj_" + std::to_string(k));
        entry.setTag(kChatObjTag);
        // Each phrase takes half the view's width, however wide the screen made it.
        auto* rt = entry.getComponent<RectTransform>();
        const float left = 0.5f * static_cast<float>(column);
        rt->anchorMin = {left, 0};
        rt->anchorMax = {left + 0.5f, 0};
        rt->offsetMin = {0, cell.y * static_cast<float>(row)};
        rt->offsetMax = {0, cell.y * static_cast<float>(row + 1)};
        if (auto* img = entry.getComponent<Image>())
            img->color = row % 2 == 0 ? Color::white() : ui_kit::rgba(200, 200, 200);
        auto* obj = entry.getComponent<ChatsObj>();
        // Must come before SetData, which ignores an entry still marked as the template.
        obj->isVorlage = false;
        obj->_chatTxt = entry.children().empty() ? nullptr : entry.children().front();
        // Without a Chat the list holds kPhraseCount empty strings, so indexing by phrase stays
        // valid and the entry merely has no text.
        const std::vector<std::string> phrases =
            chat ? chat->GetChat(nr) : std::vector<std::string>(Chat::kPhraseCount);
        obj->SetData(nr, phrase, phrases[phrase]);
        if (auto* b = entry.getComponent<Button>())
            b->onClick.addListener(*obj, [obj] { obj->SendChat(); });
        entry.setActive(true);
        chatObjs.push_back(obj);
    }
}

void ChatsPanel::RefreshChats() {
    LoadProductsPanel(static_cast<int>(GetAllAvailableChats().size()) * Chat::kPhraseCount);
}

void ChatsPanel::OpenChatsPanel() {
    if (!chatsPanel) return;
    // Built afresh at every opening: the phrases follow the language and the bought packs.
    RefreshChats();
    chatsPanel->setActive(true);
    chatsPanel->setAsLastSibling();
    if (hooks_) hooks_->sound->PlayClickSound();
}

void ChatsPanel::CloseChatsPanel() {
    if (!chatsPanel) return;
    chatsPanel->setActive(false);
    // The closing tap must not reach the board.
    Settings::buttonHasBeenTouched = true;
    // The touch flag stays set for 0.2 seconds, long enough to cover the tap that closed the
    // panel, and is then released.
    invoke(kSetButtonHasBeenTouchedToFalse, 0.2f, [this] { SetButtonHasBeenTouchedToFalse(); });
}

bool ChatsPanel::IsChatsPanelIsOpen() const { return chatsPanel && chatsPanel->activeSelf(); }

void ChatsPanel::SetButtonHasBeenTouchedToFalse() { Settings::buttonHasBeenTouched = false; }

void ChatsPanel::EnableChat() { ui_kit::setInteractable(chatsButton, true); }

// ---------------------------------------------------------------------------------------
// Sending and receiving
// ---------------------------------------------------------------------------------------

int ChatsPanel::localActor() const {
    // Returns 0 without a manager or service, the same value speaker_ uses for nobody.
    LaunchManager* lm = launch();
    return lm && lm->service ? lm->service->localActor() : 0;
}

int ChatsPanel::localPlace() const {
    // In a running match the place is the controller's turn index; before that it is the position
    // in the player list, with a negative index raised to 0.
    if (Settings::onlineGameHasAlreadyStarted) {
        if (auto* gc = getComponent<GameController>()) return gc->myOnlineTurn;
    }
    LaunchManager* lm = launch();
    return lm ? std::max(0, lm->LocalPlayerIndex()) : 0;
}

int ChatsPanel::placeOf(int actor) const {
    // During a match the recorded seats decide, not the current list. With seats {4, 7, 9}, actor
    // 7 stays at place 1 even if actor 4 leaves and the list moves up. An actor without a seat
    // gives -1.
    if (Settings::onlineGameHasAlreadyStarted && !room_.seatActors.empty()) {
        const auto& seats = room_.seatActors;
        auto it = std::find(seats.begin(), seats.end(), actor);
        return it == seats.end() ? -1 : static_cast<int>(it - seats.begin());
    }
    LaunchManager* lm = launch();
    if (!lm) return -1;
    const auto list = lm->PlayerList();
    for (size_t i = 0; i < list.size() && i < 4; ++i)
        if (list[i].actor == actor) return static_cast<int>(i);
    return -1;
}

void ChatsPanel::followRoom() {
    LaunchManager* lm = launch();
    const std::string room = lm ? lm->isInRoom : "";
    // Being in no room keeps the old state, so returning to the same room finds its mutes and
    // seats again. Only a different, non-empty room name starts afresh.
    if (room.empty() || room == room_.room) return;
    room_ = RoomState{};
    room_.room = room;
}

void ChatsPanel::SendChat(int productNr, int chatNr) {
    MultiplayerManager::SendChat(scene(), localPlace(), productNr, chatNr);
    CloseChatsPanel();
    ui_kit::setInteractable(chatsButton, false);
    // Drops a pending release, so the button stays locked for the full three seconds after the
    // latest phrase.
    cancelInvoke(kEnableChat);
    invoke(kEnableChat, 3.0f, [this] { EnableChat(); });
}

void ChatsPanel::ReceiveChat(int actor, int p, int productNr, int chatNr) {
    if (chatNr < 0 || chatNr >= Chat::kPhraseCount) return;  // the endpoint checked it already
    followRoom();
    // The relay stamps the sender; a phrase may only speak at its sender's own place.
    if (placeOf(actor) != p) {
        spdlog::info("chat: phrase of actor {} for place {} dropped: not the sender's place", actor,
                     p);
        return;
    }
    // Muted phrases are counted for describe and use no budget.
    if (IsMuted(actor)) {
        ++mutedPhrases_;
        return;
    }
    if (!room_.limit.Allow(actor, engine().unscaledTime())) {
        // One line per run of drops: a flood must not flood the log as well.
        if (room_.overBudget.insert(actor).second)
            spdlog::info("chat: phrases of actor {} dropped: more than the sender's budget", actor);
        return;
    }
    // An accepted phrase ends the run of drops, so the next refusal is logged again.
    room_.overBudget.erase(actor);
    std::string phrase;
    // Only numbers arrive; the text comes from this player's own Chat. The range check at the top
    // keeps the index valid.
    if (chat) phrase = chat->GetChat(productNr)[static_cast<size_t>(chatNr)];
    ShowChat(p, actor, phrase);
}

void ChatsPanel::ShowChat(int p, int actor, const std::string& phrase) {
    // Guards the four-entry arrays, and also stops the -1 that placeOf gives for an unknown actor.
    if (p < 0 || p > 3) return;
    // Remembered so that TapBubble knows whom to mute.
    speaker_[p] = actor;
    auto show = [&phrase](const ChatBubble& b) {
        ui_kit::setText(b.text, phrase);
        ui_kit::setActive(b.bubble, true);
        if (b.bubble) b.bubble->setAsLastSibling();
    };
    show(lobbyBlasen[p]);
    auto* gc = getComponent<GameController>();
    if (Settings::isPause || (gc && gc->isGameFinished))
        show(resultBlasen[p]);
    else
        show(sprechblasen[p]);
    // Restarts the countdown: phrases at 0 and 2 seconds leave the bubble up until 5, not 3.
    cancelInvoke(kHideChat[p]);
    invoke(kHideChat[p], 3.0f, [this, p] { HideChat(p); });
}

void ChatsPanel::HideChat(int p) {
    if (p < 0 || p > 3) return;
    // All three sets are cleared, because a pause or the match's end may have changed which one is
    // in use since the phrase was shown.
    for (auto* set : {&sprechblasen, &lobbyBlasen, &resultBlasen}) {
        ui_kit::setActive((*set)[p].bubble, false);
        ui_kit::setText((*set)[p].text, "");
    }
    speaker_[p] = 0;
}

// ---------------------------------------------------------------------------------------
// Mute
// ---------------------------------------------------------------------------------------

void ChatsPanel::TapBubble(int p) {
    if (p < 0 || p > 3) return;
    const int actor = speaker_[p];
    // An empty bubble and the player's own one cannot be muted.
    if (actor == 0 || actor == localActor()) return;
    // Must precede the insert; a room change noticed afterwards would throw the new mute away with
    // the old state.
    followRoom();
    room_.muted.insert(actor);
    spdlog::info("chat: actor {} muted for the rest of room '{}'", actor, room_.room);
    cancelInvoke(kHideChat[p]);
    HideChat(p);
    showMuteSigns();
}

bool ChatsPanel::IsMuted(int actor) const { return room_.muted.count(actor) != 0; }

void ChatsPanel::showMuteSigns() {
    LaunchManager* lm = launch();
    const auto list = lm ? lm->PlayerList() : std::vector<NetPlayer>{};
    for (int p = 0; p < 4; ++p) {
        // Lobby signs follow the current player list, while match and result signs follow the
        // recorded seats and use the list only where no seat is recorded.
        const int inLobby = p < static_cast<int>(list.size()) ? list[p].actor : 0;
        const int atSeat =
            p < static_cast<int>(room_.seatActors.size()) ? room_.seatActors[p] : inLobby;
        ui_kit::setActive(lobbyBlasen[p].muteSign, inLobby != 0 && IsMuted(inLobby));
        const bool seatMuted = atSeat != 0 && IsMuted(atSeat);
        ui_kit::setActive(sprechblasen[p].muteSign, seatMuted);
        ui_kit::setActive(resultBlasen[p].muteSign, seatMuted);
    }
}

// ---------------------------------------------------------------------------------------
// Button and lifecycle
// ---------------------------------------------------------------------------------------

namespace {
// In the match's top bar, left of the turn timer and the pause button.
constexpr Vec2 kMatchBarOffset{-224, 0};

void moveButton(GameObject* button, GameObject* parent, Vec2 anchor, Vec2 offset) {
    if (!button || !parent) return;
    // The parent changes first, since anchor and offset are meant relative to the new one.
    button->setParent(parent);
    if (auto* rt = button->getComponent<RectTransform>()) rt->place(anchor, {72, 72}, offset);
}
}  // namespace

void ChatsPanel::StartOnlineGame() {
    // A new room empties seatActors here, which lets the block below record its players.
    followRoom();
    // Seats are the player list of the room's first match; rematches keep them.
    if (room_.seatActors.empty()) {
        if (LaunchManager* lm = launch())
            for (const NetPlayer& pl : lm->PlayerList()) room_.seatActors.push_back(pl.actor);
    }
    moveButton(chatsButton, matchButtonParent, {1, 0.5f}, kMatchBarOffset);
    ui_kit::setActive(chatsButton, true);
}

void ChatsPanel::ShowInLobby() {
    moveButton(chatsButton, lobbyButtonParent, {0, 1}, {76, -62});
    ui_kit::setActive(chatsButton, true);
}

void ChatsPanel::update(float) {
    // The match's start shows the button in the top bar, whichever path started it.
    if (Settings::onlineGameHasAlreadyStarted && !sawMatchStart_) StartOnlineGame();
    // Keeping the last frame's value makes the check above fire once per match start, not on every
    // frame.
    sawMatchStart_ = Settings::onlineGameHasAlreadyStarted;
    // A friends room keeps talking after the match: the result screen hides the top bar, so
    // the button moves to the same corner of the result screen until the rematch starts.
    if (chatsButton && matchButtonParent && resultButtonParent &&
        chatsButton->parent() == matchButtonParent && !matchButtonParent->activeSelf() &&
        resultButtonParent->activeInHierarchy() && Settings::gameMode == Settings::friends) {
        if (auto* gc = getComponent<GameController>(); gc && gc->isGameFinished)
            moveButton(chatsButton, resultButtonParent, {1, 0}, {-140, -44});
    } else if (chatsButton && matchButtonParent && chatsButton->parent() == resultButtonParent &&
               matchButtonParent->activeSelf()) {
        moveButton(chatsButton, matchButtonParent, {1, 0.5f}, kMatchBarOffset);
    }
    // Whatever hides the button (leaving the lobby, the end of a random match, the back key)
    // takes the panel with it.
    if (IsChatsPanelIsOpen() && !(chatsButton && chatsButton->activeInHierarchy()))
        CloseChatsPanel();
    // Runs before the signs are drawn, so mutes from a previous room do not show in a new one.
    followRoom();
    showMuteSigns();
}

void ChatsPanel::describe(FieldWriter& out) const {
    out.field("isOpen", IsChatsPanelIsOpen());
    out.field("entries", static_cast<int>(chatObjs.size()));
    out.field("muted", static_cast<int>(room_.muted.size()));
    // Counts over all rooms, as followRoom resets only room_; the muted figure above belongs to
    // the current room state.
    out.field("mutedPhrases", mutedPhrases_);
}

// ---------------------------------------------------------------------------------------
// Owners
// ---------------------------------------------------------------------------------------

void PanelChatHooks::CloseChatsPanel() {
    if (panel_) panel_->CloseChatsPanel();
}
bool PanelChatHooks::IsChatsPanelOpen() const { return panel_ && panel_->IsChatsPanelIsOpen(); }
void PanelChatHooks::StartOnlineGame() {
    if (panel_) panel_->StartOnlineGame();
}
void PanelChatHooks::ShowInLobby() {
    if (panel_) panel_->ShowInLobby();
}
void PanelChatHooks::RefreshChats() {
    // A closed panel needs no refresh, since opening it rebuilds the entries anyway.
    if (panel_ && panel_->IsChatsPanelIsOpen()) panel_->RefreshChats();
}

void PanelOnlineChat::ReceiveChat(int actor, int p, int productNr, int chatNr) {
    if (panel_) panel_->ReceiveChat(actor, p, productNr, chatNr);
}

}  // namespace gw

/*
 * Runs the room screen of an online match, keeping the four slots of the PrepareMenu in step with
 * the room: people first, computer opponents behind them. CallOnlinePrepareMenu clears and fills
 * the slots; after that joins, departures and changes of opponents end in LoadAllPlayersInRoom,
 * which reads the player list again. The master's controls pass their changes to
 * MultiplayerManager, and the receiving methods apply what other devices chose. StartGame hands
 * out the settings before it starts the match, while StartOnlineMatch starts a device whose host
 * has begun. Much of the state lives in pm_, whose lifetime alive_ watches.
 */
#include "screens/online_lobby.h"

#include <spdlog/spdlog.h>

#include "engine/scene.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/match_hooks.h"
#include "match/settings.h"
#include "online/launch_manager.h"
#include "online/multiplayer_manager.h"
#include "profile/anti_cheat_system.h"
#include "screens/menu.h"
#include "screens/message_panel.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/ui_kit.h"
#include "screens/vs_panel.h"
#include "text/name_rules.h"
#include "text/translator.h"

namespace gw {

namespace {
// Saved item numbers are an offset plus an index: 2000003 is entry 3 of the avatar list. The bare
// offset, used as the default for a missing entry, therefore means entry 0.
constexpr int kAvatarBlock = 2000000;
constexpr int kBackCardBlock = 1000000;
constexpr int kBackgroundBlock = 3000000;
constexpr const char* kStartOnlineMatch = "StartOnlineMatch";
constexpr const char* kSetPlayerCount = "SetPlayerCount";
const Color kWhite{1, 1, 1, 1};

std::string cut(const std::string& s) {
    return name_rules::RemoveBreitenlosesLeerzeichenVonString(s);
}

// Filling a field from code must not count as an edit by the player, so the text is set without a
// notification.
void setFieldText(GameObject* obj, const std::string& s) {
    if (!obj) return;
    if (auto* f = obj->getComponent<InputField>()) f->setTextWithoutNotify(s);
}

// The text after the last space: "Room 42" gives "42". Without a space the whole text comes back,
// and a text ending in a space gives an empty one.
std::string lastWord(const std::string& s) {
    const size_t at = s.rfind(' ');
    return at == std::string::npos ? s : s.substr(at + 1);
}
}  // namespace

// Both menus are held as plain references, so alive_ is what tells whether pm_ still exists.
// Methods that can be called late test it before they touch pm_.
OnlineLobbyScreen::OnlineLobbyScreen(PrepareMenu& pm, Menu& menu)
    : pm_(pm), menu_(menu), alive_(&pm) {}

LaunchManager* OnlineLobbyScreen::launch() const {
    return alive_ ? LaunchManager::of(pm_.scene()) : nullptr;
}
bool OnlineLobbyScreen::isMaster() const {
    LaunchManager* lm = launch();
    return lm && lm->IsMasterClient();
}
int OnlineLobbyScreen::humanCount() const { return pm_.GiveHumanAnzahl(); }
// The counts are worked out from the slots, which replaces whatever the single steps of adding and
// shifting had added up.
void OnlineLobbyScreen::recount() {
    pm_.kiAnzahl = pm_.GiveKIAnzahl();
    pm_.humanAnzahl = pm_.GiveHumanAnzahl();
    pm_.playerAnzahl = pm_.kiAnzahl + pm_.humanAnzahl;
}
void OnlineLobbyScreen::message(const std::string& text) {
    if (MessagePanel* p = MessagePanel::of(pm_.scene())) p->ShowMeldePanel(text);
}

// ---------------------------------------------------------------------------------------
// Preparing and filling
// ---------------------------------------------------------------------------------------

void OnlineLobbyScreen::CallOnlinePrepareMenu(bool isFriendsGame) {
    if (!alive_) return;
    LaunchManager* lm = launch();
    ScreenHooks& hooks = ScreenHooks::of(pm_.scene());
    const std::string room = lm ? lm->isInRoom : "";
    ui_kit::setText(pm_.prepareMenuTitle, hooks.tr("Room") + ": \"" + lastWord(room) + "\"");
    ui_kit::setActive(pm_.panelEXPCash, true);
    ui_kit::setText(moneyTxt, std::to_string(hooks.saved->GetInt("Coins", 0)));
    ui_kit::setActive(pm_.shareCopyPanel, isMaster());
    pm_.TurnOnOffMemoPreviewPanel(isMaster());
    pm_.isOnlineGame = true;
    // Takes effect on the master only; on the other devices ChangeGameSize returns at once.
    if (isFriendsGame) ChangeGameSize(3);
    pm_.playerNames.fill("");
    pm_.JustChangeToRandomMode(hooks.saved->GetInt("OnlineRandomMode", 0) == 1, true);
    pm_.ResetMenu();
    pm_.RefreshMemoPreviews(-1);
    // Counts and flags have to be empty before LoadAllPlayersInRoom, which sets up a slot as a
    // person's only where isHuman is still false. A flag left from an earlier room would make it
    // skip that step.
    pm_.kiAnzahl = pm_.humanAnzahl = pm_.playerAnzahl = 0;
    pm_.isHuman.fill(false);
    pm_.isKI.fill(false);
    isKickingPlayer.fill(false);
    for (GameObject* t : playerTransparentPanels) ui_kit::setActive(t, false);
    LoadAllPlayersInRoom();
    if (isMaster()) {
        // The slots behind the people get the names saved for them earlier, ready for computer
        // opponents. Starting at the number of people leaves the names just loaded from the room
        // alone.
        for (int s = humanCount(); s < 4; ++s) {
            const std::string key = "OnlinePlayersNamen" + std::to_string(s);
            std::string name = hooks.saved->GetString(key, PrepareMenu::DefaultName(s));
            // The cast to unsigned char is needed: std::tolower is undefined for negative values,
            // which the bytes of an umlaut in UTF-8 give where char is signed.
            for (char& ch : name)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            setFieldText(pm_.inputField_Names[s], name);
            pm_.playerNames[s] = name;
        }
        pm_.SetAllPlayerNames();
    }
    if (isFriendsGame) hooks.chats->ShowInLobby();
    // Entering another room would otherwise leave the previous watch running beside the new one.
    pm_.cancelInvoke(kSetPlayerCount);
    pm_.invokeRepeating(kSetPlayerCount, 0.5f, 5.0f, [this] { SetPlayerCount(); });
    // Outside a friends' room the size is fixed at 3 and no computer opponents take part. This
    // comes after the slots are filled, so it has the last word.
    if (!isFriendsGame) {
        pm_.gameSize = 3;
        pm_.kiAnzahl = 0;
        pm_.isKI.fill(false);
    }
}

void OnlineLobbyScreen::LoadAllPlayersInRoom() {
    if (!alive_) return;
    LaunchManager* lm = launch();
    ScreenHooks& hooks = ScreenHooks::of(pm_.scene());
    // Without a LaunchManager the list is empty, and the slots are treated as if nobody were in
    // the room.
    const auto players = lm ? lm->PlayerList() : std::vector<NetPlayer>{};
    const int n = std::min<int>(static_cast<int>(players.size()), 4);
    for (int i = 0; i < n; ++i) {
        // Only a slot that was not a person's before is added, so the method can run again at each
        // change. The name and the controls below are refreshed every time.
        if (!pm_.isHuman[i]) {
            ++pm_.playerAnzahl;
            pm_.AddRemovingPlayer(i, true);
            pm_.isHuman[i] = true;
            pm_.isKI[i] = false;
        }
        setFieldText(pm_.inputField_Names[i], players[i].nickname);
        ui_kit::setInteractable(pm_.inputField_Names[i], false);
        pm_.playerNames[i] = players[i].nickname;
        Settings::playerNamen[i] = cut(players[i].nickname);
        ui_kit::setText(pm_.difficultyTexts[i], hooks.tr("Human"));
        ui_kit::setActive(pm_.kiEasierButtons[i], false);
        ui_kit::setActive(pm_.kiHarderButtons[i], false);
    }
    const bool master = isMaster();
    // The first free slot lies behind people and opponents together: two people and one opponent
    // make it slot 3. With four slots taken there is none to open.
    if (master && pm_.GiveKIAnzahl() + n <= 3) {
        const int free = n + pm_.GiveKIAnzahl();
        if (free < 4) {
            ui_kit::setInteractable(pm_.kiButtons[free], true);
            ui_kit::setColor(pm_.kiImages[free], kWhite);
        }
    }
    for (int s = 0; s < 4; ++s) {
        if (s < n) {
            // The master can remove anybody but the player in slot 0.
            ui_kit::setActive(pm_.removePlayerButtons[s], master && s > 0);
            continue;
        }
        if (pm_.isKI[s]) ui_kit::setActive(pm_.removePlayerButtons[s], master);
        ui_kit::setInteractable(pm_.inputField_Names[s], master && pm_.isKI[s]);
        if (!master) {
            ui_kit::setActive(pm_.kiEasierButtons[s], false);
            ui_kit::setActive(pm_.kiHarderButtons[s], false);
            ui_kit::setActive(pm_.removePlayerButtons[s], false);
        }
        if (s > 0) {
            ui_kit::setInteractable(pm_.addPlayerButtons[s], master);
            // Only the next free slot offers a computer opponent, so the opponents follow the
            // people without a gap: with one person and one opponent that is slot 2.
            ui_kit::setInteractable(pm_.kiButtons[s], master && s == n + pm_.GiveKIAnzahl());
        }
    }
    for (GameObject* b : pm_.gameSizeButtons) ui_kit::setInteractable(b, master);
    ui_kit::setInteractable(pm_.playButtonPanel, master && CheckIfEnoughPlayers());
    // Runs last because the loop above raised playerAnzahl step by step; now it follows from the
    // slots again.
    recount();
    pm_.SetAllPlayerNames();
}

bool OnlineLobbyScreen::CheckIfEnoughPlayers() const {
    LaunchManager* lm = launch();
    const int n = lm ? static_cast<int>(lm->PlayerList().size()) : 0;
    int present = 0;
    // A player who is being kicked stays in the list until he has left, so he is not counted: two
    // players with one marked make 1, which is not enough to start.
    for (int i = 0; i < n && i < 4; ++i) present += isKickingPlayer[i] ? 0 : 1;
    return present > 1;
}

void OnlineLobbyScreen::OnlinePlayerJoined(const std::string& name) {
    if (!alive_) return;
    ScreenHooks& hooks = ScreenHooks::of(pm_.scene());
    // The newcomer takes the slot right behind the people already known here, which may hold a
    // computer opponent.
    const int p = humanCount();
    if (p <= 3) {
        // With people in slots 0 and 1 and an opponent in slot 2, the opponent moves to slot 3 and
        // the newcomer gets slot 2. At slot 3 there is no room to the right, and the newcomer
        // simply replaces what is there.
        if (pm_.GiveKIAnzahl() > 0 && p < 3) ShiftPlayerToRight(p);
        ++pm_.playerAnzahl;
        pm_.AddRemovingPlayer(p, true);
        ui_kit::setActive(nullptr, false);
        pm_.isHuman[p] = true;
        pm_.isKI[p] = false;
        setFieldText(pm_.inputField_Names[p], name);
        ui_kit::setInteractable(pm_.inputField_Names[p], false);
        pm_.playerNames[p] = name;
        (void)hooks.saved->SetString("OnlinePlayersNamen" + std::to_string(p), cut(name));
        if (LaunchManager* lm = launch()) {
            const auto list = lm->PlayerList();
            // Written afresh from the room's list, since OnlinePlayerLeft finds the slot by these
            // numbers. Clearing them first keeps the number of somebody who has gone from staying
            // in an unused slot.
            Settings::actorNumbers = {};
            for (size_t i = 0; i < list.size() && i < 4; ++i)
                Settings::actorNumbers[i] = list[i].actor;
        }
        Settings::playerNamen[p] = cut(name);
    }
    LoadAllPlayersInRoom();
    // The count follows the room at once, not only at the next round of the watch.
    ShowRoomPlayerCount();
    // The bound on p matters here too: a newcomer beyond the fourth slot has no entry among the
    // names.
    if (Settings::gameMode == Settings::friends && p <= 3) {
        message(hooks.tr("Player") + " \"" + cut(pm_.playerNamesSuffix[p]) + "\" " +
                hooks.translator->GetMeldeTranslation("joined room!"));
    }
}

// Moves a slot's player one to the right and everybody behind him first. With opponents in slots 1
// to 3, a call for slot 1 moves 2 to 3 and then 1 to 2; the opponent in slot 3 drops out, as
// nothing lies beyond it.
void OnlineLobbyScreen::ShiftPlayerToRight(int player) {
    if (player < 0 || player > 2) return;
    const int next = player + 1;
    if (pm_.isHuman[next] || pm_.isKI[next]) ShiftPlayerToRight(next);
    // Reached with an empty neighbour either because it was free from the start or because the
    // call above has just moved its opponent on. It then has to be set up as a taken slot again.
    if (!pm_.isHuman[next] && !pm_.isKI[next]) {
        ++pm_.playerAnzahl;
        pm_.AddRemovingPlayer(next, true);
    }
    ScreenHooks& hooks = ScreenHooks::of(pm_.scene());
    auto* from = pm_.inputField_Names[player]
                     ? pm_.inputField_Names[player]->getComponent<InputField>()
                     : nullptr;
    // The text in the field wins over the stored name, which serves only when the slot has no
    // input field.
    setFieldText(pm_.inputField_Names[next], from ? from->text() : pm_.playerNames[player]);
    pm_.playerNames[next] = pm_.playerNames[player];
    pm_.playerNamesSuffix[next] = pm_.playerNamesSuffix[player];
    if (auto* a =
            pm_.avatarImages[player] ? pm_.avatarImages[player]->getComponent<Image>() : nullptr)
        if (auto* b =
                pm_.avatarImages[next] ? pm_.avatarImages[next]->getComponent<Image>() : nullptr)
            b->sprite = a->sprite;
    pm_.kiDifficulties[next] = pm_.kiDifficulties[player];
    pm_.isKI[next] = pm_.isKI[player];
    pm_.isHuman[next] = pm_.isHuman[player];
    (void)hooks.saved->SetString("OnlinePlayersNamen" + std::to_string(next),
                                 cut(pm_.playerNames[next]));
    const std::string ka = "OnlinePlayer" + std::to_string(next) + "-Product_Avatars";
    const std::string kb = "OnlinePlayer" + std::to_string(player) + "-Product_Avatars";
    // The two saved avatars are swapped, not copied: the one who moves keeps his avatar, and the
    // slot he leaves gets the one that stood to the right.
    const int va = hooks.saved->GetInt(ka, kAvatarBlock),
              vb = hooks.saved->GetInt(kb, kAvatarBlock);
    (void)hooks.saved->SetInt(ka, vb);
    (void)hooks.saved->SetInt(kb, va);
    if (pm_.isKI[next])
        pm_.SetPlayerKI(next);
    else
        pm_.SetPlayerHuman(next);
    // Frees the slot for the person who is about to take it; otherwise it would count as an
    // opponent's and a person's at once.
    pm_.isKI[player] = false;
}

void OnlineLobbyScreen::OnlinePlayerLeft(int actorNumber) {
    if (!alive_) return;
    ScreenHooks& hooks = ScreenHooks::of(pm_.scene());
    for (int s = 0; s < 4; ++s) {
        // The call brings only the actor number, so the slot comes from the numbers stored when
        // players joined. If none matches, nothing is removed, but the refresh below still runs.
        if (Settings::actorNumbers[s] != actorNumber) continue;
        const bool finished = pm_.getComponent<GameController>() &&
                              pm_.getComponent<GameController>()->isGameFinished;
        // In a random match nobody needs to hear who leaves once the result stands; in a friends'
        // room it still matters, for instance for the rematch.
        if (!finished || Settings::gameMode == Settings::friends)
            message(hooks.tr("Player") + " \"" + cut(pm_.playerNamesSuffix[s]) + "\" " +
                    hooks.translator->GetMeldeTranslation("left room!"));
        isKickingPlayer[s] = false;
        pm_.RemoveOnlinePlayer(s);
        break;
    }
    // The kick marks belong to slots, and people move up when somebody leaves, so an old mark
    // could land on the wrong person.
    isKickingPlayer.fill(false);
    for (GameObject* t : playerTransparentPanels) ui_kit::setActive(t, false);
    LoadAllPlayersInRoom();
    ShowRoomPlayerCount();
    // An open question about kicking names a slot that may now hold somebody else.
    CancelKickingPlayer();
    // The one who left may have been the master, so what only the master sees is decided again.
    ui_kit::setActive(pm_.shareCopyPanel, isMaster());
    pm_.TurnOnOffMemoPreviewPanel(isMaster());
}

// ---------------------------------------------------------------------------------------
// Avatars, levels and the master's choices
// ---------------------------------------------------------------------------------------

void OnlineLobbyScreen::SendPlayersAvatarImage() {
    LaunchManager* lm = launch();
    if (!lm) return;
    const int i = lm->LocalPlayerIndex();
    // The index is the local player's place in the room; outside 0 to 3 there is no slot to send
    // for.
    if (i < 0 || i > 3) return;
    ScreenHooks& hooks = ScreenHooks::of(pm_.scene());
    // The local player's avatar is saved under slot 0 whatever his place in the room: as third
    // player he sends the entry of OnlinePlayer0 for slot 2.
    MultiplayerManager::SendAvatarPic(
        pm_.scene(), i, hooks.saved->GetInt("OnlinePlayer0-Product_Avatars", kAvatarBlock));
    if (Settings::gameMode == Settings::random) SendPlayersLevel(i);
}

void OnlineLobbyScreen::SendPlayersLevel(int p) {
    if (Settings::onlineGameHasAlreadyStarted || p < 0 || p > 3) return;
    const int level = ScreenHooks::of(pm_.scene()).saved->GetInt("Level", 1);
    MultiplayerManager::SendPlayersLevel(pm_.scene(), p, level);
    playersLevels[p] = level;
}

void OnlineLobbyScreen::ReveicePlayersLevel(int p, int level) { playersLevels[p] = level; }

void OnlineLobbyScreen::ReceivePlayersAvatarImage(int p, int avatarNr) {
    const int k = avatarNr - kAvatarBlock;
    // A number outside this device's list leaves the slot's picture as it is: with ten avatars,
    // 2000010 gives k = 10 and is dropped.
    if (k < 0 || k >= static_cast<int>(pm_.avatar_Images.size())) {
        spdlog::info("online: avatar {} of slot {} is not in the catalogue; dropped", avatarNr, p);
        return;
    }
    if (auto* img = pm_.avatarImages[p] ? pm_.avatarImages[p]->getComponent<Image>() : nullptr)
        img->sprite = pm_.avatar_Images[k];
    if (Settings::gameMode == Settings::random) {
        MatchHooks::of(pm_.scene()).prepareMenu->avatarImages[p] = pm_.avatar_Images[k];
        // A random match starts at once, so the avatar may come after the match and its
        // versus panel have begun.
        if (GameController* gc = pm_.getComponent<GameController>()) {
            GameObject* avatar = gc->player_Avatars[static_cast<std::size_t>(p)];
            if (auto* img = avatar ? avatar->getComponent<Image>() : nullptr)
                img->sprite = pm_.avatar_Images[k];
        }
        if (VSPanel* vs = pm_.getComponent<VSPanel>()) {
            GameObject* avatar = vs->avatarImages[static_cast<std::size_t>(p)];
            if (auto* img = avatar ? avatar->getComponent<Image>() : nullptr)
                img->sprite = pm_.avatar_Images[k];
        }
    }
}

void OnlineLobbyScreen::SendMemoBackcard() {
    if (!isMaster() || Settings::onlineGameHasAlreadyStarted) return;
    ScreenHooks& hooks = ScreenHooks::of(pm_.scene());
    // Sent as an index without the offset, so 1000004 goes out as 4; avatars, in contrast, travel
    // with theirs and are converted on arrival.
    MultiplayerManager::SendMemoBackcard(
        pm_.scene(), hooks.saved->GetInt("Product_Back_Cards", kBackCardBlock) - kBackCardBlock);
    // The background goes along with the back card, so one call brings the others both.
    SendBackgroundImage();
}

void OnlineLobbyScreen::SendBackgroundImage() {
    if (!isMaster() || Settings::onlineGameHasAlreadyStarted) return;
    ScreenHooks& hooks = ScreenHooks::of(pm_.scene());
    MultiplayerManager::SendBackgroundImage(
        pm_.scene(),
        hooks.saved->GetInt("Product_Backgrounds", kBackgroundBlock) - kBackgroundBlock);
}

void OnlineLobbyScreen::SendMemoPack() {
    if (!isMaster() || Settings::onlineGameHasAlreadyStarted) return;
    MultiplayerManager::ChangeRandomNormalMemos(pm_.scene(), pm_.isRandomMode);
    MultiplayerManager::SendMemoPack(pm_.scene(), pm_.memoPack);
}

void OnlineLobbyScreen::ReceiveMemoBackcards(int backCard) {
    // An index past the end of this device's list is ignored, and the back card chosen before
    // stays.
    if (backCard >= static_cast<int>(pm_.memo_Backcards.size())) return;
    memoBackCard = backCard;
    MatchHooks::of(pm_.scene()).prepareMenu->memoBackCard = backCard;
}

void OnlineLobbyScreen::RefreshBackgroundImages(int background) {
    if (background >= static_cast<int>(menu_.backgrounds.size())) return;
    menu_.RefreshBackgroundImages(background);
}

void OnlineLobbyScreen::ReceiveRandomNormalMemos(bool isRandom) {
    pm_.isRandomMode = isRandom;
    pm_.JustChangeToRandomMode(isRandom, true);
}

void OnlineLobbyScreen::ReceiveMemoPack(int memoPack) {
    if (memoPack >= memoPackCount) return;
    pm_.memoPack = memoPack;
    pm_.RefreshMemoPreviews(memoPack);
}

void OnlineLobbyScreen::ChooseRandomMemoPack(bool isSent) {
    LaunchManager* lm = launch();
    // Draws from the whole range of packs whether they are owned or not, unlike
    // ChangeToRandomMode. Without a LaunchManager it is pack 0.
    pm_.memoPack = lm ? lm->links.range(0, memoPackCount) : 0;
    pm_.RefreshMemoPreviews(pm_.memoPack);
    if (isSent) SendMemoPack();
}

void OnlineLobbyScreen::ChangeToRandomMode(bool isRandom) {
    pm_.JustChangeToRandomMode(isRandom, false);
    // Once a match runs a new pack could not reach the others: the series keeps its pack.
    if (!isMaster() || Settings::onlineGameHasAlreadyStarted) return;
    // Read back from pm_ instead of from the argument, because the switch can be refused: isRandom
    // may be true while pm_.isRandomMode stays false.
    if (pm_.isRandomMode) {
        std::vector<int> owned;
        for (int k = 0; k < memoPackCount; ++k) {
            // A pack is owned when its saved entry is 1; pack k has the product number
            // kMemoPacksFirst + k.
            if (ScreenHooks::of(pm_.scene()).saved->GetInt(GekauftKey(kMemoPacksFirst + k), 0) == 1)
                owned.push_back(k);
        }
        LaunchManager* lm = launch();
        if (!owned.empty() && lm)
            pm_.memoPack =
                owned[static_cast<size_t>(lm->links.range(0, static_cast<int>(owned.size())))];
    } else if (isRandom) {
        pm_.memoPack = 0;  // asked for, but fewer than two packs are owned
    }
    // Sent in every case, also when random mode was switched off and the pack itself stayed the
    // same.
    SendMemoPack();
}

void OnlineLobbyScreen::RefreshMemoPreviews(int memoPack) { pm_.RefreshMemoPreviews(memoPack); }
void OnlineLobbyScreen::ResetKIDifficulties() { pm_.kiDifficulties.fill(2); }
bool OnlineLobbyScreen::isKI(int slot) { return slot >= 0 && slot < 4 && pm_.isKI[slot]; }
// The mask wraps the index into the four slots, so 4 reads slot 0; isKI answers false for such a
// slot instead.
int OnlineLobbyScreen::kiDifficulty(int slot) { return pm_.kiDifficulties[slot & 3]; }
std::string OnlineLobbyScreen::playerName(int slot) { return pm_.playerNames[slot & 3]; }
int OnlineLobbyScreen::gameSize() { return pm_.gameSize; }
bool OnlineLobbyScreen::isOnlineGame() { return pm_.isOnlineGame; }

void OnlineLobbyScreen::SetOnlineGame(bool isOnline) { pm_.isOnlineGame = isOnline; }

bool OnlineLobbyScreen::isRandomMode() { return pm_.isRandomMode; }
int OnlineLobbyScreen::memoPack() { return pm_.memoPack; }

// ---------------------------------------------------------------------------------------
// The master's lobby controls and their messages
// ---------------------------------------------------------------------------------------

void OnlineLobbyScreen::ChangeGameSize(int size) {
    if (!isMaster()) return;
    // A false result means the message call did not take the change over, so the buttons are set
    // directly.
    if (!MultiplayerManager::GameSizeChanged(pm_.scene(), size, true))
        pm_.ChangeGameSizeButtons(size);
}

void OnlineLobbyScreen::ChangeGameSizeButtons(int size) { pm_.ChangeGameSizeButtons(size); }

void OnlineLobbyScreen::ChangeKIPlayer(int anzahl) {
    pm_.kiAnzahl = anzahl;
    LoadAllPlayersInRoom();
}

void OnlineLobbyScreen::AddKI(int slot) {
    if (pm_.isHuman[slot]) return;  // a human's slot never turns into a computer opponent
    pm_.AddKI(slot);
    LoadAllPlayersInRoom();
}

void OnlineLobbyScreen::AddKIFromButton(int slot) {
    // The button's side of adding an opponent: the master adds it here and then tells the others,
    // who end up in AddKI. A taken slot is refused, so a second press does nothing.
    if (!isMaster() || pm_.isHuman[slot] || pm_.isKI[slot]) return;
    pm_.AddKI(slot);
    MultiplayerManager::AddKIPlayer(pm_.scene(), slot);
    // The name goes out after the opponent itself, since it belongs to a slot the others must have
    // filled first.
    MultiplayerManager::PlayerNameChanged(pm_.scene(), slot, pm_.playerNames[slot], false);
    LoadAllPlayersInRoom();
}

void OnlineLobbyScreen::RemovePlayer(int slot) {
    if (!pm_.isKI[slot]) return;  // only computer opponents are removed by message
    pm_.RemoveOnlinePlayer(slot);
    recount();
    LoadAllPlayersInRoom();
}

void OnlineLobbyScreen::ChangePlayersNameTxt(int slot, const std::string& name) {
    // People's names come from the room's player list, so a name sent for such a slot is ignored.
    if (pm_.isHuman[slot]) return;
    pm_.ChangePlayersNameTxt(slot, name);
    pm_.SetAllPlayerNames();
}

void OnlineLobbyScreen::ChangeKIDificulty(int slot, int difficulty) {
    pm_.ChangeKIDificulty(slot, difficulty);
}

void OnlineLobbyScreen::KIEasier(int slot) {
    if (!isMaster() || !pm_.isKI[slot]) return;
    // Strengths run from 1 to 4; at 1 the same value is sent again. The new value is not stored
    // here but handed to the message call.
    const int d = std::max(1, pm_.kiDifficulties[slot] - 1);
    MultiplayerManager::KIDifficultyChanged(pm_.scene(), slot, d, true);
}

void OnlineLobbyScreen::KIHarder(int slot) {
    if (!isMaster() || !pm_.isKI[slot]) return;
    const int d = std::min(4, pm_.kiDifficulties[slot] + 1);
    MultiplayerManager::KIDifficultyChanged(pm_.scene(), slot, d, true);
}

void OnlineLobbyScreen::EditOnlineNameKI(int slot) {
    pm_.EditOnlineNameKI(slot);
    // The edit itself is handled on any device, but only the master's name for a computer opponent
    // is passed on.
    if (isMaster() && pm_.isKI[slot])
        MultiplayerManager::PlayerNameChanged(pm_.scene(), slot, pm_.playerNames[slot], false);
}

void OnlineLobbyScreen::RemoveSlot(int slot) {
    if (!isMaster() || slot < 0 || slot > 3) return;
    // A computer opponent goes at once, here and then on the other devices. A person is not
    // removed before the master has confirmed the question below.
    if (pm_.isKI[slot]) {
        pm_.RemoveOnlinePlayer(slot);
        recount();
        MultiplayerManager::RemoveKIPlayer(pm_.scene(), slot);
        LoadAllPlayersInRoom();
        return;
    }
    // Slot 0 cannot be kicked, and kicking exists only in friends' rooms.
    if (!pm_.isHuman[slot] || slot == 0 || Settings::gameMode != Settings::friends) return;
    ScreenHooks& hooks = ScreenHooks::of(pm_.scene());
    ui_kit::setActive(pm_.kickPlayerPanel, true);
    ui_kit::setActive(menu_.dontTouchPanel, true);
    ui_kit::setText(kickPlayerTxt, hooks.tr("Do you want to kick") + " \"" +
                                       cut(pm_.playerNamesSuffix[slot]) + "\" " +
                                       hooks.tr("out of the room") + "?");
    kickPlayerNumber = slot;
}

void OnlineLobbyScreen::KickPlayer() {
    const int slot = kickPlayerNumber;
    LaunchManager* lm = launch();
    // The number is -1 when no question is open. The mark is set only if the kick was accepted,
    // and it stays until somebody leaves the room.
    if (slot >= 0 && slot < 4 && lm && lm->KickPlayerAt(slot)) {
        isKickingPlayer[slot] = true;
        ui_kit::setActive(playerTransparentPanels[slot], true);
    }
    CancelKickingPlayer();
    // Comes after the mark, so the play button already counts without the player being kicked.
    if (isMaster()) ui_kit::setInteractable(pm_.playButtonPanel, CheckIfEnoughPlayers());
}

void OnlineLobbyScreen::CancelKickingPlayer() {
    if (!alive_) return;
    ui_kit::setActive(pm_.kickPlayerPanel, false);
    // The blocking panel is taken away only if a kick question had put it there: OnlinePlayerLeft
    // calls this each time, and another window may be using the panel.
    if (kickPlayerNumber >= 0) ui_kit::setActive(menu_.dontTouchPanel, false);
    kickPlayerNumber = -1;
}

bool OnlineLobbyScreen::ShowRoomPlayerCount() {
    LaunchManager* lm = launch();
    // Writes nothing unless this device is really in a room; the result tells SetPlayerCount
    // whether the connection still holds.
    if (!pm_.isOnlineGame || !lm || !lm->IsConnectedAndReady() || !lm->service->inRoom())
        return false;
    ui_kit::setText(playerCountTxt, std::to_string(lm->PlayerList().size()));
    return true;
}

void OnlineLobbyScreen::SetPlayerCount() {
    if (ShowRoomPlayerCount()) return;
    ui_kit::setText(playerCountTxt, "?");
    // The room is lost while its screen is open: back to the online menu, unless a match already
    // runs, and the watch ends. On any other screen it keeps looking.
    if (menu_.isOnline && menu_.currentScreen == menu_.game_Prepare_Panel) {
        if (!Settings::onlineGameHasAlreadyStarted) menu_.OpenOnlineScreen(menu_.online_Menu_Panel);
        pm_.cancelInvoke(kSetPlayerCount);
    }
}

// ---------------------------------------------------------------------------------------
// Starting
// ---------------------------------------------------------------------------------------

void OnlineLobbyScreen::StartGame() {
    if (!isMaster() || Settings::onlineGameHasAlreadyStarted) return;
    Scene& s = pm_.scene();
    recount();
    std::array<std::string, 4> names;
    std::array<bool, 4> ki{};
    std::array<int, 4> strengths{};
    for (int n = 0; n < 4; ++n) {
        // The name with its suffix is preferred; the plain one serves when there is none.
        names[n] =
            cut(pm_.playerNamesSuffix[n].empty() ? pm_.playerNames[n] : pm_.playerNamesSuffix[n]);
        ki[n] = pm_.isKI[n];
        strengths[n] = std::clamp(pm_.kiDifficulties[n], 1, 4);
    }
    // Sizes, names, opponents and strengths go out before the start message, so the other devices
    // have them when they begin.
    MultiplayerManager::ReceiveGameSettings(s, pm_.gameSize, pm_.playerAnzahl);
    MultiplayerManager::ReceivePlayerNamen(s, names);
    MultiplayerManager::ReceiveBoolIsKI(s, ki);
    MultiplayerManager::ReceiveKIDifficults(s, strengths);
    pm_.StartGame();
    // Only the first match of a series is announced from here; with a higher gameCount the message
    // is left out.
    if (Settings::gameCount == 0) MultiplayerManager::StartGame(s);
    if (LaunchManager* lm = launch()) lm->CloseRoomForMatch();
    // From here on a second StartGame returns at once, and so do the methods that send levels,
    // back card, background and pack.
    Settings::onlineGameHasAlreadyStarted = true;
}

void OnlineLobbyScreen::StartRandomGame() {
    StartGame();
    if (LaunchManager* lm = launch()) lm->links.screens->CloseIsConnectedWindow();
}

void OnlineLobbyScreen::StartOnlineMatch() {
    // A start that is still waiting swallows a repeated one, so the match cannot be started twice
    // within the delay. alive_ is tested first because the second test already uses pm_.
    if (!alive_ || pm_.isInvoking(kStartOnlineMatch)) return;
    // The host has started: the spinner shows until this device's first turn is set.
    if (LaunchManager* lm = launch()) lm->links.screens->ActivateLoadingPanel();
    // The delay hangs on pm_ under the same name the test above asks for; the two must stay equal.
    pm_.invoke(kStartOnlineMatch, 0.1f, [this] {
        Settings::onlineGameHasAlreadyStarted = true;
        if (LaunchManager* lm = launch()) lm->links.screens->CloseIsConnectedWindow();
        pm_.StartGame();
    });
}

}  // namespace gw

/*
 * Runs the setup screen before a match: four player slots, KI strength, board size, memo pack and
 * names. CallMenu rebuilds the slots from saved data, the button methods change the arrays and the
 * widgets together, and StartGame copies the result into Settings and the match hooks before it
 * starts the menu's game. The slot arrays are the shared state, and slots are filled from 0
 * upwards without gaps. isOnlineGame switches many methods to lobby behaviour, while
 * menu_->isOnline separately decides where the random mode is saved. awake must run first, because
 * it sets the pointers the others use.
 */
#include "screens/prepare_menu.h"

#include <spdlog/spdlog.h>

#include <random>

#include "audio/sound_controller.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/match_hooks.h"
#include "match/memo_cards.h"
#include "match/picture_lists.h"
#include "match/settings.h"
#include "screens/menu.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/ui_kit.h"
#include "text/name_filter.h"
#include "text/name_rules.h"
#include "text/translator.h"
#include "text/unicode_text.h"

namespace gw {

namespace {

const Color kWhite = Color::white();
const Color kGrey = ui_kit::rgba(109, 109, 109);
// kSizeOn marks the chosen board size button, kSizeOff the other three.
const Color kSizeOff = ui_kit::rgba(238, 238, 238);
const Color kSizeOn = ui_kit::rgba(6, 255, 0);
const Color kPlayGreen = ui_kit::rgba(18, 209, 0);

// The generator is seeded once, on the first call, and then kept, so successive previews continue
// one random sequence.
std::mt19937& previewRandom() {
    static std::mt19937 r{std::random_device{}()};
    return r;
}

std::string lower(std::string_view s) { return unicode::toLower(s); }

// Returns null both for a missing object and for one without an InputField, so callers need a
// single check.
InputField* fieldOf(GameObject* o) { return o ? o->getComponent<InputField>() : nullptr; }

void setSprite(GameObject* o, const std::string& sprite) {
    if (auto* img = o ? o->getComponent<Image>() : nullptr) img->sprite = sprite;
}

// An empty result can mean no object, no Image or no sprite. StartGame uses it to decide whether a
// picture is worth copying.
std::string spriteOf(GameObject* o) {
    auto* img = o ? o->getComponent<Image>() : nullptr;
    return img ? img->sprite : std::string();
}

}  // namespace

// ---- Component ---------------------------------------------------------------------------

void PrepareMenu::awake() {
    // The pointers come first because the calls below depend on them: randomModeKey reads menu_,
    // and the preview and title code reads memoCards_ and hooks_.
    hooks_ = &ScreenHooks::of(scene());
    matchHooks_ = getComponent<MatchHooks>();
    menu_ = getComponent<Menu>();
    memoCards_ = getComponent<MemoCards>();
    kiDifficulties.fill(2);
    isHuman.fill(false);
    isKI.fill(false);
    JustChangeToRandomMode(hooks_->saved->GetInt(randomModeKey(), 0) == 1, false);
    // In random mode this returns at once and the card backs set just before stay in place.
    RefreshMemoPreviews(-1);
    if (hooks_->translator) {
        // The pack title is put together from translated words.
        Ref<PrepareMenu> self(this);
        // The callback can outlive this component, so it holds a Ref and tests it before touching
        // the title.
        hooks_->translator->RegisterRetranslation([self] {
            if (self) ui_kit::setText(self->memoPackTitle, self->memoPackTitleText());
        });
    }
}

// Gives for example "Memo Pack: Random", with both parts translated. Without MemoCards in normal
// mode the part after the colon stays empty.
std::string PrepareMenu::memoPackTitleText() const {
    std::string name;
    if (isRandomMode)
        name = hooks_->tr("Random");
    else if (memoCards_)
        name = hooks_->tr(memoCards_->GetMemoPackageName(memoPack));
    return hooks_->tr("Memo Pack") + ": " + name;
}

// Slot values are written with the slot number appended, such as isKI2.
void PrepareMenu::describe(FieldWriter& out) const {
    for (int n = 0; n < 4; ++n) {
        const std::string i = std::to_string(n);
        out.field("isHuman" + i, isHuman[n]);
        out.field("isKI" + i, isKI[n]);
        out.field("kiDifficulties" + i, kiDifficulties[n]);
        out.field("playerNames" + i, playerNames[n]);
        out.field("playerNamesSuffix" + i, playerNamesSuffix[n]);
    }
    out.field("gameSize", gameSize);
    out.field("playerAnzahl", playerAnzahl);
    out.field("kiAnzahl", kiAnzahl);
    out.field("humanAnzahl", humanAnzahl);
    out.field("memoPack", memoPack);
    out.field("isRandomMode", isRandomMode);
    out.field("isOnlineGame", isOnlineGame);
}

// ---- Helpers -----------------------------------------------------------------------------

bool PrepareMenu::offlineMenus() const { return !menu_ || !menu_->isOnline; }

// Gives OfflineRandomMode or OnlineRandomMode, so the two menus remember the choice separately.
// The test is the menu's isOnline, not isOnlineGame as in NameKey.
std::string PrepareMenu::randomModeKey() const {
    return std::string(offlineMenus() ? "Offline" : "Online") + "RandomMode";
}

// Lobby names and offline names have separate keys: slot 2 uses OnlinePlayersNamen2 or
// PlayersNamen2. Changing isOnlineGame therefore changes which saved name the slot methods read
// and write.
std::string PrepareMenu::NameKey(int n) const {
    return (isOnlineGame ? "OnlinePlayersNamen" : "PlayersNamen") + std::to_string(n);
}

std::string PrepareMenu::AvatarKey(int n) const {
    return "Player" + std::to_string(n) + "-" + hooks_->shop->GetAvatarTag();
}

// Saved avatar numbers carry an offset of 2000000, so 2000003 means avatar_Images[3]. A number
// outside the list falls back to the first picture, and an empty list to an emoji.
std::string PrepareMenu::AvatarPicture(int n) const {
    const int index = hooks_->saved->GetInt(AvatarKey(n), 2000000) - 2000000;
    if (index >= 0 && index < static_cast<int>(avatar_Images.size())) return avatar_Images[index];
    return avatar_Images.empty() ? std::string("🙂") : avatar_Images.front();
}

// Sets the text without notifying, so filling a field from code does not count as the player
// typing.
void PrepareMenu::setFieldText(int n, const std::string& s) {
    if (auto* f = fieldOf(inputField_Names[n])) f->setTextWithoutNotify(s);
}

std::string PrepareMenu::fieldText(int n) const {
    auto* f = fieldOf(inputField_Names[n]);
    return f ? f->text() : std::string();
}

void PrepareMenu::enableAvatarButton(int n, bool on) {
    ui_kit::setInteractable(avatarImages[n], on);
}

// Derives the three counts from the slot flags, so it has to run after the flags are changed.
void PrepareMenu::recount() {
    kiAnzahl = GiveKIAnzahl();
    humanAnzahl = GiveHumanAnzahl();
    playerAnzahl = kiAnzahl + humanAnzahl;
}

void PrepareMenu::playClick() {
    if (auto* s = hooks_->sound->effects()) s->PlayClickSound();
}

int PrepareMenu::GiveKIAnzahl() const {
    int c = 0;
    for (bool k : isKI) c += k ? 1 : 0;
    return c;
}

int PrepareMenu::GiveHumanAnzahl() const {
    int c = 0;
    for (bool h : isHuman) c += h ? 1 : 0;
    return c;
}

// ---- Opening the offline setup -----------------------------------------------------------

void PrepareMenu::CallMenu() {
    // isOnlineGame must already be false here, since AddPlayer does nothing in an online game and
    // the slots would stay empty.
    playerAnzahl = 0;
    ui_kit::setInteractable(playButtonPanel, true);
    ui_kit::setText(prepareMenuTitle, hooks_->tr("Game Settings"));
    ui_kit::setActive(panelEXPCash, false);
    ui_kit::setActive(shareCopyPanel, false);
    TurnOnOffMemoPreviewPanel(true);
    ui_kit::setActive(hooks_->chats->chatsButton, false);
    playerNames.fill("");
    for (int n = 0; n < 4; ++n) enableAvatarButton(n, true);
    JustChangeToRandomMode(hooks_->saved->GetInt(randomModeKey(), 0) == 1, false);
    // Clears the slots before the loop below fills them; otherwise players from an earlier visit
    // would remain where the saved data has none.
    ResetMenu();
    RefreshMemoPreviews(-1);
    ProfileData& saved = *hooks_->saved;
    for (int n = 0; n < 4; ++n) {
        const std::string i = std::to_string(n);
        // Slot 0 is always human, whatever was saved. For the others the KI flag wins if both
        // flags are 1, and a slot with neither stays empty.
        const bool ki = n != 0 && saved.GetInt("IsPlayerKI" + i, 0) == 1;
        const bool human = n == 0 || (!ki && saved.GetInt("IsPlayerHuman" + i, 0) == 1);
        if (!ki && !human) continue;
        // AddPlayer sets the slot up as human first; the KI branch then turns it over. It also
        // loads a name, which the lower-case one below replaces.
        AddPlayer(n);
        const std::string name = lower(saved.GetString("PlayersNamen" + i, DefaultName(n)));
        setFieldText(n, name);
        playerNames[n] = name;
        if (ki) {
            SetPlayerKI(n);
            kiDifficulties[n] = saved.GetInt("KI_Difficulty" + i, 2);
            // SetPlayerKI already wrote a strength text, but from the value before the saved one
            // was loaded, so the text is set again.
            SetKIDifficultText(n);
        } else {
            setSprite(avatarImages[n], AvatarPicture(n));
            enableAvatarButton(n, true);
            SetPlayerHuman(n);
        }
    }
    // Replaces the running count from AddPlayer with counts taken from the final flags, which know
    // KI from human.
    recount();
    SetAllPlayerNames();
    ChangeGameSize(saved.GetInt("GameSize", 1));
}

void PrepareMenu::ResetMenu() {
    // Clearing slot n also locks the add buttons of slot n + 1, so afterwards slots 1 to 3 are
    // locked until the slot before them is filled.
    for (int n = 0; n < 4; ++n) AddRemovingPlayer(n, false);
    ui_kit::setColor(playButtonPanel, kPlayGreen);
    ui_kit::setText(playButtonTxt, hooks_->tr("Start"));
}

// ---- Slots -------------------------------------------------------------------------------

void PrepareMenu::AddRemovingPlayer(int player, bool isAdding) {
    // Switches a slot's widgets between empty and occupied and clears both player flags, even when
    // adding. Callers that add someone must therefore set isHuman or isKI afterwards, as AddPlayer
    // and AddKI do.
    if (player < 0 || player > 3) return;
    const bool lobby = isOnlineGame;
    ui_kit::setActive(addPanels[player], !isAdding);
    ui_kit::setActive(playerNamePanels[player], isAdding);
    ui_kit::setActive(playerPicPanels[player], isAdding);
    ui_kit::setActive(playerDifficultPanels[player], isAdding);
    ui_kit::setInteractable(inputField_Names[player], isAdding);
    // Adding hides the strength buttons; SetKIDifficultText shows them again if the slot becomes a
    // KI.
    ui_kit::setActive(kiEasierButtons[player], !isAdding);
    ui_kit::setActive(kiHarderButtons[player], !isAdding);
    // A strength of 0 or less has no word in SetKIDifficultText, so it becomes 2, Medium.
    if (kiDifficulties[player] <= 0) kiDifficulties[player] = 2;
    isHuman[player] = false;
    isKI[player] = false;
    ui_kit::setText(difficultyTexts[player], hooks_->tr("Human"));
    ui_kit::setActive(removePlayerButtons[player], player != 0 && isAdding);
    // Each slot unlocks the one after it, which keeps the occupied slots together: filling slot 1
    // opens slot 2. In a lobby a KI can be added this way, but the human button stays locked and
    // grey. Slot 3 has no follower.
    if (player <= 2) {
        const int next = player + 1;
        ui_kit::setInteractable(kiButtons[next], isAdding);
        ui_kit::setInteractable(addPlayerButtons[next], isAdding);
        ui_kit::setInteractable(humanButtons[next], isAdding && !lobby);
        ui_kit::setActive(humanImagesSchaffriert[next], lobby);
        ui_kit::setActive(addPanelsSchaffriert[next], !isAdding);
        const Color c = isAdding ? kWhite : kGrey;
        ui_kit::setColor(kiImages[next], c);
        ui_kit::setColor(plusTxts[next], c);
        ui_kit::setColor(humanImages[next], lobby ? kGrey : c);
    }
}

void PrepareMenu::AddPlayer(int player) {
    // Adds a human in offline games. The flag is set after AddRemovingPlayer because that call
    // clears it.
    if (player < 0 || player > 3 || isOnlineGame) return;
    ++playerAnzahl;
    AddRemovingPlayer(player, true);
    isHuman[player] = true;
    const std::string name = hooks_->saved->GetString(NameKey(player), DefaultName(player));
    setFieldText(player, name);
    playerNames[player] = name;
    setSprite(avatarImages[player], AvatarPicture(player));
    enableAvatarButton(player, true);
    SetAllPlayerNames();
}

void PrepareMenu::AddKI(int player) {
    // A slot that is already a KI is left alone, so a repeated click does not reset it. Unlike
    // AddPlayer this also works in an online game.
    if (player < 0 || player > 3 || isKI[player]) return;
    AddRemovingPlayer(player, true);
    isKI[player] = true;
    isHuman[player] = false;
    recount();
    const std::string name = hooks_->saved->GetString(NameKey(player), DefaultName(player));
    setFieldText(player, name);
    playerNames[player] = name;
    SetPlayerKI(player);
    SetAllPlayerNames();
}

void PrepareMenu::SetPlayerKI(int player) {
    // The flags are set before the text, because SetKIDifficultText returns early for a human
    // slot. The counts are left to the caller.
    if (player < 0 || player > 3) return;
    isKI[player] = true;
    isHuman[player] = false;
    setSprite(avatarImages[player], kiSprite);
    enableAvatarButton(player, false);
    SetKIDifficultText(player);
}

void PrepareMenu::SetPlayerHuman(int player) {
    if (player < 0 || player > 3) return;
    isHuman[player] = true;
    isKI[player] = false;
    // With the menu online the current picture stays, since the saved avatar of a slot belongs to
    // the offline setup.
    if (offlineMenus()) setSprite(avatarImages[player], AvatarPicture(player));
    if (!isOnlineGame) enableAvatarButton(player, true);
    ui_kit::setActive(kiEasierButtons[player], false);
    ui_kit::setActive(kiHarderButtons[player], false);
    ui_kit::setText(difficultyTexts[player], hooks_->tr("Human"));
}

void PrepareMenu::RemovePlayer(int player) {
    // Offline removal. The shared routine lowers playerAnzahl once per level of its recursion, so
    // recount then sets the final numbers from the flags, and the shown names are rebuilt for the
    // new order.
    if (player < 0 || player > 3 || isOnlineGame) return;
    RemoveOnlinePlayer(player);
    recount();
    SetAllPlayerNames();
}

void PrepareMenu::RemoveOnlinePlayer(int player) {
    // Removes a player by swapping the slot with its follower until the player stands last, then
    // clearing that last slot. With four occupied slots, removing 1 swaps 1 with 2, then 2 with 3,
    // and clears slot 3. The others keep their order and no gap appears.
    if (player < 0 || player > 3) return;
    int occupied = 0;
    for (int n = 0; n < 4; ++n) occupied += isOccupied(n) ? 1 : 0;
    playerAnzahl = occupied;
    // True when this is the last occupied slot. With three players slot 2 qualifies, as 2 + 1 >=
    // 3, while slot 1 does not and is swapped below. The test relies on occupied slots having no
    // gaps.
    if (player + 1 >= playerAnzahl) AddRemovingPlayer(player, false);
    if (player <= 2 && isOccupied(player + 1)) {
        const int a = player, b = player + 1;
        // The removed player travels one slot back; the next player moves forward.
        const std::string textA = fieldText(a), textB = fieldText(b);
        const int strengthA = kiDifficulties[a];
        const bool humanA = isHuman[a], kiA = isKI[a];
        const std::string avatarA = spriteOf(avatarImages[a]);

        setFieldText(a, textB);
        playerNames[a] = playerNames[b];
        playerNamesSuffix[a] = playerNamesSuffix[b];
        kiDifficulties[a] = kiDifficulties[b];
        isHuman[a] = isHuman[b];
        isKI[a] = isKI[b];
        setSprite(avatarImages[a], spriteOf(avatarImages[b]));
        (void)hooks_->saved->SetString(NameKey(a),
                                       name_rules::RemoveBreitenlosesLeerzeichenVonString(textB));
        // The saved avatars are swapped before SetPlayerHuman runs, because offline that method
        // reloads the picture from the slot's saved avatar and would otherwise bring back the old
        // one.
        if (!isOnlineGame) {
            const int avA = hooks_->saved->GetInt(AvatarKey(a), 2000000);
            const int avB = hooks_->saved->GetInt(AvatarKey(b), 2000000);
            (void)hooks_->saved->SetInt(AvatarKey(a), avB);
            (void)hooks_->saved->SetInt(AvatarKey(b), avA);
            enableAvatarButton(a, !isKI[a]);
        }
        // A KI slot needs its strength word and buttons refreshed, while SetPlayerHuman hides the
        // buttons and writes Human.
        if (isKI[a])
            SetKIDifficultText(a);
        else
            SetPlayerHuman(a);

        setFieldText(b, textA);
        playerNames[b] = textA;
        playerNamesSuffix[b] = textA;
        kiDifficulties[b] = strengthA;
        isHuman[b] = humanA;
        isKI[b] = kiA;
        setSprite(avatarImages[b], avatarA);
        (void)hooks_->saved->SetString(NameKey(b),
                                       name_rules::RemoveBreitenlosesLeerzeichenVonString(textA));
        if (!isOnlineGame) enableAvatarButton(b, !isKI[b]);
        if (isKI[b])
            SetKIDifficultText(b);
        else
            SetPlayerHuman(b);
        // The removed player now stands in slot b, so the same steps continue from there.
        RemoveOnlinePlayer(b);
    }
    --playerAnzahl;
}

// ---- Strength ----------------------------------------------------------------------------

void PrepareMenu::SetKIDifficultText(int player) {
    // Shows the word for strengths 1 to 4 and hides the button that would leave that range: at 1
    // the easier one, at 4 the harder one. Any other value leaves the widgets as they were, and a
    // human slot is skipped.
    if (player < 0 || player > 3 || isHuman[player]) return;
    const char* word = nullptr;
    switch (kiDifficulties[player]) {
        case 1:
            word = "Easy";
            break;
        case 2:
            word = "Medium";
            break;
        case 3:
            word = "Hard";
            break;
        case 4:
            word = "Expert";
            break;
        default:
            return;
    }
    ui_kit::setActive(kiEasierButtons[player], kiDifficulties[player] != 1);
    ui_kit::setActive(kiHarderButtons[player], kiDifficulties[player] != 4);
    ui_kit::setText(difficultyTexts[player], hooks_->tr(word));
}

void PrepareMenu::KIEasier(int player) {
    // Stops at 1. The new strength lives in the array until StartGame saves it.
    if (player < 0 || player > 3 || kiDifficulties[player] <= 1) return;
    --kiDifficulties[player];
    playClick();
    SetKIDifficultText(player);
}

void PrepareMenu::KIHarder(int player) {
    // Stops at 4: strength 3 may still rise, 4 is refused without a click sound.
    if (player < 0 || player > 3 || kiDifficulties[player] > 3) return;
    ++kiDifficulties[player];
    playClick();
    SetKIDifficultText(player);
}

void PrepareMenu::ChangeKIDificulty(int number, int _difficulty) {
    // Sets a strength directly, without a click sound. The value is stored as given, and the text
    // changes for 1 to 4.
    if (number < 0 || number > 3) return;
    kiDifficulties[number] = _difficulty;
    SetKIDifficultText(number);
}

// ---- Board size --------------------------------------------------------------------------

void PrepareMenu::ChangeGameSize(int size) { ChangeGameSizeButtons(size); }

void PrepareMenu::ChangeGameSizeButtons(int size) {
    // Sizes count from 1 and buttons from 0, so size 3 lights button 2. A size outside 1 to 4
    // becomes 1.
    if (size < 1 || size > 4) size = 1;
    gameSize = size;
    for (int i = 0; i < 4; ++i)
        ui_kit::setColor(gameSizeButtons[i], i == size - 1 ? kSizeOn : kSizeOff);
}

// ---- Memo pack ---------------------------------------------------------------------------

void PrepareMenu::RefreshMemoPreviews(int onlineMemoPackage) {
    // Random mode shows card backs, so no pictures may be drawn over them.
    if (isRandomMode) return;
    if (isOnlineGame && Settings::gameMode == Settings::random) return;
    // An argument of -1 means the pack saved on this device; any other number is taken as the pack
    // itself.
    memoPack = onlineMemoPackage != -1 ? onlineMemoPackage
                                       : hooks_->saved->GetInt("Product_Memo_Packs", 0);
    if (!memoCards_) return;
    ui_kit::setText(memoPackTitle, memoPackTitleText());
    const std::vector<std::string>& pack = memoCards_->GetMemoPack(memoPack);
    // Pictures lie in the pack in groups of three. The division drops an incomplete group, so 10
    // pictures give 3 triples.
    const int triples = static_cast<int>(pack.size() / 3);
    // The loop below redraws until it finds a second, different triple, which would never end with
    // a single one.
    if (triples < 2) {
        spdlog::warn("memo pack {} has fewer than two triples; no preview", memoPack);
        return;
    }
    std::uniform_int_distribution<int> draw(0, triples - 1);
    const int first = draw(previewRandom());
    int second = draw(previewRandom());
    while (second == first) second = draw(previewRandom());
    // The first triple fills previews 0 to 2 and the second 3 to 5. With first = 2 and second = 0,
    // pictures 6 to 8 come before 0 to 2.
    for (int i = 0; i < 3; ++i) {
        setSprite(memoPreviews[i], pack[3 * first + i]);
        setSprite(memoPreviews[3 + i], pack[3 * second + i]);
    }
}

void PrepareMenu::TurnOnOffMemoPreviewPanel(bool isOn) {
    // Locks or unlocks the pack controls; whether they are visible is not changed here.
    for (GameObject* p : memoPreviews) ui_kit::setInteractable(p, isOn);
    ui_kit::setInteractable(memoPackChangeButton, isOn);
    ui_kit::setInteractable(randomMemosButton, isOn);
    ui_kit::setInteractable(nornmalMemosButton, isOn);
}

void PrepareMenu::ChangeToRandomMode(bool isRandom) {
    playClick();
    // In the lobby the choice is the master's, and it goes to the others.
    if (isOnlineGame && hooks_->online->ChangeLobbyToRandomMode(isRandom)) return;
    // Reached offline, or in a lobby when the online call returned false; then the change is
    // applied locally.
    JustChangeToRandomMode(isRandom, false);
}

void PrepareMenu::JustChangeToRandomMode(bool isRandom, bool wasSent) {
    // Counts the owned packs. Pack 0 counts without a purchase, the others need their saved entry
    // to be 1. With fewer than two there is nothing to mix, so both mode buttons disappear;
    // otherwise just the button for the other mode shows.
    int owned = 0;
    const int packs = static_cast<int>(pictures::packNames.size());
    for (int k = 0; k < packs; ++k) {
        if (k == 0 || hooks_->saved->GetInt("Gekauft: " + std::to_string(k), 0) == 1) ++owned;
    }
    if (owned < 2) {
        ui_kit::setActive(randomMemosButton, false);
        ui_kit::setActive(nornmalMemosButton, false);
    } else {
        ui_kit::setActive(randomMemosButton, !isRandom);
        ui_kit::setActive(nornmalMemosButton, isRandom);
    }
    // Set before the title and preview calls below, since both read it.
    isRandomMode = isRandom;
    if (offlineMenus()) (void)hooks_->saved->SetInt(randomModeKey(), isRandom ? 1 : 0);
    if (!isRandom) {
        // wasSent = true leaves the previews as they are, so the caller has to refresh them.
        if (!wasSent) RefreshMemoPreviews(-1);
        return;
    }
    ui_kit::setText(memoPackTitle, memoPackTitleText());
    const std::string back = memo_Backcards.size() > 3 ? memo_Backcards[3] : std::string("@back/3");
    for (GameObject* p : memoPreviews) setSprite(p, back);
}

// ---- Starting the match ------------------------------------------------------------------

void PrepareMenu::StartGame() {
    // Online and tutorial matches leave the saved offline setup untouched.
    const bool saving = !isOnlineGame && !Settings::isTutorial;
    ProfileData& saved = *hooks_->saved;
    auto* gc = getComponent<GameController>();
    // Flags for all four slots are copied first. The next loop skips empty slots, which would
    // otherwise keep flags from an earlier match, and its player count reads all four at once.
    for (int n = 0; n < 4; ++n) {
        Settings::isKI[n] = isKI[n];
        Settings::isHuman[n] = isHuman[n];
    }
    for (int n = 0; n < 4; ++n) {
        const std::string i = std::to_string(n);
        if (!isOccupied(n)) {
            if (saving) {
                (void)saved.SetInt("IsPlayerKI" + i, 0);
                (void)saved.SetInt("IsPlayerHuman" + i, 0);
            }
            continue;
        }
        // The field's shown text decides only whether there is a name. The name itself comes from
        // playerNamesSuffix, and a blank field gives the default name.
        auto* f = fieldOf(inputField_Names[n]);
        const std::string shown = f ? f->displayText() : std::string();
        const std::string name = name_rules::RemoveBreitenlosesLeerzeichenVonString(
            name_rules::hasMinimumOneCharacter(shown) ? playerNamesSuffix[n] : DefaultName(n));
        Settings::playerNamen[n] = name;
        Settings::isKI[n] = isKI[n];
        Settings::isHuman[n] = isHuman[n];
        // Once an online game has started the number of players is frozen. Until then a slot
        // marked in timeOutPlayer counts too, even if it has neither flag.
        if (!Settings::onlineGameHasAlreadyStarted) {
            int count = 0;
            for (int j = 0; j < 4; ++j) {
                if (Settings::isHuman[j] || Settings::isKI[j] || (gc && gc->timeOutPlayer[j]))
                    ++count;
            }
            Settings::players = count;
        }
        if (saving) (void)saved.SetString("PlayersNamen" + i, name);
        if (isKI[n]) {
            Settings::kiDifficulties[n] = kiDifficulties[n];
            if (saving) {
                (void)saved.SetInt("KI_Difficulty" + i, kiDifficulties[n]);
                (void)saved.SetInt("IsPlayerKI" + i, 1);
            }
        } else if (saving) {
            (void)saved.SetInt("IsPlayerKI" + i, 0);
        }
        if (saving) {
            (void)saved.SetInt("IsPlayerHuman" + i, isHuman[n] ? 1 : 0);
            (void)saved.SetInt("PlayerAnzahl", Settings::players);
        }
        // The setup counts sizes from 1 and Settings from 0, so size 1 is passed as 0.
        Settings::SetDifficulty(gameSize - 1);
        if (saving) (void)saved.SetInt("GameSize", gameSize);
    }
    // What the match reads from the setup.
    if (GW_EXPECT(matchHooks_,
                  "PrepareMenu without MatchHooks on its object: wire the "
                  "controller with WireMatchController first")) {
        MatchPrepareMenu& forMatch = *matchHooks_->prepareMenu;
        forMatch.isOnlineGame = isOnlineGame;
        forMatch.isRandomMode = isRandomMode;
        forMatch.memoPack = memoPack;
        for (int n = 0; n < 4; ++n) {
            const std::string s = spriteOf(avatarImages[n]);
            // An empty sprite would wipe the match's own picture for the slot, so it is not
            // copied.
            if (!s.empty()) forMatch.avatarImages[n] = s;
        }
    }
    // Comes last, so that Settings and the match values are filled before the game starts.
    if (menu_) menu_->StartGame();
}

// ---- Names -------------------------------------------------------------------------------

void PrepareMenu::CheckEditOnlineNameForLetterAndNumbers(int number) {
    // The number selects the field: 0 to 3 are slots, -1 is the online name and any lower number
    // the tutorial name. A human's slot in an online game is left alone.
    if (number > 3) return;
    InputField* f = nullptr;
    if (number < 0) {
        f = fieldOf(number == -1 ? onlineNameField : tutorialNameField);
    } else {
        f = fieldOf(inputField_Names[number]);
        if (!f || !f->interactable) return;
        if (isOnlineGame && isHuman[number]) return;
    }
    if (!f) return;
    const std::string kept = name_rules::CheckEditOnlineNameForLetterAndNumbers(f->text());
    if (kept != f->text()) f->setTextWithoutNotify(kept);
}

void PrepareMenu::EditOnlineNameKI(int number) {
    if (number < 0 || number > 3) return;
    auto* f = fieldOf(inputField_Names[number]);
    if (!f || !f->interactable) return;
    if (isOnlineGame && isHuman[number]) return;
    const std::string typed = name_rules::RemoveBreitenlosesLeerzeichenVonString(f->text());
    // A refused name is replaced in the field by the saved one. The code below reads the field
    // again, so it stores that name and not the refused text.
    if (!nameAllowed(typed, number)) {
        f->setTextWithoutNotify(
            lower(hooks_->saved->GetString(NameKey(number), DefaultName(number))));
    }
    const std::string name = lower(name_rules::RemoveBreitenlosesLeerzeichenVonString(f->text()));
    playerNames[number] = name;
    playerNamesSuffix[number] = name;
    (void)hooks_->saved->SetString(NameKey(number), name);
}

// A name must pass both filter checks. For a slot from 0 to 3 the filter also gets the names of
// the other slots; with -1, as commitOwnName passes, no slot names are supplied.
bool PrepareMenu::nameAllowed(const std::string& name, int ownSlot) const {
    NameFilter filter([this](std::string_view res) { return engine().resources().loadText(res); });
    if (ownSlot >= 0 && ownSlot <= 3) {
        filter.SetPlayerNamesSource([this, ownSlot] {
            // These lists are copies, so clearing entries in them does not change the slots.
            NameFilter::PlayerNameLists lists{playerNames, playerNamesSuffix};
            // The slot's own current name is not a clash with itself.
            lists.playerNames[ownSlot].clear();
            lists.playerNamesSuffix[ownSlot].clear();
            return lists;
        });
    }
    return filter.IsAllowed(name) && filter.isAllowedCharToI(name);
}

void PrepareMenu::commitOwnName(GameObject* field, bool tutorial) {
    // Stores the player's own name in lower case. A refused name puts the saved one back in the
    // field and saves nothing.
    auto* f = fieldOf(field);
    if (!f) return;
    const std::string typed = name_rules::RemoveBreitenlosesLeerzeichenVonString(f->text());
    // An empty name (or only spaces) would leave the player nameless everywhere.
    const bool blank = typed.find_first_not_of(" \t") == std::string::npos;
    if (blank || !nameAllowed(typed, -1)) {
        f->setTextWithoutNotify(lower(hooks_->saved->GetString("OnlineName", "Player 1")));
        return;
    }
    const std::string name = lower(typed);
    f->setTextWithoutNotify(name);
    (void)hooks_->saved->SetString("OnlineName", name);
    // CallMenu reads this key for slot 0, so the tutorial name also appears in the offline setup.
    if (tutorial) (void)hooks_->saved->SetString("PlayersNamen0", name);
    if (hooks_->online->IsConnected()) hooks_->online->SetNickName(name);
}

void PrepareMenu::EditPlayersOnlineNamen() { commitOwnName(onlineNameField, false); }

void PrepareMenu::EditPlayersTutorialNamen() { commitOwnName(tutorialNameField, true); }

void PrepareMenu::ChangePlayersNameTxt(int number, const std::string& s) {
    // Writes the online key directly, whatever isOnlineGame says, and applies no name filter.
    // playerNamesSuffix keeps its old value until SetAllPlayerNames runs.
    if (number < 0 || number > 3) return;
    playerNames[number] = s;
    setFieldText(number, s);
    (void)hooks_->saved->SetString("OnlinePlayersNamen" + std::to_string(number), s);
}

void PrepareMenu::SetAllPlayerNames() {
    // The names to show go into playerNamesSuffix and the fields, while playerNames stays as it
    // was. A later call thus starts again from the plain names and not from its own earlier
    // result.
    const std::array<std::string, 4> shown = name_rules::SetAllPlayerNames(playerNames);
    for (int n = 0; n < 4; ++n) {
        playerNamesSuffix[n] = shown[n];
        setFieldText(n, shown[n]);
    }
}

}  // namespace gw

/*
 * Plays the tutorial as a chain of numbered steps. ContinueTutorial runs the step held in
 * tutorialCounter, moves the counter on and books itself again as a delayed call; steps 18, 21 and
 * 22 book nothing and are resumed by the third triple found, the accepted consent and the name
 * dialog. The match reports turned cards and found triples, which drive hints and praise while
 * Settings::isTutorialRealGame is set by step 18. The saved value "Tutorial" decides in start()
 * whether a run begins by itself and, during a run, whether it counts as a replay. awake() has to
 * run first, because it fetches the hooks that the other methods use untested.
 */
#include "screens/tutorial/tutorial.h"

#include <spdlog/spdlog.h>

#include <array>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/memory_card.h"
#include "match/memory_card_movement.h"
#include "match/settings.h"
#include "platform/web_page.h"
#include "screens/menu_game_finish.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/ui_kit.h"
#include "text/translator.h"
#include "text/unicode_text.h"

namespace gw {

namespace {

// The English sentence is both the translation key and the text shown when there is no translator,
// so a change here also changes the key.
constexpr std::array<std::string_view, 2> kHints = {"Find 3 memos that belong together!",
                                                    "Tap on a memo card!"};
// Praise for the first triple and for any found after the third; the third itself gets no
// compliment but step 19.
constexpr std::array<std::string_view, 6> kFirstCompliments = {"Awesome!",   "Great!", "Very good!",
                                                               "Very nice!", "Wow!",   "Perfect!"};
// Praise for the second triple only, when one of the three wanted triples is still to be found.
constexpr std::array<std::string_view, 2> kSecondCompliments = {"Only 1 left!",
                                                                "You almost made it!"};

// Goes through the same lower-casing as a saved name, so the name dialog offers "player 1".
constexpr const char* kDefaultOnlineName = "Player 1";

InputField* fieldOf(GameObject* obj) { return obj ? obj->getComponent<InputField>() : nullptr; }

void colourButton(GameObject* button, Color c) {
    if (!button) return;
    if (auto* img = button->getComponent<Image>()) img->color = c;
}

}  // namespace

// ---- Steps ---------------------------------------------------------------------------------

float Tutorial::StepDelay(int step) {
    // Steps 0-24 (-1: waits for the player); every other number is the end.
    static constexpr std::array<float, 25> kDelays = {
        0.5f,  2.8f, 2.8f, 2.8f,  0.5f,                     // welcome and rules
        1.2f,  1.6f, 1.6f, 1.6f,  1.2f,  1.6f, 1.6f, 1.6f,  // the first two triples
        1.2f,  1.6f, 1.6f, 1.6f,  1.0f,                     // the third triple
        -1.0f, 2.8f, 2.8f, -1.0f, -1.0f, 2.8f, 2.8f};       // practice, consent, name
    // Step 25 and other numbers outside the table, negative ones included, get 2.8 seconds instead
    // of reading past the array.
    return step >= 0 && step < static_cast<int>(kDelays.size())
               ? kDelays[static_cast<std::size_t>(step)]
               : 2.8f;
}

// The value 1 is written by step 25 and by the driver's finish command, not by SkipTutorial
// itself. It stays 1 during a replay, so the answer holds for the whole run.
bool Tutorial::isReplay() const { return hooks_->saved->GetInt("Tutorial", 0) == 1; }

// Starts a first run or a replay from step 0. Counters and delayed calls are reset first, so
// nothing booked by an earlier run can push the new one forward.
void Tutorial::StartTutorial() {
    Settings::isTutorial = true;
    Settings::isTutorialRealGame = false;
    tutorialCounter = 0;
    speechBubbleCounter = 1;
    memosRightAufgedecktCounter = 0;
    cancelInvoke();
    PrepareMenu* pm = prepareMenu_.get();
    if (!pm) {
        spdlog::warn("StartTutorial: no setup screen on the controller object");
        return;
    }
    pm->CallMenu();
    // Only the local player stays; removing from the top keeps the slots from shuffling.
    for (int n = 3; n >= 1; --n) {
        // Slot 0 is never visited, and slots with neither a human nor a computer player are passed
        // over.
        if (pm->isHuman[static_cast<std::size_t>(n)] || pm->isKI[static_cast<std::size_t>(n)])
            pm->RemovePlayer(n);
    }
    pm->ChangeGameSize(1);
    pm->StartGame();
    // On a first run the button stays hidden; only a player who has finished the tutorial before
    // gets it.
    ui_kit::setActive(skipButton, isReplay());
}

void Tutorial::ContinueTutorial() {
    const int step = tutorialCounter;
    int next = step + 1;
    auto bubble = [this] {
        GetSpeechBubble(speechBubbleCounter, false);
        ++speechBubbleCounter;
    };
    switch (step) {
        case 0:
            // Only the owl appears now; the first line follows with step 1, half a second later.
            ui_kit::setActive(tutorialPanel, true);
            ui_kit::setActive(speechBubble, false);
            break;
        case 1:
        case 2:
        case 3:
        case 4:
            bubble();
            break;
        case 5:
            // The cards must be on the board before ActivateMovingOfMemos looks them up by name.
            if (gc_) gc_->SpawnMemos();
            ActivateMovingOfMemos(0);
            break;
        case 6:
        case 7:
        case 8:
            // Steps 6, 7 and 8 turn cards 0, 1 and 2. The offset grows by one for each later
            // triple because a talk step lies between them: step 10 turns card 3 and step 14 turns
            // card 6.
            DreheMemoKarteUm(step - 6);
            break;
        case 9:
            bubble();
            ActivateMovingOfMemos(1);
            break;
        case 10:
        case 11:
        case 12:
            DreheMemoKarteUm(step - 7);
            break;
        case 13:
            bubble();
            ActivateMovingOfMemos(2);
            break;
        case 14:
        case 15:
        case 16:
            DreheMemoKarteUm(step - 8);
            break;
        case 17:
            bubble();
            break;
        case 18:
            // The demonstration's cards are cleared before the practice match starts. The flag is
            // set before StartGame as well, so cards turned from then on book hints, and the count
            // restarts so that only triples of the practice match lead to step 19.
            EntferneAlleMemoKarten();
            Settings::isTutorialRealGame = true;
            memosRightAufgedecktCounter = 0;
            if (gc_) gc_->StartGame();
            // The demonstration's own card turns scheduled no hint, so this is the only one.
            scheduleHint(kFirstHintSeconds);
            break;
        case 19:
            // A hint still pending from the practice match would replace the tutor's line with its
            // own text.
            cancelInvoke(kGetHinweisForDeckeAufMemory);
            bubble();
            break;
        case 20:
            cancelInvoke(kGetHinweisForDeckeAufMemory);
            bubble();
            if (isReplay()) {
                // A replay asks neither for the consent nor for the name again.
                next = 24;
                speechBubbleCounter += 2;
            }
            break;
        case 21:
            // StepDelay is negative here, so the run rests until ContinuePrivacyPolicy calls
            // ContinueTutorial.
            OpenPrivacyPolicy();
            break;
        case 22:
            bubble();
            // The prefilled name is set without notifying, so the typing filter listening to the
            // field is not run for it.
            if (auto* f = fieldOf(nameInputField)) f->setTextWithoutNotify(savedOnlineName());
            showAvatar();  // the avatar may have been chosen since the start
            ui_kit::setActive(nameInputPanel, true);
            break;
        case 23:
            ui_kit::setActive(nameInputPanel, false);
            bubble();
            break;
        case 24:
            bubble();
            break;
        default:  // 25, anything beyond and a negative number: the end
            // Saved before the scene is reloaded, because the new scene's start() reads it and
            // would otherwise begin the tutorial again.
            hooks_->saved->SetInt("Tutorial", 1);
            SkipTutorial();
            break;
    }
    // Stored only after the switch, so that a case can choose another successor, as step 20 does
    // on a replay.
    tutorialCounter = next;
    const float delay = StepDelay(step);
    // At most one next step is pending. A waiting step books none, and the player's action then
    // calls ContinueTutorial directly.
    if (delay >= 0 && !isInvoking(kContinueTutorial)) {
        invoke(kContinueTutorial, delay, [this] { ContinueTutorial(); });
    }
}

// ---- Speech bubble -------------------------------------------------------------------------

void Tutorial::GetSpeechBubble(int counter, bool isCompliment) {
    // Drops the previous line's hiding, so each new line gets its full 3 seconds. Talk steps
    // follow each other after 2.8 seconds, which keeps the bubble open between them without a
    // flicker.
    cancelInvoke(kDeactivateSpeechBubble);
    ui_kit::setActive(speechBubble, true);
    // A compliment leaves the old text in place; the caller has to set the new one right after
    // this call.
    if (!isCompliment) ui_kit::setText(speechText, GetSpeechBubbleTxt(counter));
    invoke(kDeactivateSpeechBubble, kSpeechBubbleSeconds, [this] { DeactivateSpeechBubble(); });
}

// Without a translator the line is empty, unlike hints and compliments, which fall back to their
// English key.
std::string Tutorial::GetSpeechBubbleTxt(int counter) const {
    return hooks_->translator ? hooks_->translator->GetTutorialTranslation(counter, "")
                              : std::string();
}

void Tutorial::DeactivateSpeechBubble() { ui_kit::setActive(speechBubble, false); }

// The bubble is hidden before the next step runs, since that step may show it again with a new
// line.
void Tutorial::SkipChat() {
    cancelInvoke(kDeactivateSpeechBubble);
    DeactivateSpeechBubble();
    // Only talk steps are hurried; the cards keep their own rhythm.
    const int step = tutorialCounter;
    const bool talk = step < 5 || step == 17 || step > 18;
    if (talk && isInvoking(kContinueTutorial)) {
        // Were the old call left pending, ContinueTutorial would book no new one and the following
        // step would come after the old call's remaining time.
        cancelInvoke(kContinueTutorial);
        ContinueTutorial();
    }
}

// ---- Scripted board ------------------------------------------------------------------------

void Tutorial::ActivateMovingOfMemos(int counter) {
    // The parameter is the number of the triple: 1 moves cards 3, 4 and 5. A missing card is
    // logged and skipped, so the others still move.
    for (int k = 0; k < 3; ++k) {
        GameObject* card = scene().find(MemoryCard::ObjectName(3 * counter + k));
        auto* move = card ? card->getComponent<MemoryCardMovement>() : nullptr;
        if (!move) {
            spdlog::warn("tutorial: card {} is not on the board", 3 * counter + k);
            continue;
        }
        move->isMoving = true;
        move->setEnabled(true);
    }
}

// A missing card only leaves a warning; the run goes on, because ContinueTutorial books the next
// step either way.
void Tutorial::DreheMemoKarteUm(int counter) {
    GameObject* card = scene().find(MemoryCard::ObjectName(counter));
    if (auto* mc = card ? card->getComponent<MemoryCard>() : nullptr)
        mc->Aufdecken(0);
    else
        spdlog::warn("tutorial: card {} is not on the board", counter);
}

void Tutorial::EntferneAlleMemoKarten() {
    for (GameObject* card : scene().findAllWithTag(match_names::kTagMemo)) scene().destroy(card);
}

// ---- Practice match ------------------------------------------------------------------------

void Tutorial::MemoCardRightAufgedeckt() {
    // Opens the bubble before the text is known; the text comes from the end of this method or,
    // for the third triple, from step 19.
    GetSpeechBubble(0, true);
    ++memosRightAufgedecktCounter;
    if (memosRightAufgedecktCounter == 3) {
        // Step 18 waits with nothing booked, so the third triple itself has to start step 19.
        cancelInvoke(kContinueTutorial);
        ContinueTutorial();
        return;
    }
    // A bigger board may hold a fourth triple, found while the tutor talks on: only praise.
    Translator* t = hooks_->translator.get();
    MatchRandom& random = *MatchHooks::of(scene()).random;
    std::string_view key;
    if (memosRightAufgedecktCounter == 2) {
        // The drawn number is used as an index, so Range must leave out its upper bound: two
        // entries allow 0 or 1.
        key = kSecondCompliments[static_cast<std::size_t>(
            random.Range(0, static_cast<int>(kSecondCompliments.size())))];
    } else {
        key = kFirstCompliments[static_cast<std::size_t>(
            random.Range(0, static_cast<int>(kFirstCompliments.size())))];
    }
    ui_kit::setText(speechText, t ? t->GetTranslation(key) : std::string(key));
}

void Tutorial::MemoCardWurdeAufgedeckt() {
    // The scripted board turns its cards by itself; hints belong to the practice match only.
    if (!Settings::isTutorialRealGame) return;
    // Each turned card restarts the 5 seconds, so a hint comes only after a pause in play, and
    // none is booked once three triples are found.
    cancelInvoke(kGetHinweisForDeckeAufMemory);
    if (memosRightAufgedecktCounter <= 2) scheduleHint(kHintSeconds);
}

void Tutorial::scheduleHint(float delay) {
    cancelInvoke(kGetHinweisForDeckeAufMemory);
    invoke(kGetHinweisForDeckeAufMemory, delay, [this] { GetHinweisForDeckeAufMemory(); });
}

// Shows a random hint text, lets one useful card point at itself and books the next hint. If no
// card is turned, hints come 6 seconds after the practice match starts and then every 5 seconds.
void Tutorial::GetHinweisForDeckeAufMemory() {
    MatchRandom& random = *MatchHooks::of(scene()).random;
    GetSpeechBubble(0, true);
    const std::string_view hint =
        kHints[static_cast<std::size_t>(random.Range(0, static_cast<int>(kHints.size())))];
    Translator* t = hooks_->translator.get();
    ui_kit::setText(speechText, t ? t->GetTranslation(hint) : std::string(hint));

    std::vector<MemoryCard*> candidates;
    for (GameObject* obj : scene().findAllWithTag(match_names::kTagMemo)) {
        auto* card = obj->getComponent<MemoryCard>();
        // Cards already chosen in this turn or already matched are no use as a hint.
        if (card && !card->isChosen && !card->isRight) candidates.push_back(card);
    }
    if (gc_ && gc_->currentChosen > 0) {
        // A turn has begun: point at the rest of the first card's triple.
        const int set = gc_->chosenMemoCardIndexes[0];
        // If the first chosen card belongs to set 4, only the unturned cards with memoryIndex 4
        // remain.
        std::erase_if(candidates, [set](MemoryCard* c) { return c->memoryIndex != set; });
    }
    // With no candidate left the text is still shown, but no card is pointed out.
    if (!candidates.empty()) {
        candidates[static_cast<std::size_t>(random.Range(0, static_cast<int>(candidates.size())))]
            ->ActivateHandClick();
    }
    if (memosRightAufgedecktCounter <= 2) scheduleHint(kHintSeconds);
}

// ---- Skipping ------------------------------------------------------------------------------

void Tutorial::OpenSkipTutorialPanel() {
    // Works as a toggle: a second request while the question is open closes it again.
    if (IsSkipTutorialPanelOpened()) {
        CloseSkipTutorialPanel();
        return;
    }
    ui_kit::setActive(skipTutorialPanel, true);
    // Time stands still while the question is open. Each way out must set the scale back to 1, as
    // CloseSkipTutorialPanel and SkipTutorial do.
    engine().setTimeScale(0);
}

void Tutorial::CloseSkipTutorialPanel() {
    ui_kit::setActive(skipTutorialPanel, false);
    engine().setTimeScale(1);
}

bool Tutorial::IsSkipTutorialPanelOpened() const { return ui_kit::isShown(skipTutorialPanel); }

// The common way out for the Yes button, the last step and the driver's finish command. The
// Settings flags do not belong to the scene and would outlast the reload, so they are cleared
// before it.
void Tutorial::SkipTutorial() {
    ui_kit::setActive(skipTutorialPanel, false);
    ui_kit::setActive(skipButton, false);
    engine().setTimeScale(1);
    Settings::isTutorial = false;
    Settings::isTutorialRealGame = false;
    if (menuGameFinish_)
        menuGameFinish_->LoadScene();
    else
        engine().loadScene("Main Scene");
}

// ---- Privacy consent -----------------------------------------------------------------------

void Tutorial::OpenPrivacyPolicy() {
    // During the tutorial the panel can be left only through the continue button, which needs the
    // tick.
    ui_kit::setActive(privacyPolicyCloseButton, !Settings::isTutorial);
    ui_kit::setActive(privacyPolicyAddressTxt, false);
    // The tick shows what was agreed to: this version's policy, or not yet.
    const bool accepted = hooks_->saved->GetString("PrivacyPolicy", "") == appVersion;
    ui_kit::setActive(privacyPolicyHaken, accepted);
    ui_kit::setColor(acceptTxt, kAcceptBlack);
    colourButton(privacyPolicyContinueButton, accepted ? kContinueGreen : kContinueGrey);
    ui_kit::setActive(privacyPolicyPanel, true);
}

void Tutorial::ClosePrivacyPolicy() { ui_kit::setActive(privacyPolicyPanel, false); }

bool Tutorial::IsPrivacyPolicyOpened() const { return ui_kit::isShown(privacyPolicyPanel); }

void Tutorial::AcceptPrivacyPolicy() {
    // Whether the tick is shown is the only record of the choice; nothing is saved until
    // ContinuePrivacyPolicy.
    const bool ticked = !ui_kit::isShown(privacyPolicyHaken);
    ui_kit::setActive(privacyPolicyHaken, ticked);
    ui_kit::setColor(acceptTxt, ticked ? kAcceptBlack : kAcceptRed);
    colourButton(privacyPolicyContinueButton, ticked ? kContinueGreen : kContinueGrey);
}

void Tutorial::ContinuePrivacyPolicy() {
    // The grey button can still be pressed; without the tick it turns the accept text red and
    // leaves the panel open.
    if (!ui_kit::isShown(privacyPolicyHaken)) {
        ui_kit::setColor(acceptTxt, kAcceptRed);
        return;
    }
    ClosePrivacyPolicy();
    hooks_->saved->SetString("PrivacyPolicy", appVersion);
    // In the tutorial this runs step 22, the name dialog. Opened from the settings, the panel just
    // closes and the consent is saved.
    if (Settings::isTutorial) ContinueTutorial();
}

void Tutorial::SeePrivacyPolicyInWeb() {
    // Having no web page object counts the same as a browser that did not open.
    const bool opened = webPage && webPage->OpenURL(privacyUrl);
    if (!opened) spdlog::warn("no browser opened the privacy policy at {}", privacyUrl);
    // Whatever the browser does, the panel says where the policy is.
    ui_kit::setText(privacyPolicyAddressTxt,
                    hooks_->tr(opened ? "The privacy policy opens in your browser:"
                                      : "No browser could be opened. The privacy policy is at:") +
                        "\n" + privacyUrl);
    ui_kit::setActive(privacyPolicyAddressTxt, true);
}

// ---- Name dialog ---------------------------------------------------------------------------

std::string Tutorial::savedOnlineName() const {
    return unicode::toLower(hooks_->saved->GetString("OnlineName", kDefaultOnlineName));
}

void Tutorial::ContinueNameDialog() {
    // Step 23 hides the panel, so a second press of the button cannot advance the run once more.
    if (!ui_kit::isShown(nameInputPanel)) return;
    if (PrepareMenu* pm = prepareMenu_.get()) pm->EditPlayersTutorialNamen();
    ContinueTutorial();
}

// ---- Component -----------------------------------------------------------------------------

void Tutorial::showAvatar() {
    // Product 2000003 gives index 3, and with nothing saved the index is 0. An index outside the
    // list falls back to the first picture, and an empty list to the smiley.
    const int index = hooks_->saved->GetInt("OnlinePlayer0-Product_Avatars", 2000000) - 2000000;
    std::string picture = avatar_Images.empty() ? std::string("🙂") : avatar_Images.front();
    if (index >= 0 && index < static_cast<int>(avatar_Images.size()))
        picture = avatar_Images[static_cast<std::size_t>(index)];
    if (auto* img = avatarImage ? avatarImage->getComponent<Image>() : nullptr)
        img->sprite = picture;
}

void Tutorial::awake() {
    // The three components below may be absent and are tested where they are used.
    hooks_ = &ScreenHooks::of(scene());
    prepareMenu_ = getComponent<PrepareMenu>();
    gc_ = getComponent<GameController>();
    menuGameFinish_ = getComponent<MenuGameFinish>();
}

void Tutorial::start() {
    // Any value other than 0 keeps the tutorial from starting by itself and clears flags left over
    // from an earlier scene.
    if (hooks_->saved->GetInt("Tutorial", 0) != 0) {
        Settings::isTutorial = false;
        Settings::isTutorialRealGame = false;
    } else {
        StartTutorial();
    }
    showAvatar();
}

void Tutorial::describe(FieldWriter& out) const {
    out.field("tutorialCounter", tutorialCounter);
    out.field("speechBubbleCounter", speechBubbleCounter);
    out.field("memosRightAufgedecktCounter", memosRightAufgedecktCounter);
    out.field("isSkipTutorialPanelOpened", IsSkipTutorialPanelOpened());
    out.field("isPrivacyPolicyOpened", IsPrivacyPolicyOpened());
    out.field("privacyUrl", privacyUrl);
}

}  // namespace gw

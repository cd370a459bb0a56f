// Tutorial: leads a new player through a first match as a numbered run of steps: the tutor
// talks in a speech bubble, a scripted board shows three triples turning over by themselves,
// a practice match with hints and compliments, the privacy consent and the name dialog; it
// ends by reloading the main scene. Also owns the privacy panel and the skip question.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace gw {

class GameController;
class MenuGameFinish;
class PrepareMenu;
class ScreenHooks;
class WebPage;

class Tutorial : public ComponentOf<Tutorial> {
  public:
    std::string_view typeName() const override { return "Tutorial"; }

    // ---- Delayed calls ----
    static constexpr std::string_view kContinueTutorial = "ContinueTutorial";
    static constexpr std::string_view kDeactivateSpeechBubble = "DeactivateSpeechBubble";
    static constexpr std::string_view kGetHinweisForDeckeAufMemory = "GetHinweisForDeckeAufMemory";

    // ---- Timing (seconds) ----
    static constexpr float kSpeechBubbleSeconds = 3.0f;
    static constexpr float kFirstHintSeconds = 6.0f;
    static constexpr float kHintSeconds = 5.0f;
    /// The delay after a step before the next one runs; negative for a step that waits for
    /// the player (18, 21, 22).
    static float StepDelay(int step);

    // ---- Colours of the privacy panel ----
    static constexpr Color kAcceptBlack = Color(0, 0, 0, 1);
    static constexpr Color kAcceptRed = Color(1, 0, 0, 1);
    static constexpr Color kContinueGreen = Color::hex(0x3fb67a);
    static constexpr Color kContinueGrey = Color(103 / 255.0f, 103 / 255.0f, 103 / 255.0f, 1);

    // ---- Fields (set by the wiring) ----
    GameObject* tutorialPanel = nullptr;
    GameObject* speechBubble = nullptr;
    GameObject* speechText = nullptr;
    GameObject* nameInputPanel = nullptr;
    GameObject* nameInputField = nullptr;
    GameObject* avatarImage = nullptr;
    GameObject* skipTutorialPanel = nullptr;
    GameObject* skipButton = nullptr;
    int tutorialCounter = 0;
    int speechBubbleCounter = 1;
    int memosRightAufgedecktCounter = 0;
    GameObject* privacyPolicyPanel = nullptr;
    GameObject* privacyPolicyHaken = nullptr;
    GameObject* privacyPolicyContinueButton = nullptr;
    GameObject* acceptTxt = nullptr;
    GameObject* privacyPolicyCloseButton = nullptr;  ///< shown only outside the tutorial
    GameObject* privacyPolicyAddressTxt = nullptr;   ///< where the policy is, once asked for

    /// Avatar pictures by avatar number (product number minus 2000000).
    std::vector<std::string> avatar_Images;
    /// The privacy policy's web address, the browser that opens it and the version text
    /// saved with the consent.
    std::string privacyUrl;
    std::shared_ptr<WebPage> webPage;
    std::string appVersion;

    // ---- Running the steps ----
    void StartTutorial();
    /// Runs step `tutorialCounter` and schedules the next one when that step has a delay.
    void ContinueTutorial();

    // ---- Speech bubble ----
    /// Shows the bubble for 3 seconds with tutorial line `counter`, or, as a compliment,
    /// with whatever text the caller puts in afterwards.
    void GetSpeechBubble(int counter, bool isCompliment);
    std::string GetSpeechBubbleTxt(int counter) const;
    void DeactivateSpeechBubble();
    /// A touch on the bubble: hides it, and hurries a pending talk step.
    void SkipChat();

    // ---- Scripted board ----
    void ActivateMovingOfMemos(int counter);
    void DreheMemoKarteUm(int counter);
    void EntferneAlleMemoKarten();

    // ---- Practice match ----
    void MemoCardRightAufgedeckt();
    void MemoCardWurdeAufgedeckt();
    void GetHinweisForDeckeAufMemory();

    // ---- Skipping ----
    void OpenSkipTutorialPanel();
    void CloseSkipTutorialPanel();
    bool IsSkipTutorialPanelOpened() const;
    void SkipTutorial();

    // ---- Privacy consent ----
    /// Shows the panel; outside the tutorial with a close button, since the consent is given.
    void OpenPrivacyPolicy();
    void ClosePrivacyPolicy();
    bool IsPrivacyPolicyOpened() const;
    /// The tick box: toggles the tick, and colours the accept text and the continue button.
    void AcceptPrivacyPolicy();
    void ContinuePrivacyPolicy();
    void SeePrivacyPolicyInWeb();

    // ---- Name dialog ----
    // The field's typing filter and its commit are the setup screen's
    // (PrepareMenu::tutorialNameField, EditPlayersTutorialNamen).
    /// The dialog's button: commits the name and goes on (only while the dialog shows).
    void ContinueNameDialog();

    // ---- Component ----
    void awake() override;
    void start() override;
    void describe(FieldWriter& out) const override;

  private:
    bool isReplay() const;
    void scheduleHint(float delay);
    void showAvatar();
    std::string savedOnlineName() const;

    Ref<PrepareMenu> prepareMenu_;
    Ref<GameController> gc_;
    Ref<MenuGameFinish> menuGameFinish_;
    ScreenHooks* hooks_ = nullptr;
};

}  // namespace gw

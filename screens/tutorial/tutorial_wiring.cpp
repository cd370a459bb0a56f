/*
 * Builds the tutorial's user interface and connects it with the rest of the main scene.
 * wireTutorial puts a Tutorial on the controller object and fills its fields while building a
 * canvas of its own; the buttons there call into Tutorial. In the other direction, two small
 * adapters are stored in the hooks of the menus and of the match, through which those reach the
 * tutorial. The menus and the match must be wired first, since their components are looked up on
 * the same object. A driver command reports the tutorial's state or ends it from outside.
 */
#include "screens/tutorial/tutorial_wiring.h"

#include <spdlog/spdlog.h>

#include <utility>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/match_hooks.h"
#include "match/settings.h"
#include "platform/web_page.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/tutorial/speech_bubble.h"
#include "screens/tutorial/tutorial.h"
#include "screens/ui_kit.h"

#ifndef GW_VERSION
// Last resort for the version text saved with the consent: a version in TutorialDeps comes first,
// then a GW_VERSION defined by the build.
#define GW_VERSION "0"
#endif

namespace gw {

using namespace ui_kit;

namespace {

// ---- Hooks: what the menus and the match ask of the tutorial ------------------------------

class MenuTutorialHooks final : public TutorialHooks {
  public:
    // The adapter owns no tutorial, only a Ref to it, and tests that Ref on every call. With an
    // empty Ref the menus' calls do nothing.
    explicit MenuTutorialHooks(Ref<Tutorial> t) : t_(std::move(t)) {}
    void OpenSkipTutorialPanel() override {
        if (t_) t_->OpenSkipTutorialPanel();
    }
    void ContinueTutorial() override {
        if (t_) t_->ContinueTutorial();
    }

  private:
    Ref<Tutorial> t_;
};

// The match's counterpart of MenuTutorialHooks: it reports turned cards and found triples to the
// tutorial, with the same test of the Ref before each call.
class MatchTutorialHooks final : public MatchTutorial {
  public:
    explicit MatchTutorialHooks(Ref<Tutorial> t) : t_(std::move(t)) {}
    void MemoCardWurdeAufgedeckt() override {
        if (t_) t_->MemoCardWurdeAufgedeckt();
    }
    void MemoCardRightAufgedeckt() override {
        if (t_) t_->MemoCardRightAufgedeckt();
    }
    // An empty Ref answers false, so the match then behaves as if the skip question were closed.
    bool IsSkipTutorialPanelOpened() override { return t_ && t_->IsSkipTutorialPanelOpened(); }

  private:
    Ref<Tutorial> t_;
};

/// A dim backdrop that swallows touches, with a cream card in the middle; hidden at first.
GameObject& modal(Scene& scene, GameObject& parent, const std::string& name, Vec2 size,
                  GameObject*& card) {
    GameObject& m = blocker(scene, parent, name, look::dim);
    // card refers to the caller's own pointer, so this assignment hands the card out while the
    // return value is the backdrop. Callers keep the backdrop, because the card is its child and
    // shows and hides with it.
    card = &panel(scene, m, name + "_Card", at(0.5f, 0.5f, size.x, size.y));
    m.setActive(false);
    return m;
}

// The consent starts out as not given: the tick is hidden and the continue button grey. These two
// must agree, since AcceptPrivacyPolicy toggles the tick and recolours the button from there.
void buildPrivacyPanel(Scene& scene, GameObject& canvas, Tutorial& t) {
    GameObject* card = nullptr;
    t.privacyPolicyPanel = &modal(scene, canvas, "privacyPolicyPanel", {760, 540}, card);
    label(scene, *card, "privacyPolicyTitle", "Privacy Policy", at(0.5f, 0, 700, 64, 0, 56),
          look::textHeading, look::ink, true)
        .bold = true;
    Button& web = button(scene, *card, "privacyPolicyWebButton", "Read the privacy policy",
                         at(0.5f, 0, 680, 72, 0, 140), look::secondaryButton);
    web.onClick.addListener(t, [&t] { t.SeePrivacyPolicyInWeb(); });
    // Under the link once it was pressed: where the policy is, for a device without a browser.
    Text& address = label(scene, *card, "privacyPolicyAddressTxt", "", at(0.5f, 0, 700, 64, 0, 220),
                          look::textTiny, look::inkMuted);
    // The empty line has its room reserved from 188 to 252, between the web button, which ends at
    // 176, and the tick box, which starts at 290. Showing it moves nothing else.
    t.privacyPolicyAddressTxt = &address.gameObject();
    t.privacyPolicyAddressTxt->setActive(false);

    // The tick box, and the accept text beside it, which toggles the tick as well.
    Button& box = button(scene, *card, "privacyPolicyTickBox", "", at(0, 0, 60, 60, 110, 320),
                         look::quietButton, false);
    if (auto* img = box.gameObject().getComponent<Image>()) {
        img->cornerRadius = look::radiusSmall;
        img->outline = look::panelOutline;
    }
    box.onClick.addListener(t, [&t] { t.AcceptPrivacyPolicy(); });
    Text& tick = label(scene, box.gameObject(), "privacyPolicyHaken", "✔", at(0.5f, 0.5f, 56, 56),
                       40, look::success);
    tick.bold = true;
    t.privacyPolicyHaken = &tick.gameObject();
    t.privacyPolicyHaken->setActive(false);
    Text& accept = label(scene, *card, "acceptTxt", "I accept the privacy policy",
                         at(0, 0, 560, 84, 440, 320), look::textBody, look::ink, true);
    accept.align = TextAlign::left;
    // The Button added next sits on the text's own object, with no image behind it, so the text
    // itself has to catch the touches.
    accept.raycastTarget = true;
    accept.gameObject().addComponent<Button>().onClick.addListener(
        t, [&t] { t.AcceptPrivacyPolicy(); });
    t.acceptTxt = &accept.gameObject();

    Button& cont = button(scene, *card, "privacyPolicyContinueButton", "Continue",
                          at(0.5f, 1, 300, 80, 0, -66), look::confirmButton);
    if (auto* img = cont.gameObject().getComponent<Image>()) img->color = Tutorial::kContinueGrey;
    cont.onClick.addListener(t, [&t] { t.ContinuePrivacyPolicy(); });
    t.privacyPolicyContinueButton = &cont.gameObject();

    // Opened from the settings, the panel can also be left without a new consent.
    Button& close = button(scene, *card, "privacyPolicyCloseButton", "X", at(1, 0, 56, 56, -44, 44),
                           look::quietButton, false);
    close.onClick.addListener(t, [&t] { t.ClosePrivacyPolicy(); });
    t.privacyPolicyCloseButton = &close.gameObject();
    // Hidden until the panel is opened from outside the tutorial; during the tutorial the consent
    // is still to be given, and the panel offers no way to close it.
    t.privacyPolicyCloseButton->setActive(false);
}

void buildNameDialog(Scene& scene, GameObject& canvas, Tutorial& t) {
    GameObject* card = nullptr;
    t.nameInputPanel = &modal(scene, canvas, "nameInputPanel", {640, 380}, card);
    label(scene, *card, "nameInputTitle", "Enter your name", at(0.5f, 0, 580, 60, 0, 52),
          look::textHeading, look::ink, true)
        .bold = true;
    t.avatarImage =
        &picture(scene, *card, "avatarImage", "🙂", at(0, 0, 110, 110, 120, 170)).gameObject();
    InputField& field = inputField(scene, *card, "nameInputField", at(0, 0, 360, 64, 400, 170));
    t.nameInputField = &field.gameObject();
    // The setup screen owns the name rules: its typing filter (any negative number other
    // than -1 is this field) and its commit.
    if (auto* pm = t.getComponent<PrepareMenu>()) {
        // PrepareMenu is found because it sits on the same object as the tutorial. Both callbacks
        // below drop the text they are given, so PrepareMenu has to reach the field through this
        // pointer. Without a PrepareMenu the field gets neither filter nor commit.
        pm->tutorialNameField = &field.gameObject();
        field.onValueChanged.addListener(
            *pm, [pm](const std::string&) { pm->CheckEditOnlineNameForLetterAndNumbers(-2); });
        field.onEndEdit.addListener(*pm,
                                    [pm](const std::string&) { pm->EditPlayersTutorialNamen(); });
    }
    Button& ok = button(scene, *card, "nameInputContinueButton", "OK", at(0.5f, 1, 260, 80, 0, -60),
                        look::confirmButton);
    ok.onClick.addListener(t, [&t] { t.ContinueNameDialog(); });
}

void buildTutor(Scene& scene, GameObject& canvas, Tutorial& t) {
    // A group without a picture: the practice board stays playable under it.
    GameObject& panelObj = group(scene, canvas, "tutorialPanel");
    t.tutorialPanel = &panelObj;
    Image& tutor = picture(scene, panelObj, "tutor", "🦉", at(1, 1, 150, 150, -140, -100));
    tutor.raycastTarget = false;

    // The bubble sits beside the tutor, its tail pointing at it; a touch on it hurries the talk.
    GameObject& bubble = panel(scene, panelObj, "speechBubble", at(1, 1, 264, 250, -140, -290),
                               look::panel, look::radiusMedium);
    if (auto* img = bubble.getComponent<Image>()) img->outline = look::panelOutline;
    bubble.addComponent<Button>().onClick.addListener(t, [&t] { t.SkipChat(); });
    Image& tail = picture(scene, bubble, "speechBubbleTail", "@bubble/tail", at(0, 0, 36, 36));
    tail.raycastTarget = false;
    // SpeechBubble gives the tail a box whose height follows the distance to the tutor. At normal
    // size a shortest tail of 12 gets a box 36 wide and 14 high; a picture that kept its
    // proportions would not fill it and would miss the tutor.
    tail.preserveAspect = false;
    // From here on SpeechBubble sets the places: those given above to the bubble and the tail are
    // only starting values. Its Layout returns at once while tutor is null, so the component can
    // be added before its fields are filled.
    auto& layout = bubble.addComponent<SpeechBubble>();
    layout.tutor = &tutor.gameObject();
    layout.tail = &tail.gameObject();
    // 236 by 226 is the bubble's 264 by 250 less SpeechBubble's textInset of 28 by 24, so the text
    // starts in the box that Layout gives it at normal size.
    Text& text = label(scene, bubble, "speechText", "", at(0.5f, 0.5f, 236, 226), look::textSmall,
                       look::ink);
    text.wrap = true;
    layout.text = &text.gameObject();
    // Layout overwrites the label's font size with this value times its growth factor, so the size
    // has to be set here as well. At the largest growth of 1.3 the text is 1.3 times
    // look::textSmall.
    layout.fontSize = look::textSmall;
    t.speechBubble = &bubble;
    t.speechText = &text.gameObject();
    // Bubble and group are hidden separately, because the bubble comes and goes while the tutor
    // stays on the screen.
    bubble.setActive(false);
    panelObj.setActive(false);
}

void buildSkip(Scene& scene, GameObject& canvas, Tutorial& t) {
    // A child of the canvas and not of tutorialPanel, so it is shown and hidden on its own. The
    // question's panel is made after it, which puts that backdrop over the button.
    Button& skip =
        button(scene, canvas, "skipButton", "Skip", at(0, 0, 260, 60, 150, 48), look::quietButton);
    skip.onClick.addListener(t, [&t] { t.OpenSkipTutorialPanel(); });
    t.skipButton = &skip.gameObject();
    t.skipButton->setActive(false);

    GameObject* card = nullptr;
    t.skipTutorialPanel = &modal(scene, canvas, "skipTutorialPanel", {700, 320}, card);
    label(scene, *card, "skipTutorialTxt", "Do you want to skip the tutorial?",
          at(0.5f, 0, 640, 120, 0, 100), look::textBody, look::ink, true);
    Button& yes = button(scene, *card, "skipTutorialYesButton", "Yes", at(0.3f, 1, 220, 72, 0, -60),
                         look::dangerButton);
    yes.onClick.addListener(t, [&t] { t.SkipTutorial(); });
    Button& no = button(scene, *card, "skipTutorialNoButton", "No", at(0.7f, 1, 220, 72, 0, -60),
                        look::quietButton);
    no.onClick.addListener(t, [&t] { t.CloseSkipTutorialPanel(); });
}

}  // namespace

// Call it after wireMainScene and WireMatchController, on a scene whose controller already has
// PrepareMenu, ScreenHooks and MatchHooks. A missing one does not stop the build, but the link
// that needs it is left out.
Tutorial& wireTutorial(Scene& scene, const TutorialDeps& deps) {
    GameObject* controller = scene.findWithTag("GameController");
    if (!controller) controller = &scene.create("GameController");
    auto& t = controller->addComponent<Tutorial>();
    t.privacyUrl = deps.privacyUrl;
    // webPage is filled in either case; a caller that gives none gets a RecordingWebPage.
    t.webPage = deps.webPage ? deps.webPage : std::make_shared<RecordingWebPage>();
    t.appVersion = deps.appVersion.empty() ? std::string(GW_VERSION) : deps.appVersion;
    // This copies the list, so PrepareMenu must have its avatars by now; pictures added to it
    // later do not reach the tutorial.
    if (auto* pm = controller->getComponent<PrepareMenu>()) t.avatar_Images = pm->avatar_Images;

    // Over the match and the menus; the modals first, so the tutor can talk over them.
    GameObject& canvas = scene.create("Canvas_Tutorial");
    canvas.addComponent<Canvas>().sortingOrder = 30;
    canvas.addComponent<RectTransform>().stretch();
    buildPrivacyPanel(scene, canvas, t);
    buildNameDialog(scene, canvas, t);
    buildTutor(scene, canvas, t);
    buildSkip(scene, canvas, t);

    // The settings panel opens the privacy panel too.
    if (GameObject* settingsCard = scene.find("settingsMenu_Card", true)) {
        // Fits the gap left in the settings card: the language row ends at 421 (385 + 36), the
        // memory row starts at 486 (530 - 44), and this button covers 430 to 470. Moving a row
        // there means moving this too.
        Button& privacy = button(scene, *settingsCard, "privacyPolicyButton", "Privacy Policy",
                                 at(0.5f, 0, 320, 40, 0, 450), look::quietButton);
        privacy.onClick.addListener(t, [&t] { t.OpenPrivacyPolicy(); });
    }

    // The title screen's replay button: in the top corner across from Settings, clear of the
    // table; upright, below the table.
    if (GameObject* title = scene.find("title_Screen_Panel_Content", true)) {
        // In landscape the button covers 20 to 300 from the left edge, mirroring Settings on the
        // right. Upright it moves to the bottom left corner and grows from 280 to 380 units wide.
        Button& replay = upright(button(scene, *title, "tutorialButton", "Replay Tutorial",
                                        at(0, 0, 280, 64, 160, 56), look::quietButton),
                                 at(0, 1, 380, 60, 220, -38));
        // The corner is narrower than the label's longest translation at the usual size.
        if (GameObject* label = replay.gameObject().child("tutorialButtonTxt")) {
            Text& text = *label->getComponent<Text>();
            // The usual size must be saved for upright screens before the next line lowers it; the
            // wider upright button has room for it.
            text.portraitFontSize = text.fontSize;
            text.fontSize = 22;
        }
        replay.onClick.addListener(t, [&t] { t.StartTutorial(); });
        // Under the title's panels (settings, credits), which cover it when they open.
        replay.gameObject().setAsFirstSibling();
    } else {
        spdlog::warn("no title screen: the tutorial has no replay button");
    }

    Ref<Tutorial> ref(&t);
    // If the hooks are missing, the expectation fails and only the assignment is skipped. The
    // tutorial is still built and returned, but the menus cannot call it. The same holds for the
    // match's hooks below.
    auto* screenHooks = controller->getComponent<ScreenHooks>();
    if (GW_EXPECT(screenHooks, "tutorial wired before the menus: call wireMainScene first"))
        screenHooks->tutorial = std::make_shared<MenuTutorialHooks>(ref);
    auto* matchHooks = controller->getComponent<MatchHooks>();
    if (GW_EXPECT(matchHooks, "tutorial wired before the match: call WireMatchController first"))
        matchHooks->tutorial = std::make_shared<MatchTutorialHooks>(ref);
    return t;
}

// The command keeps references to driver and engine, so both must outlive it.
void addTutorialCommands(Driver& driver, Engine& engine) {
    driver.addCommand("tutorial", [&driver, &engine](const std::vector<std::string>& args) {
        // Looked up anew on each call, because the tutorial ends by reloading the main scene and a
        // pointer kept from an earlier call would then be stale.
        GameObject* controller = engine.scene().findWithTag("GameController");
        Tutorial* t = controller ? controller->getComponent<Tutorial>() : nullptr;
        if (!t) return Driver::error("this scene has no tutorial");
        // args[0] is the command's own name: "tutorial" alone gives one entry and falls through to
        // the report, "tutorial finish" gives two. Words after "finish" are ignored.
        if (args.size() >= 2) {
            if (args[1] != "finish") return Driver::error("tutorial knows only 'finish'");
            auto* hooks = controller->getComponent<ScreenHooks>();
            if (!GW_EXPECT(hooks, "tutorial without the menus' hooks: wire the main scene"))
                return Driver::error("this scene has no menus");
            (void)hooks->saved->SetInt("Tutorial", 1);
            // Runs after the saved "Tutorial" value is set to 1, so SkipTutorial already finds it.
            // The command's reply is that of the advance which follows, and t is not used again
            // after this call.
            t->SkipTutorial();
            return driver.execute("advance 0.05");
        }
        // The report mixes two sources: the isTutorial flags are static values of Settings, while
        // the counters and panel states come from this scene's Tutorial.
        JsonWriter w;
        w.beginObject().kv("ok", true).kv("isTutorial", Settings::isTutorial);
        w.kv("isTutorialRealGame", Settings::isTutorialRealGame)
            .kv("tutorialCounter", t->tutorialCounter);
        w.kv("speechBubbleCounter", t->speechBubbleCounter);
        w.kv("memosRightAufgedecktCounter", t->memosRightAufgedecktCounter);
        w.kv("isSkipTutorialPanelOpened", t->IsSkipTutorialPanelOpened());
        w.kv("isPrivacyPolicyOpened", t->IsPrivacyPolicyOpened()).endObject();
        return w.str();
    });
}

}  // namespace gw

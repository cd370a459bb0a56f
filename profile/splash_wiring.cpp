/*
 * Assembles the splash scene and passes the wiring's values and callbacks to its components. One
 * object, startUp, carries the title text, AntiCheatSystem, SplashScreen and the Animator:
 * SplashScreen looks up AntiCheatSystem on its own object, and the clip fades the Text it finds on
 * the object it animates. When the clip ends it sends the message that SplashScreen handles. The
 * notice is built hidden on a panel of its own and opens only if the start-up finds a problem.
 */
#include "profile/splash_wiring.h"

#include <algorithm>
#include <memory>

#include "engine/animator.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "profile/saved_data_notice.h"
#include "profile/splash_screen.h"

namespace gw {

namespace {

// The title fades and grows in, holds, and calls SplashScreenFinished at the end.
std::shared_ptr<AnimatorController> splashController(float seconds) {
    auto c = std::make_shared<AnimatorController>();
    AnimationClip clip{
        "Splash", seconds, false, {{seconds, SplashScreen::kSplashScreenFinished}}, {}};
    clip.apply = [seconds](GameObject& title, float t) {
        // The title is fully in after 40% of the clip. With 1.5 seconds that is 0.6, so at t = 0.3
        // u is 0.5, the alpha 0.5 and the scale 0.95. The floor of 0.01 prevents a division by
        // zero when the length is 0.
        const float u = std::clamp(t / std::max(0.01f, seconds * 0.4f), 0.0f, 1.0f);
        if (auto* text = title.getComponent<Text>()) text->color = look::inkOnDark.withAlpha(u);
        const float s = 0.9f + 0.1f * u;
        title.transform.localScale = {s, s};
    };
    c->clip(std::move(clip));
    // An idle clip without events, so SplashScreenFinished is not sent again once the splash state
    // has ended.
    c->clip({"Done", 1.0f, true, {}, {}});
    c->state("splash", "Splash").state("done", "Done");
    c->onEnd("splash", "done");
    return c;
}

// Returns the button and hands its caption back through label, which is a reference to the
// notice's own pointer. The caption has no text yet; SavedDataNotice::show() writes it whenever
// the notice opens.
Button& noticeButton(Scene& scene, GameObject& parent, const std::string& name, Vec2 offset,
                     Color color, Text*& label) {
    GameObject& o = scene.create(name, &parent);
    o.addComponent<RectTransform>().place({0.5f, 1.0f}, {300, 72}, offset);
    auto& image = o.addComponent<Image>();
    image.color = color;
    image.cornerRadius = look::radiusLarge;
    image.shadow = true;
    auto& button = o.addComponent<Button>();
    GameObject& t = scene.create(name + "Txt", &o);
    t.addComponent<RectTransform>().stretch(8);
    label = &t.addComponent<Text>();
    label->fontSize = look::textSmall;
    label->bold = true;
    label->color = look::inkOnDark;
    return button;
}

SavedDataNotice& buildNotice(Scene& scene, GameObject& canvas) {
    GameObject& panel = scene.create("savedDataNoticePanel", &canvas);
    panel.addComponent<RectTransform>().stretch();
    panel.addComponent<Image>().color = look::dim;  // swallows touches

    GameObject& card = scene.create("savedDataNoticeCard", &panel);
    card.addComponent<RectTransform>().place({0.5f, 0.5f}, {820, 510});
    auto& cardImage = card.addComponent<Image>();
    cardImage.color = look::panel;
    cardImage.cornerRadius = look::radiusLarge;
    cardImage.outline = look::panelOutline;
    cardImage.shadow = true;

    // The component sits on the full-screen panel, so switching its own object on or off shows or
    // hides the dim background and the card together.
    auto& notice = panel.addComponent<SavedDataNotice>();
    GameObject& title = scene.create("savedDataNoticeTitle", &card);
    // Two lines: in some languages the title is long.
    title.addComponent<RectTransform>().place({0.5f, 0.0f}, {740, 96}, {0, 72});
    notice.titleTxt = &title.addComponent<Text>();
    notice.titleTxt->fontSize = look::textHeading;
    notice.titleTxt->bold = true;
    notice.titleTxt->color = look::inkWarning;

    GameObject& message = scene.create("savedDataNoticeMessage", &card);
    message.addComponent<RectTransform>().place({0.5f, 0.0f}, {740, 230}, {0, 240});
    notice.messageTxt = &message.addComponent<Text>();
    notice.messageTxt->fontSize = look::textSmall;
    notice.messageTxt->color = look::ink;

    // Both buttons are 300 wide and their offsets lie 340 apart, which leaves a gap of 40. When
    // the reset button is hidden, the notice moves the other one to the middle.
    notice.resetButton = &noticeButton(scene, card, "resetProfileButton", {-170, -70},
                                       look::dangerButton.normal, notice.resetButtonTxt);
    notice.continueButton = &noticeButton(scene, card, "continueWithoutSavingButton", {170, -70},
                                          look::secondaryButton.normal, notice.continueButtonTxt);
    panel.setActive(false);
    return notice;
}

}  // namespace

void wireSplashScene(Scene& scene, const SplashWiring& wiring) {
    GameObject& canvas = scene.create("Splash_Canvas");
    canvas.addComponent<Canvas>();
    canvas.addComponent<RectTransform>().stretch();
    GameObject& background = scene.create("splash_Background", &canvas);
    background.addComponent<RectTransform>().stretch();
    background.addComponent<Image>().color = look::accent;

    GameObject& startUp = scene.create("SplashScreen", &canvas);
    startUp.addComponent<RectTransform>().place({0.5f, 0.45f}, {900, 160});
    auto& title = startUp.addComponent<Text>();
    title.text = "Gallowind";
    title.fontSize = 96;
    title.bold = true;
    title.color = look::inkOnDark;

    auto& antiCheat = startUp.addComponent<AntiCheatSystem>();
    antiCheat.productTables = wiring.productTables;
    // Without a store nothing is attached, and SplashScreen::start() takes its problem path.
    if (wiring.store) antiCheat.attach(*wiring.store, wiring.device.identifier);

    SavedDataNotice& notice = buildNotice(scene, canvas);
    auto& splash = startUp.addComponent<SplashScreen>();
    splash.deviceLanguageCode = wiring.device.languageCode;
    // A message is passed on only when there is no store, because start() treats any non-empty
    // storeProblem as a failure, even with a store attached.
    splash.storeProblem = wiring.store ? std::string() : wiring.storeProblem;
    if (!wiring.store && splash.storeProblem.empty())
        splash.storeProblem = "The saved data is missing.";
    splash.notice = &notice;
    notice.translate = wiring.translate;
    splash.startFreshProfile = wiring.startFreshProfile;
    splash.onStartUp = wiring.onStartUp;
    splash.onFinished = wiring.onFinished;
    startUp.addComponent<Animator>().controller = splashController(wiring.splashSeconds);
}

}  // namespace gw

/*
 * Builds overlay objects in code: a versus panel, a start flash, a white opening fade, a quit
 * question and a caption band. The animated ones follow one pattern: a controller made of clips
 * and states goes onto an Animator, with MenuUIs on the same object, and a clip's function changes
 * a child as its time runs. Timed clip events are given by name, so the name constants have to
 * match whatever receives them. Some builders also hand the objects they make to VSPanel,
 * BackButtonHandler or ScreenshotController for later use.
 */
#include <memory>

#include "engine/animator.h"
#include "engine/look.h"
#include "engine/ui.h"
#include "screens/back_button_handler.h"
#include "screens/main_scene_screens.h"
#include "screens/menu.h"
#include "screens/screen_names.h"
#include "screens/screenshot_controller.h"
#include "screens/ui_kit.h"
#include "screens/vs_panel.h"

namespace gw {

using namespace ui_kit;
using namespace screen_names;

void buildVsPanel(Scene& scene, GameObject& canvas, VSPanel& vs) {
    GameObject& root = group(scene, canvas, "vsPanel");
    // Shown over the board while the random match starts: the explosion after a moment, then
    // the panel closes by itself (it takes the board's touches while it shows).
    constexpr float kShowSeconds = 2.5f, kExplosionAt = 1.2f;
    auto ctl = std::make_shared<AnimatorController>();
    // Switches the root's first child, so vsPanel_Content has to stay the first object created
    // under root. A child that already has the wanted state is left alone, since a clip's function
    // can run many times.
    auto showContent = [](GameObject& o, bool on) {
        if (!o.children().empty() && o.children().front()->activeSelf() != on)
            o.children().front()->setActive(on);
    };
    ctl->clip({std::string(kStateClosed), 0.1f, false, {}, [showContent](GameObject& o, float) {
                   showContent(o, false);
               }});
    // The closing event sits at 2.5 s, the clip's full length, and the explosion event at 1.2 s,
    // which leaves 1.3 s between them. Keep the explosion time below kShowSeconds when changing
    // either.
    ctl->clip({"Showing",
               kShowSeconds,
               false,
               {{kExplosionAt, std::string(kStartExplosionAnim)},
                {kShowSeconds, std::string(kCloseVSPanel)}},
               [showContent](GameObject& o, float) { showContent(o, true); }});
    ctl->state(std::string(kStateClosed), std::string(kStateClosed)).state("Showing", "Showing");
    // The end of Showing leads back to the closed state, whose clip hides the content again, so
    // the next opening starts from hidden content.
    ctl->onTrigger("", std::string(kIsOpen), "Showing").onEnd("Showing", std::string(kStateClosed));
    root.addComponent<Animator>().controller = ctl;
    root.addComponent<MenuUIs>();
    GameObject& c = blocker(scene, root, "vsPanel_Content", look::dim);
    c.setActive(false);
    vs.vsPanel = &root;
    label(scene, c, "vsTxt", "VS", at(0.5f, 0.5f, 200, 120), 96, look::gold).bold = true;
    // Slots fill a two by two grid, row by row: 0 and 1 share y 0.4, 2 and 3 share y 0.7, and odd
    // slots stand at x 0.75. Slot 3 therefore lands at (0.75, 0.7).
    for (int i = 0; i < 4; ++i) {
        const float x = i % 2 == 0 ? 0.25f : 0.75f;
        const float y = i < 2 ? 0.4f : 0.7f;
        vs.avatarImages[i] =
            &picture(scene, c, "vsAvatarImages_" + std::to_string(i), "", at(x, y, 120, 120))
                 .gameObject();
        // Name and level use the same anchor as the picture with offsets of 90 and 130, so
        // changing x or y moves the whole group.
        vs.playersName_Inputfields[i] =
            &label(scene, c, "playersName_Inputfields_" + std::to_string(i), "",
                   at(x, y, 300, 50, 0, 90), look::textBody, look::inkOnDark)
                 .gameObject();
        vs.playerLevels[i] = &label(scene, c, "playerLevels_" + std::to_string(i), "",
                                    at(x, y, 300, 40, 0, 130), look::textSmall, look::inkOnDark)
                                  .gameObject();
    }
    vs.explosion = &picture(scene, c, "explosion", "💥", at(0.5f, 0.5f, 220, 220)).gameObject();
    // The Showing clip switches the content as a whole and never this child, so the explosion
    // needs its own hidden start.
    vs.explosion->setActive(false);
    // Two switches are at work: root itself starts inactive here, while the content under it is
    // governed by the clips.
    root.setActive(false);
}

// Builds one flash that serves every start background. With backgrounds = 3 the triggers for 0, 1
// and 2 are registered, and they lead to the same Starting state. The clips reach the flash as
// root's first child, so it must stay first.
GameObject& buildStartAnimation(Scene& scene, GameObject& canvas, int backgrounds) {
    GameObject& root = group(scene, canvas, "startGameBackgrounds");
    GameObject& flash = scene.create("startGameFlash", &root);
    flash.addComponent<RectTransform>().stretch();
    flash.addComponent<Image>().color = Color::clear();
    flash.setActive(false);
    auto ctl = std::make_shared<AnimatorController>();
    ctl->clip({"Idle", 1.0f, true, {}, [](GameObject& o, float) {
                   if (!o.children().empty() && o.children().front()->activeSelf())
                       o.children().front()->setActive(false);
               }});
    const float len = 1.0f;
    ctl->clip({"Starting",
               len,
               false,
               {{len, std::string(kStartGameAnimFinished)}},
               [len](GameObject& o, float t) {
                   if (o.children().empty()) return;
                   GameObject* f = o.children().front();
                   // At t = len the flash is switched off. Before that its opacity falls in a
                   // straight line from 0.85 to 0, for example 0.425 at half a second.
                   f->setActive(t < len);
                   if (auto* img = f->getComponent<Image>())
                       img->color = look::backgroundTop.withAlpha(0.85f * (1 - t / len));
               }});
    ctl->state("Idle", "Idle").state("Starting", "Starting");
    for (int i = 0; i < backgrounds; ++i) ctl->onTrigger("", Menu::StartTrigger(i), "Starting");
    ctl->onEnd("Starting", "Idle");
    root.addComponent<Animator>().controller = ctl;
    root.addComponent<MenuUIs>();
    return root;
}

// The Animator sits on the canvas itself, so the clip finds the panel by name instead of by
// position; the name given to blocker and the one looked up must stay equal. Opacity runs from 1
// to 0 in 0.6 s, being 0.5 at 0.3 s.
void buildOpening(Scene& scene, GameObject& canvas) {
    blocker(scene, canvas, "White_Start_Panel", Color::white());
    auto ctl = std::make_shared<AnimatorController>();
    const float len = 0.6f;
    ctl->clip({"Opening",
               len,
               false,
               {{len, std::string(kDisableAnimator)}},
               [len](GameObject& o, float t) {
                   if (GameObject* w = o.child("White_Start_Panel")) {
                       if (auto* img = w->getComponent<Image>())
                           img->color = Color::white().withAlpha(1 - t / len);
                   }
               }});
    ctl->state("Opening", "Opening");
    canvas.addComponent<Animator>().controller = ctl;
    canvas.addComponent<MenuUIs>();
}

// The button handlers hold back by reference, so it must outlive them.
void buildQuitPanel(Scene& scene, GameObject& canvas, BackButtonHandler& back) {
    // modal hands the card back through this pointer. It is dereferenced below without a check, so
    // the modal call has to come before the label and buttons.
    GameObject* qcard = nullptr;
    GameObject& quit =
        modal(scene, canvas, "reallyWantsToExitApplicationPanel", {700, 320}, &qcard);
    back.reallyWantsToExitApplicationPanel = &quit;
    label(scene, *qcard, "reallyWantsToExitTxt", "Do you really want to quit the game?",
          at(0.5f, 0, 640, 120, 0, 100), look::textBody, look::ink, true);
    Button& yes = button(scene, *qcard, "quitYesButton", "Yes", at(0.3f, 1, 220, 72, 0, -60),
                         look::dangerButton);
    onClick(yes, back, [&back] { back.CloseApplication(); });
    Button& no = button(scene, *qcard, "quitNoButton", "No", at(0.7f, 1, 220, 72, 0, -60),
                        look::quietButton);
    onClick(no, back, [&back] { back.CloseReallyWantsToExitAppPanel(); });
}

// The captions get a parentless object with a Canvas of their own, so they do not hang on the menu
// canvas.
void buildScreenshotCaptions(Scene& scene) {
    GameObject& top = scene.create("Canvas_Screenshots");
    top.addComponent<Canvas>().sortingOrder = 50;
    top.addComponent<RectTransform>().stretch();
    GameObject& band = panel(scene, top, "screenshotBand", at(0.5f, 0, 1280, 110, 0, 55),
                             look::accent.withAlpha(0.92f), 0);
    Text& caption = label(scene, band, "screenshotText", "", at(0.5f, 0.5f, 1200, 100),
                          look::textHeading, look::inkOnDark);
    caption.bold = true;
    auto& sc = top.addComponent<ScreenshotController>();
    sc.screenshotText = &caption.gameObject();
    // The caption band only shows; it never takes a touch.
    if (auto* img = band.getComponent<Image>()) img->raycastTarget = false;
}

}  // namespace gw

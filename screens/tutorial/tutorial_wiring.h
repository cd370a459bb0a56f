// The tutorial's part of the main scene: the Tutorial component on the controller object, its
// canvas (tutor, speech bubble, name dialog, skip button and skip question, privacy panel),
// the title screen's replay button, and the tutorial's hooks for the menus and the match.
#pragma once

#include <memory>
#include <string>

namespace gw {

class Driver;
class Engine;
class Scene;
class Tutorial;
class WebPage;

struct TutorialDeps {
    /// Opens the privacy policy; none: nothing is opened (a recording page is used).
    std::shared_ptr<WebPage> webPage;
    /// The privacy policy's web address (the `--privacy-url` setting).
    std::string privacyUrl;
    /// Saved as "PrivacyPolicy" when the player accepts; empty: the build's version.
    std::string appVersion;
};

/// Call after the main scene's own wiring, in the same wiring function: it needs the
/// controller object (tag "GameController") and the title screen. Returns the component.
Tutorial& wireTutorial(Scene& scene, const TutorialDeps& deps);

/// Driver commands: `tutorial` answers the tutorial's state; `tutorial finish` ends it as its
/// last step does (saves "Tutorial" = 1 and reloads the main scene), for scripts and tests
/// that start on a fresh profile but are about something else.
void addTutorialCommands(Driver& driver, Engine& engine);

}  // namespace gw

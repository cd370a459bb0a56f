// The main scene ("Main Scene"): the controller object tagged "GameController" with the
// shared match state and every long-lived component, the menu canvas with its four
// screens, the result and pause panel and the small panels over them, and the match screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace gw {

class AdvertisingService;
class AudioBackend;
class Chat;
class Driver;
class ProfileData;
class Scene;
class SoundBank;
class Vibration;
class WebPage;

/// What the main scene is given by the application; everything may be missing (tests).
struct MainSceneDeps {
    /// The player's saved data, shared by every subsystem; none: kept in memory for the scene.
    std::shared_ptr<ProfileData> saved;
    AudioBackend* audio = nullptr;         ///< none: silent
    const SoundBank* sounds = nullptr;     ///< none: the sound components have no clips
    std::shared_ptr<Vibration> vibration;  ///< the device's; none: one that only counts
    std::optional<std::uint32_t> seed;     ///< fixes the deals of every match of the scene
    bool screenshots = false;              ///< adds the store-screenshot captions
    /// Puts the shop, its pickers and the sponsor screen into the menus.
    bool withShop = false;
    AdvertisingService* ads = nullptr;  ///< rewarded adverts of the shop
    /// Quick-chat packs the shop sells; loaded again in the scene's language, and on a switch.
    Chat* chat = nullptr;
    /// Adds the tutorial: it starts by itself while the saved "Tutorial" is 0, and the title
    /// screen offers a replay.
    bool withTutorial = false;
    std::shared_ptr<WebPage> webPage;  ///< opens the privacy policy; none: nothing opens
    std::string privacyUrl;            ///< the privacy policy's web address
};

/// Builds the main scene. The objects carry the names of the fields that hold them
/// (`title_Screen_Panel`, `playButtonPanel`, per slot `inputField_Names_2`).
void wireMainScene(Scene& scene, const MainSceneDeps& deps);

/// Driver commands of the menus: `caption N` (1-6) and `caption right` for the screenshot
/// captions.
void addScreenCommands(Driver& driver);

}  // namespace gw

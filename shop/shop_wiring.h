// The scene wiring of the shop subsystem: the catalogue and the services on the controller
// object, the shop screen, the buy-product panel, the two pickers and the sponsor screen.
// The menus call these while they build the main scene; objects carry their field names.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/scene_seam.h"

namespace gw {

class AdvertisingService;
class Chat;
class GameObject;
class Scene;
class ShopContext;

/// What the shop is given by the game. The whole seam (SceneSeam::complete) is required;
/// raw pointers are not owned and outlive the scene.
struct ShopServices {
    SceneSeam seam;  ///< its translator's language changes re-translate the shop
    const Chat* chat = nullptr;
    AdvertisingService* ads = nullptr;
    /// The pictures of memo pack 0-2; empty: read from the "Packs/..." resources.
    std::function<std::vector<std::string>(int pack)> GetMemoPack;
    /// The advertising service's game identifier (a deployment setting).
    std::string adsGameId = "gallowind-desktop";
    bool adsTestMode = false;
};

// ---- Controller object ----------------------------------------------------------------

/// Adds ShopContext (with the services), ShopData (with the game's lists) and AdsInitialize
/// to the scene's controller object (tag "GameController"), which must exist. Call first.
ShopContext& wireShopData(Scene& scene, const ShopServices& services);

// ---- Screens (each returns its root, created under parent) -----------------------------

/// The content of the shop screen, `shopScreen` (tabs, grids, coin counter, pop-up label,
/// rewarded-advert button), and the buy-product panel `shopBuyProductPanel` over it; adds
/// Shop, ShopBuyProduct and RewardedAds to the controller. parent is the menus' shop screen,
/// which brings the title and the back button; the top band and the lowest 104 units of the
/// screen are left to them, apart from the coins (top right) and the advert button (top left).
GameObject& wireShopScreen(Scene& scene, GameObject& parent);
/// The avatar picker `avatarsPanel`; adds AvatarsPanel to the controller.
GameObject& wireAvatarsPanel(Scene& scene, GameObject& parent);
/// The memo-pack picker `memoPackPanel`; adds MemoPackPanel to the controller.
GameObject& wireMemoPackPanel(Scene& scene, GameObject& parent);
/// The sponsor screen of the built-in adverts, on a canvas of its own above everything;
/// adds SponsorScreen to the controller.
GameObject& wireSponsorScreen(Scene& scene);

}  // namespace gw

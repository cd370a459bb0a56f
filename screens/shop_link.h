// The two links between the menus and the shop in the main scene: the menus' shop hooks
// served by the shop's components, and the shop's calls into the menus served by Menu,
// PrepareMenu and Stats; and the wiring that puts the shop, its pickers and the sponsor
// screen into the menus.
#pragma once

#include "shop/shop_wiring.h"

namespace gw {

class Scene;
class ScreenHooks;

/// Adds the shop screen's content, the buy-product panel, both pickers and the sponsor
/// screen to a main scene built by wireMainScene, with both links in place. An empty
/// services.translator takes the menus' one. `hooks` are the menus' hooks of that scene.
void wireShopIntoMenus(Scene& scene, ScreenHooks& hooks, ShopServices services);

}  // namespace gw

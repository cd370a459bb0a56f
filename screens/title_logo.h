// The title screen's logo: a fan of three memo cards (two single pictures and the picture that
// combines them, the first set of the standard pack) beside the game's name in Comfortaa with
// a cream outline and a warm shadow. Built from UI objects only, so the window paints it with
// the card face, the emoji font and the text font at every resolution; no picture file.
#pragma once

#include <array>
#include <string>

#include "engine/resources.h"
#include "screens/ui_kit.h"

namespace gw {

/// The pictures of the logo's cards: first single, second single, combined.
using LogoPictures = std::array<std::string, 3>;

/// The first set of the standard pack, or a sun, a cloud and the sun behind a cloud when the
/// pack cannot be read.
LogoPictures logoPicturesFrom(const Resources& resources);

/// Builds the logo under parent, filling `place` (the name keeps to its right part, the cards
/// to its left). The name's fill text is "gameTitle"; nothing in the logo catches touches.
GameObject& buildTitleLogo(Scene& scene, GameObject& parent, const ui_kit::Place& place,
                           const LogoPictures& pictures);

/// The logo's size in canvas units: the place to give it.
inline constexpr Vec2 kTitleLogoSize{620, 104};

}  // namespace gw

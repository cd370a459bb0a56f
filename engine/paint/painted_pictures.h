// The pictures painted in code: card backs, the card face, backgrounds with their tables and
// table objects, the coin, a star and the flame frames. Sprite names start with "@":
// "@back/0".."@back/4", "@card/face", "@card/focus" (the key focus frame round a card),
// "@background/0".."@background/2", "@table/0".."@table/2",
// "@tableObjects/0".."@tableObjects/2", "@coin", "@star", "@fire/0".."@fire/7",
// "@shadow/card" (the shadow under a card: the card is its middle 256 of 288 pixels) and
// "@bubble/tail" (a speech bubble's tail, pointing down).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/paint/paint_canvas.h"

namespace gw::painted {

/// Paints the named picture, or nothing when the name is not one of ours.
std::optional<PaintCanvas> paint(std::string_view name);

/// Width / height of the named picture as paint() makes it, without painting it (a painter
/// that fits pictures to their proportions asks often); 1 for a name that is not ours.
float aspect(std::string_view name);
/// Every painted picture name, for the gallery and tests.
std::vector<std::string> allNames();

inline constexpr int cardBackCount = 5;
inline constexpr int backgroundCount = 3;
inline constexpr int fireFrameCount = 8;

}  // namespace gw::painted

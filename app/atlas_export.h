// The picture atlases of the page: every picture the game can show, rendered by the native
// path (emoji through the picture font, "@" pictures through the painter) into PNG atlases
// and one JSON index, so a phone never draws a card with a font of its own.
//
// Files (all in the output folder):
//   atlas-index.json             the index below
//   atlas-<group>-<page>.png     the pages of a group, <page> counting from 0; a group has
//                                more than one page only when it passes 2048 x 2048 pixels
//
// Groups, in the order the index lists them (the page loads the first before the title):
//   "first"          what the title and the first match need: the default memo pack
//                    ("standard"), avatars, language flags, the owl, every emoji the
//                    screens, the shop and the chat show (sprite strings in the code and
//                    emoji inside the translation and chat texts), and the painted
//                    pictures of the default look: "@back/0".."@back/4", "@card/face",
//                    "@card/focus", "@shadow/card", "@coin", "@star", "@bubble/tail",
//                    "@fire/0".."@fire/7", "@background/0", "@table/0", "@tableObjects/0"
//   "pack-<name>"    one per other memo pack, <name> its resource name ("cartoon1",
//                    "cartoon2"): the pictures of that pack not already in "first"
//   "look-<i>"       one per other background product i (1, 2): "@background/<i>",
//                    "@table/<i>", "@tableObjects/<i>" (large; loaded when chosen or shown)
// A picture is stored once, in the first group above that needs it.
//
// Index layout (UTF-8 JSON object):
//   {
//     "version": 1,
//     "emojiPixelSize": 109,              // pixel size the emoji font was rendered at
//     "padding": 2,                       // transparent pixels round every sprite
//     "groups": [
//       {"name": "first", "pages": ["atlas-first-0.png"]},
//       {"name": "pack-cartoon1", "pack": "cartoon1", "pages": ["atlas-pack-cartoon1-0.png"]},
//       {"name": "look-1", "pages": ["atlas-look-1-0.png"]}, ...
//     ],
//     "sprites": {
//       "🐻‍❄️":  {"group": "first", "page": "atlas-first-0.png",
//                 "x": 0, "y": 0, "w": 136, "h": 128, "size": 109, "kind": "emoji"},
//       "@coin": {"group": "first", "page": "atlas-first-0.png",
//                 "x": 140, "y": 0, "w": 128, "h": 128, "size": 128, "kind": "painted"}, ...
//     }
//   }
//   x, y, w, h: the sprite's rectangle in its page, in pixels (top-left origin). w, h is the
//   picture at the size it was rendered at, margins included, exactly what the native game
//   scales into a sprite's rectangle (so fitting by w:h keeps the same aspect).
//   "size": emoji: the font pixel size (emojiPixelSize); painted: the larger side of the
//   canvas the painter paints it on. Pixels are straight (not premultiplied) RGBA.
//
// Keys: a sprite key is the sprite string exactly as the game holds it (UTF-8 bytes,
// variation selectors and joiners included). A combined emoji (🐻 + ❄️ → 🐻‍❄️), a flag or a
// keycap is one key and one picture, never its parts side by side. Emoji inside a text are
// split into clusters the way the native text layout splits them (a picture codepoint with
// its joiners, selectors, skin tones and the codepoint after a ZWJ; two regional
// indicators), and each cluster is looked up as a key.
//
// Painted "@" pictures are keyed by their name alone ("@back/3"), at the one size the
// painter paints them (w x h); a draw at any other size scales that picture, as the native
// game does. "@shadowed:<tile>" has no entry: it is "@shadow/card" with <tile> drawn over
// its middle 256/288 (an inset of 16/288 of the shadow's size on every side).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gw {

class Resources;

}  // namespace gw

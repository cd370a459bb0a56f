// The picture atlases of the page: every picture the game can show, rendered by the native
// path (emoji through the picture font, "@" pictures through the painter) into PNG atlases
// and one JSON index, so a phone never draws a card with a font of its own.
//
// Files (all in the output folder):
//   atlas-index.json             the index below
//   atlas-<group>-<page>.png     the pages of a group, <page> counting from 0: emoji and
//                                painted pictures on pages of their own (each compresses
//                                best its own way), a new page where one passes 2048 x 2048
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
// A picture is stored once: in "first" when the first group or two other groups need it,
// else in the one group that does. So every group needs only itself and "first".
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
//       "\U0001F43B\u200D\u2744\uFE0F": {"group": "first", "page": "atlas-first-0.png",
//                 "x": 0, "y": 0, "w": 136, "h": 128, "size": 109, "kind": "emoji"},
//       "@coin": {"group": "first", "page": "atlas-first-1.png",
//                 "x": 140, "y": 0, "w": 128, "h": 128, "size": 128, "kind": "painted"}, ...
//     }
//   }
//   (The key above is shown escaped; the index holds the UTF-8 text itself.)
//   x, y, w, h: the sprite's rectangle in its page, in pixels (top-left origin). w, h is the
//   picture at the size it was rendered at, margins included, exactly what the native game
//   scales into a sprite's rectangle (so fitting by w:h keeps the same aspect).
//   "size": emoji: the font pixel size (emojiPixelSize); painted: the larger side of the
//   canvas the painter paints it on. Pixels are straight (not premultiplied) RGBA.
//   Emoji cells are the font's own bitmaps as they come (136 x 128 for most pictures, no
//   rescaling); painted pictures keep the painter's sizes (cards 256, backgrounds 960 x 540).
//
// Keys: a sprite key is the sprite string exactly as the game holds it (UTF-8 bytes,
// variation selectors and joiners included). A combined emoji (the polar bear, U+1F43B
// U+200D U+2744 U+FE0F, made of the bear and the snowflake), a flag or a keycap is one key
// and one picture, never its parts side by side. Emoji inside a text are split into
// clusters the way the native text layout splits them (a picture codepoint with its
// joiners, selectors, skin tones and the codepoint after a ZWJ; two regional indicators),
// and each cluster is looked up as a key.
//
// Painted "@" pictures are keyed by their name alone ("@back/3"), at the one size the
// painter paints them (w x h); a draw at any other size scales that picture, as the native
// game does. "@shadowed:<tile>" has no entry: it is "@shadow/card" with <tile> drawn over
// its middle 256/288 (an inset of 16/288 of the shadow's size on every side).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw {

class Resources;

// ---- What goes into the atlases ----

/// File name of the index in the output folder.
inline constexpr const char* kAtlasIndexName = "atlas-index.json";
/// Largest side of one atlas page, in pixels.
inline constexpr int kAtlasPageSize = 2048;
/// Transparent pixels round every sprite, so filtering never borrows a neighbour's colour.
inline constexpr int kAtlasPadding = 2;

/// One group of sprites, loaded together by the page.
struct AtlasGroup {
    std::string name;                  ///< "first", "pack-<name>", "look-<i>"
    std::string pack;                  ///< the memo pack's resource name, for "pack-" groups
    std::vector<std::string> sprites;  ///< sprite keys, in the order they are packed
};

/// The emoji clusters of a text, each once, in the order they first appear, split as the
/// native text layout splits them.
std::vector<std::string> emojiClusters(std::string_view text);

/// The emoji clusters inside the string literals of a C++ source (escapes such as \x..
/// decoded; comments skipped), as the exporter learns the code's own pictures.
std::vector<std::string> codeSpriteStrings(std::string_view source);

/// The emoji clusters of the game's code, gathered from its sources when it was built.
const std::vector<std::string>& builtInCodeSprites();

/// Every sprite the game can show, grouped for loading: packs, avatars, flags, the code's
/// pictures, emoji in the translation and chat texts, and the painted pictures. Each
/// sprite appears in exactly one group.
std::vector<AtlasGroup> planAtlases(const Resources& resources,
                                    const std::vector<std::string>& codeSprites);

// ---- Export ----

struct AtlasExportResult {
    bool ok = false;
    std::string error;                 ///< why nothing (or not everything) was written
    std::vector<std::string> written;  ///< the files written, the index last
    int sprites = 0;                   ///< entries in the index
};

/// Renders every sprite of planAtlases(resources, codeSprites) and writes the pages and the
/// index into dir (created when missing). Needs the fonts, not a display.
AtlasExportResult exportAtlases(const std::string& dir, const Resources& resources,
                                const std::vector<std::string>& codeSprites);

}  // namespace gw

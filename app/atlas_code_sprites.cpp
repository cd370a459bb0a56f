// The emoji in the game's own code, gathered from its sources by the build (see
// atlas_sprite_scan.cpp), so a picture added to a screen reaches the atlases by itself.
#include "app/atlas_export.h"

namespace gw {

const std::vector<std::string>& builtInCodeSprites() {
    static const std::vector<std::string> sprites {
// The build makes the list before it compiles this file; only a tree that is configured
// for checking and never built (clang-tidy's) lacks it.
#if __has_include("atlas_code_sprites.inc")
#include "atlas_code_sprites.inc"
#endif
    };
    return sprites;
}

}  // namespace gw

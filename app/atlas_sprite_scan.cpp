// Build step: lists the emoji in the string literals of the game's sources as C string
// literals, one a line, for atlas_code_sprites.cpp. Usage: OUT.inc SOURCE...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "app/atlas_export.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: atlas_sprite_scan OUT.inc SOURCE...\n";
        return 2;
    }
    std::set<std::string> seen;
    std::string out;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cerr << "atlas_sprite_scan: cannot read " << argv[i] << "\n";
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        for (const std::string& s : gw::codeSpriteStrings(text.str())) {
            if (!seen.insert(s).second) continue;
            // Every byte escaped: the list reads the same whatever the compiler's charset.
            out += '"';
            for (const unsigned char c : s) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
            out += "\",\n";
        }
    }
    // Rewritten only when it changes, so a source edit without new pictures rebuilds nothing.
    std::ifstream old(argv[1], std::ios::binary);
    std::ostringstream before;
    if (old) before << old.rdbuf();
    if (old && before.str() == out) return 0;
    old.close();
    std::ofstream f(argv[1], std::ios::binary | std::ios::trunc);
    f << out;
    return f.flush() ? 0 : 1;
}

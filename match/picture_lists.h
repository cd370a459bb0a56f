// The picture lists of the game, read from resources: the memo packs ("Packs/<name>", one
// set per line: first single|second single|combined), the avatars ("Pictures/avatars":
// name|picture, in product order) and the language flags ("Pictures/flags": language|flag).
// The one place that names the packs: the board, the setup, the shop and the gallery read
// their resource names and titles here.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/resources.h"

namespace gw::pictures {

/// The three memo packs in product order (product numbers 0-2): resource names and titles.
inline constexpr std::array<const char*, 3> packNames{"standard", "cartoon1", "cartoon2"};
inline constexpr std::array<const char*, 3> packTitles{"Standard", "Cartoon Pack 1",
                                                       "Cartoon Pack 2"};

struct MemoSet {
    std::string first, second, combined;
};

struct NamedPicture {
    std::string name;
    std::string picture;
};

/// A pack's sets in file order; empty when the resource is missing. Lines that do not
/// hold exactly three pictures are skipped.
std::vector<MemoSet> loadPack(const Resources& resources, const std::string& name);
/// A pack as one flat list: set k at 3k (first single), 3k+1 (second single), 3k+2 (combined).
std::vector<std::string> flatPack(const std::vector<MemoSet>& sets);
std::vector<NamedPicture> loadAvatars(const Resources& resources);
std::vector<NamedPicture> loadFlags(const Resources& resources);

}  // namespace gw::pictures

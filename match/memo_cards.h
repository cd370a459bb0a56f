// MemoCards: the three memo packs of the game. A pack is a flat list of pictures in groups
// of three (first single, second single, combined picture), set after set. Packs are read
// from the text resources "Packs/<name>": one set per line, three pictures separated by "|".
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace gw {

class Resources;

class MemoCards : public ComponentOf<MemoCards> {
  public:
    std::string_view typeName() const override { return "MemoCards"; }

    // ---- Packs (set by the scene) ----
    std::vector<std::string> standard_Memos;  ///< product 0
    std::vector<std::string> cartoon_01;      ///< product 1
    std::vector<std::string> cartoon_02;      ///< product 2

    // ---- Operations ----
    /// Pack 1 or 2 by number; every other number gives the standard pack.
    const std::vector<std::string>& GetMemoPack(int pack) const;
    /// The title of pack 0-2 (pictures::packTitles); empty for other numbers.
    std::string GetMemoPackageName(int pack) const;

    // ---- Loading ----
    /// Reads a pack text: one set per line, three pictures separated by "|". Blank lines are
    /// skipped; a line without exactly three pictures is skipped with a log line.
    static std::vector<std::string> ParsePack(std::string_view text);
    /// Loads the packs of pictures::packNames ("Packs/standard" ...); false when one is
    /// missing or unusable (that pack stays as it was).
    bool LoadPacks(const Resources& resources);

    void describe(FieldWriter& out) const override;
};

}  // namespace gw

/*
 * Reads the picture packs that cards are dealt from and gives them out by number. A pack is a flat
 * list in which three neighbouring entries form one set. LoadPacks fetches each text and has
 * ParsePack turn it into such a list, replacing the stored pack only if the result is large enough
 * for the biggest board.
 */
#include "match/memo_cards.h"

#include <spdlog/spdlog.h>

#include "engine/resources.h"
#include "match/picture_lists.h"

namespace gw {

namespace {

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

}  // namespace

// A number other than 1 or 2, negative ones included, gives the standard pack, whereas
// GetMemoPackageName returns an empty string for a number out of range.
const std::vector<std::string>& MemoCards::GetMemoPack(int pack) const {
    if (pack == 1) return cartoon_01;
    if (pack == 2) return cartoon_02;
    return standard_Memos;
}

std::string MemoCards::GetMemoPackageName(int pack) const {
    if (pack < 0 || pack >= static_cast<int>(pictures::packTitles.size())) return {};
    return pictures::packTitles[static_cast<std::size_t>(pack)];
}

// A line "a | b | c" adds three entries. "a|b", "a||c" and "a|b|c|" are skipped whole with a
// warning, so the result's size stays a multiple of three. Blank lines are passed over silently
// but still counted, which keeps the reported line numbers true to the text.
std::vector<std::string> MemoCards::ParsePack(std::string_view text) {
    std::vector<std::string> out;
    int lineNo = 0;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        line = trim(line);
        if (line.empty()) continue;
        std::vector<std::string> parts;
        while (true) {
            const auto bar = line.find('|');
            parts.emplace_back(trim(line.substr(0, bar)));
            if (bar == std::string_view::npos) break;
            line = line.substr(bar + 1);
        }
        if (parts.size() != 3 || parts[0].empty() || parts[1].empty() || parts[2].empty()) {
            spdlog::warn("memo pack line {} skipped: not three pictures", lineNo);
            continue;
        }
        for (auto& p : parts) out.push_back(std::move(p));
    }
    return out;
}

bool MemoCards::LoadPacks(const Resources& resources) {
    bool all = true;
    auto load = [&](std::string_view name, std::vector<std::string>& into) {
        auto text = resources.loadText(std::string("Packs/") + std::string(name));
        if (!text) {
            spdlog::error("memo pack 'Packs/{}' is missing", name);
            all = false;
            return;
        }
        auto pack = ParsePack(*text);
        // Twelve sets of three make 36 pictures; eleven sets, or 33 pictures, are refused.
        if (pack.size() < 36) {
            spdlog::error("memo pack 'Packs/{}' has {} sets; the largest board needs 12", name,
                          pack.size() / 3);
            all = false;
            return;
        }
        into = std::move(pack);
    };
    // A failure does not stop the remaining loads, so false can mean that some packs were read.
    load(pictures::packNames[0], standard_Memos);
    load(pictures::packNames[1], cartoon_01);
    load(pictures::packNames[2], cartoon_02);
    return all;
}

void MemoCards::describe(FieldWriter& out) const {
    // These are counts of pictures, not sets: a pack of twelve sets shows 36.
    out.field("standard_Memos", static_cast<int>(standard_Memos.size()));
    out.field("cartoon_01", static_cast<int>(cartoon_01.size()));
    out.field("cartoon_02", static_cast<int>(cartoon_02.size()));
}

}  // namespace gw

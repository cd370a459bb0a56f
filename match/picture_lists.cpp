/*
 * Turns line-based text resources into lists of named pictures and memo sets. One splitter breaks
 * a resource into lines and '|' columns, and each loader keeps the rows that have its column
 * count. A malformed line therefore costs one entry, and a resource that does not load gives an
 * empty list.
 */
#include "match/picture_lists.h"

#include <sstream>

namespace gw::pictures {

namespace {

std::vector<std::vector<std::string>> rows(const Resources& resources, const std::string& name) {
    std::vector<std::vector<std::string>> out;
    auto text = resources.loadText(name);
    if (!text) return out;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // A file with CRLF line ends leaves '\r' here, which would otherwise become part of the
        // last column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cols;
        std::size_t start = 0;
        // A trailing bar still opens a column: "a|b|" gives "a", "b" and an empty third, which
        // loadPack then rejects.
        for (;;) {
            const std::size_t bar = line.find('|', start);
            cols.push_back(
                line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        out.push_back(std::move(cols));
    }
    return out;
}

// The picture must be filled in; an empty name passes.
std::vector<NamedPicture> named(const Resources& resources, const std::string& name) {
    std::vector<NamedPicture> out;
    for (auto& r : rows(resources, name))
        if (r.size() == 2 && !r[1].empty()) out.push_back({r[0], r[1]});
    return out;
}

}  // namespace

std::vector<MemoSet> loadPack(const Resources& resources, const std::string& name) {
    std::vector<MemoSet> out;
    for (auto& r : rows(resources, "Packs/" + name))
        if (r.size() == 3 && !r[0].empty() && !r[1].empty() && !r[2].empty())
            out.push_back({r[0], r[1], r[2]});
    return out;
}

std::vector<std::string> flatPack(const std::vector<MemoSet>& sets) {
    std::vector<std::string> out;
    for (const MemoSet& s : sets) {
        out.push_back(s.first);
        out.push_back(s.second);
        out.push_back(s.combined);
    }
    return out;
}

std::vector<NamedPicture> loadAvatars(const Resources& resources) {
    return named(resources, "Pictures/avatars");
}
std::vector<NamedPicture> loadFlags(const Resources& resources) {
    return named(resources, "Pictures/flags");
}

}  // namespace gw::pictures

#include "engine/resources.h"

#include <fstream>
#include <sstream>

namespace gw {

Resources::Resources() : root_(GW_RESOURCE_DIR) {}
Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::filesystem::path> Resources::pathOf(std::string_view name,
                                                       std::string_view ext) const {
    if (name.empty()) return std::nullopt;
    std::filesystem::path rel(std::string(name) + std::string(ext));
    if (rel.is_absolute()) return std::nullopt;
    for (const auto& part : rel) {
        if (part == "..") return std::nullopt;
    }
    return root_ / rel;
}

std::optional<std::string> Resources::loadText(std::string_view name) const {
    auto path = pathOf(name);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace gw

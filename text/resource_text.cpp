/*
 * Builds loaders as closures: one reads name.txt below a root it owns, the other wraps a loader
 * and remembers its answers.
 */
#include "text/resource_text.h"

#include <map>
#include <memory>
#include <utility>

#include "engine/resources.h"

namespace gw {

std::filesystem::path defaultResourceRoot() {
#ifdef GW_RESOURCE_DIR
    return GW_RESOURCE_DIR;
#else
    return "resources";
#endif
}

std::optional<std::string> loadResourceText(const std::filesystem::path& root,
                                            std::string_view name) {
    const std::filesystem::path relative{std::string(name) + ".txt"};
    // On Windows "C:x" is relative but has a root name, and joining it could replace root.
    if (name.empty() || relative.is_absolute() || relative.has_root_name()) return std::nullopt;
    for (const auto& part : relative) {
        // The test is per path part, so "a/../b" is refused and "a..b" is not.
        if (part == "..") return std::nullopt;
    }
    return readResourceFile(root / relative, name);
}

ResourceLoader resourceLoaderFor(std::filesystem::path root) {
    return [root = std::move(root)](std::string_view name) { return loadResourceText(root, name); };
}

ResourceLoader cachingResourceLoader(ResourceLoader inner) {
    // Copies of the returned function share this one cache, which lives as long as the last of
    // them.
    auto cache = std::make_shared<std::map<std::string, std::optional<std::string>, std::less<>>>();
    return [inner = std::move(inner), cache](std::string_view name) {
        auto it = cache->find(name);
        if (it == cache->end()) {
            it = cache->emplace(std::string(name), inner ? inner(name) : std::nullopt).first;
        }
        return it->second;
    };
}

}  // namespace gw

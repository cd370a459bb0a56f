/*
 * Turns a resource name into a path below the root and reads that file whole. loadText chains the
 * two steps: pathOf refuses names that could climb out, then readResourceFile reads and separates
 * an absent file from one that exists but fails. Both end as nothing for the caller; only the log
 * tells them apart.
 */
#include "engine/resources.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <set>

namespace gw {

std::optional<std::string> readResourceFile(const std::filesystem::path& file,
                                            std::string_view name) {
    std::string problem;
    auto text = readRegularFile(file, kMaxResourceBytes, &problem);
    if (text) return text;
    struct stat st {};
    // lstat looks at a link itself, so a dangling symbolic link counts as present and gets
    // reported. ENOTDIR means a parent in the path is no folder.
    if (::lstat(file.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return std::nullopt;
    // Lookups repeat (translations read their table each time): say it once. A flag, not a
    // mutex: the page's C++ library has no threads, and this path is rare.
    static std::atomic_flag busy;
    static std::set<std::string, std::less<>> reported;
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
    const bool first = reported.insert(std::string(name)).second;
    busy.clear(std::memory_order_release);
    if (first) {
        spdlog::error("the resource \"{}\" ({}) cannot be read: {}; the game goes on without it",
                      name, file.string(), problem);
    }
    return std::nullopt;
}

Resources::Resources() : root_(GW_RESOURCE_DIR) {}
Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::filesystem::path> Resources::pathOf(std::string_view name,
                                                       std::string_view ext) const {
    if (name.empty()) return std::nullopt;
    std::filesystem::path rel(std::string(name) + std::string(ext));
    if (rel.is_absolute()) return std::nullopt;
    // Compared per path element: "a/../b" is refused, while "a..b" passes.
    for (const auto& part : rel) {
        if (part == "..") return std::nullopt;
    }
    return root_ / rel;
}

std::optional<std::string> Resources::loadText(std::string_view name) const {
    auto path = pathOf(name);
    if (!path) return std::nullopt;
    return readResourceFile(*path, name);
}

}  // namespace gw

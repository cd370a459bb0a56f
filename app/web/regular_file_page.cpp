// The page's files: only the resources, carried in the module; there is no disk to read.
#include <string>
#include <string_view>

#include "app/web/embedded_files.h"
#include "engine/resources.h"

namespace gw {

// Looks the path up among the embedded files by exact name. A file of exactly maxBytes is still
// returned, and a path outside the resources folder fails like a missing one.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                           std::string* problem) {
    constexpr std::string_view kRoot = GW_RESOURCE_DIR "/";
    // Normalised before the prefix test, so "a/../b" under the root finds "b".
    const std::string path = file.lexically_normal().string();
    if (path.starts_with(kRoot)) {
        const std::string_view name = std::string_view(path).substr(kRoot.size());
        for (const embedded::File& f : embedded::files()) {
            if (name != f.name) continue;
            if (f.size > maxBytes) {
                if (problem) *problem = "it is larger than " + std::to_string(maxBytes) + " bytes";
                return std::nullopt;
            }
            // Built with the size, so zero bytes inside a file do not cut it short.
            return std::string(reinterpret_cast<const char*>(f.data), f.size);
        }
    }
    if (problem) *problem = "No such file or directory";
    return std::nullopt;
}

}  // namespace gw

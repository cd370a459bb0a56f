// Text resources by name ("Translations/translation" is Translations/translation.txt under
// the resource root). The loaders of this folder take a ResourceLoader, so the game can
// hand them the engine's resource loading or a root given with --resources.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

/// Returns the whole text of the named resource, or nothing when it does not exist or cannot
/// be read.
using ResourceLoader = std::function<std::optional<std::string>(std::string_view name)>;

/// The resource root the build was configured with.
std::filesystem::path defaultResourceRoot();

/// Reads root/name.txt. A name that leaves the root (absolute, or with "..") gives nothing, and
/// so does a file that is not a regular one of bounded size (reported once by name).
std::optional<std::string> loadResourceText(const std::filesystem::path& root,
                                            std::string_view name);

/// A loader that reads from root on every call.
ResourceLoader resourceLoaderFor(std::filesystem::path root);

/// Wraps a loader so that each resource is read once and then served from memory (also a
/// missing one). The packaged resources never change while the game runs, so lookups give
/// the same results, only faster. Main thread only.
ResourceLoader cachingResourceLoader(ResourceLoader inner);

}  // namespace gw

// Resources: text files under resources/ loaded by name, e.g. "Translations/translation"
// is resources/Translations/translation.txt. Names never leave the resource folder, and only
// regular files of a bounded size are read, so a folder, a device or a pipe in the wrong
// place reads as a missing resource instead of ending or hanging the game.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

/// The largest resource read; the biggest packaged table is about 10 KB.
inline constexpr std::size_t kMaxResourceBytes = 1 << 20;

/// The whole content of a regular file of at most maxBytes. Anything else (missing, a
/// folder, a device, a pipe, too large, a read error) gives nothing, and `problem` (when
/// given) says why in a few words. Never blocks on a pipe and never throws.
std::optional<std::string> readRegularFile(const std::filesystem::path& file,
                                           std::size_t maxBytes = kMaxResourceBytes,
                                           std::string* problem = nullptr);

/// readRegularFile for the resource `name` at `file`: a file that exists but cannot be read
/// is logged once per process with the resource's name; a missing one is not (callers
/// decide whether that is normal).
std::optional<std::string> readResourceFile(const std::filesystem::path& file,
                                            std::string_view name);

class Resources {
  public:
    Resources();  ///< the resources folder of this build
    explicit Resources(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    void setRoot(std::filesystem::path root) { root_ = std::move(root); }
    /// The text of resources/<name>.txt, or nothing when missing, unreadable (see
    /// readResourceFile) or when the name tries to leave the resource folder.
    std::optional<std::string> loadText(std::string_view name) const;
    /// The path for a resource name, or nothing when the name is not a plain relative name.
    std::optional<std::filesystem::path> pathOf(std::string_view name,
                                                std::string_view ext = ".txt") const;

  private:
    std::filesystem::path root_;
};

}  // namespace gw

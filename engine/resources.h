// Resources: text files under resources/ loaded by name, e.g. "Translations/translation"
// is resources/Translations/translation.txt. Names never leave the resource folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

class Resources {
  public:
    Resources();  ///< the resources folder of this build
    explicit Resources(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    void setRoot(std::filesystem::path root) { root_ = std::move(root); }
    /// The text of resources/<name>.txt, or nothing when missing or when the name tries
    /// to leave the resource folder.
    std::optional<std::string> loadText(std::string_view name) const;
    /// The path for a resource name, or nothing when the name is not a plain relative name.
    std::optional<std::filesystem::path> pathOf(std::string_view name,
                                                std::string_view ext = ".txt") const;

  private:
    std::filesystem::path root_;
};

}  // namespace gw

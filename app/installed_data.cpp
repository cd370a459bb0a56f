#include "app/installed_data.h"

#include <system_error>

namespace gw {

#ifndef GW_DATA_FROM_BIN
#define GW_DATA_FROM_BIN "../share/gallowind"
#endif

std::optional<std::filesystem::path> installedResourceDir(const std::filesystem::path& exe) {
    if (exe.empty()) return std::nullopt;
    const std::filesystem::path dir = exe.parent_path() / GW_DATA_FROM_BIN / "resources";
    std::error_code ec;
    // The translation table is the one resource every screen needs: a folder without it
    // is not ours.
    if (!std::filesystem::is_regular_file(dir / "Translations" / "translation.txt", ec))
        return std::nullopt;
    return dir.lexically_normal();
}

std::optional<std::filesystem::path> installedResourceDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return installedResourceDir(exe);
}

}  // namespace gw

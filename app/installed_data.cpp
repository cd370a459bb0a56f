#include "app/installed_data.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace gw {

#ifndef GW_DATA_FROM_BIN
#error "GW_DATA_FROM_BIN: the path from the installed game to its data, set by the build"
#endif

std::optional<std::filesystem::path> resourceDirBeside(const std::filesystem::path& exe) {
    if (exe.empty()) return std::nullopt;
    const std::filesystem::path dir = exe.parent_path() / GW_DATA_FROM_BIN / "resources";
    std::error_code ec;
    // The translation table is the one resource every screen needs: a folder without it
    // is not ours.
    if (!std::filesystem::is_regular_file(dir / "Translations" / "translation.txt", ec))
        return std::nullopt;
    return dir.lexically_normal();
}

namespace {

/// Where the shell found the program: argv0 itself when it names a path, else the first
/// PATH entry that holds it.
std::filesystem::path programFromArgv(const char* argv0) {
    if (!argv0 || !*argv0) return {};
    const std::string_view name(argv0);
    if (name.find('/') != std::string_view::npos) {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(name, ec);
        return ec ? std::filesystem::path() : full;
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

}  // namespace

std::optional<std::filesystem::path> installedResourceDir(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return resourceDirBeside(exe);
    const std::filesystem::path program = programFromArgv(argv0);
    if (program.empty()) return std::nullopt;
    // A link to the game (/usr/games/gallowind) points at the real one.
    const std::filesystem::path real = std::filesystem::weakly_canonical(program, ec);
    return resourceDirBeside(ec ? program : real);
}

}  // namespace gw

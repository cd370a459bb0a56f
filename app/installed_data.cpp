#include "app/installed_data.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace gw {

#if !defined(GW_DATA_FROM_BIN) || !defined(GW_BIN_FROM_GAME)
#error "GW_DATA_FROM_BIN, GW_BIN_FROM_GAME: paths from the installed game, set by the build"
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

std::filesystem::path runningProgram(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe;
    const std::filesystem::path program = programFromArgv(argv0);
    if (program.empty()) return {};
    // A link to the game (/usr/games/gallowind) points at the real one.
    const std::filesystem::path real = std::filesystem::weakly_canonical(program, ec);
    return ec ? program : real;
}

std::optional<std::filesystem::path> installedResourceDir(const char* argv0) {
    return resourceDirBeside(runningProgram(argv0));
}

std::filesystem::path relayProgramBeside(const std::filesystem::path& exe) {
    if (exe.empty()) return {};
    for (const std::filesystem::path& dir :
         {exe.parent_path(), exe.parent_path() / GW_BIN_FROM_GAME}) {
        std::error_code ec;
        const std::filesystem::path relay = dir / "gallowind-relay";
        if (std::filesystem::is_regular_file(relay, ec)) return relay.lexically_normal();
    }
    return {};
}

}  // namespace gw

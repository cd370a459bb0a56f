// Where an installed game keeps its data: beside the executable, at the install layout's
// path from the program folder to the data folder (games/ to share/gallowind/), so a game
// installed under any prefix, or moved with its tree, finds its resources.
#pragma once

#include <filesystem>
#include <optional>

namespace gw {

/// The resources folder of an installed game, from the path of the running executable
/// (from `argv0` and PATH where /proc is not mounted, as in a bare chroot); nothing for a
/// game run from its build tree (it keeps the source tree's resources).
std::optional<std::filesystem::path> installedResourceDir(const char* argv0);

/// The same, from a given executable path.
std::optional<std::filesystem::path> resourceDirBeside(const std::filesystem::path& exe);

/// The running executable's path (from `argv0` and PATH where /proc is not mounted); empty
/// when it cannot be told.
std::filesystem::path runningProgram(const char* argv0);

/// gallowind-relay beside the game `exe` (the build tree), else in the installation's
/// program folder (bin/ beside games/); empty when neither holds one.
std::filesystem::path relayProgramBeside(const std::filesystem::path& exe);

}  // namespace gw

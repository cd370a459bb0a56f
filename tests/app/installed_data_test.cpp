// Where an installed game finds its resources: beside the executable at the install
// layout's path, only when the folder holds the translation table.
#include "app/installed_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(InstalledData, ResourcesBesideTheGameOnlyWhenTheyAreTheGames) {
    const fs::path root = fs::temp_directory_path() / ("gw-layout-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path resources = root / "share" / "gallowind" / "resources";
    fs::create_directories(resources / "Translations");
    fs::create_directories(root / "games");

    // A build tree, or a folder of that name without the table, is not an installation.
    EXPECT_FALSE(gw::resourceDirBeside(root / "games" / "gallowind"));
    std::ofstream(resources / "Translations" / "translation.txt") << "Key|Value\n";
    EXPECT_EQ(gw::resourceDirBeside(root / "games" / "gallowind"), resources);
    EXPECT_FALSE(gw::resourceDirBeside(root / "build" / "app" / "gallowind"));
    EXPECT_FALSE(gw::resourceDirBeside(""));
    fs::remove_all(root);
}

}  // namespace

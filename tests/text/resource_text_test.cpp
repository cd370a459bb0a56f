// Reading text resources from the resource folder: only regular files of a bounded size.
#include "text/resource_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/resources.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

TEST(ResourceText, OnlyRegularFilesOfBoundedSizeAreRead) {
    // The process id keeps test runs side by side apart. A folder left by an earlier process with
    // the same id is cleared, or mkfifo would fail on the old pipe.
    const fs::path root =
        fs::temp_directory_path() / ("gw-resources-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root / "plain.txt") << "english|french\n";
    std::ofstream(root / "empty.txt").close();
    // The limit itself is still accepted; one byte more is refused.
    std::ofstream(root / "limit.txt") << std::string(kMaxResourceBytes, 'x');
    std::ofstream(root / "huge.txt") << std::string(kMaxResourceBytes + 1, 'x');
    fs::create_directory(root / "folder.txt");
    // Opening a pipe without a writer normally blocks, and /dev/zero has no end, so the kind of
    // file has to be known before reading.
    ASSERT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root / "device.txt");

    const struct {
        const char* name;
        bool read;
        const char* why;
    } cases[] = {
        {"plain", true, ""},         {"empty", true, ""},
        {"limit", true, ""},         {"huge", false, "larger than"},
        {"folder", false, "folder"}, {"pipe", false, "pipe"},
        {"device", false, "device"}, {"missing", false, "No such file"},
    };
    for (const auto& c : cases) {
        const fs::path file = root / (std::string(c.name) + ".txt");
        std::string why;
        const auto text = readRegularFile(file, kMaxResourceBytes, &why);
        EXPECT_EQ(text.has_value(), c.read) << c.name;
        // Rows that are read have "" as their reason, which is found in any string, so they ask
        // nothing of the message.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(loadResourceText(root, c.name).has_value(), c.read) << c.name;
        if (text) {
            EXPECT_EQ(text->size(), fs::is_regular_file(file) ? fs::file_size(file) : 0);
        }
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace gw

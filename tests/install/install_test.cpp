// The installed game: the build installed into a temporary prefix, the game started from
// there (outside the source tree) finds its resources beside it and shows the title; the
// desktop entry, the AppStream metadata, the icons and the relay's systemd unit pass their
// validators.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/window_harness.h"
#include "tests/support/relay_processes.h"
#include "tests/support/run_shell.h"

namespace {

namespace fs = std::filesystem;

using Outcome = gw::test::ShellOutcome;

/// Runs a shell command line in `cwd` under a time limit, without a display.
Outcome run(const fs::path& cwd, const std::string& command) {
    const std::string line = "cd \"" + cwd.string() +
                             "\" && env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 "
                             "timeout -k 5 120 " +
                             command + " 2>&1";
    return gw::test::runShell(line);
}

std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Installed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root = fs::temp_directory_path() / ("gw-install-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        prefix = root / "prefix";
        installed = run(root, quoted(GW_CMAKE) + " --install " + quoted(GW_BUILD_DIR) +
                                  " --prefix " + quoted(prefix));
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override { ASSERT_EQ(installed.exitCode, 0) << installed.output; }

    static inline fs::path root, prefix;
    static inline Outcome installed;
};

TEST_F(Installed, GameStartsFromThePrefixWithItsOwnResourcesAndShowsTheTitle) {
    const fs::path game = prefix / "games" / "gallowind";
    ASSERT_TRUE(fs::is_regular_file(game));
    // Only the relay speaks to Redis: the game's package must not pull its client library.
    const Outcome needed = run(root, "readelf -d " + quoted(game));
    EXPECT_EQ(needed.exitCode, 0) << needed.output;
    EXPECT_EQ(needed.output.find("hiredis"), std::string::npos) << needed.output;
    const std::string data = " --data-dir " + quoted(root / "data");
    const Outcome shot =
        run(root, quoted(game) + " --screenshot installed.png --log-level debug" + data);
    ASSERT_EQ(shot.exitCode, 0) << shot.output;
    const fs::path resources = prefix / "share" / "gallowind" / "resources";
    EXPECT_NE(shot.output.find("resources from " + resources.string()), std::string::npos)
        << shot.output;

    // The same first screen as the game run from its build tree: the title on the splash.
    const Outcome tree = run(root, quoted(GALLOWIND_BIN) + " --screenshot tree.png --data-dir " +
                                       quoted(root / "tree-data"));
    ASSERT_EQ(tree.exitCode, 0) << tree.output;
    const auto a = gw::test::Screenshot::load((root / "installed.png").string());
    const auto b = gw::test::Screenshot::load((root / "tree.png").string());
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    std::size_t differ = 0, light = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            differ += a.at(x, y) != b.at(x, y);
            // The title's letters are near white on the orange splash, in the middle band.
            const std::uint32_t p = a.at(x, y);
            const bool nearWhite =
                ((p >> 16) & 0xff) > 230 && ((p >> 8) & 0xff) > 200 && (p & 0xff) > 180;
            light += nearWhite && y > a.height / 3 && y < a.height * 2 / 3;
        }
    }
    EXPECT_EQ(differ, 0u) << "the installed game's first screen differs from the tree's";
    EXPECT_GT(light, 2000u) << "no title on the installed game's first screen";

    // A match deals from the installed memo packs: nothing may be missing.
    const Outcome match =
        run(root, quoted(game) + " --headless --match \"easy human\"" + " --run-seconds 1" + data);
    EXPECT_EQ(match.exitCode, 0) << match.output;
    for (const char* complaint : {"missing", "cannot be read"}) {
        EXPECT_EQ(match.output.find(complaint), std::string::npos) << match.output;
    }
}

TEST_F(Installed, DesktopEntryMetadataAndIconsPassTheirChecks) {
    const fs::path share = prefix / "share";
    const fs::path desktop = share / "applications" / "org.gallowind.Gallowind.desktop";
    const fs::path metainfo = share / "metainfo" / "org.gallowind.Gallowind.metainfo.xml";
    for (const char* tool : {"desktop-file-validate", "appstreamcli"}) {
        if (gw::test::which(tool).empty())
            GTEST_SKIP() << tool << " is missing: run scripts/bootstrap";
    }
    const Outcome entry = run(root, "desktop-file-validate " + quoted(desktop));
    EXPECT_EQ(entry.exitCode, 0) << entry.output;
    EXPECT_EQ(entry.output, "") << "a warning is a fault too";
    const Outcome meta = run(root, "appstreamcli validate --no-net " + quoted(metainfo));
    EXPECT_EQ(meta.exitCode, 0) << meta.output;

    const std::string text = readFile(desktop);
    for (const char* lang : {"de", "fr", "it", "es"}) {
        const std::string tag = std::string("[") + lang + "]=";
        EXPECT_NE(text.find("Name" + tag), std::string::npos) << lang;
        EXPECT_NE(text.find("Comment" + tag), std::string::npos) << lang;
    }
    EXPECT_NE(text.find("\nIcon=org.gallowind.Gallowind\n"), std::string::npos);
    // The installed game by its full path: a prefix whose games folder is not on PATH.
    const fs::path game = prefix / "games" / "gallowind";
    EXPECT_NE(text.find("\nExec=" + game.string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CardGame;"), std::string::npos);

    // Every usual size, square, with the card pictures on it (not a blank square).
    for (const int n : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        const fs::path png =
            share / "icons" / "hicolor" / size / "apps" / "org.gallowind.Gallowind.png";
        const auto icon = gw::test::Screenshot::load(png.string());
        ASSERT_FALSE(icon.empty()) << png;
        EXPECT_EQ(icon.width, n);
        EXPECT_EQ(icon.height, n);
        std::size_t opaque = 0;
        for (const std::uint32_t p : icon.pixels) opaque += (p >> 24) == 0xff;
        EXPECT_GT(opaque, icon.pixels.size() / 3) << size;
        EXPECT_EQ(icon.at(0, 0) >> 24, 0u) << size << ": the corners stay transparent";
    }
    EXPECT_TRUE(fs::is_regular_file(share / "doc" / "gallowind" / "privacy.md"));
}

// Without --server the installed game starts the installed relay in the background.
TEST_F(Installed, OnlinePlayWithoutAServerStartsTheInstalledRelay) {
    const int port = gw::test::freeTcpPort();
    const std::string script =
        "advance 5\ntutorial finish\nadvance 1\ntap onlineButton\nadvance 2\n";
    const Outcome played =
        run(root, "printf '" + script + "' | " + quoted(prefix / "games" / "gallowind") +
                      " --headless --drive --log-level info --relay-port " + std::to_string(port) +
                      " --data-dir " + quoted(root / "online-data"));
    const std::vector<pid_t> relays = gw::test::relaysOnPort(port);
    gw::test::stopRelaysOnPort(port);
    EXPECT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("started the background relay"), std::string::npos)
        << played.output;
    ASSERT_EQ(relays.size(), 1u) << played.output;
    std::ifstream cmdline("/proc/" + std::to_string(relays[0]) + "/cmdline");
    std::string program;
    std::getline(cmdline, program, '\0');
    EXPECT_EQ(program, (prefix / "bin" / "gallowind-relay").string());
}

TEST_F(Installed, RelayUnitPassesSystemdAnalyzeVerify) {
    const fs::path unit = prefix / "lib" / "systemd" / "system" / "gallowind-relay.service";
    ASSERT_TRUE(fs::is_regular_file(unit));
    EXPECT_NE(
        readFile(unit).find("ExecStart=" + (prefix / "bin" / "gallowind-relay").string() + " "),
        std::string::npos)
        << "the unit names the installed relay";
    if (gw::test::which("systemd-analyze").empty())
        GTEST_SKIP() << "systemd-analyze is missing (package systemd): the unit is not verified";
    const Outcome probe = run(root, "systemd-analyze --version");
    if (probe.exitCode != 0) GTEST_SKIP() << "systemd-analyze cannot run here: " << probe.output;
    const Outcome verify = run(root, "systemd-analyze verify " + quoted(unit));
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
    // Unknown keys and bad values are only warnings: any line about the unit is a fault.
    EXPECT_EQ(verify.output.find("gallowind-relay.service"), std::string::npos) << verify.output;
}

}  // namespace

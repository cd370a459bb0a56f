// Opening the privacy policy: which addresses may go to the browser, and that the address
// reaches the opener as one untouched argument, with no shell in between.
#include "platform/web_page.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace gw {
namespace {

namespace fs = std::filesystem;

struct AddressCase {
    const char* url;
    bool allowed;
};

TEST(WebPage, OnlyHttpAddressesWithoutControlCharactersAreOpened) {
    const AddressCase cases[] = {
        {"https://gallowind.example.org/privacy", true},
        {"http://127.0.0.1:8080/p?a=1&b=2#x", true},
        {"https://example.org/a b;touch x$(id)'\"", true},  // odd, but only ever one argument
        {"https://", false},
        {"file:///etc/passwd", false},
        {"--help", false},
        {"javascript:alert(1)", false},
        {"HTTPS://example.org", false},
        {"https://example.org/\nsecond", false},
        {"", false},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(WebPage::IsWebAddress(c.url), c.allowed) << c.url;
        RecordingWebPage page;
        EXPECT_EQ(page.OpenURL(c.url), c.allowed) << c.url;
        EXPECT_EQ(page.opened.size(), c.allowed ? 1u : 0u) << c.url;
    }
}

// The opener runs as a grandchild that is no child of the game. The test process becomes
// the subreaper of its descendants, so it can wait for every opener that was started, and
// knows at once when none was.
class SystemWebPageTest : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gw-webpage-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override {
        (void)reapOpeners();
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    /// A stand-in opener that writes its argument count and arguments, one a line.
    fs::path fakeOpener() {
        const fs::path script = dir / "opener";
        std::ofstream(script)
            << "#!/bin/sh\n"
            << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
            << (dir / "args").string() << "\"\n";
        ::chmod(script.c_str(), 0755);
        return script;
    }
    /// Waits until every opener started so far has ended (bounded) and says how many there
    /// were; with none started it returns 0 at once.
    int reapOpeners() {
        int reaped = 0;
        for (int i = 0; i < 1000; ++i) {
            const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
            if (pid > 0) {
                ++reaped;
                continue;
            }
            if (pid < 0 && errno == ECHILD) return reaped;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "an opener still runs after 10 s";
        return reaped;
    }
    std::string writtenArgs() {
        std::ifstream in(dir / "args");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SystemWebPageTest, HandsTheAddressOverAsOneArgumentWithoutAShell) {
    SystemWebPage page(fakeOpener().string());
    const std::string url =
        "https://example.org/a b;touch " + (dir / "pwned").string() + "$(touch x)`id`'\"";
    ASSERT_TRUE(page.OpenURL(url));
    EXPECT_EQ(reapOpeners(), 1);
    EXPECT_EQ(writtenArgs(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned")) << "the address was read by a shell";
}

TEST_F(SystemWebPageTest, RefusesWhatIsNotAWebAddressWithoutStartingAnything) {
    SystemWebPage page(fakeOpener().string());
    EXPECT_FALSE(page.OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(page.OpenURL("-x"));
    // Without an opener installed nothing opens, and the caller hears so.
    EXPECT_FALSE(SystemWebPage((dir / "no-such-opener").string()).OpenURL("https://example.org"));
    EXPECT_FALSE(SystemWebPage("gallowind-no-such-opener").OpenURL("https://example.org"));
    EXPECT_EQ(reapOpeners(), 0) << "a refused address started a process";
    EXPECT_FALSE(fs::exists(dir / "args"));
}

}  // namespace
}  // namespace gw

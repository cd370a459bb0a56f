// Opening the privacy policy: which addresses may go to the browser, and that the address
// reaches the opener as one untouched argument, with no shell in between.
#include "platform/web_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

class SystemWebPageTest : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gw-webpage-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    /// A stand-in opener that writes its argument count and arguments, one a line.
    fs::path fakeOpener() {
        const fs::path script = dir / "opener";
        std::ofstream(script)
            << "#!/bin/sh\n"
            << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
            << (dir / "args.part").string() << "\"\n"
            << "mv \"" << (dir / "args.part").string() << "\" \"" << (dir / "args").string()
            << "\"\n";
        ::chmod(script.c_str(), 0755);
        return script;
    }
    /// What the opener wrote; waits a bounded time because the opener runs on its own.
    std::string waitForArgs() {
        for (int i = 0; i < 500 && !fs::exists(dir / "args"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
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
    EXPECT_EQ(waitForArgs(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned")) << "the address was read by a shell";
}

TEST_F(SystemWebPageTest, RefusesWhatIsNotAWebAddressWithoutStartingAnything) {
    SystemWebPage page(fakeOpener().string());
    EXPECT_FALSE(page.OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(page.OpenURL("-x"));
    // Without an opener installed nothing opens, and the caller hears so.
    EXPECT_FALSE(SystemWebPage((dir / "no-such-opener").string()).OpenURL("https://example.org"));
    EXPECT_FALSE(SystemWebPage("gallowind-no-such-opener").OpenURL("https://example.org"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(dir / "args"));
}

}  // namespace
}  // namespace gw

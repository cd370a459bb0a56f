// WebPage: opens a web address in the system's browser. SystemWebPage hands the address to
// the desktop's opener (xdg-open) as one argument of a child process, never through a shell;
// RecordingWebPage only remembers what it was asked to open (tests, headless runs).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw {

class WebPage {
  public:
    virtual ~WebPage() = default;
    /// Opens url in the browser; false when it was not handed on (not an http(s) address, or
    /// no process could be started for it). Returns at once: the browser runs on its own.
    virtual bool OpenURL(std::string_view url) = 0;

    /// True for an address the game may open: "http://" or "https://" followed by at least
    /// one character, and no control characters. Anything else could make the opener read a
    /// local file or an option.
    static bool IsWebAddress(std::string_view url);
};

/// The desktop's browser through the opener program (default "xdg-open", found on PATH).
class SystemWebPage final : public WebPage {
  public:
    explicit SystemWebPage(std::string opener = "xdg-open");
    bool OpenURL(std::string_view url) override;

  private:
    std::string opener_;
};

/// Keeps every address it is asked to open.
class RecordingWebPage final : public WebPage {
  public:
    bool OpenURL(std::string_view url) override;
    std::vector<std::string> opened;
};

}  // namespace gw

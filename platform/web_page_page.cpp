// The page's browser is the one the game runs in: an address opens in a new tab.
#include "platform/page_imports.h"
#include "platform/web_page.h"

namespace gw {

SystemWebPage::SystemWebPage(std::string opener) : opener_(std::move(opener)) {}

bool SystemWebPage::OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) return false;
    gw_page_open_url(url.data(), static_cast<int>(url.size()));
    return true;
}

}  // namespace gw

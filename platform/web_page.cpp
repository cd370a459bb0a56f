/*
 * Decides which addresses may be opened, and keeps the accepted ones in order where no browser is
 * wanted.
 */
#include "platform/web_page.h"

#include <string>
#include <string_view>

namespace gw {

bool WebPage::IsWebAddress(std::string_view url) {
    std::string_view rest;
    if (url.substr(0, 7) == "http://")
        rest = url.substr(7);
    else if (url.substr(0, 8) == "https://")
        rest = url.substr(8);
    else
        return false;
    if (rest.empty()) return false;
    // Unsigned, so UTF-8 bytes from 0x80 up do not compare as negative and pass.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool RecordingWebPage::OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) return false;
    opened.emplace_back(url);
    return true;
}

}  // namespace gw

/*
 * Builds friends' room names from typed codes and join links from web or relay addresses, by
 * string work alone. Codes from outside take the same clean-up as typed ones and are checked
 * afterwards. A relay address is rewritten as a page address and then passes through the same
 * check as a given web address, so both bases have one form. Refusals come back as an empty string
 * or nullopt, and an empty base in turn gives an empty link.
 */
#include "online/room_link.h"

#include <cctype>

#include "text/name_rules.h"

namespace gw::room_link {

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Hosts that name this machine only, or any of its addresses: no other device gets there.
bool onlyThisMachine(std::string_view host) {
    const std::string h = lower(host);
    return h.empty() || h == "localhost" || startsWith(h, "127.") || h == "[::1]" ||
           h == "0.0.0.0" || h == "[::]" || h.ends_with(".localhost");
}

// The host of "scheme://host[:port]/...", brackets kept for IPv6.
std::string_view hostOf(std::string_view authority) {
    // An IPv6 host has colons of its own, so it ends at the bracket: "[fe80::1]:8080" gives
    // "[fe80::1]". A missing bracket gives an empty host, which both callers refuse.
    if (startsWith(authority, "[")) {
        const size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string_view()
                                               : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

}  // namespace

std::string FriendsRoomName(std::string_view typed) {
    std::string code;
    for (char ch : name_rules::RemoveLeerzeichen(typed))
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return "Friends " + code;
}

std::optional<std::string> FriendsRoomForCode(std::string_view code) {
    std::string room = FriendsRoomName(code);
    // The 8 characters of "Friends " are skipped, so length and letters are checked after the
    // clean-up, on the code as it will be used.
    const std::string_view letters = std::string_view(room).substr(8);
    if (letters.empty() || letters.size() > kMaxCode) return std::nullopt;
    for (char c : letters)
        if (c < 'A' || c > 'Z') return std::nullopt;
    return room;
}

std::string WebBase(std::string_view url) {
    url = url.substr(0, url.find('#'));
    const std::string scheme = lower(url.substr(0, url.find("://")));
    if (url.find("://") == std::string_view::npos || (scheme != "http" && scheme != "https"))
        return {};
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>') return {};
    const std::string_view rest = url.substr(scheme.size() + 3);
    if (hostOf(rest.substr(0, rest.find('/'))).empty()) return {};
    while (url.ends_with('/')) url.remove_suffix(1);
    return std::string(url);
}

std::string WebBaseForRelay(std::string_view relayAddress) {
    const std::string scheme = lower(relayAddress.substr(0, relayAddress.find("://")));
    if (relayAddress.find("://") == std::string_view::npos || (scheme != "ws" && scheme != "wss"))
        return {};
    std::string_view authority = relayAddress.substr(scheme.size() + 3);
    authority = authority.substr(0, authority.find('/'));
    if (onlyThisMachine(hostOf(authority))) return {};
    // The relay serves the page on its own port, over TLS when its socket is secure.
    std::string base = (scheme == "wss" ? "https://" : "http://") + std::string(authority);
    if (scheme == "wss" && base.ends_with(":443")) base.resize(base.size() - 4);
    if (scheme == "ws" && base.ends_with(":80")) base.resize(base.size() - 3);
    return WebBase(base);
}

std::string RoomLink(std::string_view base, std::string_view code) {
    if (base.empty()) return {};
    return std::string(base) + "/#join=" + std::string(code);
}

}  // namespace gw::room_link

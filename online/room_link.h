// Links that open the game in a friends' room: "ORIGIN/#join=CODE", where ORIGIN is where
// the page is served (the relay serves it beside its WebSocket). Also the one check of a room
// code that comes from outside the game (a link, the command line) before it is joined.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gw::room_link {

/// The longest room code a link may carry; the codes made for rooms are far shorter.
inline constexpr size_t kMaxCode = 12;

/// "Friends " and the typed code in capitals without blanks, as the join dialog makes it.
std::string FriendsRoomName(std::string_view typed);
/// The friends' room a code from outside names, after the join dialog's clean-up; nothing
/// when the code is empty, too long or holds anything but letters.
std::optional<std::string> FriendsRoomForCode(std::string_view code);

/// `url` as the base of links: an http or https address with a host, without its fragment
/// and trailing "/"; empty when it is not one.
std::string WebBase(std::string_view url);
/// The page's address for a relay at `relayAddress` (ws:// or wss://, same host and port);
/// empty when other devices cannot reach it there (loopback, 0.0.0.0, no host).
std::string WebBaseForRelay(std::string_view relayAddress);
/// The link that joins the room with `code`; empty without a base.
std::string RoomLink(std::string_view base, std::string_view code);

}  // namespace gw::room_link

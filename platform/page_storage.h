// The page's own storage behind the saved data: what the page handed over at start, and how
// a committed write reaches it. The page keeps the whole saved data as one text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace gw::page_storage {

/// What the page says of its storage, at start and for each write.
enum class State { stored = 0, full = 1, blocked = 2, cleared = 3 };

/// The page's stored text and the state of its storage at start.
void setLoaded(State state, std::string text);
State loadedState();
const std::string& loadedText();

/// Where a committed write goes; without one, writes stay in memory and succeed.
void setWriter(std::function<State(std::string_view text)> write);
State write(std::string_view text);

}  // namespace gw::page_storage

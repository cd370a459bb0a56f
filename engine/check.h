// Programmer errors: a mistake in the code that uses the scene layer (a stale handle
// followed, a component used before it is attached, another scene's object destroyed).
// Each is reported with a message that names it, and the call then returns safely.
#pragma once

#include <source_location>
#include <string_view>

namespace gw {

/// Receives the message of a programmer error; where is the place that detected it.
using ProgrammerErrorHandler = void (*)(std::string_view message,
                                        const std::source_location& where);

/// Reports a programmer's mistake. By default it is logged as an error, and debug builds
/// stop there (abort) so the mistake is seen at once; release builds go on.
void programmerError(std::string_view message,
                     const std::source_location& where = std::source_location::current());

/// Replaces the handler (tests record the messages); nullptr restores the default. Returns
/// the handler it replaced.
ProgrammerErrorHandler setProgrammerErrorHandler(ProgrammerErrorHandler handler);

}  // namespace gw

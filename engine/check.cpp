/*
 * Passes each reported mistake to one process-wide handler, or logs it when none is set.
 */
#include "engine/check.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

namespace gw {

namespace {
ProgrammerErrorHandler handler = nullptr;
}  // namespace

void programmerError(std::string_view message, const std::source_location& where) {
    // An installed handler replaces both the log and the debug abort, so the caller goes on if it
    // returns.
    if (handler) {
        handler(message, where);
        return;
    }
    spdlog::error("programmer error at {}:{}: {}", where.file_name(), where.line(), message);
#ifndef NDEBUG
    std::abort();
#endif
}

ProgrammerErrorHandler setProgrammerErrorHandler(ProgrammerErrorHandler next) {
    ProgrammerErrorHandler old = handler;
    handler = next;
    return old;
}

}  // namespace gw

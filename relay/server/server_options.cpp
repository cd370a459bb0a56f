#include "relay/server/server_options.h"

#include <cmath>

#include "relay/protocol/protocol.h"

namespace gw::relay {
namespace {

std::string positiveMs(const char* name, int value) {
    if (value > 0) return {};
    return std::string(name) + ": must be at least 1 ms";
}

std::string positiveRate(const char* name, double value) {
    if (std::isfinite(value) && value > 0) return {};
    return std::string(name) + ": must be a number above 0";
}

}  // namespace

std::string validate(const ServerOptions& o) {
    if (o.appId.empty()) return "--app-id: must not be empty";
    if (o.appId.size() > Limits::kMaxNameBytes) return "--app-id: at most 64 bytes";
    for (auto check : {positiveMs("--client-timeout-ms", o.clientTimeoutMs),
                       positiveMs("--hello-timeout-ms", o.helloTimeoutMs),
                       positiveMs("--lobby-interval-ms", o.lobbyIntervalMs),
                       positiveMs("--write-timeout-ms", o.writeTimeoutMs)})
        if (!check.empty()) return check;
    if (o.writeWindowUs < 0) return "--write-window-us: must not be negative";
    if (o.maxConnections == 0) return "--max-connections: must be at least 1";
    if (o.maxRooms == 0) return "--max-rooms: must be at least 1";
    if (o.maxPlayersPerRoom < 1 || o.maxPlayersPerRoom > Limits::kMaxPlayersPerRoom)
        return "--max-players-per-room: must be 1 to 16";
    // A frame must hold the largest message the protocol allows a server to send.
    if (o.maxFrameBytes < 4096 || o.maxFrameBytes > Limits::kMaxFrameBytes)
        return "--max-frame-bytes: must be 4096 to 65536";
    if (o.maxMessagesPerFrame < 1 || o.maxMessagesPerFrame > 256)
        return "--max-messages-per-frame: must be 1 to 256";
    for (auto check : {positiveRate("--max-messages-per-second", o.maxMessagesPerSecond),
                       positiveRate("--message-burst", o.messageBurst),
                       positiveRate("--max-bytes-per-second", o.maxBytesPerSecond),
                       positiveRate("--byte-burst", o.byteBurst)})
        if (!check.empty()) return check;
    if (o.byteBurst < double(o.maxFrameBytes))
        return "--byte-burst: must hold at least one frame (--max-frame-bytes)";
    if (o.maxBufferedCalls == 0) return "--max-buffered-calls: must be at least 1";
    if (o.maxBufferedBytes < o.maxFrameBytes)
        return "--max-buffered-bytes: must hold at least one frame (--max-frame-bytes)";
    if (o.maxOutboundBytes < o.maxFrameBytes)
        return "--max-outbound-bytes: must hold at least one frame (--max-frame-bytes)";
    if (o.maxMemoryBytes < (size_t(64) << 20)) return "--max-memory-mb: must be at least 64";
    return {};
}

}  // namespace gw::relay

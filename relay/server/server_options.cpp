/*
 * Checks a server's settings and splits the HOST:PORT text of the Redis option. validate tests in
 * a fixed order and returns the first complaint, so several bad options come to light one at a
 * time. The small helpers share its convention: an empty string means accepted, any other text is
 * the message to show.
 */
#include "relay/server/server_options.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <charconv>
#include <cmath>

#include "relay/protocol/protocol.h"
#include "relay/server/cluster.h"

namespace gw::relay {

// Splits at the last colon, so "cache:6379" gives "cache" and 6379, and "::1:6379" gives "::1".
// `host` and `port` are written only on success.
bool parseRedisAddress(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string digits = text.substr(colon + 1);
    int value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is not a digit, so the end test is what refuses
    // "6379x". An empty port fails through `ec`.
    if (ec != std::errc() || end != digits.data() + digits.size() || value <= 0 || value > 65535)
        return false;
    host = text.substr(0, colon);
    port = value;
    return true;
}

namespace {

std::string positiveMs(const char* name, int value) {
    if (value > 0) return {};
    return std::string(name) + ": must be at least 1 ms";
}

bool isAddress(const std::string& text) {
    // Sized for IPv6, which also leaves room for the shorter IPv4 form. inet_pton resolves no
    // names, so "localhost" is refused.
    unsigned char bytes[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), bytes) == 1 ||
           inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

std::string positiveRate(const char* name, double value) {
    // Infinity would pass the comparison alone, hence isfinite.
    if (std::isfinite(value) && value > 0) return {};
    return std::string(name) + ": must be a number above 0";
}

}  // namespace

std::string validate(const ServerOptions& o) {
    if (o.appId.empty()) return "--app-id: must not be empty";
    // The number in the message is written out by hand, so it has to follow kMaxNameBytes; the
    // player and frame messages below depend on their limits likewise.
    if (o.appId.size() > Limits::kMaxNameBytes) return "--app-id: at most 64 bytes";
    for (auto check : {positiveMs("--client-timeout-ms", o.clientTimeoutMs),
                       positiveMs("--hello-timeout-ms", o.helloTimeoutMs),
                       positiveMs("--lobby-interval-ms", o.lobbyIntervalMs),
                       positiveMs("--write-timeout-ms", o.writeTimeoutMs)})
        if (!check.empty()) return check;
    if (o.writeWindowUs < 0) return "--write-window-us: must not be negative";
    if (o.wakeIntervalUs < 0 || o.wakeIntervalUs > 100000)
        return "--wake-interval-us: must be 0 to 100000";
    if (o.maxConnections == 0) return "--max-connections: must be at least 1";
    if (o.idleExitMs < 0) return "--idle-exit-ms: must not be negative";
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
    // The defaults leave room to spare: a burst of 512 KB holds eight frames of 64 KB.
    if (o.byteBurst < double(o.maxFrameBytes))
        return "--byte-burst: must hold at least one frame (--max-frame-bytes)";
    if (o.maxBufferedCalls == 0) return "--max-buffered-calls: must be at least 1";
    if (o.maxBufferedBytes < o.maxFrameBytes)
        return "--max-buffered-bytes: must hold at least one frame (--max-frame-bytes)";
    if (o.maxOutboundBytes < o.maxFrameBytes)
        return "--max-outbound-bytes: must hold at least one frame (--max-frame-bytes)";
    // The option counts in megabytes but the field in bytes: 64 shifted by 20 is 67108864.
    if (o.maxMemoryBytes < (size_t(64) << 20)) return "--max-memory-mb: must be at least 64";
    if (o.threads < 1 || o.threads > 256) return "--threads: must be 1 to 256";
    // Filled by the parser and then dropped; only its verdict matters here.
    std::string host;
    int port = 0;
    if (!o.redis.empty() && !parseRedisAddress(o.redis, host, port))
        return "--redis: HOST:PORT expected";
    if (!o.redisPasswordFile.empty()) {
        if (o.redis.empty()) return "--redis-password-file: needs --redis";
        if (::access(o.redisPasswordFile.c_str(), R_OK) != 0)
            return "--redis-password-file: cannot read " + o.redisPasswordFile;
    }
    if (o.nodeTtlMs < 100 || o.nodeTtlMs > 3600000) return "--node-ttl-ms: must be 100 to 3600000";
    // -1 has to pass, as it is the default that turns the page off.
    if (o.metricsPort < -1 || o.metricsPort > 65535) return "--metrics-port: must be 0 to 65535";
    if (!isAddress(o.metricsHost)) return "--metrics-host: an IPv4 or IPv6 address expected";
    // True when exactly one of the two is set; the empty one decides which option the message
    // names.
    if (o.tlsCertFile.empty() != o.tlsKeyFile.empty())
        return o.tlsCertFile.empty() ? "--tls-key: needs --tls-cert"
                                     : "--tls-cert: needs --tls-key";
    // A TLS session cannot move to another event loop the way a plain socket does.
    if (!o.tlsCertFile.empty() && o.threads > 1)
        return "--threads: TLS runs one event loop (for more, end TLS in a reverse proxy)";
    return {};
}

}  // namespace gw::relay

// The folder the relay serves beside its WebSocket (--web-root): which file a request names,
// its type, its precompressed form and its cache headers. Only the answer is decided here;
// the connection writes it (relay/server/connection.cpp). No Boost, no sockets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw::relay {

/// What a GET or HEAD gets. `status` 200 names a file to send; 304 and the errors carry
/// no file.
struct WebAnswer {
    int status = 404;
    std::string file;  ///< the file to send (the precompressed one when chosen)
    uint64_t size = 0;
    std::string contentType;
    std::string contentEncoding;  ///< "gzip", "br" or empty
    std::string cacheControl;
    std::string etag;
    std::string lastModified;
    bool vary = false;  ///< a precompressed form exists: caches keep one per Accept-Encoding
};

/// An answer that is only a status (400, 404, 405, 503).
inline WebAnswer webError(int status) {
    WebAnswer a;
    a.status = status;
    return a;
}

/// The request's parts the answer depends on.
struct WebRequest {
    std::string_view target;  ///< as sent: "/path?query"
    std::string_view acceptEncoding;
    std::string_view ifNoneMatch;
    std::string_view ifModifiedSince;
};

class WebRoot {
  public:
    /// The folder, resolved once. nullopt and `error` when it is not a readable folder.
    static std::optional<WebRoot> open(const std::string& folder, std::string& error);

    /// Looks the request up. Anything that does not name a visible regular file inside the
    /// folder (a "..", a decoded slash or backslash, a hidden name, a link that leads out)
    /// is 404; a target that cannot be decoded is 400. "/" and "dir/" mean their index.html.
    WebAnswer answer(const WebRequest& request) const;

    const std::string& folder() const { return root_; }

  private:
    explicit WebRoot(std::string root) : root_(std::move(root)) {}
    /// The canonical form of `relative` when it is a visible regular file inside the root.
    std::optional<std::string> inside(const std::string& relative) const;

    std::string root_;  ///< canonical, without a trailing slash
};

// ---- Parts, exposed for their own use ----

/// The status line and headers of an answer, ending in the blank line. `keepAlive` false
/// adds "Connection: close". For 200 the body (`size` bytes) follows; 304 and errors carry
/// `errorBody`'s length, which the caller sends after the head (nothing for HEAD).
std::string responseHead(const WebAnswer& answer, bool keepAlive, std::string_view errorBody);
/// A short text body for an error status.
std::string errorBodyFor(int status);

/// Decodes %XX once. nullopt for a malformed escape or a decoded NUL.
std::optional<std::string> percentDecoded(std::string_view text);
/// The Content-Type for a file name by its extension; application/octet-stream otherwise.
std::string_view contentTypeFor(std::string_view name);
/// Whether an Accept-Encoding header accepts `coding` (a q of 0 refuses it).
bool acceptsEncoding(std::string_view header, std::string_view coding);

}  // namespace gw::relay

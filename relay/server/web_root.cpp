/*
 * Turns a request target into a file below one folder and into the head of the HTTP response for
 * it. The folder is resolved once when it is opened; each request is then split, decoded part by
 * part, resolved on disk and checked to lie under that folder. From the file found come the
 * compressed variant, the caching headers and the validators that decide between 200 and 304. The
 * head is written from that answer in a separate step, and no file content is read here.
 */
#include "relay/server/web_root.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

namespace gw::relay {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoCache = "no-cache";
// 31536000 seconds are 365 days.
constexpr std::string_view kForever = "public, max-age=31536000, immutable";

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for a negative char, which a byte above 127 may be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Never returns an empty list: "" gives one empty part and "a//b" gives "a", "", "b", so callers
// may use the first part unchecked. The parts point into the caller's text.
std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = s.find(by);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// Only a dot after the last slash counts: "a.b/c" has no extension, and "app.js.br" has "br".
std::string_view extensionOf(std::string_view name) {
    const auto slash = name.rfind('/');
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return name.substr(dot + 1);
}

std::string_view baseNameOf(std::string_view name) {
    const auto slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

/// A name part of 8 or more hex digits ("gallowind.3f9a1c2e.wasm"): the build put the
/// content's hash into the name, so the name never holds other bytes.
bool hasContentHash(std::string_view base) {
    const auto parts = split(base, '.');
    // Skips the first part and the last, so neither a bare "3f9a1c2e.wasm" nor a long hex
    // extension counts as hashed.
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        const auto p = parts[i];
        if (p.size() < 8) continue;
        bool hex = true;
        for (char c : p) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (hex) return true;
    }
    return false;
}

// Needs a value: "v=3" counts, while "v=" and "rev=3" do not.
bool versionedQuery(std::string_view query) {
    for (auto item : split(query, '&'))
        if (item.starts_with("v=") && item.size() > 2) return true;
    return false;
}

/// The page itself and the service worker must be asked for again on every visit, or an
/// update never reaches a player. The module lives forever only under a name (or a query)
/// that changes with it: a year-old module under an unchanged name would meet a newer page.
/// Fonts change nothing the page depends on.
std::string cacheControlFor(std::string_view relative, std::string_view query) {
    const auto base = baseNameOf(relative);
    const auto ext = extensionOf(base);
    if (base == "index.html" || base == "sw.js" || base == "service-worker.js")
        return {kNoCache.begin(), kNoCache.end()};
    if (equalNoCase(ext, "woff2")) return std::string(kForever);
    if (equalNoCase(ext, "wasm") && (hasContentHash(base) || versionedQuery(query)))
        return std::string(kForever);
    return std::string(kNoCache);
}

std::string httpDate(time_t when) {
    tm parts{};
    gmtime_r(&when, &parts);
    std::array<char, 64> text{};
    const size_t n = std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return {text.data(), n};
}

// Accepts this one date form and nothing after it; any other text gives nullopt, which the caller
// treats as no condition. timegm reads the fields as UTC, the counterpart of gmtime_r above.
std::optional<time_t> parseHttpDate(std::string_view text) {
    const std::string copy(trimmed(text));
    tm parts{};
    const char* end = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    if (!end || *end != '\0') return std::nullopt;
    return timegm(&parts);
}

/// If-None-Match holds `etag` (weak comparison, as for GET), or "*".
bool matchesEtag(std::string_view header, std::string_view etag) {
    // Splitting at commas cannot cut a tag made here, which holds only quotes, hex digits, hyphens
    // and an encoding name.
    for (auto item : split(header, ',')) {
        item = trimmed(item);
        if (item == "*") return true;
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == etag) return true;
    }
    return false;
}

std::string hex(uint64_t value) {
    std::array<char, 24> text{};
    const int n =
        std::snprintf(text.data(), text.size(), "%llx", static_cast<unsigned long long>(value));
    return {text.data(), size_t(n)};
}

}  // namespace

// Decodes exactly once: "%2F" becomes 2 * 16 + 15 = 47, a slash, while "%252F" becomes the text
// "%2F". A plus sign stays as it is. A broken or cut-off escape fails the whole text.
std::optional<std::string> percentDecoded(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            const int a = i + 1 < text.size() ? digit(text[i + 1]) : -1;
            const int b = i + 2 < text.size() ? digit(text[i + 2]) : -1;
            if (a < 0 || b < 0) return std::nullopt;
            c = char(a * 16 + b);
            i += 2;
        }
        // Covers "%00" as well as a raw zero byte; either would end the path early in C calls such
        // as stat.
        if (c == '\0') return std::nullopt;
        out.push_back(c);
    }
    return out;
}

std::string_view contentTypeFor(std::string_view name) {
    struct Type {
        std::string_view extension, type;
    };
    static constexpr Type types[] = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"wasm", "application/wasm"},
        {"json", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"woff2", "font/woff2"},
        {"txt", "text/plain; charset=utf-8"},
    };
    const auto ext = extensionOf(name);
    for (const auto& t : types)
        if (equalNoCase(ext, t.extension)) return t.type;
    return "application/octet-stream";
}

// An entry that names the coding decides at once, wherever it stands; "*" counts only when none
// does. For "gzip;q=0, *" gzip is refused and br accepted. An empty header accepts nothing.
bool acceptsEncoding(std::string_view header, std::string_view coding) {
    bool star = false;
    for (auto item : split(header, ',')) {
        const auto fields = split(item, ';');
        const auto name = trimmed(fields[0]);
        bool refused = false;
        for (size_t i = 1; i < fields.size(); ++i) {
            const auto param = trimmed(fields[i]);
            if (param.starts_with("q=") || param.starts_with("Q=")) {
                const auto q = param.substr(2);
                // Only zeros and dots mean a weight of zero: "0" and "0.000" refuse, "0.5" does
                // not. Weights above zero are not ranked.
                refused = !q.empty() && q.find_first_not_of("0.") == std::string_view::npos;
            }
        }
        if (equalNoCase(name, coding)) return !refused;
        if (name == "*") star = !refused;
    }
    return star;
}

// Stores the folder with its links resolved, since inside() compares it with paths resolved the
// same way.
std::optional<WebRoot> WebRoot::open(const std::string& folder, std::string& error) {
    std::error_code ec;
    const auto root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec)) {
        error = "--web-root: " + folder + " is not a folder";
        return std::nullopt;
    }
    std::string text = root.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return WebRoot(std::move(text));
}

// Resolves links and ".." first and tests the result, so the check applies to where the file
// really lies. A missing file, a folder or anything else that is not a regular file gives nullopt.
std::optional<std::string> WebRoot::inside(const std::string& relative) const {
    std::error_code ec;
    const auto path = fs::canonical(fs::path(root_) / relative, ec);
    if (ec) return std::nullopt;
    std::string text = path.string();
    // The closing slash keeps a neighbour out: with root "/srv/web", the path "/srv/web-old/x"
    // does not match. The root "/" already ends in one.
    const std::string prefix = root_ == "/" ? "/" : root_ + "/";
    if (!text.starts_with(prefix)) return std::nullopt;
    // A link inside the folder may still lead to a hidden name inside it.
    for (auto part : split(std::string_view(text).substr(prefix.size()), '/'))
        if (part.empty() || part.front() == '.') return std::nullopt;
    struct stat info {};
    if (::stat(text.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return text;
}

// Every early return without a status of its own leaves the one a fresh WebAnswer carries.
WebAnswer WebRoot::answer(const WebRequest& request) const {
    WebAnswer a;
    std::string_view target = request.target;
    std::string_view query;
    // The query is cut off before decoding, so an encoded "%3F" stays part of the file name.
    if (const auto q = target.find('?'); q != std::string_view::npos) {
        query = target.substr(q + 1);
        target = target.substr(0, q);
    }
    if (!target.starts_with('/')) {
        a.status = 400;
        return a;
    }
    // Each part is decoded on its own, once: a slash or backslash that arrives encoded is a
    // name no file has, never a separator.
    std::string relative;
    const auto parts = split(target.substr(1), '/');
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (parts[i].empty() && last) break;  // "dir/" means its index
        const auto decoded = percentDecoded(parts[i]);
        if (!decoded) {
            a.status = 400;
            return a;
        }
        // Tested after decoding, so "%2e%2e" is caught like "..". An empty part in the middle, as
        // in "/a//b", is turned away too.
        if (decoded->empty() || decoded->front() == '.' ||
            decoded->find_first_of("/\\") != std::string::npos)
            return a;
        if (!relative.empty()) relative += '/';
        relative += *decoded;
    }
    // "/" becomes "index.html" and "/docs/" becomes "docs/index.html"; "/docs" stays as it is, and
    // inside() refuses it when it is a folder.
    if (relative.empty() || target.ends_with('/'))
        relative += relative.empty() ? "index.html" : "/index.html";

    // The plain file must exist even if a compressed one will be sent.
    const auto file = inside(relative);
    if (!file) return a;
    const auto br = inside(relative + ".br");
    const auto gz = inside(relative + ".gz");
    // Set even when the plain file is sent: a shared cache must know that another client could get
    // other bytes for the same target.
    a.vary = br || gz;
    a.file = *file;
    // Brotli wins whenever both are accepted, whatever their weights.
    if (br && acceptsEncoding(request.acceptEncoding, "br")) {
        a.file = *br;
        a.contentEncoding = "br";
    } else if (gz && acceptsEncoding(request.acceptEncoding, "gzip")) {
        a.file = *gz;
        a.contentEncoding = "gzip";
    }
    // Looks at the file chosen above, so that length, time and tag describe the bytes to be sent;
    // it may have vanished since inside() saw it.
    struct stat info {};
    if (::stat(a.file.c_str(), &info) != 0) {
        a.file.clear();
        return a;
    }
    a.size = uint64_t(info.st_size);
    // Type and caching follow the uncompressed name: "app.wasm.br" is still sent as
    // application/wasm.
    a.contentType = std::string(contentTypeFor(relative));
    a.cacheControl = cacheControlFor(relative, query);
    const uint64_t mtimeNs =
        uint64_t(info.st_mtim.tv_sec) * 1000000000ULL + uint64_t(info.st_mtim.tv_nsec);
    // Size and time in hex, then the encoding: 255 bytes sent with gzip give "ff-", the time and
    // "-gzip". The suffix keeps the variants of one file apart.
    a.etag = "\"" + hex(a.size) + "-" + hex(mtimeNs) +
             (a.contentEncoding.empty() ? "" : "-" + a.contentEncoding) + "\"";
    a.lastModified = httpDate(info.st_mtim.tv_sec);
    bool unchanged = false;
    // If-None-Match takes precedence: when it is present and does not match, the date is not
    // consulted.
    if (!request.ifNoneMatch.empty()) {
        unchanged = matchesEtag(request.ifNoneMatch, a.etag);
    } else if (!request.ifModifiedSince.empty()) {
        const auto since = parseHttpDate(request.ifModifiedSince);
        // Compares whole seconds, because an HTTP date carries no fraction. An unreadable date
        // leads to a full response.
        unchanged = since && info.st_mtim.tv_sec <= *since;
    }
    a.status = unchanged ? 304 : 200;
    return a;
}

std::string errorBodyFor(int status) {
    switch (status) {
        case 400:
            return "bad request\n";
        case 404:
            return "not found\n";
        case 405:
            return "only GET and HEAD\n";
        case 503:
            return "server full\n";
        default:
            return {};
    }
}

// Writes the head only, ending with the blank line. For an error, errorBody must be the very text
// sent after it, as its size becomes Content-Length.
std::string responseHead(const WebAnswer& answer, bool keepAlive, std::string_view errorBody) {
    std::string_view reason = "Error";
    switch (answer.status) {
        case 200:
            reason = "OK";
            break;
        case 304:
            reason = "Not Modified";
            break;
        case 400:
            reason = "Bad Request";
            break;
        case 404:
            reason = "Not Found";
            break;
        case 405:
            reason = "Method Not Allowed";
            break;
        case 503:
            reason = "Service Unavailable";
            break;
        default:
            break;
    }
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " ";
    head += reason;
    head += "\r\nServer: gallowind-relay\r\n";
    auto field = [&](std::string_view name, std::string_view value) {
        // An empty value drops the whole field, which is how optional ones such as
        // Content-Encoding disappear.
        if (value.empty()) return;
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    };
    if (answer.status == 200 || answer.status == 304) {
        // A 304 has no body, so type, encoding and length are left out, while the caching fields
        // and validators are still sent.
        field("Content-Type", answer.status == 200 ? answer.contentType : "");
        field("Content-Encoding", answer.status == 200 ? answer.contentEncoding : "");
        field("Cache-Control", answer.cacheControl);
        field("ETag", answer.etag);
        field("Last-Modified", answer.lastModified);
        if (answer.vary) field("Vary", "Accept-Encoding");
        field("X-Content-Type-Options", "nosniff");
        if (answer.status == 200) field("Content-Length", std::to_string(answer.size));
    } else {
        field("Content-Type", "text/plain; charset=utf-8");
        field("Content-Length", std::to_string(errorBody.size()));
        if (answer.status == 405) field("Allow", "GET, HEAD");
    }
    // HTTP/1.1 connections persist by default, so only closing has to be announced.
    if (!keepAlive) field("Connection", "close");
    head += "\r\n";
    return head;
}

}  // namespace gw::relay

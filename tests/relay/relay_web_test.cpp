// The relay hosting the page against a real gallowind-relay: the folder of --web-root over
// HTTP beside the WebSocket on one port (paths, types, precompressed files, caching), and
// --tls-cert/--tls-key making that port HTTPS and WSS, with a certificate the test makes.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "tests/relay/relay_fixture.h"

namespace gw::relay::test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// ---- A folder to serve ----

void writeFile(const fs::path& path, const std::string& bytes) {
    // Makes site/, fonts/ and rooms/ as they are needed, so callers can write files in any order
    // without preparing folders.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before a relay is started on the folder.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The same seed gives the same bytes on every run, as the generator's sequence is fixed by the
// standard. Each byte takes the low eight bits of one draw, so zero bytes and line breaks turn up
// in the data too.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (auto& b : bytes) b = char(random());
    return bytes;
}

/// A temporary folder: site/ is the web root, secret.txt sits beside it.
struct Site {
    // Lays out the files that the rows of cases() ask for. The three forms of gallowind.wasm hold
    // different plain texts instead of real compressed data, so a reply's body alone shows which
    // file was picked and nothing has to be unpacked.
    Site() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/gallowind-web-test-XXXXXX";
        base = mkdtemp(name);
        root = base / "site";
        writeFile(root / "index.html", "<!doctype html><title>Gallowind</title>");
        writeFile(root / "host.js", "export const x = 1;\n");
        writeFile(root / "gallowind.wasm", "module, plain");
        writeFile(root / "gallowind.wasm.gz", "module, gzip");
        writeFile(root / "gallowind.wasm.br", "module, brotli");
        writeFile(root / "gallowind.0123abcd.wasm", "module with its hash");
        writeFile(root / "fonts/comfortaa.woff2", "font");
        writeFile(root / "manifest.webmanifest", "{}");
        writeFile(root / "sw.js", "// worker");
        writeFile(root / "rooms/index.html", "rooms index");
        writeFile(root / ".hidden", "hidden");
        writeFile(root / "big.bin", big);
        writeFile(base / "secret.txt", "secret");
        // The link's own path lies inside the root while its target does not, so a check of the
        // requested path alone would let it through. The next link does the same for a hidden
        // file.
        fs::create_symlink(base / "secret.txt", root / "escape.txt");
        fs::create_symlink(root / ".hidden", root / "shown.txt");
        fs::create_symlink(root / "host.js", root / "alias.js");
    }
    ~Site() {
        // The overload with an error code does not throw for a failed removal, which would end the
        // program when it happens in a destructor. Links are removed as links, their targets are
        // not followed.
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
    fs::path base, root;
    // Set before the constructor's body runs, which writes it to big.bin. It is 307217 bytes long,
    // and tests compare the reply with this member instead of reading the file back.
    const std::string big = randomBytes(300 * 1024 + 17, 7);  // several pieces and a rest
};

// ---- HTTP on a plain socket ----

struct Reply {
    // Stays 0 when no reply could be parsed, which matches none of the statuses expected here, so
    // a dropped connection shows up as a failed status check.
    int status = 0;
    std::map<std::string, std::string> headers;  ///< names in lower case
    std::string body;
    // An absent header reads as an empty string, which is how checkTable can test absence and
    // value with one comparison. The name must be given in lower case, as parseReplies stores it.
    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

/// Splits what came back into replies; a HEAD reply's length is not followed by a body.
std::vector<Reply> parseReplies(std::string text, bool head = false) {
    // Takes one reply after another off the front of the text. It stops at the first piece without
    // a full header block or the expected version, so a caller sees a broken or missing reply as a
    // smaller count.
    std::vector<Reply> replies;
    while (true) {
        const auto end = text.find("\r\n\r\n");
        if (end == std::string::npos || text.compare(0, 9, "HTTP/1.1 ") != 0) return replies;
        Reply r;
        // The prefix "HTTP/1.1 " is nine characters long, so the number starts at offset 9, and
        // atoi stops at the space after it: "200 OK" gives 200.
        r.status = std::atoi(text.c_str() + 9);
        // The cut at `end` leaves out the closing line breaks, so the last header line has no \r
        // while the ones before it do. That is why the \r is removed conditionally below.
        std::istringstream lines(text.substr(0, end));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The first colon splits the line, so a value with colons of its own, such as the time
            // in Last-Modified, stays whole.
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            // tolower is undefined for negative values other than EOF, and a plain char may be
            // negative, hence the cast.
            for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            // Skips the colon and exactly one space: in "Content-Length: 5" the colon is at 14 and
            // the value starts at 16. A header sent twice keeps its last value.
            r.headers[name] = line.substr(colon + 2);
        }
        size_t length = 0;
        // A HEAD or 304 reply may state the length of a body that is not sent. Counting it would
        // swallow the start of the next reply.
        if (!head && r.status != 304 && r.headers.count("content-length"))
            length = std::stoul(r.headers["content-length"]);
        // substr gives what is there when the text ends early, so a truncated reply shows as a
        // shorter body, and the erase below goes by the size really taken.
        r.body = text.substr(end + 4, length);
        text.erase(0, end + 4 + r.body.size());
        replies.push_back(std::move(r));
    }
}

// The extra headers are pasted in as they are, so each must bring its own \r\n or it would run
// into the Connection line. The target is not normalised either, which lets the table send dots,
// escapes and backslashes literally.
std::string request(const std::string& method, const std::string& target,
                    const std::string& headers = {}) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Connection: close\r\n\r\n";
}

Reply fetch(uint16_t port, const std::string& target, const std::string& headers = {},
            const std::string& method = "GET") {
    // parseReplies cannot tell from the text that the request was a HEAD, so the method is passed
    // on as a flag.
    auto replies =
        parseReplies(httpExchange(port, request(method, target, headers)), method == "HEAD");
    return replies.empty() ? Reply{} : replies.front();
}

// ---- The table ----

struct Case {
    std::string target;
    std::string headers;  ///< extra request headers, each ending in \r\n
    int status;
    std::string body;                           ///< expected body; "-" skips the check
    std::map<std::string, std::string> expect;  ///< headers and their values; "" must be absent
};

// The site is needed for the contents of big.bin; the other bodies repeat the texts written by
// Site's constructor and must be changed together with them.
std::vector<Case> cases(const Site& site) {
    const std::string noCache = "no-cache";
    // 31536000 seconds are 365 days. A client may go that long without asking again, so rows
    // expect it where a changed file is meant to come with a changed address, and noCache for
    // pages and scripts with fixed names.
    const std::string forever = "public, max-age=31536000, immutable";
    // In the refused rows, 404 stands for a target that can be read but names nothing to serve,
    // and 400 for one that is itself unacceptable: a broken escape, an encoded zero byte or a full
    // address in place of a path.
    return {
        {"/",
         "",
         200,
         "<!doctype html><title>Gallowind</title>",
         {{"content-type", "text/html; charset=utf-8"}, {"cache-control", noCache}}},
        {"/index.html?drive", "", 200, "-", {{"cache-control", noCache}}},
        {"/rooms/", "", 200, "rooms index", {}},
        {"/host.js",
         "",
         200,
         "export const x = 1;\n",
         {{"content-type", "text/javascript; charset=utf-8"}, {"cache-control", noCache}}},
        {"/alias.js", "", 200, "export const x = 1;\n", {}},  // a link that stays inside
        {"/manifest.webmanifest", "", 200, "{}", {{"content-type", "application/manifest+json"}}},
        {"/sw.js", "", 200, "-", {{"cache-control", noCache}}},
        {"/fonts/comfortaa.woff2",
         "",
         200,
         "font",
         {{"content-type", "font/woff2"}, {"cache-control", forever}}},
        // The module: precompressed forms by what the client accepts, always Vary.
        {"/gallowind.wasm",
         "",
         200,
         "module, plain",
         {{"content-type", "application/wasm"},
          {"vary", "Accept-Encoding"},
          {"content-encoding", ""},
          {"cache-control", noCache}}},
        {"/gallowind.wasm",
         "Accept-Encoding: gzip, deflate\r\n",
         200,
         "module, gzip",
         {{"content-type", "application/wasm"},
          {"content-encoding", "gzip"},
          {"vary", "Accept-Encoding"}}},
        {"/gallowind.wasm",
         "Accept-Encoding: gzip, deflate, br\r\n",
         200,
         "module, brotli",
         {{"content-encoding", "br"}}},
        {"/gallowind.wasm",
         "Accept-Encoding: br;q=0, gzip\r\n",
         200,
         "module, gzip",
         {{"content-encoding", "gzip"}}},
        // Only a module whose name or address changes with it is kept for good.
        {"/gallowind.wasm?v=2", "", 200, "module, plain", {{"cache-control", forever}}},
        {"/gallowind.0123abcd.wasm", "", 200, "module with its hash", {{"cache-control", forever}}},
        {"/big.bin", "", 200, site.big, {{"content-type", "application/octet-stream"}}},
        // Nothing outside the folder, nothing hidden, however it is spelt.
        {"/../secret.txt", "", 404, "-", {}},
        {"/rooms/../../secret.txt", "", 404, "-", {}},
        {"/%2e%2e/secret.txt", "", 404, "-", {}},
        {"/rooms/..%2f..%2fsecret.txt", "", 404, "-", {}},
        {"/rooms%2findex.html", "", 404, "-", {}},
        {"/rooms%5cindex.html", "", 404, "-", {}},
        {"/rooms\\index.html", "", 404, "-", {}},
        {"//etc/passwd", "", 404, "-", {}},
        {"/escape.txt", "", 404, "-", {}},
        {"/.hidden", "", 404, "-", {}},
        {"/%2ehidden", "", 404, "-", {}},
        {"/shown.txt", "", 404, "-", {}},  // a link to a hidden file
        {"/rooms", "", 404, "-", {}},      // a folder is no file
        {"/missing.html", "", 404, "-", {}},
        {"/%zz", "", 400, "-", {}},
        {"/a%00b", "", 400, "-", {}},
        {"http://127.0.0.1/index.html", "", 400, "-", {}},
    };
}

// Uses EXPECT throughout, so one wrong row does not hide the rows after it; the target and headers
// in the message tell which row failed.
void checkTable(uint16_t port, const Site& site) {
    for (const auto& c : cases(site)) {
        const Reply r = fetch(port, c.target, c.headers);
        EXPECT_EQ(r.status, c.status) << c.target << " " << c.headers;
        if (c.body != "-") {
            EXPECT_EQ(r.body, c.body) << c.target << " " << c.headers;
        }
        for (const auto& [name, value] : c.expect)
            EXPECT_EQ(r.header(name), value) << c.target << " " << c.headers << " " << name;
        // A refused path says nothing of what is there.
        if (c.status != 200) {
            // Several refused targets contain this word themselves, so the check also fails if the
            // error page repeats the requested path.
            EXPECT_EQ(r.body.find("secret"), std::string::npos) << c.target;
        }
    }
}

/// Relays serve the same: one loop reads the request itself, two hand it between loops.
class WebRootLoops : public ::testing::TestWithParam<int> {};

TEST_P(WebRootLoops, ServesTheFolderBesideTheWebSocketOnOnePort) {
    // Declared before the relay and so destroyed after it: the folder is still there for as long
    // as the relay object lives.
    Site site;
    RelayProcess relay({"--threads", std::to_string(GetParam()), "--web-root", site.root.string()});
    checkTable(relay.port(), site);

    // The WebSocket on the same port: two players meet in a room.
    TestClient a, b;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    ASSERT_TRUE(a.client.createRoom("Friends WEB", RoomOptions{}));
    // The creation has to be confirmed before the second player asks for the room by name, as the
    // two requests travel on separate connections with no order between them.
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client.inRoom(); }));
    ASSERT_TRUE(b.client.joinRoom("Friends WEB"));
    // Waits for both sides: b being in the room does not yet mean that a has been told of the
    // newcomer.
    ASSERT_TRUE(pumpUntil(
        {&a, &b}, [&] { return b.client.inRoom() && a.client.room().players.size() == 2; }));
}

INSTANTIATE_TEST_SUITE_P(Relay, WebRootLoops, ::testing::Values(1, 2));

// Takes the validators from a first reply and sends them back in different forms, then checks the
// methods, and last sends two requests over one connection.
TEST(RelayWebRoot, AnswersRevalidationMethodsAndSeveralRequestsOnOneConnection) {
    Site site;
    RelayProcess relay({"--web-root", site.root.string()});
    const uint16_t port = relay.port();

    const Reply first = fetch(port, "/host.js");
    ASSERT_EQ(first.status, 200);
    const std::string etag = first.header("etag");
    ASSERT_FALSE(etag.empty());
    EXPECT_FALSE(first.header("last-modified").empty());
    // The matching tag comes second in the list, so comparing the whole header value, or its first
    // entry, with the tag would wrongly give a 200.
    const Reply same = fetch(port, "/host.js", "If-None-Match: \"other\", " + etag + "\r\n");
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    EXPECT_EQ(same.header("etag"), etag);
    // If-None-Match compares weakly, so the W/ prefix must not matter. Putting it in front works
    // because the relay's own tag is expected to be a strong one.
    EXPECT_EQ(fetch(port, "/host.js", "If-None-Match: W/" + etag + "\r\n").status, 304);
    EXPECT_EQ(fetch(port, "/host.js", "If-None-Match: \"other\"\r\n").status, 200);
    // Sends back the very date the relay gave: a file not changed after that moment counts as
    // unmodified, equality included.
    EXPECT_EQ(
        fetch(port, "/host.js", "If-Modified-Since: " + first.header("last-modified") + "\r\n")
            .status,
        304);
    // The compressed form has its own tag: a cache never answers one with the other.
    const Reply gz = fetch(port, "/gallowind.wasm", "Accept-Encoding: gzip\r\n");
    EXPECT_NE(gz.header("etag"), fetch(port, "/gallowind.wasm").header("etag"));
    // This request accepts no encoding, so the plain file is chosen, and the tag of the gzip form
    // must not turn the answer into a 304.
    EXPECT_EQ(fetch(port, "/gallowind.wasm", "If-None-Match: " + gz.header("etag") + "\r\n").status,
              200);

    const Reply head = fetch(port, "/big.bin", "", "HEAD");
    EXPECT_EQ(head.status, 200);
    // A HEAD states the length the GET would have, here 307217, so the number comes from the file
    // and not from what was sent.
    EXPECT_EQ(head.header("content-length"), std::to_string(site.big.size()));
    EXPECT_TRUE(head.body.empty());
    for (const std::string method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
        const Reply r = fetch(port, "/", "", method);
        EXPECT_EQ(r.status, 405) << method;
        EXPECT_EQ(r.header("allow"), "GET, HEAD") << method;
    }
    // A GET that claims a body is not read on.
    EXPECT_EQ(fetch(port, "/", "Content-Length: 5\r\n").status, 400);

    // Requests sent together on one connection are answered in order.
    const std::string both =
        "GET /host.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + request("GET", "/rooms/");
    // The first request leaves out "Connection: close", which keeps the connection open for the
    // second; the second, built by request(), asks for the close. The first reply's Content-Length
    // tells the parser where the second begins.
    const auto replies = parseReplies(httpExchange(port, both));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].body, "export const x = 1;\n");
    EXPECT_EQ(replies[1].body, "rooms index");
}

TEST(RelayWebRoot, ASlowOrOversizedRequestLosesItsPlace) {
    Site site;
    // The limit for a client's greeting also covers plain HTTP here. The short value keeps the
    // test quick.
    RelayProcess relay({"--web-root", site.root.string(), "--hello-timeout-ms", "300"});
    RawSocket slow(relay.port());
    // Breaks off inside the Host line, so the blank line that would complete the request is
    // missing and the relay has nothing to answer.
    ASSERT_TRUE(slow.sendRaw("GET /index.html HTTP/1.1\r\nHost: 1"));
    EXPECT_TRUE(slow.closedByPeer());
    // An idle connection after an answer is closed the same way.
    RawSocket idle(relay.port());
    // This request is complete and does not ask for a close, so the close that follows is the
    // relay's own decision.
    ASSERT_TRUE(idle.sendRaw("GET /host.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_TRUE(idle.closedByPeer());
    RawSocket huge(relay.port());
    ASSERT_TRUE(huge.sendRaw("GET / HTTP/1.1\r\nX-Long: " + std::string(20000, 'a')));
    EXPECT_TRUE(huge.closedByPeer());
}

TEST(RelayWebRoot, WithoutAWebRootAPlainGetGetsNoFile) {
    Site site;
    RelayProcess relay;
    const Reply r = fetch(relay.port(), "/index.html");
    // Accepts any refusal, including no HTTP reply at all, where fetch returns status 0.
    EXPECT_NE(r.status, 200);
    EXPECT_EQ(r.body.find("Gallowind"), std::string::npos);
}

// ---- TLS ----

/// A self-signed certificate for 127.0.0.1 and its key, and a second key that is not its.
struct Certificate {
    // Writes three PEM files into `dir`, which must exist already. The tests pass the site's base
    // folder, so the keys lie beside the web root and not in it, and are removed with the site.
    explicit Certificate(const fs::path& dir)
        : cert((dir / "cert.pem").string()),
          key((dir / "key.pem").string()),
          otherKey((dir / "other-key.pem").string()) {
        EVP_PKEY* pkey = EVP_EC_gen("P-256");
        EVP_PKEY* other = EVP_EC_gen("P-256");
        X509* x = X509_new();
        // The field counts from zero, so 2 means X.509 version 3, the one that allows the
        // extension added below.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // The validity runs from an hour ago to a day ahead, so the certificate is valid at once
        // even if clocks differ a little.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 86400);
        X509_set_pubkey(x, pkey);
        // This name belongs to the certificate: it is edited in place and must not be freed here.
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("gallowind test"), -1, -1,
                                   0);
        // Issuer equal to subject makes it self-signed, so the file can serve as its own trusted
        // authority. The name is copied, so this has to come after the entry was added.
        X509_set_issuer_name(x, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
        // A check against an IP address looks at the alternative names and not at the common name,
        // so without the IP entry httpsExchange would reject the certificate.
        X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name,
                                                    "IP:127.0.0.1,DNS:localhost");
        // The certificate takes a copy of the extension, so the original is still ours to free.
        X509_add_ext(x, names, -1);
        X509_EXTENSION_free(names);
        // Signing comes last because the signature covers the fields above; a later change would
        // make it invalid.
        X509_sign(x, pkey, EVP_sha256());
        write(cert, [&](BIO* b) { PEM_write_bio_X509(b, x); });
        write(key, [&](BIO* b) {
            // No cipher and no passphrase: the key is written unencrypted, so the relay can load
            // it without a prompt.
            PEM_write_bio_PrivateKey(b, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        });
        write(otherKey, [&](BIO* b) {
            PEM_write_bio_PrivateKey(b, other, nullptr, nullptr, 0, nullptr, nullptr);
        });
        X509_free(x);
        // The certificate holds its own reference to the public key, so freeing it does not
        // release this one.
        EVP_PKEY_free(pkey);
        EVP_PKEY_free(other);
    }
    template <class F>
    static void write(const std::string& path, F&& fill) {
        // Freeing the BIO flushes and closes the file, so it is complete when write returns and a
        // relay can be pointed at it.
        BIO* b = BIO_new_file(path.c_str(), "w");
        fill(b);
        BIO_free(b);
    }
    std::string cert, key, otherKey;
};

/// One HTTPS exchange through OpenSSL, trusting `caFile` and checking the address's name.
std::string httpsExchange(uint16_t port, const std::string& caFile, const std::string& text) {
    // Returns an empty string when connecting, the handshake or the write fails, which
    // parseReplies turns into no replies. Callers therefore check the count before they look at a
    // reply.
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // With this mode a certificate that fails the check makes SSL_connect fail, instead of merely
    // being noted.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
    std::string reply;
    const int fd = connectTo(port);
    if (fd >= 0) {
        // Whole seconds, the rest is dropped. kWait must come to at least one second, because a
        // zero timeout means no limit to the socket.
        const timeval limit{kWait.count() / 1000, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        // Must be set before the handshake, as that is when the name is compared with the
        // certificate.
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
        if (SSL_connect(ssl) == 1 && SSL_write(ssl, text.data(), int(text.size())) > 0) {
            char chunk[4096];
            // The socket's timeout bounds a single read and this deadline the whole loop, so a
            // peer that trickles bytes cannot hold the test up.
            const auto deadline = SteadyClock::now() + kWait;
            int n = 0;
            // Stops at a close, an error or a timeout alike. A prompt end relies on the request
            // asking for "Connection: close".
            while (SteadyClock::now() < deadline && (n = SSL_read(ssl, chunk, sizeof chunk)) > 0)
                reply.append(chunk, size_t(n));
        }
        // SSL_set_fd leaves the descriptor with the caller, so freeing the SSL object does not
        // close it and the next line has to.
        SSL_free(ssl);
        ::close(fd);
    }
    SSL_CTX_free(context);
    return reply;
}

// Starts the connection and returns without waiting; the caller has to pump the client until it is
// ready or disconnected.
void connectSecure(TestClient& c, uint16_t port, const std::string& user, std::string caFile) {
    c.userId = user;
    ClientSettings s = clientSettings(port, user, user);
    s.secure = true;
    s.caFile = std::move(caFile);
    c.client.connect(s);
}

TEST(RelayTls, ServesHttpsAndWssOnOnePortWithTheCertificateChecked) {
    Site site;
    const Certificate tls(site.base);
    RelayProcess relay(
        {"--web-root", site.root.string(), "--tls-cert", tls.cert, "--tls-key", tls.key});

    const auto replies = parseReplies(httpsExchange(relay.port(), tls.cert, request("GET", "/")));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 200);
    EXPECT_EQ(replies[0].body, "<!doctype html><title>Gallowind</title>");
    // At most 16384 bytes fit in one TLS record, so the 307217 bytes need at least 19 of them, and
    // the comparison shows that none is lost or out of order.
    const auto big =
        parseReplies(httpsExchange(relay.port(), tls.cert, request("GET", "/big.bin")));
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].body, site.big);
    // Plain HTTP on a TLS port gets no page.
    EXPECT_EQ(httpExchange(relay.port(), request("GET", "/")).find("Gallowind"), std::string::npos);

    // Two players over wss:// meet in a room.
    TestClient a, b;
    connectSecure(a, relay.port(), "u-a", tls.cert);
    connectSecure(b, relay.port(), "u-b", tls.cert);
    // Both handshakes were merely started above, so the two clients are pumped together until each
    // is ready.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.client.isReady() && b.client.isReady(); }));
    ASSERT_TRUE(a.client.createRoom("Friends TLS", RoomOptions{}));
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client.inRoom(); }));
    ASSERT_TRUE(b.client.joinRoom("Friends TLS"));
    ASSERT_TRUE(pumpUntil(
        {&a, &b}, [&] { return b.client.inRoom() && a.client.room().players.size() == 2; }));
    ASSERT_TRUE(b.client.raiseCall(Target::ToOthers, "GameSizeChanged", {int32_t(3)}));
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return !a.calls().empty(); }));
    EXPECT_EQ(a.calls().front().name, "GameSizeChanged");

    // Without a web root the port is a secure WebSocket only.
    RelayProcess bare({"--tls-cert", tls.cert, "--tls-key", tls.key});
    TestClient c;
    connectSecure(c, bare.port(), "u-c", tls.cert);
    ASSERT_TRUE(pumpUntil({&c}, [&] { return c.client.isReady(); }));
    // The search also comes up empty when there is no reply, so it is left open how the relay
    // turns the request down.
    EXPECT_EQ(httpsExchange(bare.port(), tls.cert, request("GET", "/")).find("Gallowind"),
              std::string::npos);

    // A client that does not trust the certificate does not get in.
    TestClient stranger;
    connectSecure(stranger, relay.port(), "u-d", "");
    // The refusal arrives as an event. Waiting for it with ASSERT guarantees that last() below has
    // something to point to.
    ASSERT_TRUE(pumpUntil({&stranger}, [&] { return stranger.count<event::Disconnected>() > 0; }));
    EXPECT_EQ(stranger.last<event::Disconnected>()->cause, DisconnectCause::ConnectFailed);
    EXPECT_FALSE(stranger.client.isReady());
}

TEST(RelayTls, AServerAddressSaysWhetherItIsSecure) {
    struct Address {
        std::string text;
        bool ok, secure;
        std::string host;
    };
    // The accepted rows show that a missing scheme means a plain connection and that a trailing
    // slash is dropped from the address. The last row is refused for lack of a port, so its other
    // fields are not looked at.
    const std::vector<Address> addresses = {
        {"ws://relay.example:8080", true, false, "relay.example"},
        {"127.0.0.1:7350/", true, false, "127.0.0.1"},
        {"wss://relay.example:443/", true, true, "relay.example"},
        {"wss://relay.example", false, true, ""},
    };
    for (const auto& a : addresses) {
        std::string host;
        uint16_t port = 0;
        bool secure = false;
        EXPECT_EQ(parseServerAddress(a.text, host, port, secure), a.ok) << a.text;
        if (!a.ok) continue;
        EXPECT_EQ(secure, a.secure) << a.text;
        EXPECT_EQ(host, a.host) << a.text;
        // The form without the flag never takes a secure address for a plain one.
        EXPECT_EQ(parseServerAddress(a.text, host, port), !a.secure) << a.text;
    }
}

TEST(RelayTls, UnusableFilesExitTwoNamingTheOptionAndNeverShowTheKey) {
    Site site;
    const Certificate tls(site.base);
    // Nothing is created at this path, so it serves both as a missing file and as a missing web
    // root.
    const std::string missing = (site.base / "missing.pem").string();
    // `named` is the option the output has to mention, so that whoever starts the relay learns
    // which one to correct.
    struct Refused {
        std::vector<std::string> args;
        std::string named;
    };
    // Where two files do not fit together the blame is fixed: a key that does not belong to the
    // certificate is reported under --tls-key. With half a pair the option that was given is
    // named, and two threads with TLS are refused under --threads.
    const std::vector<Refused> refused = {
        {{"--tls-cert", missing, "--tls-key", tls.key}, "--tls-cert"},
        {{"--tls-cert", tls.key, "--tls-key", tls.key}, "--tls-cert"},
        {{"--tls-cert", tls.cert, "--tls-key", missing}, "--tls-key"},
        {{"--tls-cert", tls.cert, "--tls-key", tls.otherKey}, "--tls-key"},
        {{"--tls-cert", tls.cert}, "--tls-cert"},
        {{"--tls-key", tls.key}, "--tls-key"},
        {{"--tls-cert", tls.cert, "--tls-key", tls.key, "--threads", "2"}, "--threads"},
        {{"--web-root", missing}, "--web-root"},
        {{"--web-root", (site.root / "index.html").string()}, "--web-root"},
    };
    std::ifstream keyFile(tls.key);
    std::string keyLine;
    // Reads the banner just to get past it. It is the same for other keys and says nothing secret,
    // so finding it in the output would prove nothing.
    std::getline(keyFile, keyLine);  // the PEM banner
    std::getline(keyFile, keyLine);  // the key's first bytes
    for (const auto& r : refused) {
        // Each run gets an app id first, so the rows hold just the options under test.
        std::vector<std::string> args = {"--app-id", "a"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const RelayRun run = runRelay(args);
        // The exit code tells a refusal at start from a relay that ran or crashed; the output is
        // added to the message because it holds the reason.
        EXPECT_EQ(run.exitCode, 2) << r.named << ": " << run.output;
        EXPECT_NE(run.output.find(r.named), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(keyLine), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace gw::relay::test

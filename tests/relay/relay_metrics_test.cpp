// The relay's metrics page against a real gallowind-relay with two event loops: a small load
// of rooms and calls and one flooder, then the page's counts and its text format.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "relay/protocol/codec.h"
#include "tests/relay/relay_fixture.h"

namespace gw::relay::test {
namespace {

// Sends a bare GET and returns the whole reply as text: status line, headers and body together.
// The exchange ends when the server closes or kWait is up, and gives an empty string when it
// cannot connect.
std::string get(uint16_t port, const std::string& path) {
    return httpExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

/// The body of a 200 answer, split into samples by "name{labels}"; empty when not a 200.
struct Page {
    std::string body;
    std::map<std::string, double> samples;
    // A key that is not on the page reads as -1 and is not inserted. So a check for 0 or for at
    // least 0 also proves that the sample is present.
    double operator[](const std::string& key) const {
        auto it = samples.find(key);
        return it == samples.end() ? -1 : it->second;
    }
};

// An answer without status 200, or without the blank line that ends the headers, gives a Page with
// an empty body and no samples. Callers take that as not answered.
Page metricsOf(uint16_t port) {
    Page page;
    const std::string reply = get(port, "/metrics");
    const auto start = reply.find("\r\n\r\n");
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // reply begins without scanning the rest.
    if (reply.rfind("HTTP/1.1 200", 0) != 0 || start == std::string::npos) return page;
    page.body = reply.substr(start + 4);
    std::istringstream lines(page.body);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The value follows the last space: "gallowind_relay_rooms 2" gives the key
        // "gallowind_relay_rooms" and 2.0. Labels stay in the key as printed, so a lookup must
        // spell them the same way.
        const auto space = line.rfind(' ');
        page.samples[line.substr(0, space)] = std::stod(line.substr(space + 1));
    }
    return page;
}

// With --metrics-port 0 the test cannot know the port beforehand, so it is read from the relay's
// printed line. The number ends at the first non-digit; 0 means the line was not found.
uint16_t metricsPortOf(const RelayProcess& relay) {
    const std::string marker = "gallowind-relay metrics on http://127.0.0.1:";
    const std::string out = relay.output();
    const auto at = out.find(marker);
    if (at == std::string::npos) return 0;
    return uint16_t(std::stoi(out.substr(at + marker.size())));
}

// The guest joins only after the master is inside, since joining a room that does not exist yet
// fails. A failed ASSERT leaves this helper only, and the calling test runs on.
void makeRoom(const std::string& name, TestClient& master, TestClient& guest) {
    ASSERT_TRUE(master.client.createRoom(name, RoomOptions{}));
    ASSERT_TRUE(pumpUntil({&master}, [&] { return master.client.inRoom(); }));
    ASSERT_TRUE(guest.client.joinRoom(name));
    ASSERT_TRUE(pumpUntil({&master, &guest}, [&] { return guest.client.inRoom(); }));
}

TEST(RelayMetrics, ThePageCountsRoomsCallsAndAFlooderOverTwoLoopsAndParses) {
    RelayProcess relay({"--threads", "2", "--metrics-port", "0"});
    const uint16_t port = metricsPortOf(relay);
    ASSERT_NE(port, 0) << relay.output();

    TestClient a, b, c, d;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    ASSERT_TRUE(connectReady(c, relay.port(), "u-c", "cleo"));
    ASSERT_TRUE(connectReady(d, relay.port(), "u-d", "dora"));
    makeRoom("Friends ONE", a, b);
    makeRoom("Friends TWO", c, d);
    constexpr int kCalls = 10;
    for (int i = 0; i < kCalls; ++i) {
        // A room of two has one other player, so each call is delivered once. Ten calls in each of
        // two rooms make 20 messages in and 20 deliveries out, the base of the bounds below.
        a.client.raiseCall(Target::ToOthers, "DeckeAufMemory", {int32_t(i)});
        c.client.raiseCall(Target::ToOthers, "DeckeAufMemory", {int32_t(i)});
    }
    ASSERT_TRUE(pumpUntil({&a, &b, &c, &d}, [&] {
        return b.calls().size() == kCalls && d.calls().size() == kCalls;
    }));

    {
        // The flooder has its own block so that its socket object is destroyed before the gauges
        // are polled for the four remaining clients.
        RawSocket flooder(relay.port());
        ASSERT_TRUE(flooder.handshake());
        flooder.sendFrame(frameOf({Hello{kProtocolVersion, kAppId, "test", "u-flood", "f"}}));
        // 2000 messages go far beyond the burst of 400. A failed send ends the loop, as the relay
        // may have closed the connection by then; the goodbye is still read afterwards.
        for (int i = 0; i < 2000; ++i)
            if (!flooder.sendFrame(frameOf({SetNickname{"n" + std::to_string(i)}}))) break;
        const auto reason = flooder.readGoodbye();
        ASSERT_TRUE(reason.has_value());
        EXPECT_EQ(*reason, "too many messages");
    }

    // Gauges follow within a tick of the loops; wait for them while the clients stay awake.
    Page page;
    // Set one second back so that the first check scrapes at once instead of waiting out the 50 ms
    // gap.
    auto lastAsk = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const bool settled = pumpUntil({&a, &b, &c, &d}, [&] {
        // The condition runs on every round of pumping, and a scrape blocks until the reply is
        // complete. One scrape per 50 ms leaves time to pump the clients in between.
        if (std::chrono::steady_clock::now() - lastAsk < std::chrono::milliseconds(50))
            return false;
        lastAsk = std::chrono::steady_clock::now();
        page = metricsOf(port);
        // The four values must hold on one and the same page: a, b, c and d connected, their two
        // rooms, and the flooder already counted as cut off.
        return page["gallowind_relay_connections"] == 4 && page["gallowind_relay_rooms"] == 2 &&
               page["gallowind_relay_players_online"] == 4 &&
               page["gallowind_relay_cut_offs_total{reason=\"flood_messages\"}"] == 1;
    });
    ASSERT_TRUE(settled) << page.body;

    // The total keeps the flooder after the gauge has dropped it: 4 clients + 1 flooder = 5.
    EXPECT_GE(page["gallowind_relay_connections_total"], 5) << page.body;
    EXPECT_EQ(page["gallowind_relay_rooms"], 2);
    EXPECT_EQ(page["gallowind_relay_players_online"], 4);
    // Each call is a message in and one delivery out; the flooder spent its burst of 400.
    EXPECT_GE(page["gallowind_relay_messages_in_total"], 2 * kCalls + 400);
    EXPECT_GE(page["gallowind_relay_deliveries_out_total"], 2 * kCalls);
    // These reasons must be printed even though nothing was cut off for them; a missing sample
    // would read -1 and fail the comparison with 0.
    for (const char* quiet : {"flood_bytes", "bad_message", "protocol", "silent", "not_reading"})
        EXPECT_EQ(page["gallowind_relay_cut_offs_total{reason=\"" + std::string(quiet) + "\"}"], 0)
            << quiet;
    // --threads 2 gives loops 0 and 1. Both bounds below reject the -1 of a missing sample, so
    // each loop has to report its own pair.
    for (const char* loop : {"0", "1"}) {
        const std::string label = std::string("{loop=\"") + loop + "\"}";
        EXPECT_GE(page["gallowind_relay_loop_delay_seconds" + label], 0) << label;
        EXPECT_GT(page["gallowind_relay_memory_budget_used_bytes" + label], -1) << label;
    }
    EXPECT_GT(page["gallowind_relay_resident_memory_bytes"], 1 << 20);

    // Every line is a HELP, a TYPE or a sample; every sample's family was typed first.
    const std::regex help(R"(# HELP [a-z_]+ .+)");
    const std::regex type(R"(# TYPE ([a-z_]+) (counter|gauge))");
    // Accepts at most one label, as in gallowind_relay_cut_offs_total{reason="silent"} 0, and
    // captures the family name without it. A value such as NaN does not match.
    const std::regex sample(R"(([a-z_]+)(\{[a-z_]+="[a-z0-9_]+"\})? -?[0-9.e+-]+)");
    std::set<std::string> typed;
    std::istringstream lines(page.body);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        // TYPE lines are tried first because they fill the set that later samples are looked up
        // in. Whatever is neither TYPE nor sample must be HELP, so a blank line fails too.
        if (std::regex_match(line, m, type))
            typed.insert(m[1]);
        else if (std::regex_match(line, m, sample))
            EXPECT_TRUE(typed.contains(m[1])) << line;
        else
            EXPECT_TRUE(std::regex_match(line, help)) << line;
    }
    // getline drops line ends, so the loop cannot tell whether the last line had one; it is
    // checked here.
    EXPECT_EQ(page.body.back(), '\n');
}

TEST(RelayMetrics, OnlyGetMetricsIsAnsweredAndAnOversizedRequestIsNot) {
    RelayProcess relay({"--metrics-port", "0"});
    const uint16_t port = metricsPortOf(relay);
    ASSERT_NE(port, 0) << relay.output();

    EXPECT_EQ(get(port, "/").rfind("HTTP/1.1 404", 0), 0u);
    // A path that merely begins with /metrics must not be taken for the page.
    EXPECT_EQ(get(port, "/metrics/../etc").rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_EQ(
        httpExchange(port, "POST /metrics HTTP/1.1\r\nHost: x\r\n\r\n").rfind("HTTP/1.1 405", 0),
        0u);
    // The padding makes one header of 64 KiB. Only the absence of a 200 is checked, so an error
    // answer and a plain close both pass.
    const std::string huge =
        "GET /metrics HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(64 * 1024, 'a') + "\r\n\r\n";
    EXPECT_EQ(httpExchange(port, huge).find("HTTP/1.1 200"), std::string::npos);
    // The page still answers after all that.
    EXPECT_FALSE(metricsOf(port).body.empty());
}

TEST(RelayMetrics, IdleAndSlowSocketsCannotKeepScrapersFromThePage) {
    RelayProcess relay({"--metrics-port", "0"});
    const uint16_t port = metricsPortOf(relay);
    ASSERT_NE(port, 0) << relay.output();
    // Sockets that say nothing, or start a request and never end it, more than the page has
    // places for; another one comes before every scrape.
    std::vector<std::unique_ptr<RawSocket>> holders;
    // The size is taken after adding, so the 2nd, 4th and later even sockets send half a request
    // line and the others stay silent. The vector keeps them open until the test ends.
    const auto hold = [&] {
        holders.push_back(std::make_unique<RawSocket>(port));
        if (holders.size() % 2 == 0) holders.back()->sendRaw("GET /metr");
    };
    // 40 sockets are held before the first scrape and one more is added before each, so the last
    // scrape competes with 80.
    for (int i = 0; i < 40; ++i) hold();
    int answered = 0;
    for (int i = 0; i < 40; ++i) {
        hold();
        answered += metricsOf(port).samples.empty() ? 0 : 1;
    }
    EXPECT_EQ(answered, 40);
}

}  // namespace
}  // namespace gw::relay::test

// The rooms' share of the memory budget in-process: hostile rooms fill it, and an honest
// room still keeps every call of a normal match.
#include <gtest/gtest.h>

#include "tests/relay/service_fixture.h"

namespace gw::relay::test {
namespace {

/// No rate limit gets in the way of filling buffers without moving the clock.
ServerOptions unlimited(size_t memoryMb) {
    ServerOptions o = Relay::defaults();
    o.maxMemoryBytes = memoryMb << 20;
    o.maxBytesPerSecond = o.byteBurst = 1e12;
    o.maxMessagesPerSecond = o.messageBurst = 1e9;
    o.maxRooms = 100000;
    return o;
}

struct HostileCase {
    const char* what;
    size_t memoryMb;
    int rooms;
    bool creatorsLeave;  ///< the rooms keep their players inactive for 300 s
};

class BudgetShares : public ::testing::TestWithParam<HostileCase> {};

TEST_P(BudgetShares, AnHonestRoomKeepsEveryCallOfANormalMatchAfterHostileRoomsFilledTheBuffers) {
    const HostileCase& hostile = GetParam();
    Relay r(unlimited(hostile.memoryMb));
    const std::vector<Value> big{std::string(4000, 'x')};  // 4 KB a call
    RoomOptions kept;
    kept.playerTtlMs = 300000;
    std::vector<Relay::Client> attackers;
    for (int i = 0; i < hostile.rooms; ++i) {
        auto c = r.createRoom("u-x" + std::to_string(i), "Friends X" + std::to_string(i), kept);
        for (int call = 0; call < 270; ++call)  // past the room's own 1 MiB
            r.send(c, {RaiseCall{Target::ToOthersBuffered, "X", big}});
        if (hostile.creatorsLeave) r.service.disconnected(c.id, r.now);
        attackers.push_back(c);
    }
    const MemoryBudget& budget = r.service.budget();
    // What is left would not hold a normal match.
    EXPECT_GT(budget.buffered() + 130000, budget.bufferShare());

    // A normal 30-minute match: 4,538 via-server calls, about 130 KB.
    auto host = r.createRoom("u-h", "Friends HONEST");
    auto guest = r.connect("u-g");
    r.send(guest, {JoinRoom{"Friends HONEST"}});
    for (int32_t i = 0; i < 4538; ++i)
        r.send(i % 2 ? host : guest,
               {RaiseCall{Target::ToAllViaServerBuffered, "ReduceTimer", {i, i % 2}}});
    EXPECT_TRUE(host.peer->all<OperationFailed>().empty()) << hostile.what;
    EXPECT_TRUE(guest.peer->all<OperationFailed>().empty()) << hostile.what;
    const Room* honest = r.service.rooms().find("Friends HONEST");
    ASSERT_NE(honest, nullptr);
    EXPECT_EQ(honest->buffered().size(), 4538u) << hostile.what;
    EXPECT_LE(budget.buffered(), budget.bufferShare());

    // The attackers still in their rooms heard that theirs were emptied, and a room above its
    // fair part cannot grow again while the share is used up.
    if (!hostile.creatorsLeave) {
        int told = 0;
        for (const auto& a : attackers) told += a.peer->all<RoomBufferCleared>().empty() ? 0 : 1;
        EXPECT_GT(told, 0) << hostile.what;
        const auto& a = attackers.front();
        for (int call = 0; call < 300 && a.peer->all<OperationFailed>().size() < 2; ++call)
            r.send(a, {RaiseCall{Target::ToOthersBuffered, "X", big}});
        ASSERT_NE(a.peer->last<OperationFailed>(), nullptr);
        EXPECT_EQ(a.peer->last<OperationFailed>()->code, ErrorCode::RoomBufferFull);
        EXPECT_EQ(honest->buffered().size(), 4538u) << "the honest room kept its calls";
    }
    for (const auto& a : attackers) EXPECT_FALSE(a.peer->closed) << hostile.what;
}

INSTANTIATE_TEST_SUITE_P(
    RelayBudget, BudgetShares,
    ::testing::Values(HostileCase{"30 rooms whose creators left", 64, 30, true},
                      HostileCase{"30 rooms whose creators stay", 64, 30, false},
                      HostileCase{"200 rooms, each past its fair part", 64, 200, false}),
    [](const auto& c) { return "Case" + std::to_string(c.index); });

}  // namespace
}  // namespace gw::relay::test

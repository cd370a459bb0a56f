// Decoding cost of the frames the relay reads for every message (card turns, timer ticks,
// pings) and of those a client reads (relayed calls, a buffered replay, a room list page).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "relay/protocol/codec.h"

namespace {

using namespace gw::relay;

std::string clientFrame(const std::vector<ClientMessage>& messages) {
    std::string frame;
    for (const auto& m : messages) encode(m, frame);
    return frame;
}

std::string serverFrame(const std::vector<ServerMessage>& messages) {
    std::string frame;
    for (const auto& m : messages) encode(m, frame);
    return frame;
}

RaiseCall cardTurn() {
    return RaiseCall{Target::ToAllViaServerBuffered,
                     "DeckeAufMemory",
                     {int32_t(17), int32_t(1), int32_t(42), int32_t(311)}};
}

// The match state a device sends when another one resynchronises: 15 arguments, 8 texts.
RaiseCall syncData() {
    std::vector<Value> args = {int32_t(1),
                               int32_t(42),
                               int32_t(40),
                               int32_t(2),
                               int32_t(17),
                               std::string("0|1|2|5|7|9|12|13|14|20|21|22|"),
                               std::string("900|600|"),
                               std::string("00"),
                               std::string("3|-1|-1|"),
                               int32_t(311),
                               int32_t(1),
                               int32_t(309),
                               std::string("3|"),
                               std::string("43|"),
                               std::string("1|")};
    return RaiseCall{Target::ToOthers, "GetSyncData", std::move(args)};
}

void decodeClient(benchmark::State& state, const std::string& frame, size_t messages) {
    for (auto _ : state) {
        auto decoded = decodeClientFrame(frame);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * messages));
    state.SetBytesProcessed(int64_t(state.iterations() * frame.size()));
}

void decodeServer(benchmark::State& state, const std::string& frame, size_t messages) {
    for (auto _ : state) {
        auto decoded = decodeServerFrame(frame);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * messages));
    state.SetBytesProcessed(int64_t(state.iterations() * frame.size()));
}

// ---- What the relay reads ----

void BM_DecodeClient_CardTurn(benchmark::State& state) {
    decodeClient(state, clientFrame({cardTurn()}), 1);
}
BENCHMARK(BM_DecodeClient_CardTurn);

void BM_DecodeClient_Ping(benchmark::State& state) {
    decodeClient(state, clientFrame({Ping{1234567}}), 1);
}
BENCHMARK(BM_DecodeClient_Ping);

// A turn driver's frame: a timer tick, a ping and three card requests sent together.
void BM_DecodeClient_BusyFrame(benchmark::State& state) {
    const std::vector<ClientMessage> messages = {
        RaiseCall{Target::ToAllViaServerBuffered, "ReduceTimer", {int32_t(311), int32_t(1)}},
        Ping{1234567}, cardTurn(), cardTurn(), cardTurn()};
    decodeClient(state, clientFrame(messages), messages.size());
}
BENCHMARK(BM_DecodeClient_BusyFrame);

void BM_DecodeClient_SyncData(benchmark::State& state) {
    decodeClient(state, clientFrame({syncData()}), 1);
}
BENCHMARK(BM_DecodeClient_SyncData);

void BM_DecodeClient_CreateRoom(benchmark::State& state) {
    RoomOptions options;
    options.properties = {{"gameMode", int32_t(1)}, {"appVersion", std::string("0.1.0")}};
    options.lobbyProperties = {"gameMode"};
    decodeClient(state, clientFrame({CreateRoom{"Friends HTLAX", options}}), 1);
}
BENCHMARK(BM_DecodeClient_CreateRoom);

// ---- What a client reads ----

void BM_DecodeServer_RemoteCall(benchmark::State& state) {
    const RaiseCall c = cardTurn();
    decodeServer(state, serverFrame({RemoteCall{2, c.target, 42, c.name, c.args}}), 1);
}
BENCHMARK(BM_DecodeServer_RemoteCall);

// A joiner's replay: 100 buffered calls in one frame.
void BM_DecodeServer_BufferedReplay(benchmark::State& state) {
    std::vector<ServerMessage> messages;
    const RaiseCall c = cardTurn();
    for (uint32_t i = 1; i <= 100; ++i)
        messages.emplace_back(RemoteCall{1 + int(i % 2), c.target, i, c.name, c.args});
    decodeServer(state, serverFrame(messages), messages.size());
}
BENCHMARK(BM_DecodeServer_BufferedReplay);

// One page of the lobby's room list: 64 rooms with their lobby property.
void BM_DecodeServer_RoomListPage(benchmark::State& state) {
    RoomList list{true, {}};
    for (int i = 0; i < 64; ++i)
        list.rooms.push_back(
            {"Random " + std::to_string(10000 + i), 1, 2, true, false, {{"gameMode", int32_t(0)}}});
    decodeServer(state, serverFrame({list}), 1);
}
BENCHMARK(BM_DecodeServer_RoomListPage);

}  // namespace

// talvexd's lobby: a login at the interactive hash cost beside one crypto_pwhash_str of the same cost, in one run
// (the login should cost at most 1.2 times the hash alone: the hash is the login's work); and a game list of 200
// games over loopback, its time to the last answer as p50 and p99.

#include "host/talvex/wire/TalvexLobbyWire.h"
#include "talvexd/core/TalvexLobbyServer.h"
#include "talvexd/core/TalvexWorldServer.h"
#include "tests/support/TalvexLoopbackClient.h"
#include "tests/support/TalvexServerRig.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Hands the framed bytes straight to the server with no socket between, so a timer around this
// call covers the server's own handling of the request.
void Frame(TalvexWorldServer& server, int connection, uint16_t kind, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes;
    AppendFrame(bytes, kind, 0, payload.data(), payload.size());
    server.Receive(connection, bytes.data(), bytes.size());
}

// A zeroed record of the size the layout gives for this type, which must therefore be a type that
// has one. The session key is written only where the type has a place for it; a negative offset
// means it has none.
std::vector<uint8_t> Record(int32_t type, const std::string& key)
{
    std::vector<uint8_t> record(FindLobbyRequestLayout(type)->mSize, 0);
    record[0] = 'm';
    const int keyAt = LobbyRequestKeyOffset(type);
    if (keyAt >= 0)
    {
        WriteRecordText(record.data(), static_cast<size_t>(keyAt), kTalvexSessionKeyBytes, key.c_str());
    }
    return record;
}

std::vector<uint8_t> Account(int32_t type, const std::string& key, const char* name)
{
    std::vector<uint8_t> record = Record(type, key);
    // Name and password are two neighbouring 32-byte fields whose start depends on the request: 44
    // and 76 when registering, 38 and 70 when logging in.
    const size_t at = type == TalvexRequestAccountRegister ? 44 : 38;
    WriteRecordText(record.data(), at, 32, name);
    WriteRecordText(record.data(), at + 32, 32, "bench-password");
    return record;
}

// A connection's session key from the answers in its outbox, which it empties.
std::string TakeKey(TalvexWorldServer& server, int connection)
{
    std::string key;
    std::vector<uint8_t>* outbox = server.Outbox(connection);
    FrameReader reader;
    reader.Append(outbox->data(), outbox->size());
    TalvexFrame frame;
    while (reader.Next(frame) == FrameReadResult::Frame)
    {
        // Other answers, such as the one to the hello, are passed over. The key is text starting
        // at byte 28 of the payload; without a session answer the result stays empty.
        if (frame.mKind == kTalvexLobbyAnswerKinds + TalvexRequestCreateSession)
        {
            key = reinterpret_cast<const char*>(frame.mPayload.data() + 28);
        }
    }
    // Emptied so that the next call on this connection does not read the same answers again.
    outbox->clear();
    return key;
}

// Opens a connection and takes it through hello and session creation, the steps a login needs
// first. The key goes out through the reference, replacing the previous one; the caller closes the
// connection.
int Greeted(TalvexWorldServer& server, std::string& key)
{
    const int connection = server.Open();
    std::vector<uint8_t> hello;
    EncodeHello(hello, WireHello{});
    Frame(server, connection, TalvexKindHello, hello);
    Frame(server, connection, kTalvexLobbyRequestKinds + TalvexRequestCreateSession,
          Record(TalvexRequestCreateSession, ""));
    key = TakeKey(server, connection);
    return connection;
}

void BM_LoginBesideTheHashAlone(benchmark::State& state)
{
    // Returns 1 when the library was already initialised, so only a negative value is a failure.
    if (sodium_init() < 0)
    {
        state.SkipWithError("libsodium cannot start");
        return;
    }
    TalvexWorldServerOptions worldOptions;
    worldOptions.mReport = [](const std::string&) {};
    TalvexWorldServer server(worldOptions);
    TalvexLobbyServer lobby(server, TalvexLobbyOptions{});
    std::string error;
    if (!lobby.Open(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    // The account is registered once, outside the loop, so that each timed login finds it and the
    // cost of registering stays out of the figures.
    std::string key;
    const int registering = Greeted(server, key);
    Frame(server, registering, kTalvexLobbyRequestKinds + TalvexRequestAccountRegister,
          Account(TalvexRequestAccountRegister, key, "Bench"));
    server.Close(registering);
    double login = 0.0;
    double hash = 0.0;
    for (auto _ : state)
    {
        // Each login gets a new connection and session, both made before the clock starts, so
        // login holds only the login request itself.
        const int connection = Greeted(server, key);
        auto start = std::chrono::steady_clock::now();
        Frame(server, connection, kTalvexLobbyRequestKinds + TalvexRequestAccountLogin,
              Account(TalvexRequestAccountLogin, key, "Bench"));
        login += Seconds(start);
        server.Close(connection);
        char stored[crypto_pwhash_STRBYTES];
        start = std::chrono::steady_clock::now();
        // The same 14-character password that Account sends, hashed at libsodium's interactive
        // limits. Hashing in the same iteration as the login exposes both to the same machine
        // load.
        if (crypto_pwhash_str(stored, "bench-password", 14, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        {
            state.SkipWithError("crypto_pwhash_str failed");
            return;
        }
        hash += Seconds(start);
        benchmark::DoNotOptimize(stored);
    }
    const double runs = static_cast<double>(state.iterations());
    // Means over the iterations: 8 logins taking 0.4 s together would give 1000 * 0.4 / 8 = 50 ms.
    // The benchmark's own time also includes the greeting and both halves, so the comparison is
    // read from these counters.
    state.counters["login_ms"] = 1000.0 * login / runs;
    state.counters["hash_ms"] = 1000.0 * hash / runs;
    state.counters["login_over_hash"] = hash > 0.0 ? login / hash : 0.0;
}
BENCHMARK(BM_LoginBesideTheHashAlone)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// One request and its answer: both kinds are a base plus the same type, so the type alone pairs
// them. False means the send or the wait failed; answer may be null when the payload is not
// needed.
bool Ask(TalvexLoopbackClient& client, int32_t type, const std::vector<uint8_t>& record, std::vector<uint8_t>* answer)
{
    if (!client.Send(static_cast<uint16_t>(kTalvexLobbyRequestKinds + type), record))
    {
        return false;
    }
    TalvexFrame frame;
    if (!client.ReceiveKind(static_cast<uint16_t>(kTalvexLobbyAnswerKinds + type), frame))
    {
        return false;
    }
    if (answer)
    {
        *answer = frame.mPayload;
    }
    return true;
}

void BM_GameListOfTwoHundredOverLoopback(benchmark::State& state)
{
    TalvexServerRig rig;
    TalvexLoopbackClient client(rig.Port());
    std::vector<uint8_t> answer;
    if (!rig.Started() || !client.Hello() ||
        !Ask(client, TalvexRequestCreateSession, Record(TalvexRequestCreateSession, ""), &answer))
    {
        state.SkipWithError("no lobby on loopback");
        return;
    }
    const std::string key = reinterpret_cast<const char*>(answer.data() + 28);
    if (!Ask(client, TalvexRequestAccountRegister, Account(TalvexRequestAccountRegister, key, "Host"), nullptr) ||
        !Ask(client, TalvexRequestAccountLogin, Account(TalvexRequestAccountLogin, key, "Host"), nullptr))
    {
        state.SkipWithError("no login");
        return;
    }
    for (int i = 0; i < 200; ++i)
    {
        std::vector<uint8_t> create = Record(TalvexRequestCreateGame, key);
        WriteRecordText(create.data(), 56, 64, ("Game " + std::to_string(i)).c_str());
        if (!Ask(client, TalvexRequestCreateGame, create, &answer))
        {
            state.SkipWithError("no game");
            return;
        }
        std::vector<uint8_t> update = Record(TalvexRequestUpdateGameWorld, key);
        // The four bytes at offset 28 of the creation answer tie the update to the game just made.
        // They are copied bytewise, since a byte buffer promises no alignment for a wider read.
        std::memcpy(update.data() + 20, answer.data() + 28, 4);
        WriteRecordText(update.data(), 28, 64, ("Game " + std::to_string(i)).c_str());
        WriteRecordText(update.data(), 92, 255, "mode=dm;time=10;score=25");
        // Sent without waiting for an answer. The next request follows on the same connection, so
        // it reaches the server after this one.
        client.Send(kTalvexLobbyRequestKinds + TalvexRequestUpdateGameWorld, update);
    }
    std::vector<double> times;
    for (auto _ : state)
    {
        std::vector<uint8_t> list = Record(TalvexRequestGetGameList, key);
        list[24] = 255;
        const auto start = std::chrono::steady_clock::now();
        client.Send(kTalvexLobbyRequestKinds + TalvexRequestGetGameList, list);
        int items = 0;
        TalvexFrame frame;
        // Each game comes as a frame of its own, so the clock stops after the 200th. A failed
        // receive ends the loop early, and the short count then stops the benchmark before any
        // percentile is reported.
        while (items < 200 && client.ReceiveKind(kTalvexLobbyAnswerKinds + TalvexRequestGetGameList, frame))
        {
            ++items;
        }
        times.push_back(Seconds(start));
        if (items != 200)
        {
            state.SkipWithError("the list came short");
            return;
        }
    }
    // The percentiles are picked by index from the sorted times: with 200 runs, p50 is entry 100
    // and p99 entry 198, the second slowest.
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = 1000.0 * times[times.size() / 2];
    state.counters["p99_ms"] = 1000.0 * times[std::min(times.size() - 1, times.size() * 99 / 100)];
}
BENCHMARK(BM_GameListOfTwoHundredOverLoopback)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

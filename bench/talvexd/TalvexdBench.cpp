// talvexd's message relay beside its floor, in one run: eight members of a world each send 64-byte messages to all
// (so each message is delivered seven times), the server on a thread of its own; then the same bytes go the same
// way through a plain loopback echo that forwards what each socket sends to the seven others and checks nothing.
// The counters give the server's deliveries per second and its time over the echo's (the floor).

#include "tests/support/TalvexLoopbackClient.h"
#include "tests/support/TalvexServerRig.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kMembers = 8;
constexpr int kRounds = 32; // messages each member sends per measured batch
constexpr size_t kMessageBytes = 64;

std::vector<uint8_t> MessageFrame()
{
    std::vector<uint8_t> payload;
    EncodeSendMessage(payload, WireSendMessage{kTalvexToAll, 1, 64, std::vector<uint8_t>(kMessageBytes, 0x5A)});
    std::vector<uint8_t> frame;
    AppendFrame(frame, TalvexKindSendMessage, 0, payload.data(), payload.size());
    return frame;
}

// Every member sends its batch, then each reads until it has the others' messages; the seconds it took.
double RunBatch(std::vector<std::unique_ptr<TalvexLoopbackClient>>& members, const std::vector<uint8_t>& batch)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto& member : members)
    {
        member->SendRaw(batch);
    }
    for (auto& member : members)
    {
        TalvexFrame frame;
        for (int got = 0; got < (kMembers - 1) * kRounds; ++got)
        {
            if (!member->Receive(frame, 5000))
            {
                std::abort(); // a lost delivery would make the figure a lie
            }
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor: forwards every byte a socket sends to the other sockets, on a thread of its own.
class LoopbackEcho
{
public:
    LoopbackEcho()
    {
        mListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(mListener, kMembers);
        socklen_t length = sizeof address;
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    ~LoopbackEcho()
    {
        mStop = true;
        if (mThread.joinable())
        {
            mThread.join();
        }
        for (int fd : mPeers)
        {
            close(fd);
        }
        close(mListener);
    }
    uint16_t Port() const { return mPort; }
    void Start()
    {
        for (int i = 0; i < kMembers; ++i)
        {
            const int fd = accept(mListener, nullptr, nullptr);
            // As the server's own sockets: no waiting to gather small writes.
            const int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            mPeers.push_back(fd);
        }
        mThread = std::thread([this] { Run(); });
    }

private:
    void Run()
    {
        std::vector<pollfd> fds;
        for (int fd : mPeers)
        {
            fds.push_back({fd, POLLIN, 0});
        }
        uint8_t buffer[65536];
        while (!mStop)
        {
            if (poll(fds.data(), fds.size(), 50) <= 0)
            {
                continue;
            }
            for (size_t i = 0; i < fds.size(); ++i)
            {
                if (!(fds[i].revents & POLLIN))
                {
                    continue;
                }
                const ssize_t got = recv(fds[i].fd, buffer, sizeof buffer, 0);
                for (size_t j = 0; got > 0 && j < fds.size(); ++j)
                {
                    if (j != i)
                    {
                        send(fds[j].fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL);
                    }
                }
            }
        }
    }

    int mListener = -1;
    uint16_t mPort = 0;
    std::vector<int> mPeers;
    std::thread mThread;
    std::atomic<bool> mStop{false};
};

void MessagesToAllBesideALoopbackEcho(benchmark::State& state)
{
    std::vector<uint8_t> batch;
    const std::vector<uint8_t> frame = MessageFrame();
    for (int i = 0; i < kRounds; ++i)
    {
        batch.insert(batch.end(), frame.begin(), frame.end());
    }

    TalvexServerRig server;
    std::vector<std::unique_ptr<TalvexLoopbackClient>> members;
    WireJoinWorld join;
    join.mWorldId = 7;
    for (int i = 0; i < kMembers; ++i)
    {
        members.push_back(std::make_unique<TalvexLoopbackClient>(server.Port()));
        WireJoinAnswer answer;
        if (!members.back()->Hello() || !members.back()->JoinWorld(join, answer) || answer.mStatus != 0)
        {
            state.SkipWithError("the members could not join");
            return;
        }
    }
    // The joins' notices first, so that each batch reads only its messages.
    for (auto& member : members)
    {
        TalvexFrame notice;
        while (member->Receive(notice, 100))
        {
        }
    }

    LoopbackEcho echo;
    std::vector<std::unique_ptr<TalvexLoopbackClient>> peers;
    for (int i = 0; i < kMembers; ++i)
    {
        peers.push_back(std::make_unique<TalvexLoopbackClient>(echo.Port()));
    }
    echo.Start();

    double serverSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state)
    {
        serverSeconds += RunBatch(members, batch);
        floorSeconds += RunBatch(peers, batch);
    }
    const double deliveries = static_cast<double>(state.iterations()) * kMembers * (kMembers - 1) * kRounds;
    state.counters["deliveries_per_s"] = deliveries / serverSeconds;
    state.counters["floor_deliveries_per_s"] = deliveries / floorSeconds;
    state.counters["time_over_floor"] = serverSeconds / floorSeconds;
}
BENCHMARK(MessagesToAllBesideALoopbackEcho)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

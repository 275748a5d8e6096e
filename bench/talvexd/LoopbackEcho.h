/*
 * Relays bytes between loopback sockets as a baseline for the server benchmarks. The constructor
 * already listens, so peers connect to Port() first; Start then accepts them and launches the
 * thread that runs Run, after which CpuClock is valid. The peer list is complete before the thread
 * starts and is not changed while it runs, so only the stop flag is shared atomically.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// The floor of talvexd's benchmarks: a loopback server that forwards every byte a socket sends to the other sockets,
// on a thread of its own, checking nothing. Start accepts the peers, which connect first.
class LoopbackEcho
{
public:
    explicit LoopbackEcho(int peers) : mPeerCount(peers)
    {
        mListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at zero, so the system picks a free one, which getsockname reads back.
        // The backlog of mPeerCount lets the peers connect before Start accepts them.
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(mListener, mPeerCount);
        socklen_t length = sizeof address;
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    ~LoopbackEcho()
    {
        // The thread is joined before the sockets close, since it polls and reads them until it
        // sees the flag. It is not joinable if Start never ran.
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
        // Blocks until mPeerCount peers have connected.
        for (int i = 0; i < mPeerCount; ++i)
        {
            const int fd = accept(mListener, nullptr, nullptr);
            // As the server's own sockets: no waiting to gather small writes.
            const int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            mPeers.push_back(fd);
        }
        mThread = std::thread([this] { Run(); });
        pthread_getcpuclockid(mThread.native_handle(), &mClock);
    }
    // The forwarding thread's CPU clock, once started.
    clockid_t CpuClock() const { return mClock; }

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
            // The 50 ms limit lets an idle thread look at mStop again, so the destructor's join
            // does not wait for traffic.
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
                // A closed or failed read gives got <= 0 and forwards nothing.
                for (size_t j = 0; got > 0 && j < fds.size(); ++j)
                {
                    if (j != i)
                    {
                        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead
                        // of a SIGPIPE that would end the process.
                        send(fds[j].fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL);
                    }
                }
            }
        }
    }

    int mPeerCount;
    int mListener = -1;
    clockid_t mClock{};
    uint16_t mPort = 0;
    std::vector<int> mPeers;
    std::thread mThread;
    std::atomic<bool> mStop{false};
};

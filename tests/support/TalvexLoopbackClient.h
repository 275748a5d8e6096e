#pragma once

#include "host/talvex/wire/TalvexFrame.h"
#include "host/talvex/wire/TalvexMessages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

// A raw TCP client of talvexd on loopback for the tests: it speaks frames as the client library would, or any bytes
// at all, as a spoofing peer would. Waits are bounded, so a server that does not answer fails the test.
class TalvexLoopbackClient
{
public:
    explicit TalvexLoopbackClient(uint16_t port)
    {
        mFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        mConnected = connect(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TalvexLoopbackClient()
    {
        if (mFd >= 0)
        {
            close(mFd);
        }
    }
    TalvexLoopbackClient(const TalvexLoopbackClient&) = delete;
    TalvexLoopbackClient& operator=(const TalvexLoopbackClient&) = delete;

    bool Connected() const { return mConnected; }

    bool SendRaw(const std::vector<uint8_t>& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            const ssize_t put = send(mFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
            {
                return false;
            }
            sent += static_cast<size_t>(put);
        }
        return true;
    }

    bool Send(uint16_t kind, const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> bytes;
        AppendFrame(bytes, kind, 0, payload.data(), payload.size());
        return SendRaw(bytes);
    }

    // The next frame, waiting at most the time given; false on a time-out or when the server closed the connection
    // (Closed() then says so).
    bool Receive(TalvexFrame& frame, int timeoutMs = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            if (mReader.Next(frame) == FrameReadResult::Frame)
            {
                return true;
            }
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0)
            {
                return false;
            }
            pollfd fd{mFd, POLLIN, 0};
            if (poll(&fd, 1, left) <= 0)
            {
                return false;
            }
            uint8_t buffer[65536];
            const ssize_t got = recv(mFd, buffer, sizeof buffer, 0);
            if (got <= 0)
            {
                mClosed = true;
                return false;
            }
            mReader.Append(buffer, static_cast<size_t>(got));
        }
    }

    // Waits for the frame of a kind, passing others over.
    bool ReceiveKind(uint16_t kind, TalvexFrame& frame, int timeoutMs = 3000)
    {
        while (Receive(frame, timeoutMs))
        {
            if (frame.mKind == kind)
            {
                return true;
            }
        }
        return false;
    }

    bool Closed() const { return mClosed; }

    bool Hello()
    {
        std::vector<uint8_t> payload;
        EncodeHello(payload, WireHello{});
        TalvexFrame frame;
        return Send(TalvexKindHello, payload) && ReceiveKind(TalvexKindWelcome, frame);
    }

    bool JoinWorld(const WireJoinWorld& join, WireJoinAnswer& answer)
    {
        std::vector<uint8_t> payload;
        EncodeJoinWorld(payload, join);
        TalvexFrame frame;
        return Send(TalvexKindJoinWorld, payload) && ReceiveKind(TalvexKindJoinAnswer, frame) &&
               DecodeJoinAnswer(frame.mPayload.data(), frame.mPayload.size(), answer) == nullptr;
    }

private:
    int mFd = -1;
    bool mConnected = false;
    bool mClosed = false;
    FrameReader mReader;
};

#pragma once

#include "talvexd/core/TalvexLobbyServer.h"
#include "talvexd/core/TalvexWorldServer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The server's socket loop: one thread, one poll() over a listening TCP socket and its non-blocking connections,
// feeding TalvexWorldServer. It listens on 127.0.0.1 unless told otherwise; port 0 takes a free port, which Port()
// then gives. Run() returns after Stop(), which any thread (or a signal handler) may call.

struct TalvexServerOptions
{
    std::string mAddress = "127.0.0.1";
    uint16_t mPort = 0;
    int mMaxConnections = 1024;
    TalvexWorldServerOptions mWorld;
    TalvexLobbyOptions mLobby;
};

class TalvexServer
{
public:
    explicit TalvexServer(TalvexServerOptions options);
    ~TalvexServer();
    TalvexServer(const TalvexServer&) = delete;
    TalvexServer& operator=(const TalvexServer&) = delete;

    // Opens the lobby's accounts, binds and listens; false with the reason in Error().
    bool Start();
    uint16_t Port() const { return mPort; }
    const std::string& Error() const { return mError; }

    // One round of the loop: waits at most the time given for sockets to become ready, then serves them.
    void RunOnce(int timeoutMs);
    void Run();
    void Stop();

    TalvexWorldServer& World() { return mWorld; }
    TalvexLobbyServer& Lobby() { return *mLobby; }

private:
    void Accept();
    void ReadFrom(int fd, int connection);
    void Flush(int fd, int connection);
    void Drop(int fd);

    TalvexServerOptions mOptions;
    TalvexWorldServer mWorld;
    std::unique_ptr<TalvexLobbyServer> mLobby;
    int mListen = -1;
    int mWake[2] = {-1, -1};
    uint16_t mPort = 0;
    std::string mError;
    std::map<int, int> mConnections; // socket -> connection
};

#pragma once

#include "talvexd/core/TalvexServer.h"

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// talvexd's core on a free loopback port, its loop on a thread of its own for the rig's life, as the tests of the
// server and of the client library start it. Its lobby keeps its accounts in memory unless a database file is
// named, and hashes their passwords at libsodium's lowest cost. The server's reports are dropped unless a list is given
// to keep them in (read it only once the rig is gone: the server's thread writes it). A test program that uses it links
// talvexd_core. A benchmark that floods a world on purpose turns the per-member relay limit off.
class TalvexServerRig
{
public:
    explicit TalvexServerRig(std::set<uint32_t> openWorlds = {7}, std::vector<std::string>* reports = nullptr,
                             std::string database = ":memory:", TalvexLobbyContent content = {}, bool relayLimit = true)
    {
        TalvexServerOptions options;
        options.mLobby.mDatabase = std::move(database);
        options.mLobby.mContent = std::move(content);
        options.mLobby.mMinimumHashCost = true;
        options.mWorld.mOpenWorlds = std::move(openWorlds);
        if (!relayLimit)
        {
            options.mWorld.mRelayFramesPerSecond = 0;
        }
        options.mWorld.mReport = [reports](const std::string& text)
        {
            if (reports)
            {
                reports->push_back(text);
            }
        };
        mServer = std::make_unique<TalvexServer>(options);
        mStarted = mServer->Start();
        if (mStarted)
        {
            mThread = std::thread([this] { mServer->Run(); });
        }
    }
    ~TalvexServerRig()
    {
        if (mStarted)
        {
            mServer->Stop();
            mThread.join();
        }
    }
    TalvexServerRig(const TalvexServerRig&) = delete;
    TalvexServerRig& operator=(const TalvexServerRig&) = delete;

    bool Started() const { return mStarted; }
    uint16_t Port() const { return mServer->Port(); }

private:
    std::unique_ptr<TalvexServer> mServer;
    bool mStarted = false;
    std::thread mThread;
};

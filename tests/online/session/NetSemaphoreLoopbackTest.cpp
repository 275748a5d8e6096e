#include "online/session/NetSemaphore.h"

#include "host/talvex/TalvexSessionClient.h"
#include "online/session/NetworkSystem.h"
#include "tests/support/TalvexServerRig.h"

#include "tests/online/session/QuietNetworkSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace
{
// One console of the world: its own session component and its lock 0. Several share this process, so each acts
// with its component installed, its lock in the table and its client id in the network system.
struct LockConsole
{
    TalvexSessionClient mClient;
    NetSemaphore mLock;
    int32_t mClientId = -1;
};

class LockWorld
{
public:
    void As(LockConsole& console, const std::function<void()>& work)
    {
        NetSemaphore::Table().Clear(true);
        NetSemaphore::Table().Add(&console.mLock);
        mSystem.mLocalClientId = console.mClientId;
        TalvexSessionLibrary* previous = TalvexSetSessionLibrary(&console.mClient);
        work();
        TalvexSetSessionLibrary(previous);
    }

    void Join(LockConsole& console, uint16_t port)
    {
        As(console,
           [&]
           {
               TalvexSessionInitParams init{};
               TalvexSessionInitialize(&init);
               NetSemaphore::ResetClass();
               ASSERT_TRUE(NetSemaphore::RegisterClass(NetFieldPolicy{}));
               TalvexSessionConnectParams params{};
               params.mServer.mAddressKind = 3;
               std::strcpy(params.mServer.mHost, "127.0.0.1");
               params.mServer.mPort = port;
               params.mServer.mWorldId = 7;
               int32_t connection = -1;
               ASSERT_EQ(TalvexSessionConnect(&params, &connection), 0);
               TalvexSessionJoinParams join{};
               join.mConnection = connection;
               ASSERT_EQ(TalvexSessionJoinWorld(&join), 0);
               ASSERT_EQ(TalvexSessionGetLocalClientId(connection, &console.mClientId), 0);
           });
    }

    bool UpdateUntil(std::vector<LockConsole*> consoles, const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end)
        {
            for (LockConsole* console : consoles)
            {
                As(*console, [] { TalvexSessionUpdate(); });
            }
            if (done())
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    ~LockWorld()
    {
        NetSemaphore::Table().Clear(false);
        NetSemaphore::ResetClass();
    }

    QuietNetworkSystem mSystem;
};
} // namespace

TEST(NetSemaphoreLoopback, TwoConsolesAskForLockZeroAtOnceAndExactlyOneOwnsIt)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    LockWorld world;
    LockConsole host, b, c;
    for (LockConsole* console : {&host, &b, &c})
    {
        world.Join(*console, server.Port());
    }
    world.As(host, [&] { ASSERT_TRUE(host.mLock.Create(0, "GLOBAL")); });
    ASSERT_TRUE(world.UpdateUntil({&host, &b, &c}, [&] { return b.mLock.mHandle > 0 && c.mLock.mHandle > 0; }));
    world.As(b, [&] { EXPECT_TRUE(b.mLock.Acquire()); });
    world.As(c, [&] { EXPECT_TRUE(c.mLock.Acquire()); });
    ASSERT_TRUE(world.UpdateUntil({&host, &b, &c}, [&] { return !b.mLock.mAcquiring && !c.mLock.mAcquiring; }));
    EXPECT_NE(b.mLock.IsOwned(), c.mLock.IsOwned());
    EXPECT_FALSE(host.mLock.IsOwned());
    EXPECT_EQ(host.mLock.mOwner, b.mLock.IsOwned() ? b.mClientId : c.mClientId);

    LockConsole& winner = b.mLock.IsOwned() ? b : c;
    LockConsole& loser = b.mLock.IsOwned() ? c : b;
    world.As(winner, [&] { EXPECT_TRUE(winner.mLock.Release()); });
    // The loser's request may still be on its way and reach the server after the release: then it gets the lock at
    // once; otherwise the lock is free and it asks again.
    ASSERT_TRUE(world.UpdateUntil({&host, &b, &c}, [&] { return loser.mLock.mOwner != winner.mClientId; }));
    if (!loser.mLock.IsOwned())
    {
        EXPECT_EQ(loser.mLock.mOwner, -1);
        world.As(loser, [&] { EXPECT_TRUE(loser.mLock.Acquire()); });
    }
    ASSERT_TRUE(world.UpdateUntil({&host, &b, &c}, [&] { return loser.mLock.IsOwned(); }));
    EXPECT_FALSE(winner.mLock.IsOwned());
    EXPECT_EQ(host.mLock.mOwner, loser.mClientId);
    // The consoles' components go before their locks: the winner's lock has nothing left to release through.
    loser.mLock.mOwned = false;
}

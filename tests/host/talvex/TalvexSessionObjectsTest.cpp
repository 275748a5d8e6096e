#include "host/talvex/TalvexSessionClient.h"

#include "tests/support/TalvexServerRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Lines = std::vector<std::string>;

namespace
{
// The class callbacks carry no user word: whichever console's update runs writes into the log.
Lines gLog;
TalvexSessionClient* gReading = nullptr;

int32_t OnCreated(int32_t client, int32_t handle)
{
    TalvexObjectInfo* info = nullptr;
    const bool found = gReading && gReading->GetObjectInfo(handle, &info) == kTalvexOk;
    int32_t value = 0;
    if (found)
    {
        std::memcpy(&value, info->mRecord, 4);
    }
    gLog.push_back("created " + std::to_string(handle) + " by " + std::to_string(client) + " value " +
                   std::to_string(value));
    return 0;
}

int32_t OnChanged(int32_t client, int32_t handle, int32_t field)
{
    gLog.push_back("changed " + std::to_string(handle) + " field " + std::to_string(field) + " client " +
                   std::to_string(client));
    return 0;
}

int32_t OnDestroyed(int32_t client, int32_t handle)
{
    TalvexObjectInfo* info = nullptr;
    const bool found = gReading && gReading->GetObjectInfo(handle, &info) == kTalvexOk;
    gLog.push_back("destroyed " + std::to_string(handle) + " by " + std::to_string(client) +
                   (found ? " (still readable)" : ""));
    return 0;
}

struct ObjectConsole
{
    TalvexSessionClient mClient;
    int32_t mConnection = -1;
    int32_t mClass = -1;

    ObjectConsole(uint16_t port)
    {
        TalvexSessionInitParams init{};
        mClient.Initialize(&init);
        EXPECT_EQ(mClient.BeginClassDefinition(), kTalvexOk);
        const TalvexFieldPolicy policy{0, 0, 0.0f, 0};
        int32_t field = -1;
        EXPECT_EQ(mClient.AddClassField(&field, 0, 4, 4, 1, &policy), kTalvexOk);
        EXPECT_EQ(mClient.RegisterClass(&mClass, "NetSemaphore", 4), kTalvexOk);
        EXPECT_EQ(mClient.SetClassCallbacks(mClass, OnCreated, OnChanged, OnDestroyed), kTalvexOk);
        TalvexSessionConnectParams params{};
        params.mServer.mAddressKind = 3;
        std::strcpy(params.mServer.mHost, "127.0.0.1");
        params.mServer.mPort = port;
        params.mServer.mWorldId = 7;
        params.mClientLimit = 8;
        EXPECT_EQ(mClient.Connect(&params, &mConnection), kTalvexOk);
        TalvexSessionJoinParams join{};
        join.mConnection = mConnection;
        std::strcpy(join.mWorldName, "Test");
        EXPECT_EQ(mClient.JoinWorld(&join), kTalvexOk);
    }
};

// Runs the consoles' updates, each with its client as the one the callbacks read, until the log has the lines.
bool UpdateUntil(std::vector<ObjectConsole*> consoles, size_t lines)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (gLog.size() < lines && std::chrono::steady_clock::now() < end)
    {
        for (ObjectConsole* console : consoles)
        {
            gReading = &console->mClient;
            console->mClient.Update(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    gReading = nullptr;
    return gLog.size() >= lines;
}
} // namespace

TEST(TalvexSessionObjects, AnObjectExistsAtOnceAndReachesTheOthersWithItsRecord)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    gLog.clear();
    ObjectConsole a(server.Port()), b(server.Port());
    const int32_t index = 5;
    int32_t handle = 0;
    // The fixed words are checked first: 0, 0 and 1 or nothing.
    ASSERT_EQ(TalvexSessionCreateObject(&handle, 2, 3, 0, 0, 0, 0, &index, "x", 0), kTalvexBadArgument);
    ASSERT_EQ(a.mClient.CreateObject(&handle, kTalvexOwnedByNobody, 3, 0, &index, "GLOBAL", a.mClass), kTalvexOk);
    EXPECT_EQ(handle, 1); // client 0, sequence 1
    TalvexObjectInfo* info = nullptr;
    ASSERT_EQ(a.mClient.GetObjectInfo(handle, &info), kTalvexOk);
    EXPECT_EQ(info->mOwner, -1);
    EXPECT_EQ(std::memcmp(info->mRecord, &index, 4), 0);
    EXPECT_EQ(a.mClient.GetObjectInfo(99, &info), kTalvexBadArgument);
    ASSERT_TRUE(UpdateUntil({&a, &b}, 1));
    EXPECT_EQ(gLog, (Lines{"created 1 by 0 value 5"}));
}

TEST(TalvexSessionObjects, TwoAskAtOnceOneOwnsAndTheOtherAfterTheRelease)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    gLog.clear();
    ObjectConsole a(server.Port()), b(server.Port()), c(server.Port());
    const int32_t index = 0;
    int32_t handle = 0;
    ASSERT_EQ(a.mClient.CreateObject(&handle, kTalvexOwnedByNobody, 3, 0, &index, "GLOBAL", a.mClass), kTalvexOk);
    ASSERT_TRUE(UpdateUntil({&a, &b, &c}, 2));
    gLog.clear();
    ASSERT_EQ(b.mClient.RequestOwnership(handle), kTalvexOk);
    ASSERT_EQ(c.mClient.RequestOwnership(handle), kTalvexOk);
    // Each console hears the owner once; the loser hears it a second time, as the answer to its own request.
    ASSERT_TRUE(UpdateUntil({&a, &b, &c}, 4));
    TalvexObjectInfo* info = nullptr;
    ASSERT_EQ(c.mClient.GetObjectInfo(handle, &info), kTalvexOk);
    const int32_t owner = info->mOwner;
    EXPECT_TRUE(owner == 1 || owner == 2) << owner;
    ObjectConsole& winner = owner == 1 ? b : c;
    ObjectConsole& loser = owner == 1 ? c : b;
    gLog.clear();
    ASSERT_EQ(winner.mClient.ReleaseOwnership(handle), kTalvexOk);
    ASSERT_TRUE(UpdateUntil({&a, &b, &c}, 3));
    ASSERT_EQ(loser.mClient.RequestOwnership(handle), kTalvexOk);
    ASSERT_TRUE(UpdateUntil({&a, &b, &c}, 6));
    ASSERT_EQ(a.mClient.GetObjectInfo(handle, &info), kTalvexOk);
    EXPECT_EQ(info->mOwner, owner == 1 ? 2 : 1);
}

TEST(TalvexSessionObjects, ATransientObjectGoesWithItsCreatorAndStaysReadableInTheCallback)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    gLog.clear();
    ObjectConsole a(server.Port()), b(server.Port());
    const int32_t value = 3;
    int32_t transient = 0, lasting = 0;
    ASSERT_EQ(b.mClient.CreateObject(&transient, kTalvexOwnedByCreator, 2, 0, &value, "", b.mClass), kTalvexOk);
    ASSERT_EQ(b.mClient.CreateObject(&lasting, kTalvexOwnedByCreator, 4, 0, &value, "", b.mClass), kTalvexOk);
    ASSERT_TRUE(UpdateUntil({&a, &b}, 2));
    gLog.clear();
    ASSERT_EQ(b.mClient.LeaveWorld(b.mConnection), kTalvexOk);
    ASSERT_TRUE(UpdateUntil({&a}, 2));
    EXPECT_EQ(gLog, (Lines{"destroyed " + std::to_string(transient) + " by 1 (still readable)",
                           "changed " + std::to_string(lasting) + " field -2 client -1"}));
    TalvexObjectInfo* info = nullptr;
    EXPECT_EQ(a.mClient.GetObjectInfo(transient, &info), kTalvexBadArgument);
    ASSERT_EQ(a.mClient.GetObjectInfo(lasting, &info), kTalvexOk);
    EXPECT_EQ(info->mOwner, -1);
}

namespace
{
// A record of the policy test class: a counter sent only when marked dirty, a float with a dead band of 0.5, a
// number sent whenever it differs; the flag bytes 1, 2 and 4.
struct PolicyRecord
{
    int32_t mDirtyOnly;
    float mDeadBand;
    int32_t mDiffers;
};

struct PolicyConsole
{
    TalvexSessionClient mClient;
    int32_t mConnection = -1;
    int32_t mClass = -1;

    static void DefinePolicyClass(TalvexSessionClient& client, int32_t& cls)
    {
        client.BeginClassDefinition();
        const TalvexFieldPolicy policies[3] = {{0, 0, 0.0f, 1}, {0, 2, 0.5f, 2}, {0, 1, 0.0f, 4}};
        const int32_t offsets[3] = {0, 4, 8};
        const int32_t types[3] = {4, 6, 4};
        for (int i = 0; i < 3; ++i)
        {
            int32_t field = -1;
            EXPECT_EQ(client.AddClassField(&field, offsets[i], 4, types[i], 1, &policies[i]), kTalvexOk);
            EXPECT_EQ(field, i);
        }
        EXPECT_EQ(client.RegisterClass(&cls, "PolicyTest", sizeof(PolicyRecord)), kTalvexOk);
        EXPECT_EQ(client.SetClassCallbacks(cls, nullptr, OnChanged, nullptr), kTalvexOk);
    }

    explicit PolicyConsole(uint16_t port,
                           const std::function<void(TalvexSessionClient&, int32_t&)>& define = DefinePolicyClass)
    {
        TalvexSessionInitParams init{};
        mClient.Initialize(&init);
        define(mClient, mClass);
        TalvexSessionConnectParams params{};
        params.mServer.mAddressKind = 3;
        std::strcpy(params.mServer.mHost, "127.0.0.1");
        params.mServer.mPort = port;
        params.mServer.mWorldId = 7;
        EXPECT_EQ(mClient.Connect(&params, &mConnection), kTalvexOk);
        TalvexSessionJoinParams join{};
        join.mConnection = mConnection;
        EXPECT_EQ(mClient.JoinWorld(&join), kTalvexOk);
    }
};

// Runs both consoles' updates until the log holds the lines expected (at most 3 s), then 50 ms more, so that a line
// that should not come has its chance to show.
void UpdatePolicy(std::vector<PolicyConsole*> consoles, size_t lines)
{
    auto run = [&](std::chrono::milliseconds time, bool untilEnough)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end && !(untilEnough && gLog.size() >= lines))
        {
            for (PolicyConsole* console : consoles)
            {
                console->mClient.Update(true);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    run(std::chrono::milliseconds(3000), true);
    run(std::chrono::milliseconds(50), false);
}
} // namespace

TEST(TalvexSessionObjects, TheOwnersFieldsGoOutByTheirPolicies)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    gLog.clear();
    PolicyConsole a(server.Port()), b(server.Port());
    PolicyRecord initial{0, 0.0f, 0};
    int32_t handle = 0;
    ASSERT_EQ(a.mClient.CreateObject(&handle, kTalvexOwnedByCreator, 2, 0, &initial, "", a.mClass), kTalvexOk);
    TalvexObjectInfo* info = nullptr;
    ASSERT_EQ(a.mClient.GetObjectInfo(handle, &info), kTalvexOk);
    auto* record = static_cast<PolicyRecord*>(info->mRecord);
    UpdatePolicy({&a, &b}, 0);

    const struct
    {
        const char* mName;
        std::function<void()> mWrite;
        Lines mTold;
    } steps[] = {
        {"a mode-0 field written, not marked", [&] { record->mDirtyOnly = 5; }, {}},
        {"then marked dirty", [&] { a.mClient.MarkFieldDirty(handle, 0); }, {"changed 1 field 0 client 0"}},
        {"within the dead band", [&] { record->mDeadBand = 0.3f; }, {}},
        {"beyond it", [&] { record->mDeadBand = 0.9f; }, {"changed 1 field 1 client 0"}},
        {"a mode-1 field that differs", [&] { record->mDiffers = 2; }, {"changed 1 field 2 client 0"}},
        {"flushed at once",
         [&] { record->mDirtyOnly = 6, a.mClient.MarkFieldDirty(handle, 0), a.mClient.FlushObject(handle); },
         {"changed 1 field 0 client 0"}},
        {"the whole record", [&] { a.mClient.SetObjectScope(-1, handle); }, {"changed 1 field -1 client 0"}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.mName);
        gLog.clear();
        step.mWrite();
        UpdatePolicy({&a, &b}, step.mTold.size());
        EXPECT_EQ(gLog, step.mTold);
    }
    TalvexObjectInfo* seen = nullptr;
    ASSERT_EQ(b.mClient.GetObjectInfo(handle, &seen), kTalvexOk);
    const auto* copy = static_cast<const PolicyRecord*>(seen->mRecord);
    EXPECT_EQ(copy->mDirtyOnly, 6);
    EXPECT_EQ(copy->mDeadBand, 0.9f);
    EXPECT_EQ(copy->mDiffers, 2);
    // Only the owner writes.
    EXPECT_EQ(b.mClient.MarkFieldDirty(handle, 0), kTalvexBadArgument);
    EXPECT_EQ(b.mClient.SetObjectScope(-1, handle), kTalvexBadArgument);
}

namespace
{
// The owner's mode-5 callback: moves the value it is asked about to what the test wants sent, when that is at least
// a unit from the last sent value, and logs each question with the handle and field it names.
float gWanted = 0.0f;
Lines gAsked;

int32_t WantedValueTest(TalvexFieldChangeRequest* request)
{
    float sent = 0.0f;
    std::memcpy(&sent, request->mLastSent, 4);
    gAsked.push_back("asked " + std::to_string(request->mHandle) + " field " + std::to_string(request->mField));
    if (std::fabs(gWanted - sent) < 1.0f)
    {
        return 0;
    }
    std::memcpy(request->mCurrent, &gWanted, 4);
    return 1;
}

struct TestedRecord
{
    float mTested;
    float mNoCallback;
};
} // namespace

TEST(TalvexSessionObjects, AModeFiveFieldGoesOutWhenItsCallbackSaysSoWithTheValueItWrote)
{
    TalvexServerRig server;
    ASSERT_TRUE(server.Started());
    gLog.clear();
    gAsked.clear();
    gWanted = 0.0f;
    auto define = [](TalvexSessionClient& client, int32_t& cls)
    {
        TalvexFieldPolicy tested{0, 5, 0.0f, 0};
        tested.mChangeTest = &WantedValueTest;
        const TalvexFieldPolicy untested{0, 5, 0.0f, 0};
        int32_t field = -1;
        client.BeginClassDefinition();
        EXPECT_EQ(client.AddClassField(&field, 0, 4, 6, 1, &tested), kTalvexOk);
        EXPECT_EQ(client.AddClassField(&field, 4, 4, 6, 1, &untested), kTalvexOk);
        EXPECT_EQ(client.RegisterClass(&cls, "TestedClass", sizeof(TestedRecord)), kTalvexOk);
        EXPECT_EQ(client.SetClassCallbacks(cls, nullptr, OnChanged, nullptr), kTalvexOk);
    };
    PolicyConsole a(server.Port(), define), b(server.Port(), define);
    const TestedRecord initial{0.0f, 0.0f};
    int32_t handle = 0;
    ASSERT_EQ(a.mClient.CreateObject(&handle, kTalvexOwnedByCreator, 2, 0, &initial, "", a.mClass), kTalvexOk);
    TalvexObjectInfo* info = nullptr;
    ASSERT_EQ(a.mClient.GetObjectInfo(handle, &info), kTalvexOk);
    auto* record = static_cast<TestedRecord*>(info->mRecord);
    UpdatePolicy({&a, &b}, 0);
    ASSERT_FALSE(gAsked.empty());
    EXPECT_EQ(gAsked.front(), "asked " + std::to_string(handle) + " field 0");
    const std::string told = "changed " + std::to_string(handle) + " field 0 client 0";

    const struct
    {
        const char* mName;
        std::function<void()> mWrite;
        Lines mTold;
    } steps[] = {
        {"the callback says no", [&] { gWanted = 0.5f; }, {}},
        {"the callback says yes", [&] { gWanted = 3.0f; }, {told}},
        // The value in the record is not compared: the callback alone decides.
        {"the record written, the callback says no", [&] { record->mTested = 9.0f; }, {}},
        {"a mode-5 field without a callback, written", [&] { record->mNoCallback = 4.0f; }, {}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.mName);
        gLog.clear();
        step.mWrite();
        UpdatePolicy({&a, &b}, step.mTold.size());
        EXPECT_EQ(gLog, step.mTold);
    }
    TalvexObjectInfo* seen = nullptr;
    ASSERT_EQ(b.mClient.GetObjectInfo(handle, &seen), kTalvexOk);
    const auto* copy = static_cast<const TestedRecord*>(seen->mRecord);
    EXPECT_EQ(copy->mTested, 3.0f);
    EXPECT_EQ(copy->mNoCallback, 0.0f);
    // Nobody asks about an object it does not own.
    gAsked.clear();
    UpdatePolicy({&b}, 0);
    EXPECT_TRUE(gAsked.empty());
}

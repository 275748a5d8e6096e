/*
 * Drives NetworkSystem against a recording fake of the session component and checks both sides of
 * it: the calls it makes, as text lines in order, and the events it hands to its overrides. A test
 * usually queues something on the fake (ClientJoins, Deliver, AnswerSample) or scripts a result,
 * calls Update with a time of its choice, then compares TakeCalls and TakeLog, which both empty
 * their record. Time comes in as the argument of Update, so nothing here has to wait.
 */
#include "online/session/NetworkSystem.h"

#include "base/files/IniFile.h"
#include "host/talvex/TalvexLobby.h"
#include "online/session/OnlineBuild.h"
#include "tests/support/RecordingTalvexSession.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Lines = std::vector<std::string>;

namespace
{
// Writes a line for each event, so a test sees the order of events as well as their content. Some
// lines add the value of mIsHost at the moment of the call, which shows whether an event came
// before or after a change of host.
class TestNetworkSystem : public NetworkSystem
{
public:
    bool RegisterReplicatedClasses() override
    {
        mLog.push_back("register classes");
        return true;
    }
    void OnComponentText(const char* text, bool) override { mLog.push_back(std::string("text ") + text); }
    void OnMessage(int32_t sender, MessageStream& stream) override
    {
        // The reader starts at the payload; the event code stands before it.
        int32_t code = 0;
        // Bytes 0 to 3 are the length word and 4 to 7 the code. The copy avoids an unaligned read,
        // and gives the right number on a machine that stores the lowest byte first, as Message
        // writes it.
        std::memcpy(&code, stream.GetBytes() + 4, 4);
        EXPECT_EQ(stream.GetReadPosition(), kMessageHeaderBytes);
        mLog.push_back("message from " + std::to_string(sender) + " code " + std::to_string(code) + ", " +
                       std::to_string(stream.GetCount()) + " bytes");
    }
    void OnClientJoinedWorld(int32_t clientId) override { mLog.push_back("joined " + std::to_string(clientId)); }
    void OnClientLeftWorld(int32_t clientId) override
    {
        mLog.push_back("left " + std::to_string(clientId) + (mIsHost ? " (host)" : ""));
    }
    void SetHost(int32_t oldHost, int32_t newHost) override
    {
        // The base goes first, so that the line below is written with the new mIsHost.
        NetworkSystem::SetHost(oldHost, newHost);
        mLog.push_back("host " + std::to_string(newHost) + (mIsHost ? " (this console)" : ""));
    }
    // Returns the lines and leaves the log empty, so the next comparison starts afresh.
    Lines TakeLog() { return std::exchange(mLog, {}); }

    Lines mLog;
};

void LoadSettings(IniFile& settings, const char* text)
{
    settings.GetLines().InsertLines(text);
}

// The length word is independent of the bytes really built, so false lengths can be made:
// Message(13, 8, 4) has 8 + 4 = 12 bytes but claims 13.
std::vector<uint8_t> Message(int32_t length, int32_t code, size_t payload)
{
    std::vector<uint8_t> bytes(8 + payload, 0xAB);
    for (int i = 0; i < 4; ++i)
    {
        // Lowest byte first: a length of 12 becomes 12, 0, 0, 0.
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
        bytes[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(code >> (8 * i));
    }
    return bytes;
}

// A network system in a world with the fake: connected as connection 0, joined with the ids given.
struct InWorld
{
    RecordingTalvexSession mSession;
    TestNetworkSystem mSystem;

    explicit InWorld(int32_t localId = 0, int32_t hostId = 0)
    {
        // Both ids have to be set before JoinWorld, which reads them from the session. Equal ids,
        // as in the defaults, make this console the host.
        mSession.mLocalId = localId;
        mSession.mHostId = hostId;
        mSystem.mUpdateFrequency = 20.0f;
        EXPECT_TRUE(mSystem.StartSessionComponent());
        EXPECT_EQ(mSystem.Connect(nullptr, nullptr), 0);
        EXPECT_TRUE(mSystem.JoinWorld("Test"));
        // Removes the traces of starting and joining, so tests compare only what they cause
        // themselves.
        mSession.TakeCalls();
        mSystem.TakeLog();
    }
};
} // namespace

TEST(NetworkSystem, TheMultiPlayerSettingsAreReadWithZeroForWhatIsMissing)
{
    const struct
    {
        const char* mName;
        const char* mText;
        // False only for a missing section. A section without keys is read successfully and leaves
        // zeros and an empty host.
        bool mRead;
        // At most 15 characters are kept, the longest dotted address: the 19 digits of the last
        // row end after the second 5.
        const char* mHost;
        int32_t mPort, mWorld, mClients, mObjects, mThreshold;
        float mFrequency;
    } cases[] = {
        {"no section", "[Other]\nPort = 5\n", false, "", 0, 0, 0, 0, 0, 0.0f},
        {"no keys", "[MultiPlayer]\n", true, "", 0, 0, 0, 0, 0, 0.0f},
        {"every key",
         "[MultiPlayer]\nServerIP = 127.0.0.1\nPort = 3658\nWorldID = 1\nMaxClients = 8\nMaxObjectsPerClient = 64\n"
         "UpdateFrequency = 20\nErrorCountThreshold = 10\n",
         true, "127.0.0.1", 3658, 1, 8, 64, 10, 20.0f},
        {"a host text over 15 characters", "[MultiPlayer]\nServerIP = 1234567890123456789\n", true, "123456789012345",
         0, 0, 0, 0, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        RecordingTalvexSession session;
        TestNetworkSystem system;
        IniFile settings;
        LoadSettings(settings, c.mText);
        // Counted before the read, as a lookup that added missing keys would make the text grow.
        const int lines = settings.GetLines().GetCount();
        EXPECT_EQ(system.ReadSettings(settings), c.mRead);
        EXPECT_STREQ(system.mGameSettings->GetWorldServerHost().GetText(), c.mHost);
        EXPECT_EQ(system.mGameSettings->GetWorldServerPort(), c.mPort);
        EXPECT_EQ(system.mGameSettings->GetWorldServerId(), c.mWorld);
        EXPECT_EQ(system.mGameSettings->GetMaxPlayers(), c.mClients);
        EXPECT_EQ(system.mMaxObjectsPerClient, c.mObjects);
        EXPECT_EQ(system.mErrorCountThreshold, c.mThreshold);
        EXPECT_EQ(system.mUpdateFrequency, c.mFrequency);
        EXPECT_EQ(settings.GetLines().GetCount(), lines); // nothing written back
    }
}

// The title id is the "TitleID" of the settings: the lobby client answers it, and the component starts with it.
TEST(NetworkSystem, TheTitleIdOfTheSettingsReachesTheLobbyClientAndTheComponent)
{
    // The title id is global to the process, so the value found here is put back at the end for
    // the tests that follow.
    const int32_t saved = TalvexGetTitleId();
    {
        RecordingTalvexSession session;
        TestNetworkSystem system;
        IniFile without;
        LoadSettings(without, "[MultiPlayer]\nPort = 5\n");
        // Set explicitly, so that the check does not depend on what an earlier test left behind.
        TalvexSetTitleId(kTalvexDefaultTitleId);
        // A missing TitleID is not read as zero, unlike the other numbers of the section.
        EXPECT_TRUE(system.ReadSettings(without));
        EXPECT_EQ(TalvexGetTitleId(), kTalvexDefaultTitleId) << "no key keeps the default";
        IniFile with;
        LoadSettings(with, "[MultiPlayer]\nTitleID = 4242\n");
        EXPECT_TRUE(system.ReadSettings(with));
        EXPECT_EQ(TalvexGetTitleId(), 4242);
        // The id is kept in the game record too, and has to agree with the lobby client's.
        EXPECT_EQ(system.mGameSettings->GetGameRecord().GetWord(LobbyGameRecord::kTitleIdOffset), 4242);
        EXPECT_TRUE(system.StartSessionComponent());
        EXPECT_EQ(session.mInit.mTitleId, 4242);
    }
    TalvexSetTitleId(saved);
}

TEST(NetworkSystem, StartingTheComponentRunsItsStepsWhileTheyGoWell)
{
    {
        RecordingTalvexSession session;
        TestNetworkSystem system;
        EXPECT_TRUE(system.StartSessionComponent());
        // The memory callbacks have to be in place before Initialize.
        EXPECT_EQ(session.TakeCalls(), (Lines{"SetMemoryCallbacks", "Initialize", "IsReady", "SetMessageHandler"}));
        EXPECT_EQ(system.TakeLog(), (Lines{"register classes"}));
        // The component is given the system's address as its user pointer.
        EXPECT_EQ(session.mInit.mUser, &system);
    }
    {
        RecordingTalvexSession session;
        TestNetworkSystem system;
        // A failing Initialize ends the start there: no IsReady, no message handler and no class
        // registration.
        session.Script("Initialize", {kTalvexLockFailed});
        EXPECT_FALSE(system.StartSessionComponent());
        EXPECT_EQ(session.TakeCalls(), (Lines{"SetMemoryCallbacks", "Initialize"}));
        EXPECT_TRUE(system.TakeLog().empty());
    }
}

TEST(NetworkSystem, ConnectingHandsTheWorldServerAndTheVoiceWordsOn)
{
    RecordingTalvexSession session;
    TestNetworkSystem system;
    Counted<GameSettings> world(new GameSettings());
    world->SetWorldServer(String("127.0.0.1"), 3658, 1);
    world->SetMaxPlayers(8);
    world->SetWorldId(77); // the lobby's id, not the connection's
    SessionConnectParams params;
    for (int i = 0; i < 21; ++i)
    {
        // Every word gets a value of its own, so the result shows which ones were taken: word 4
        // holds 104.
        params.mWords[i] = 100 + i;
    }
    // Only the addresses matter here; they are compared, never called.
    int capture = 0, playback = 0;
    params.mCaptureCallback = &capture;
    params.mPlaybackCallback = &playback;
    EXPECT_EQ(system.Connect(world.Get(), &params), 0);
    EXPECT_EQ(system.mGameSettings.Get(), world.Get()) << "the game given is the system's own";
    EXPECT_EQ(session.TakeCalls(), (Lines{"Connect 127.0.0.1:3658 world 1 limit 8"}));
    EXPECT_EQ(system.mConnection, 0);
    EXPECT_EQ(session.mConnect.mServer.mAddressKind, 3);
    // Nine of the 21 words are handed on: 1 and 2, then 4 to 10. Words 0 and 3 are left out, so a
    // plain copy of the first nine would fail.
    const int32_t voice[9] = {101, 102, 104, 105, 106, 107, 108, 109, 110};
    EXPECT_EQ(std::memcmp(session.mConnect.mVoice.mWords, voice, sizeof voice), 0);
    EXPECT_EQ(session.mConnect.mVoice.mCaptureCallback, &capture);
    EXPECT_EQ(session.mConnect.mVoice.mPlaybackCallback, &playback);

    session.Script("Connect", {kTalvexBadArgument});
    // With null for the game, the system connects with the settings it already holds. The
    // component's error is both returned and noted.
    EXPECT_EQ(system.Connect(nullptr, nullptr), kTalvexBadArgument);
    EXPECT_EQ(system.mFirstError, kTalvexBadArgument);
}

TEST(NetworkSystem, JoiningSetsTheIntervalFromTheFrequencyAndReadsTheIds)
{
    const struct
    {
        // The interval is 1000 divided by the frequency, in whole milliseconds: 20 gives 50 and 30
        // gives 33. Zero and negative values cannot be used that way and fall back to 50.
        float mFrequency;
        const char* mParams;
        bool mReported;
    } cases[] = {
        {20.0f, "SetNetworkParams 0 50 50", false},
        {30.0f, "SetNetworkParams 0 33 33", false},
        {0.0f, "SetNetworkParams 0 50 50", true},
        {-4.0f, "SetNetworkParams 0 50 50", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mFrequency);
        RecordingTalvexSession session;
        TestNetworkSystem system;
        // Set by hand in place of Connect; it is the 0 that appears in each recorded line.
        system.mConnection = 0;
        system.mUpdateFrequency = c.mFrequency;
        system.mMaxObjectsPerClient = 64;
        session.mLocalId = 2;
        session.mHostId = 2;
        // The name is cut to 12 characters: these 20 become AWorldNameOv.
        EXPECT_TRUE(system.JoinWorld("AWorldNameOverTwelve"));
        EXPECT_EQ(session.TakeCalls(), (Lines{c.mParams, "JoinWorld 0 \"AWorldNameOv\" objects 64 mode 2",
                                              "GetLocalClientId 0", "GetHostClientId 0"}));
        EXPECT_EQ(system.mLocalClientId, 2);
        EXPECT_EQ(system.mHostClientId, 2);
        EXPECT_TRUE(system.mIsHost);
    }
    RecordingTalvexSession session;
    TestNetworkSystem system;
    system.mUpdateFrequency = 20.0f;
    session.Script("JoinWorld", {kTalvexNotStarted});
    // A refused join returns false and notes the component's error.
    EXPECT_FALSE(system.JoinWorld("Test"));
    EXPECT_EQ(system.mFirstError, kTalvexNotStarted);
    session.Script("GetLocalClientId", {kTalvexBadArgument});
    // A failure to read the local id does not fail the join, but it ends the reading:
    // GetHostClientId is not called after it. The -1 is the connection, as this system never
    // connected.
    EXPECT_TRUE(system.JoinWorld("Test"));
    EXPECT_EQ(session.TakeCalls().back(), "GetLocalClientId -1");
}

TEST(NetworkSystem, TheErrorRunGrowsOnFailuresAndShrinksOnGoodUpdates)
{
    const struct
    {
        const char* mName;
        // What the fake's Update returns, one entry for each call.
        std::vector<int32_t> mResults;
        // Goes up by one on a failure and down by one on a good update, but not below zero.
        std::vector<int32_t> mRuns;
        // Keeps the code that began the run. In the second row 17 does not replace 23, and 23
        // stays while the run falls from 2 to 0; only the next good update, which finds the run
        // already at 0, clears it.
        std::vector<int32_t> mCodes;
    } cases[] = {
        {"fail, ok, ok", {23, 0, 0}, {1, 0, 0}, {23, 23, 0}},
        {"fail, fail, ok, ok, ok", {23, 17, 0, 0, 0}, {1, 2, 1, 0, 0}, {23, 23, 23, 23, 0}},
        {"ok", {0}, {0}, {0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        InWorld world;
        world.mSession.Script("Update", c.mResults);
        for (size_t i = 0; i < c.mResults.size(); ++i)
        {
            world.mSystem.Update(0.0f);
            EXPECT_EQ(world.mSystem.mErrorRun, c.mRuns[i]) << i;
            EXPECT_EQ(world.mSystem.mErrorRunCode, c.mCodes[i]) << i;
        }
        EXPECT_EQ(world.mSystem.mFirstError, 0); // the update's errors are counted, not noted
    }
    TestNetworkSystem system;
    // Zero is no error and is skipped; after that the first code stays, so 17 does not replace 43.
    system.NoteError(0);
    system.NoteError(43);
    system.NoteError(17);
    EXPECT_EQ(system.mFirstError, 43);
}

TEST(NetworkSystem, LatencyIsSampledOverTheClientsThenTheServer)
{
    if (kOnlineAlternateBuild)
    {
        GTEST_SKIP() << "the alternate build samples on every update: its row is below";
    }
    InWorld world;
    world.mSession.ClientJoins(3);
    world.mSession.ClientJoins(5);
    // Delivers the two joins. It is too early for a sample, so there is no server figure yet.
    world.mSystem.Update(1.0f);
    // The largest 32-bit signed number stands for no sample, so an unmeasured server looks
    // slowest, and no division by a zero count takes place.
    EXPECT_EQ(world.mSystem.AverageServerLatencyMs(), 2147483647);
    const struct
    {
        // The times lie 11 apart, and at each of them a new sample is due.
        float mTime;
        // The last number is the client asked. After the last client comes 65535, the server, and
        // then the cycle starts again.
        const char* mRequest;
        int32_t mAnswer;
    } steps[] = {
        {11.0f, "MeasureLatency 0 3", 40}, {22.0f, "MeasureLatency 0 5", 60}, {33.0f, "MeasureLatency 0 65535", 30},
        {44.0f, "MeasureLatency 0 3", 50}, {55.0f, "MeasureLatency 0 5", 70}, {66.0f, "MeasureLatency 0 65535", 10},
    };
    world.mSession.TakeCalls();
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.mTime);
        world.mSystem.Update(step.mTime);
        EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"Update", step.mRequest}));
        EXPECT_TRUE(world.mSystem.mLatencyPending);
        // No second request while one is pending, however late.
        world.mSession.AnswerSample(0, step.mAnswer);
        world.mSystem.Update(step.mTime + 100.0f - 100.0f);
        EXPECT_FALSE(world.mSystem.mLatencyPending);
        world.mSession.TakeCalls();
    }
    // Two full rounds were run. Client 3 answered 40 and 50.
    EXPECT_EQ(world.mSystem.mClientLatency[0].mCount, 2);
    EXPECT_EQ(world.mSystem.mClientLatency[0].mSmallest, 40);
    EXPECT_EQ(world.mSystem.mClientLatency[0].mLargest, 50);
    // Client 5 answered 60 and 70, so the sum is 130 and the squares add up to 3600 + 4900 = 8500.
    // Whole numbers of this size are exact in a float.
    EXPECT_EQ(world.mSystem.mClientLatency[1].mSum, 130.0f);
    EXPECT_EQ(world.mSystem.mClientLatency[1].mSumOfSquares, 60.0f * 60.0f + 70.0f * 70.0f);
    EXPECT_EQ(world.mSystem.mServerLatency.mCount, 2);
    // The server answered 30 and 10: 40 over 2 samples is 20.
    EXPECT_EQ(world.mSystem.AverageServerLatencyMs(), 20);
    // The index runs 0, 1 for the clients and 2 for the server, then returns to 0.
    EXPECT_EQ(world.mSystem.mLatencyIndex, 0);
}

TEST(NetworkSystem, ARefusedOrFailedSampleMovesNothingOn)
{
    if (kOnlineAlternateBuild)
    {
        GTEST_SKIP() << "the alternate build samples on every update: its row is below";
    }
    InWorld world;
    world.mSession.ClientJoins(3);
    world.mSystem.Update(1.0f);
    world.mSession.Script("MeasureLatency", {kTalvexBadArgument});
    world.mSystem.Update(12.0f);
    EXPECT_FALSE(world.mSystem.mLatencyPending);
    // The time is noted even though the request was refused, so the next try waits for a full
    // interval instead of coming with every update.
    EXPECT_EQ(world.mSystem.mLastLatencySample, 12.0f);
    world.mSystem.Update(23.0f);
    ASSERT_TRUE(world.mSystem.mLatencyPending);
    world.mSession.AnswerSample(kTalvexBadArgument, 0);
    world.mSystem.Update(23.5f);
    EXPECT_FALSE(world.mSystem.mLatencyPending);
    // A failed answer ends the wait but does not move the index or count as a sample, so the same
    // client is asked again next time.
    EXPECT_EQ(world.mSystem.mLatencyIndex, 0);
    EXPECT_EQ(world.mSystem.mClientLatency[0].mCount, 0);
}

TEST(NetworkSystem, TheAlternateBuildSamplesWheneverNoSampleIsPending)
{
    InWorld world;
    world.mSystem.Update(1.0f);
    world.mSession.TakeCalls();
    // The first update may have started a sample, depending on the build. Setting the flag and the
    // time by hand gives both builds the same start.
    world.mSystem.mLatencyPending = false;
    world.mSystem.mLastLatencySample = 1.0f;
    // Half a unit after the last sample: too soon for the ordinary build, while the alternate one
    // looks only at the pending flag.
    world.mSystem.Update(1.5f);
    const Lines calls = world.mSession.TakeCalls();
    if (kOnlineAlternateBuild)
    {
        // With no clients in the world the server is the only one to ask.
        EXPECT_EQ(calls, (Lines{"Update", "MeasureLatency 0 65535"}));
    }
    else
    {
        EXPECT_EQ(calls, (Lines{"Update"}));
    }
}

TEST(NetworkSystem, AClientLeavingTakesItsLatencyRecordInEveryOrder)
{
    // All six orders of three ids, so records are removed from the front, the middle and the end
    // of the list.
    const std::vector<std::vector<int32_t>> orders = {{3, 5, 7}, {3, 7, 5}, {5, 3, 7}, {5, 7, 3}, {7, 3, 5}, {7, 5, 3}};
    for (const std::vector<int32_t>& order : orders)
    {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        InWorld world;
        for (int32_t id : {3, 5, 7})
        {
            world.mSession.ClientJoins(id);
        }
        world.mSystem.Update(0.0f);
        for (int i = 0; i < 3; ++i)
        {
            // Marks each record with ten times its client's id, so client 5 has 50 and a record
            // that ends up beside another client is noticed.
            world.mSystem.mClientLatency[i].mSmallest = world.mSystem.mClients[i] * 10;
        }
        for (int32_t id : order)
        {
            world.mSession.ClientLeaves(id);
            world.mSystem.Update(0.0f);
            // Fatal, because the loop below uses one index for both lists.
            ASSERT_EQ(world.mSystem.mClients.GetCount(), world.mSystem.mClientLatency.GetCount());
            for (int i = 0; i < world.mSystem.mClients.GetCount(); ++i)
            {
                EXPECT_NE(world.mSystem.mClients[i], id);
                // The two lists run in parallel, so a removal has to take the same position from
                // both. Taking it from one alone would pair client 7 with the record of client 5.
                EXPECT_EQ(world.mSystem.mClientLatency[i].mSmallest, world.mSystem.mClients[i] * 10);
            }
        }
        // Removing the last client also gives the storage of both lists back.
        EXPECT_EQ(world.mSystem.mClients.GetCapacity(), 0);
        EXPECT_EQ(world.mSystem.mClientLatency.GetCapacity(), 0);
    }
}

TEST(NetworkSystem, AClientLeavingWhileNextToBeSampledRestartsTheCycle)
{
    if (kOnlineAlternateBuild)
    {
        GTEST_SKIP() << "the alternate build samples on every update: its row is below";
    }
    InWorld world;
    world.mSession.ClientJoins(3);
    world.mSession.ClientJoins(5);
    world.mSystem.Update(1.0f);
    // Asks client 3, at index 0. Its answer moves the index on to 1, which is client 5.
    world.mSystem.Update(12.0f);
    world.mSession.AnswerSample(0, 40);
    world.mSystem.Update(12.5f);
    ASSERT_EQ(world.mSystem.mLatencyIndex, 1);
    world.mSession.ClientLeaves(5);
    world.mSystem.Update(13.0f);
    // Back to the start of the cycle. Left at 1, the index would stand for the server, now that
    // one client remains.
    EXPECT_EQ(world.mSystem.mLatencyIndex, 0);
    ASSERT_EQ(world.mSystem.mClients.GetCount(), 1);
    EXPECT_EQ(world.mSystem.mClientLatency[0].mSmallest, 40);
    world.mSession.TakeCalls();
    world.mSystem.Update(24.0f);
    // Client 3 is asked a second time, ahead of the server, because the cycle began again.
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"Update", "MeasureLatency 0 3"}));
    // An id the system does not know changes nothing.
    world.mSystem.RemoveClient(9);
    EXPECT_EQ(world.mSystem.mClients.GetCount(), 1);
}

TEST(NetworkSystem, TheHostsDepartureMakesTheNextMemberHostInTheUpdateThatReportsIt)
{
    InWorld world(1, 0); // B, with A (0) hosting
    EXPECT_FALSE(world.mSystem.mIsHost);
    // Puts the host into the client list, so that there is an entry to remove when it leaves.
    world.mSession.ClientJoins(0);
    world.mSystem.Update(0.0f);
    world.mSystem.TakeLog();
    world.mSession.ClientLeaves(0);
    world.mSession.HostChanges(1);
    world.mSystem.Update(0.0f);
    // The departure comes first and carries no host mark, since this console is not yet host at
    // that moment; the change follows within the same update.
    EXPECT_EQ(world.mSystem.TakeLog(), (Lines{"left 0", "host 1 (this console)"}));
    EXPECT_TRUE(world.mSystem.mIsHost);
    EXPECT_EQ(world.mSystem.mClients.GetCount(), 0);
}

TEST(NetworkSystem, ReceivedMessagesAreBoundedByTheBytesDelivered)
{
    InWorld world;
    // The smallest message accepted: 8 bytes, a header with no payload.
    world.mSession.Deliver(2, Message(8, 5, 0));
    world.mSession.Deliver(2, Message(12, 6, 4));
    world.mSession.Deliver(3, Message(10, 7, 4)); // the length word gives fewer bytes than came
    // Seven bytes do not hold a whole header, so the message is dropped although its length word
    // reads 8.
    world.mSession.Deliver(2, std::vector<uint8_t>{8, 0, 0, 0, 5, 0, 0});
    // Claims 13 bytes where 12 came. Accepting it would let the reader run past the end.
    world.mSession.Deliver(2, Message(13, 8, 4));
    // Claims 4 bytes, less than the header itself, and is dropped too.
    world.mSession.Deliver(2, Message(4, 8, 4));
    world.mSystem.Update(0.0f);
    EXPECT_EQ(world.mSystem.TakeLog(), (Lines{"message from 2 code 5, 8 bytes", "message from 2 code 6, 12 bytes",
                                              "message from 3 code 7, 10 bytes"}));
    // An accepted message consumes what its length word says, hence 10 of the 12 bytes in the
    // third. A dropped one consumes all that was delivered: 7, 12 and 12.
    EXPECT_EQ(world.mSession.mConsumed, (std::vector<int32_t>{8, 12, 10, 7, 12, 12}));
}

TEST(NetworkSystem, MessagesAreSentWithTheirLengthWordAndFailuresNoted)
{
    InWorld world;
    MessageStream stream;
    // Holds the place of the length word, which is filled in on sending.
    stream.AppendInt32(0);
    stream.AppendInt32(17);
    stream.AppendString("hi");
    // The result is true for a failure, so false here means that the message went out.
    EXPECT_FALSE(world.mSystem.SendToAll(kApplicationMessageType, stream));
    EXPECT_FALSE(world.mSystem.SendToClient(kApplicationMessageType, 4, stream));
    const std::string handler = std::to_string(NetworkSystem::GetMessageHandlerId());
    EXPECT_EQ(world.mSession.TakeCalls(),
              (Lines{"SendMessage 64 0 -1 " + handler + " 11", "SendMessage 64 0 4 " + handler + " 11"}));
    ASSERT_EQ(world.mSession.mSent.size(), 2u);
    // The length is 4 + 4 + 3 = 11, as the text takes two characters and a closing zero.
    EXPECT_EQ(world.mSession.mSent[0][0], 11);
    EXPECT_EQ(world.mSession.mSent[0][4], 17);

    // Two results for the next two sends. The second error is different, to show that it does not
    // replace the first one noted.
    world.mSession.Script("SendMessage", {kTalvexBadArgument, kTalvexNotStarted});
    EXPECT_TRUE(world.mSystem.SendToAll(kApplicationMessageType, stream));
    EXPECT_EQ(world.mSystem.mFirstError, kTalvexBadArgument);
    const uint8_t report[16] = {};
    // Raw bytes go out as they are, 16 in and 16 sent, to the handler given by the caller (2)
    // instead of the system's own.
    EXPECT_TRUE(world.mSystem.SendRaw(kApplicationMessageType, report, 16, 2));
    EXPECT_EQ(world.mSystem.mFirstError, kTalvexBadArgument);
    EXPECT_EQ(world.mSession.TakeCalls().back(), "SendMessage 64 0 -1 2 16");
}

TEST(NetworkSystem, LeavingCallsBothEntriesAndForgetsTheConnection)
{
    InWorld world;
    world.mSession.Script("LeaveWorld", {kTalvexBadArgument});
    // The failed LeaveWorld shows in the result but does not stop the rest: Disconnect is still
    // called and the connection forgotten.
    EXPECT_FALSE(world.mSystem.Leave());
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"LeaveWorld 0", "Disconnect 0"}));
    EXPECT_EQ(world.mSystem.mConnection, -1);
}

TEST(NetworkSystem, TheUpdateWhileLoadingRunsTheReducedUpdateAndKeepsTheMode)
{
    InWorld world;
    world.mSystem.UpdateWhileLoading();
    EXPECT_EQ(world.mSession.TakeCalls().front(), "UpdateReduced");
    // The reduced update applies to that one call. If the mode were not back at 1, the ordinary
    // updates after loading would stay reduced.
    EXPECT_EQ(world.mSystem.mFullUpdate, 1);
    world.mSystem.Update(0.0f);
    EXPECT_EQ(world.mSession.TakeCalls().front(), "Update");
}

TEST(NetworkSystem, DueDelayedActionsRunInTheUpdate)
{
    // Hides the Counted template used elsewhere in these tests, but only inside this function.
    struct Counted : DelayedAction
    {
        Counted(float due, int& runs) : DelayedAction(due), mRuns(runs) {}
        void Execute() override { ++mRuns; }
        // Refers to a counter outside the action, because the system takes ownership of the action
        // and the test keeps no pointer to it.
        int& mRuns;
    };
    InWorld world;
    int runs = 0;
    world.mSystem.AddDelayedAction(std::make_unique<Counted>(2.0f, runs));
    world.mSystem.Update(1.0f);
    EXPECT_EQ(runs, 0);
    // Due at 2.0 and run at exactly 2.0: the time has to be reached, not passed.
    world.mSystem.Update(2.0f);
    EXPECT_EQ(runs, 1);
}

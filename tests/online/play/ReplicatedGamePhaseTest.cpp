#include "online/play/ReplicatedGamePhase.h"

#include "online/session/OnlineBuild.h"

#include "tests/online/session/QuietNetworkSystem.h"
#include "tests/support/HostReportCapture.h"
#include "tests/support/RecordingTalvexSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// The alternate build creates the two objects with a send interval of a second.
const std::string kCreateInterval = kOnlineAlternateBuild ? "1000" : "0";

namespace
{
std::vector<uint8_t> Word(int32_t value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// This console (client 1) in a world of the session component's fake, the two classes registered, the phase of one
// game beside it.
struct PhaseWorld
{
    RecordingTalvexSession mSession;
    QuietNetworkSystem mSystem;
    ReplicatedGamePhase mPhase;
    int32_t mPhaseClass = 0;
    int32_t mReadyClass = 1;

    PhaseWorld()
    {
        mSession.mLocalId = 1;
        mSystem.mLocalClientId = 1;
        EXPECT_TRUE(RegisterPreInPostGameState());
        EXPECT_TRUE(RegisterPlayerReadyFlag());
        mSession.TakeCalls();
    }
    void Update() { mSession.Update(true); }
    // A ready flag of another console: its creator is the handle's high half.
    void ReadyArrives(int32_t client, int32_t serial, int32_t ready)
    {
        mSession.ObjectArrives(mReadyClass, (client << 16) | serial, client, Word(ready));
        Update();
    }
    void SetRemoteReady(int32_t client, int32_t serial, int32_t ready)
    {
        std::memcpy(mSession.mObjects[(client << 16) | serial]->mRecord.data(), &ready, 4);
    }
    PreInPostGameState* PhaseRecordOf(int32_t handle)
    {
        return reinterpret_cast<PreInPostGameState*>(mSession.mObjects[handle]->mRecord.data());
    }
};
} // namespace

TEST(ReplicatedGamePhase, TheClassesAreDefinedWithTheirFieldsAndARefusedRegistrationEndsOnlyTheReadyFlags)
{
    RecordingTalvexSession session;
    QuietNetworkSystem system;
    ASSERT_TRUE(RegisterPreInPostGameState());
    ASSERT_TRUE(RegisterPlayerReadyFlag());
    EXPECT_EQ(session.TakeCalls(),
              (Lines{"BeginClassDefinition", "AddClassField 0 4 4 1 mode 1", "AddClassField 4 4 4 1 mode 1",
                     "RegisterClass PreInPostGameState 8", "SetClassCallbacks 0", "BeginClassDefinition",
                     "AddClassField 0 4 4 1 mode 1", "RegisterClass PlayerReadyFlag 4", "SetClassCallbacks 1"}));
    session.Script("RegisterClass", {kTalvexBadArgument, kTalvexBadArgument});
    EXPECT_FALSE(RegisterPreInPostGameState());
    EXPECT_FALSE(RegisterPlayerReadyFlag());
    // The phase's callbacks are still asked for (for no class); the ready flags stop at the refusal.
    const Lines calls = session.TakeCalls();
    EXPECT_EQ(calls[4], "SetClassCallbacks -1");
    EXPECT_EQ(calls.back(), "RegisterClass PlayerReadyFlag 4");
    EXPECT_EQ(system.mFirstError, kTalvexBadArgument);
}

// The host's rule: everyone below three consoles, three quarters rounded down from three on.
TEST(ReplicatedGamePhase, TheReadyRuleNeedsOneTwoTwoThreeThreeFourFiveSixOfOneToEightConsoles)
{
    const int needed[] = {1, 2, 2, 3, 3, 4, 5, 6};
    for (int consoles = 1; consoles <= 8; ++consoles)
    {
        SCOPED_TRACE(consoles);
        PhaseWorld world;
        ASSERT_TRUE(world.mPhase.CreateReadyObject("Me"));
        for (int client = 2; client <= consoles; ++client)
        {
            world.ReadyArrives(client, 1, 0);
        }
        ASSERT_EQ(world.mPhase.GetRemoteReadyCount(), consoles - 1);
        int first = -1;
        for (int ready = 0; ready <= consoles; ++ready)
        {
            // This console first, then the others in turn.
            world.mPhase.PublishReady(ready >= 1);
            for (int client = 2; client <= consoles; ++client)
            {
                world.SetRemoteReady(client, 1, client <= ready ? 1 : 0);
            }
            const bool start = world.mPhase.IsReadyToStart();
            if (start && first == -1)
            {
                first = ready;
            }
            EXPECT_EQ(start, first != -1) << ready << " ready";
        }
        EXPECT_EQ(first, needed[consoles - 1]);
    }
}

// One console may make many flags; it still has one vote, and no other console's flag counts as this console's.
TEST(ReplicatedGamePhase, OneReadyFlagCountsPerConsole)
{
    PhaseWorld world;
    ASSERT_TRUE(world.mPhase.CreateReadyObject("Me"));
    world.ReadyArrives(2, 1, 1);
    world.ReadyArrives(2, 2, 1);
    world.ReadyArrives(2, 3, 1);
    world.ReadyArrives(3, 1, 0);
    // Three consoles with one ready is not enough; counted by object it would be three of five.
    EXPECT_FALSE(world.mPhase.IsReadyToStart());
    world.mPhase.PublishReady(true);
    EXPECT_TRUE(world.mPhase.IsReadyToStart());

    // Flags that go are forgotten; their records are not read again.
    world.mSession.ObjectGoes((2 << 16) | 1);
    world.mSession.ObjectGoes((2 << 16) | 2);
    world.mSession.ObjectGoes((2 << 16) | 3);
    world.Update();
    EXPECT_EQ(world.mPhase.GetRemoteReadyCount(), 1);
    EXPECT_FALSE(world.mPhase.IsReadyToStart());
}

TEST(ReplicatedGamePhase, ReadinessIsAnnouncedOnlyWhenItChanges)
{
    PhaseWorld world;
    world.mPhase.PublishReady(true); // no flag yet: nothing
    EXPECT_TRUE(world.mSession.TakeCalls().empty());
    ASSERT_TRUE(world.mPhase.CreateReadyObject("Me"));
    const int32_t handle = (1 << 16) | 1;
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"CreateObject 1 2 " + kCreateInterval + " \"Me\" class 1"}));
    world.mPhase.PublishReady(false);
    world.mPhase.PublishReady(true);
    world.mPhase.PublishReady(true);
    // The alternate build writes the value every frame and never announces it.
    EXPECT_EQ(world.mSession.TakeCalls(),
              kOnlineAlternateBuild ? Lines{} : (Lines{"SetObjectScope -1 " + std::to_string(handle)}));
    EXPECT_EQ(world.mSession.mObjects[handle]->mRecord[0], 1);
}

// The host makes the phase object and owns it: in-game stamps the start once with the session clock.
TEST(ReplicatedGamePhase, TheHostWritesThePhaseAndStampsTheStartOnce)
{
    PhaseWorld world;
    world.mSystem.mIsHost = true;
    EXPECT_EQ(world.mPhase.NegotiatePhaseOwnership(), GamePhaseProvider::kNegotiationUnavailable);
    ASSERT_TRUE(world.mPhase.CreatePhaseObject());
    const int32_t handle = (1 << 16) | 1;
    EXPECT_EQ(world.mSession.TakeCalls(),
              (Lines{"CreateObject 1 3 " + kCreateInterval + " \"PreInPostGameState\" class 0"}));
    EXPECT_EQ(world.mPhase.NegotiatePhaseOwnership(), GamePhaseProvider::kNegotiationOwner);
    EXPECT_EQ(world.mPhase.GetPhase(), 0);

    world.mSession.mClockMs = 4321;
    world.mPhase.RequestPhase(GamePhaseProvider::kPhaseInGame);
    const std::string h = std::to_string(handle);
    EXPECT_EQ(world.mSession.TakeCalls(),
              (Lines{"MarkFieldDirty " + h + " 0", "GetClockMs", "MarkFieldDirty " + h + " 1"}));
    EXPECT_EQ(world.PhaseRecordOf(handle)->mPhase, 16);
    EXPECT_EQ(world.mPhase.GetGameStartMs(), 4321u);

    world.mSession.mClockMs = 9999;
    world.mPhase.RequestPhase(GamePhaseProvider::kPhasePostGame);
    world.mPhase.RequestPhase(GamePhaseProvider::kPhaseInGame);
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"MarkFieldDirty " + h + " 0", "MarkFieldDirty " + h + " 0"}));
    EXPECT_EQ(world.mPhase.GetGameStartMs(), 4321u);

    world.mPhase.ReleasePhaseOwnership();
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"ReleaseOwnership " + h}));
    EXPECT_FALSE(world.mPhase.IsPhaseOwned());
}

// A client reads the host's phase; when it becomes the host and owns the object it writes the phase it last saw.
TEST(ReplicatedGamePhase, AClientReadsThePhaseAndANewHostTakesTheObjectOver)
{
    PhaseWorld world;
    const int32_t handle = (0 << 16) | 7;
    world.mSession.ObjectArrives(world.mPhaseClass, handle, 0, {16, 0, 0, 0, 0x10, 0, 0, 0});
    world.Update();
    EXPECT_EQ(world.mPhase.NegotiatePhaseOwnership(), GamePhaseProvider::kNegotiationClient);
    EXPECT_EQ(world.mPhase.GetPhase(), 16);
    EXPECT_EQ(world.mPhase.GetGameStartMs(), 16u);
    world.mPhase.RequestPhase(32); // not the owner: kept only
    EXPECT_EQ(world.PhaseRecordOf(handle)->mPhase, 16);
    world.mSession.TakeCalls();

    // The host goes: the object has no owner, and this console, the host now, asks for it.
    world.mSystem.mIsHost = true;
    world.mSession.ObjectChanges(handle, -1, kTalvexOwnerChangedField, -1);
    world.Update();
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"Update", "RequestOwnership 7"}));
    world.mSession.ObjectChanges(handle, 1, kTalvexOwnerChangedField, 1);
    world.Update();
    EXPECT_TRUE(world.mPhase.IsPhaseOwned());
    EXPECT_EQ(world.PhaseRecordOf(handle)->mPhase, 32);
    EXPECT_EQ(world.mPhase.NegotiatePhaseOwnership(), GamePhaseProvider::kNegotiationOwner);

    // Gone with the world: the record is not read again.
    world.mSession.ObjectGoes(handle);
    world.Update();
    EXPECT_EQ(world.mPhase.GetPhase(), 0);
}

TEST(ReplicatedGamePhase, ANegotiationRefusedElevenTimesIsUnavailableForGood)
{
    PhaseWorld world;
    world.mSession.ObjectArrives(world.mPhaseClass, 7, 0, {0, 0, 0, 0, 0, 0, 0, 0});
    world.Update();
    world.mSystem.mIsHost = true;
    world.mSession.TakeCalls();
    world.mSession.Script("RequestOwnership", std::vector<int32_t>(11, kTalvexLockFailed));
    for (int attempt = 1; attempt <= 10; ++attempt)
    {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(world.mPhase.NegotiatePhaseOwnership(), GamePhaseProvider::kNegotiationRefused);
    }
    EXPECT_EQ(world.mPhase.NegotiatePhaseOwnership(), GamePhaseProvider::kNegotiationUnavailable);
    EXPECT_EQ(world.mSession.TakeCalls().size(), 11u);
    EXPECT_EQ(world.mPhase.NegotiatePhaseOwnership(), GamePhaseProvider::kNegotiationUnavailable);
    EXPECT_TRUE(world.mSession.TakeCalls().empty()) << "no request after the eleventh refusal";
    EXPECT_EQ(world.mPhase.GetOwnershipAttempts(), 11);

    // An accepted request waits for its answer.
    PhaseWorld other;
    other.mSession.ObjectArrives(other.mPhaseClass, 7, 0, {0, 0, 0, 0, 0, 0, 0, 0});
    other.Update();
    other.mSystem.mIsHost = true;
    EXPECT_EQ(other.mPhase.NegotiatePhaseOwnership(), GamePhaseProvider::kNegotiationRequested);
    EXPECT_EQ(other.mPhase.NegotiatePhaseOwnership(), GamePhaseProvider::kNegotiationUnavailable);
}

// A client whose phase object never arrives gives up 20 s of game time after its first such frame.
TEST(ReplicatedGamePhase, AnUnavailablePhaseGivesUpAfterTwentySeconds)
{
    PhaseWorld world;
    const struct
    {
        float mTime;
        int32_t mNegotiation;
        bool mGivenUp;
    } frames[] = {{3.0f, 1, false}, {4.0f, 5, false}, {24.0f, 5, false}, {24.5f, 5, true}};
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.mTime);
        EXPECT_EQ(world.mPhase.HasGivenUp(frame.mNegotiation, frame.mTime), frame.mGivenUp);
    }
}

// Another console's record that holds no phase leaves the phase as it was, reported once.
TEST(ReplicatedGamePhase, APhaseValueThatIsNoPhaseIsNotTaken)
{
    PhaseWorld world;
    world.mSession.ObjectArrives(world.mPhaseClass, 7, 0, {16, 0, 0, 0, 0, 0, 0, 0});
    world.Update();
    EXPECT_EQ(world.mPhase.GetPhase(), 16);
    world.PhaseRecordOf(7)->mPhase = 17;
    HostReportCapture reports;
    EXPECT_EQ(world.mPhase.GetPhase(), 16);
    EXPECT_EQ(world.mPhase.GetPhase(), 16);
    EXPECT_EQ(HostReportCapture::Reports().size(), 1u);
    world.PhaseRecordOf(7)->mPhase = 32;
    EXPECT_EQ(world.mPhase.GetPhase(), 32);
}

#include "base/files/IniFile.h"
#include "base/system/ApplicationVersion.h"
#include "online/play/NetCreatedPickup.h"
#include "online/play/ReplicatedGamePhase.h"
#include "tests/online/play/PlayWorld.h"

#include <functional>

namespace
{
using Lines = std::vector<std::string>;

// An action that runs a function when it falls due: here, the update of the manager that runs it.
class CallingAction : public DelayedAction
{
public:
    CallingAction(float due, std::function<void()> call) : DelayedAction(due), mCall(std::move(call)) {}
    void Execute() override { mCall(); }

private:
    std::function<void()> mCall;
};

int Count(const Lines& calls, const std::string& entry)
{
    return int(std::count(calls.begin(), calls.end(), entry));
}
} // namespace

// The periodic update of the network-created pickups runs when more than its interval of game time has passed.
TEST_F(PlayWorld, ThePeriodicPickupUpdateRunsAtMostOncePerSecondOfGameTime)
{
    const struct
    {
        float mTime;
        float mLast;
    } frames[] = {{0.0f, InGameNotifications::kNoPeriodicUpdate},
                  {1.0f, InGameNotifications::kNoPeriodicUpdate},
                  {1.25f, 1.25f},
                  {2.0f, 1.25f},
                  {2.25f, 1.25f},
                  {2.5f, 2.5f},
                  {9.0f, 9.0f}};
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.mTime);
        mManager.Update(frame.mTime);
        EXPECT_EQ(mManager.GetLastPeriodicUpdate(), frame.mLast);
    }
    // After a reset the first update past one second runs it again.
    mManager.Reset();
    EXPECT_EQ(mManager.GetLastPeriodicUpdate(), InGameNotifications::kNoPeriodicUpdate);
    mManager.Update(1.0f);
    EXPECT_EQ(mManager.GetLastPeriodicUpdate(), InGameNotifications::kNoPeriodicUpdate);
    mManager.Update(1.5f);
    EXPECT_EQ(mManager.GetLastPeriodicUpdate(), 1.5f);
    mManager.ResetTimers();
    EXPECT_EQ(mManager.GetLastPeriodicUpdate(), InGameNotifications::kNoPeriodicUpdate);
}

// A wait loop run from inside the update comes back to it: the inner update neither polls nor applies nor runs the
// periodic step.
TEST_F(PlayWorld, AnUpdateEnteredFromInsideAnUpdateDoesOnlyTheLastStep)
{
    FlagInstance* flag = AddFlag(Vector3(0, 0, 0));
    Prepare();
    int nested = 0;
    mManager.AddDelayedAction(std::make_unique<CallingAction>(1.0f,
                                                              [this, &nested]
                                                              {
                                                                  ++nested;
                                                                  mManager.Update(5.0f);
                                                              }));
    mSession.Deliver(kHost, Event(FlagDroppedEvent).U32(0).Place(Vector3(2, 0, 0)).Get());
    mManager.Update(3.0f);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(Count(mSession.TakeCalls(), "Update"), 1);
    EXPECT_EQ(mManager.GetLastPeriodicUpdate(), 3.0f);
    // The message of the outer poll was applied once, after the poll.
    EXPECT_EQ(flag->GetPosition(), Vector3(2, 0, 0));
    EXPECT_EQ(mManager.GetQueuedMessageCount(), 0);
    EXPECT_EQ(NoticeTexts(), (std::vector<std::string>{"the flag dropped"}));
}

TEST_F(PlayWorld, TheUniverseServerFollowsTheEditionAndTheSettings)
{
    const ApplicationVersion saved = gApplicationVersion;
    const struct
    {
        int32_t mEdition;
        int32_t mRegion;
        const char* mDefaultHost;
        const char* mSetHost;
        int32_t mPort;
    } cases[] = {
        {1, 1, "127.0.0.1", "10.0.0.1", 10080},
        {1, 2, "localhost", "b.example", 11080},
        {2, 1, "127.0.0.1", "10.0.0.3", 10080},
        {2, 2, "localhost", "d.example", 10071},
        {0, 1, "", "", 0},
        {1, 0, "", "", 0},
        {3, 2, "", "", 0},
    };
    IniFile settings;
    settings.GetLines().InsertLines("[MultiPlayer]\nUniverseHostA=10.0.0.1\nUniverseHostB=b.example\n"
                                    "UniverseHostC=10.0.0.3\nUniverseHostD=d.example\n");
    for (bool configured : {false, true})
    {
        if (configured)
        {
            mManager.ReadUniverseSettings(settings);
        }
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.mEdition) + "/" + std::to_string(c.mRegion) + (configured ? " set" : ""));
            gApplicationVersion.mEdition = c.mEdition;
            gApplicationVersion.mRegion = c.mRegion;
            EXPECT_STREQ(mManager.GetUniverseServerHost().GetText(), configured ? c.mSetHost : c.mDefaultHost);
            EXPECT_EQ(mManager.GetUniverseServerPort(), c.mPort);
        }
    }
    // A port other than 0 takes the edition's place, so that a test reaches a server on a free port; none for an
    // unknown edition.
    IniFile port;
    port.GetLines().InsertLines("[MultiPlayer]\nUniverseHostD=d.example\nUniversePort=40123\n");
    mManager.ReadUniverseSettings(port);
    gApplicationVersion.mEdition = 2;
    gApplicationVersion.mRegion = 2;
    EXPECT_EQ(mManager.GetUniverseServerPort(), 40123);
    EXPECT_STREQ(mManager.GetUniverseServerHost().GetText(), "d.example");
    gApplicationVersion.mEdition = 0;
    EXPECT_EQ(mManager.GetUniverseServerPort(), 0);
    gApplicationVersion = saved;
}

TEST_F(PlayWorld, TheManagerIsMadeOnceAndFoundAgain)
{
    // The fixture's manager is the program's network system while it lives.
    EXPECT_EQ(GetInGameNotifications(), &mManager);
    EXPECT_EQ(GetInGameNotifications(), &mManager);
}

TEST_F(PlayWorld, TheSessionGameTimeCountsFromTheGamesStartOnItsPhaseObject)
{
    mSession.mClockMs = 90000;
    EXPECT_EQ(mManager.GetSessionGameTime(), 0.0f) << "no phase";
    ReplicatedGamePhase phase;
    EXPECT_EQ(mManager.GetSessionGameTime(), 0.0f) << "no phase object";
    int32_t phaseClass = -1;
    for (size_t i = 0; i < mSession.mClasses.size(); ++i)
    {
        phaseClass = mSession.mClasses[i].mName == "PreInPostGameState" ? int32_t(i) : phaseClass;
    }
    mSession.ObjectArrives(phaseClass, 0x7, kHost, {16, 0, 0, 0, 0x10, 0x27, 0, 0}); // in game since 10000 ms
    mManager.Update(0.0f);
    ASSERT_TRUE(phase.HasPhaseObject());
    EXPECT_FLOAT_EQ(mManager.GetSessionGameTime(), 80.0f);
}

// Leaving the world ends the game's state first: nothing of it is applied afterwards.
TEST_F(PlayWorld, LeavingResetsTheGameFirst)
{
    AddFlag(Vector3(0, 0, 0));
    Prepare();
    mManager.AddNotice("left", 0.0f, 2.0f, 1.0f);
    mSession.TakeCalls();
    EXPECT_TRUE(mManager.Leave());
    EXPECT_EQ(mManager.GetGameState(), InGameNotifications::kGameStateIdle);
    EXPECT_EQ(mManager.GetObjectTable().GetCount(), 0);
    EXPECT_TRUE(mManager.GetNotices().IsEmpty());
    EXPECT_EQ(mSession.TakeCalls(), (Lines{"LeaveWorld 0", "Disconnect 0"}));
}

// A long wait keeps the world's connection alive with the reduced update; a load does it at most once a second.
TEST_F(PlayWorld, TheKeepAlivesRunTheReducedUpdate)
{
    KeepNetworkAlive();
    EXPECT_EQ(mSession.TakeCalls(), Lines{"UpdateReduced"});
    KeepNetworkAliveDuringLoad(1);
    KeepNetworkAliveDuringLoad(1);
    EXPECT_LE(Count(mSession.TakeCalls(), "UpdateReduced"), 1);
    KeepNetworkAliveDuringLoad(0);
}

TEST_F(PlayWorld, AClientComingOrGoingAsksTheHostsLoopForALobbyRefresh)
{
    mManager.OnClientJoinedWorld(2);
    EXPECT_FALSE(mManager.TakeLobbyRefreshRequest()) << "only the host refreshes";
    mManager.mIsHost = true;
    mManager.OnClientJoinedWorld(2);
    mManager.OnClientLeftWorld(3);
    EXPECT_TRUE(mManager.TakeLobbyRefreshRequest());
    EXPECT_FALSE(mManager.TakeLobbyRefreshRequest());
    mManager.OnClientLeftWorld(2);
    EXPECT_TRUE(mManager.TakeLobbyRefreshRequest());
}

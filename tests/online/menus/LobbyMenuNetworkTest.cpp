/*
 * Tests how the menu interface brings the network adaptor and then the lobby client up, and how it
 * takes them down in reverse. The host's network stack and the fake lobby client are scripted to
 * fail at chosen points, while the pad answers the panels that result. The tests then check the
 * panel texts, the calls the fake recorded, LobbyProgress and the time spent on the interface's
 * frozen clock. No server is involved.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "base/system/ApplicationVersion.h"
#include "base/system/IopModule.h"
#include "core/object/ClassRegistry.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "host/net/HostNet.h"
#include "online/OnlineLibrary.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/menus/LobbyProgress.h"
#include "tests/online/menus/AnsweringPad.h"
#include "tests/online/menus/OnlineTexts.h"
#include "tests/online/session/NetworkStackFixture.h"
#include "tests/support/RecordingTalvexLobby.h"
#include "ui/menu/DialogBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// The adaptor over the host's network stack with the sample disc's modules, the lobby client the recording fake; the
// interface's frames a thirty-second of a second, on which the requests' time-outs run too.
class LobbyMenuNetworkTest : public NetworkStackFixture
{
protected:
    // The base fixture is set up first and torn down last, as the network stack has to outlast the
    // interface and the state machine that use it.
    void SetUp() override
    {
        NetworkStackFixture::SetUp();
        MountBinaries();
        RegisterOnline();
        mApplication = Counted<GameSystem>(CreateApplication());
        SetApplication(mApplication.Get());
        LoadOnlineTexts(*mApplication, mTexts);
        mRegion = gApplicationVersion.mRegion;
        gApplicationVersion.mRegion = 1;
        SendCreateInitCallback createAlone(nullptr);
        mInterface.Reset(RttiCast<NetworkStateMachineToMenuInterface>(
            ClassRegistry::CreateObject(&NetworkStateMachineToMenuInterface::StaticClassDescriptor, createAlone)));
        ASSERT_TRUE(mInterface);
        // Time passes only with the interface's frames, 31 milliseconds each, so the durations
        // measured below are the same on every machine.
        mInterface->mClock.mFrozen = true;
        mInterface->mClock.mDelta = 31;
        mPad.mDialog = &mInterface->GetDialog();
        ZORMenu::SetInputDevices(&mPad, nullptr);
        LobbyProgress = LobbyCode::kIdle;
    }
    void TearDown() override
    {
        // The pad is withdrawn before the interface whose dialog it points to is released.
        ZORMenu::SetInputDevices(nullptr, nullptr);
        mInterface = nullptr;
        NetworkStateMachine::GetInstance().Shutdown();
        SetApplication(nullptr);
        mApplication = nullptr;
        gApplicationVersion.mRegion = mRegion;
        LobbyProgress = LobbyCode::kIdle;
        NetworkStackFixture::TearDown();
    }

    bool Start() { return mInterface->SetNetworkInitAdapterState(String("Home"), String("mc00:")); }
    // The clock counts milliseconds: after 81 frames it has advanced by 2511, which is 2.511
    // seconds.
    double Seconds() const { return double(mInterface->mClock.mTime) * 0.001; }
    // Takes all calls recorded so far, not just the one asked for. A second question about the
    // same stretch would find nothing, so a test that needs several entries or their order takes
    // the list itself.
    bool LobbyCalled(const char* entry)
    {
        const std::vector<std::string> calls = mLobby.TakeCalls();
        return std::find(calls.begin(), calls.end(), entry) != calls.end();
    }
    static std::string Expanded(const char* key) { return ExpandLocalizedText(String(key)).GetText(); }

    int mRegion = 0;
    MemoryFileDevice* mTexts = nullptr;
    Counted<GameSystem> mApplication;
    RecordingTalvexLobby mLobby;
    Counted<NetworkStateMachineToMenuInterface> mInterface;
    AnsweringPad mPad;
};

TEST_F(LobbyMenuNetworkTest, TheAdaptorAndTheLobbyClientStartAndComeDownAgain)
{
    // Leaves an error behind, so that the zero expected after the start means it was reset and not
    // that it was never raised.
    mInterface->OnSessionLost();
    ASSERT_TRUE(Start());
    EXPECT_EQ(LobbyProgress, LobbyCode::kLobbyStarted);
    EXPECT_EQ(mInterface->GetErrorCounter(), 0) << "a start forgets the errors before it";
    EXPECT_TRUE(LobbyCalled("Initialize"));
    EXPECT_TRUE(mPad.TakeAnswered().empty());

    const double before = Seconds();
    mInterface->SetNetworkDeInitState();
    EXPECT_TRUE(LobbyCalled("Close"));
    EXPECT_EQ(LobbyProgress, LobbyCode::kIdle);
    // Coming down is held for a minimum time on the frame clock, even though the fake closes at
    // once.
    EXPECT_GE(Seconds() - before, NetworkStateMachineToMenuInterface::kDeInitSeconds);
    // The panel stays for the next operation.
    EXPECT_TRUE(mInterface->IsDialogShown());
}

TEST_F(LobbyMenuNetworkTest, DeInitialisationBeforeTheLobbyClientOnlyStopsTheAdaptor)
{
    const double before = Seconds();
    mInterface->SetNetworkDeInitState();
    EXPECT_FALSE(LobbyCalled("Close"));
    EXPECT_EQ(LobbyProgress, LobbyCode::kIdle);
    // At 31 milliseconds a frame the wait ends after 81 frames, at 2.511 seconds; the upper bound
    // leaves room for about 15 more.
    EXPECT_GE(Seconds() - before, 2.5);
    EXPECT_LT(Seconds() - before, 3.0);
}

TEST_F(LobbyMenuNetworkTest, AdaptorErrorsShowTheirTextAndRetryOrCancel)
{
    // The lambdas capture nothing, so they convert to plain function pointers; each puts one fault
    // into a fresh script.
    const struct
    {
        const char* mName;
        void (*mScript)(HostNetScript&);
        const char* mText;
    } cases[] = {
        {"no adaptor", [](HostNetScript& s) { s.mAdaptorDriverResident = false; }, "$Online.NoInterfaceFound"},
        {"link down", [](HostNetScript& s) { s.mForcedState = -302; }, "$Online.ProviderAccountPasswordWrong"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        HostNetScript script;
        c.mScript(script);
        // Stack and modules are both reset, so that neither the fault nor the modules loaded for
        // the previous case carry over.
        HostNetReset(script);
        IopModule::Reset();
        // Retry once, then cancel.
        mPad.mAnswers = {LobbyModal::kKeyConfirm, LobbyModal::kKeyCancel};
        EXPECT_FALSE(Start());
        // The same text twice: the retry runs into the same fault, and cancelling the second panel
        // ends the start.
        EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded(c.mText), Expanded(c.mText)}));
        EXPECT_EQ(LobbyProgress, LobbyCode::kIdle);
        EXPECT_FALSE(mInterface->IsDialogShown());
        // The lobby client is started only once the adaptor is up, so it must not have been
        // touched.
        EXPECT_FALSE(LobbyCalled("Initialize"));
    }
}

TEST_F(LobbyMenuNetworkTest, CancellingThePendingStartIgnoresItsLateResult)
{
    HostNetScript script;
    // The adaptor never comes up, so the panel answered here is the progress panel itself and not
    // an error.
    script.mNeverUp = true;
    HostNetReset(script);
    mPad.mAnswers = {LobbyModal::kKeyCancel};
    EXPECT_FALSE(Start());
    EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{Expanded("$Online.InitAdapterText")}));
    EXPECT_EQ(LobbyProgress, LobbyCode::kIdle);
    EXPECT_EQ(NetworkStateMachine::GetInstance().GetStateCount(), 0);
    // Reports a failure for the start already cancelled; progress has to stay idle, as nothing
    // waits for that result any more.
    mInterface->OnAdapterStartFailed(3);
    EXPECT_EQ(LobbyProgress, LobbyCode::kIdle);
}

TEST_F(LobbyMenuNetworkTest, ALobbyClientThatDoesNotStartTakesTheAdaptorDownAgain)
{
    // One failing result for each attempt: the first start and the retry.
    mLobby.Script("Initialize", {-19, -19});
    mPad.mAnswers = {LobbyModal::kKeyConfirm, LobbyModal::kKeyCancel};
    EXPECT_FALSE(Start());
    EXPECT_EQ(mPad.TakeAnswered(),
              (std::vector<std::string>{Expanded("$Online.TalvexInitFailed"), Expanded("$Online.TalvexInitFailed")}));
    // The failed start still closes the lobby client before the adaptor stops.
    EXPECT_TRUE(LobbyCalled("Close"));
    EXPECT_EQ(LobbyProgress, LobbyCode::kIdle);
}

} // namespace

namespace
{

TEST_F(LobbyMenuNetworkTest, AnAcknowledgedNetworkErrorLogsOutAndTakesTheLobbyClientAndTheAdaptorDown)
{
    ASSERT_TRUE(Start());
    (void)mLobby.TakeCalls();
    // No session to end on the fake: the request fails at once.
    mLobby.Script("Request", {-16});
    // Three losses are reported before the frame, yet a single panel is expected for them.
    for (int i = 0; i < 3; ++i)
    {
        mInterface->OnSessionLost();
    }
    mPad.mAnswers = {LobbyModal::kKeyConfirm};
    int mask = 0;
    // Shows the error and handles the answer within this one call, so everything is down when it
    // returns.
    mInterface->OnBeforeFrame(mask);
    const String text = LobbyModal::GetNetworkErrorText(LobbyModal::kErrorSessionLost, 0);
    EXPECT_EQ(mPad.TakeAnswered(), (std::vector<std::string>{ExpandLocalizedText(text).GetText()}));
    // The session was ended and the connection closed before the lobby client and the adaptor came down.
    const std::vector<std::string> calls = mLobby.TakeCalls();
    const auto close = std::find(calls.begin(), calls.end(), "Close");
    ASSERT_NE(close, calls.end());
    // The search stops at Close and returns that position when nothing is found, so a different
    // result means that Disconnect came earlier.
    EXPECT_NE(std::find(calls.begin(), close, "Disconnect"), close);
    EXPECT_EQ(LobbyProgress, LobbyCode::kIdle);
    EXPECT_EQ(mInterface->GetErrorCounter(), 0);
}

} // namespace

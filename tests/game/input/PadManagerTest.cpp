#include "game/input/PadManager.h"

#include "game/description/GamePlayInfo.h"
#include "tests/game/input/PadRig.h"
#include "tests/support/RecordingPadServices.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// What every pad manager does, the real one and the recording fake alike, with a pad on port 0.
template <typename Manager>
class PadContract : public ::testing::Test
{
protected:
    PadManagerService& Get();

    PadRig mRig{false};
    ServiceTranscript mTranscript;
    RecordingPadManager mFake{mTranscript};
};

template <>
PadManagerService& PadContract<PadManager>::Get()
{
    return PadManager::GetInstance();
}

template <>
PadManagerService& PadContract<RecordingPadManager>::Get()
{
    return mFake;
}

using PadManagers = ::testing::Types<PadManager, RecordingPadManager>;
TYPED_TEST_SUITE(PadContract, PadManagers);

TYPED_TEST(PadContract, APortIsInUseFromAcquireToRelease)
{
    PadManagerService& pads = this->Get();
    EXPECT_FALSE(pads.ReleasePad(0));
    ControllerDevice* pad = pads.AcquirePad(0);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pads.AcquirePad(0), pad);
    EXPECT_TRUE(pads.ReleasePad(0));
    EXPECT_FALSE(pads.ReleasePad(0));
    // Ports beyond the two have nothing.
    for (int port : {-1, 2})
    {
        EXPECT_EQ(pads.AcquirePad(port), nullptr);
        EXPECT_FALSE(pads.ReleasePad(port));
    }
}

// A port whose pad did not open has none: it is never in use and never connected.
TEST(PadManager, APortWithoutAPadStaysFree)
{
    PadRig rig(false);
    PadManager& pads = PadManager::GetInstance();
    EXPECT_NE(pads.GetPad(0), nullptr);
    EXPECT_EQ(pads.GetPad(1), nullptr);
    EXPECT_EQ(pads.AcquirePad(1), nullptr);
    EXPECT_FALSE(pads.IsPortInUse(1));
    EXPECT_FALSE(pads.ReleasePad(1));
    EXPECT_FALSE(pads.IsPadConnected(1));
    for (int port : {-1, 2})
    {
        EXPECT_EQ(pads.GetPad(port), nullptr);
        EXPECT_FALSE(pads.IsPadConnected(port));
    }
}

TEST(PadManager, ShutdownLetsGoOfEveryDeviceAndMayRunTwice)
{
    SystemReportCapture reports;
    {
        PadRig rig;
        PadManager& pads = PadManager::GetInstance();
        EXPECT_NE(pads.GetPad(0), nullptr);
        EXPECT_NE(pads.GetPad(1), nullptr);
        EXPECT_EQ(pads.GetMouse(), nullptr);
        EXPECT_EQ(pads.GetKeyboard(), nullptr);
        EXPECT_NE(pads.AcquirePad(1), nullptr);
        pads.Shutdown();
        EXPECT_EQ(pads.GetPad(0), nullptr);
        EXPECT_EQ(pads.GetPad(1), nullptr);
        EXPECT_FALSE(pads.IsPortInUse(1));
        EXPECT_EQ(PadModules::GetRefCount(), 0);
        pads.Shutdown();
    }

    // A mouse whose module cannot be bound is left out; the game runs without it, and with its keyboard object.
    PadRig rig;
    PadManager& pads = PadManager::GetInstance();
    pads.Initialize(true, true);
    EXPECT_EQ(pads.GetMouse(), nullptr);
    EXPECT_NE(pads.GetKeyboard(), nullptr);
    EXPECT_NE(pads.GetPad(0), nullptr);
}
} // namespace

// The game description's script question is about a pad port, answered by the pad manager.
TEST(PadManager, TheGameDescriptionAsksItWhetherAPortHasAPad)
{
    PadRig rig(false);
    GamePlayInfo info;
    EXPECT_TRUE(info.IsJoystickConnected(0));
    rig.mPads.SetConnected(0, false);
    EXPECT_FALSE(info.IsJoystickConnected(0));
    for (int port : {-1, 1, 2})
    {
        EXPECT_FALSE(info.IsJoystickConnected(port)) << port;
    }
}

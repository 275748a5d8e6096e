/*
 * Drives the free camera's pad through scripted stick positions and checks the motion read back.
 * The fixture installs its own fake pads, a test opens the sample disc before the pad, and stick
 * bytes written to port 0 come back as motion from repeated reads. The failure cases check that a
 * lost controller, or a pad that never opened, reads as no forward motion.
 */
#include "tools/sceneview/ScenePad.h"

#include "base/system/PadDevice.h"
#include "host/pad/HostFakePad.h"
#include "tests/support/GlobalStateGuards.h"
#include "tools/sceneview/SceneDisc.h"

#include <gtest/gtest.h>

namespace
{
// Frames enough for the pad device to bring a controller into analog mode with its motors and pressure buttons.
constexpr int kSettleFrames = 16;
constexpr float kTolerance = 0.02f;
constexpr uint8_t kUp = 0;
constexpr uint8_t kCentre = 128;
constexpr uint8_t kRight = 255;

// The free camera's pad on the sample disc, over the scripted pad library; the library, the clock and the mount table
// put back afterwards (the disc puts back the I/O processor).
class ScenePadTest : public testing::Test
{
protected:
    ScenePadTest() { HostSetPads(&mPads); }
    // Detaches the pads in the destructor body, which runs before mPads is destroyed, so the
    // library is not left pointing at a dead member.
    ~ScenePadTest() override { HostSetPads(nullptr); }

    // Keeps only the last of the kSettleFrames reads, so motion seen while the controller is still
    // being set up is dropped.
    static ScenePad::Motion Settle(ScenePad& pad)
    {
        ScenePad::Motion motion;
        for (int i = 0; i < kSettleFrames; ++i)
        {
            motion = pad.Read();
        }
        return motion;
    }

    TimeGuard mTime;
    MountTableGuard mMounts;
    HostFakePad mPads;
};

TEST_F(ScenePadTest, TheSticksMoveAndTurnTheCamera)
{
    struct Case
    {
        const char* mName;
        uint8_t mLeftX;
        uint8_t mLeftY;
        uint8_t mRightX;
        uint8_t mRightY;
        ScenePad::Motion mMotion;
    };
    // Up is the low end of the byte range yet gives +1. The last row puts the left stick at 148
    // and 108, 20 off centre on both axes, and expects exactly the rest motion.
    const Case cases[] = {
        {"at rest", kCentre, kCentre, kCentre, kCentre, {}},
        {"left stick up: forward", kCentre, kUp, kCentre, kCentre, {1.0f, 0.0f, 0.0f, 0.0f}},
        {"left stick right: sideways", kRight, kCentre, kCentre, kCentre, {0.0f, 1.0f, 0.0f, 0.0f}},
        {"right stick right: turn right", kCentre, kCentre, kRight, kCentre, {0.0f, 0.0f, 1.0f, 0.0f}},
        {"right stick up: look up", kCentre, kCentre, kCentre, kUp, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"within the dead zone", kCentre + 20, kCentre - 20, kCentre, kCentre, {}},
    };
    SceneDisc disc;
    ASSERT_TRUE(disc.Open(DROVMARK_DISC_DIR));
    ScenePad pad;
    ASSERT_TRUE(pad.Open());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        HostPadInput& input = mPads.GetPort(0).mInput;
        input.mLeftX = c.mLeftX;
        input.mLeftY = c.mLeftY;
        input.mRightX = c.mRightX;
        input.mRightY = c.mRightY;
        const ScenePad::Motion motion = Settle(pad);
        EXPECT_NEAR(motion.mForward, c.mMotion.mForward, kTolerance);
        EXPECT_NEAR(motion.mSideways, c.mMotion.mSideways, kTolerance);
        EXPECT_NEAR(motion.mTurn, c.mMotion.mTurn, kTolerance);
        EXPECT_NEAR(motion.mTilt, c.mMotion.mTilt, kTolerance);
    }
    // The count is read after Close, so it shows that the pad gave back its hold on the modules.
    pad.Close();
    EXPECT_EQ(PadModules::GetRefCount(), 0);
}

TEST_F(ScenePadTest, AControllerPulledOutStopsTheCamera)
{
    SceneDisc disc;
    ASSERT_TRUE(disc.Open(DROVMARK_DISC_DIR));
    ScenePad pad;
    ASSERT_TRUE(pad.Open());
    mPads.GetPort(0).mInput.mLeftY = kUp;
    EXPECT_NEAR(Settle(pad).mForward, 1.0f, kTolerance);
    // The stick stays at kUp, so the zero can only come from the disconnection, and it must show
    // on the very first read.
    mPads.SetConnected(0, false);
    EXPECT_EQ(pad.Read().mForward, 0.0f);
}

TEST_F(ScenePadTest, WithoutTheIoProcessorThePadDoesNotOpenAndReadsNothing)
{
    // No disc is opened first, and Read must still be callable after the failed Open.
    ScenePad pad;
    EXPECT_FALSE(pad.Open());
    EXPECT_EQ(pad.Read().mForward, 0.0f);
}
} // namespace

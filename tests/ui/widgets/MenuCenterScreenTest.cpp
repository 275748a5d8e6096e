/*
 * Feeds a screen-shifting widget made-up pad readings, one HandlePad call a frame, and reads the
 * resulting offset back from the application. The fixture installs the application and points the
 * context's input focus at its own mFocus, so a test sees the widget take the focus and give it
 * back. Expected positions are relative to mHome, the default offsets read before anything moves.
 */
#include "ui/widgets/MenuCenterScreen.h"

#include "entity/control/PadKeys.h"
#include "game/system/GameSystem.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/ui/widgets/MenuWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{

// The application object, whose video mode's screen offset the widget moves, and the menu context with an input focus.
class MenuCenterScreenTest : public LumpWorld
{
protected:
    MenuCenterScreenTest() : mApplication(CreateApplication())
    {
        SetApplication(mApplication.Get());
        mApplication->Start();
        mContext.mContext.mInputFocus = &mFocus;
        // Read before any test sets an offset, so it can serve as the zero point for all of them.
        mHome = mApplication->GetDefaultScreenOffsets();
    }
    ~MenuCenterScreenTest() override
    {
        // The global pointer is cleared while the application is still held here.
        SetApplication(nullptr);
        mApplication = nullptr;
    }

    static PadReading Holding(std::initializer_list<int> keys)
    {
        PadReading reading = {};
        for (int key : keys)
        {
            reading.mPressure[key] = 255;
        }
        return reading;
    }
    // Offsets are kept by video mode, so this reads that of the current one.
    GameSystem::ScreenOffset Offset() const { return mApplication->GetScreenOffset(mApplication->GetVideoMode()); }

    SystemObjectGuard mSystem;
    Counted<GameSystem> mApplication;
    TestMenuContext mContext;
    CoreObject* mFocus = nullptr;
    GameSystem::ScreenOffset mHome;
    MenuCenterScreen mWidget;
};

using PadKeys::kCross;
using PadKeys::kDown;
using PadKeys::kLeft;
using PadKeys::kRight;
using PadKeys::kTriangle;

TEST_F(MenuCenterScreenTest, TheChoosingCrossIsIgnoredAndTheOffsetStopsAtItsRange)
{
    mWidget.Activate();
    EXPECT_EQ(mFocus, &mWidget);
    EXPECT_TRUE(mWidget.IsAdjusting());
    // Cross still held from choosing the widget: nothing moves.
    EXPECT_FALSE(mWidget.HandlePad(Holding({kCross, kRight})));
    EXPECT_EQ(Offset().mX, mHome.mX);
    for (int frame = 0; frame < 30; ++frame)
    {
        (void)mWidget.HandlePad(Holding({kRight, kDown}));
    }
    // A held key moves x by 5 a frame: 30 frames would give 150, but the range ends at 100. Down
    // moves y by 1 a frame, hence 30.
    EXPECT_EQ(Offset().mX, mHome.mX + 100.0f);
    EXPECT_EQ(Offset().mY, mHome.mY + 30.0f);
    for (int frame = 0; frame < 5; ++frame)
    {
        (void)mWidget.HandlePad(Holding({kDown}));
    }
    // Five more steps would give 35; the range ends at 32 vertically.
    EXPECT_EQ(Offset().mY, mHome.mY + 32.0f);
    // Cross accepts; the focus stays until every key is let go.
    EXPECT_FALSE(mWidget.HandlePad(Holding({kCross})));
    EXPECT_FALSE(mWidget.IsAdjusting());
    EXPECT_EQ(mFocus, &mWidget);
    EXPECT_FALSE(mWidget.HandlePad(Holding({kCross})));
    EXPECT_TRUE(mWidget.HandlePad(PadReading{}));
    EXPECT_EQ(mFocus, nullptr);
    EXPECT_EQ(Offset().mX, mHome.mX + 100.0f);
}

TEST_F(MenuCenterScreenTest, TriangleRestoresTheOffsetFromBefore)
{
    // Differs from the default, so restoring the previous offset cannot be mistaken for a reset to
    // the default.
    mApplication->SetScreenOffset(mApplication->GetVideoMode(), {mHome.mX + 7.0f, mHome.mY - 3.0f});
    mWidget.Activate();
    (void)mWidget.HandlePad(PadReading{});
    for (int frame = 0; frame < 12; ++frame)
    {
        (void)mWidget.HandlePad(Holding({kLeft}));
    }
    // 7 - 12 * 5 = -53.
    EXPECT_EQ(Offset().mX, mHome.mX - 53.0f);
    (void)mWidget.HandlePad(Holding({kTriangle}));
    EXPECT_EQ(Offset().mX, mHome.mX + 7.0f);
    EXPECT_EQ(Offset().mY, mHome.mY - 3.0f);
    EXPECT_FALSE(mWidget.IsAdjusting());
}

TEST_F(MenuCenterScreenTest, TheStickMovesBeyondItsThreshold)
{
    mWidget.Activate();
    PadReading reading = {};
    reading.mStick[0] = 0.2f;
    reading.mStick[1] = -0.2f;
    (void)mWidget.HandlePad(reading);
    EXPECT_EQ(Offset().mX, mHome.mX);
    EXPECT_EQ(Offset().mY, mHome.mY);
    reading.mStick[0] = -0.5f;
    reading.mStick[1] = 0.5f;
    (void)mWidget.HandlePad(reading);
    // The stick scales the key steps of 5 and 1: -0.5 * 5 = -2.5 across and 0.5 * 1 = 0.5 down.
    EXPECT_FLOAT_EQ(Offset().mX, mHome.mX - 2.5f);
    EXPECT_FLOAT_EQ(Offset().mY, mHome.mY + 0.5f);
}

} // namespace

/*
 * Checks pad handling from the bottom up: first the bytes of a report, then the stick and keyboard
 * conversions that fill it, then whole pads fed by virtual SDL controllers. The later tests push
 * raw axis and button values in at the controller and read them back from a report, so conversion
 * and layout are tested as one chain. A pad object needs Init before its ports are used. What a
 * port reports depends on the attached controllers and on whether video is up, so the tests bound
 * both with scopes.
 */
#include "host/pad/HostSdlPad.h"
#include "host/pad/HostSdlVirtualController.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using Controller = HostSdlVirtualController;

TEST(HostPadReport, Layout)
{
    HostPadInput input;
    // Together these masks make 0x8140, which is why 0x81 is expected in the high half and 0x40 in
    // the low half.
    input.mButtons = HostPadSelect | HostPadCross | HostPadLeft;
    input.mRightX = 1;
    input.mRightY = 2;
    input.mLeftX = 3;
    input.mLeftY = 4;
    for (int i = 0; i < HostPadPressureCount; ++i)
    {
        input.mPressure[i] = uint8_t(100 + i);
    }
    struct Case
    {
        int mId;
        bool mPressure;
        // In these rows the high digit equals the id and the low digit is half the bytes after the
        // first two: (8 - 2) / 2 = 3, (20 - 2) / 2 = 9.
        uint8_t mModeByte;
        // Bytes that carry data in this mode; the rest of the report must be zero.
        int mLength;
    } const cases[] = {{4, false, 0x41, 4}, {7, false, 0x73, 8}, {7, true, 0x79, 20}};
    for (const Case& c : cases)
    {
        uint8_t report[kHostPadReportSize];
        // The non-zero fill proves that the builder clears the tail itself. In a zeroed array,
        // bytes it never wrote would pass too.
        std::memset(report, 0xee, sizeof(report));
        HostPadBuildReport(input, c.mId, c.mPressure, report);
        EXPECT_EQ(report[0], 0);
        EXPECT_EQ(report[1], c.mModeByte);
        // Active low, high half first.
        EXPECT_EQ(report[2], uint8_t(~0x81));
        EXPECT_EQ(report[3], uint8_t(~0x40));
        // The right stick comes before the left one, then the twelve pressures in index order.
        const uint8_t expected[16] = {1, 2, 3, 4, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111};
        for (int i = 4; i < kHostPadReportSize; ++i)
        {
            EXPECT_EQ(report[i], i < c.mLength ? expected[i - 4] : 0) << c.mId << " " << i;
        }
    }
}

TEST(HostSdlPad, StickBytes)
{
    EXPECT_EQ(HostSdlPad::StickByte(-32768), 0);
    EXPECT_EQ(HostSdlPad::StickByte(0), 128);
    EXPECT_EQ(HostSdlPad::StickByte(32767), 255);
    // The conversion rounds down over the shifted range: (-1 + 32768) / 256 gives 127. Dividing -1
    // by 256 first would give 0, and so 128.
    EXPECT_EQ(HostSdlPad::StickByte(-1), 127);
}

TEST(HostSdlPad, Keyboard)
{
    HostPadInput idle = Controller::KeyboardInput({});
    EXPECT_EQ(idle.mButtons, 0);
    EXPECT_EQ(idle.mLeftX, 128);
    EXPECT_EQ(idle.mRightY, 128);

    // Seven keys give five buttons and two stick deflections, so the button mask must match
    // exactly, with nothing added for the stick keys.
    HostPadInput input = Controller::KeyboardInput({"Space", "Left", "Right Ctrl", "Return", "W", "L", "F"});
    EXPECT_EQ(input.mButtons, HostPadCross | HostPadLeft | HostPadR2 | HostPadStart | HostPadL3);
    EXPECT_EQ(input.mPressure[HostPadPressureCross], 255);
    EXPECT_EQ(input.mPressure[HostPadPressureLeft], 255);
    EXPECT_EQ(input.mPressure[HostPadPressureR2], 255);
    EXPECT_EQ(input.mPressure[HostPadPressureUp], 0);
    EXPECT_EQ(input.mLeftY, 0);
    EXPECT_EQ(input.mLeftX, 128);
    EXPECT_EQ(input.mRightX, 255);
    // Opposite keys cancel.
    HostPadInput both = Controller::KeyboardInput({"A", "D"});
    EXPECT_EQ(both.mLeftX, 128);

    // The keyboard's sticks win over a centred controller, held buttons add up.
    HostPadInput merged;
    merged.mButtons = HostPadCircle;
    merged.mLeftX = 200;
    // Merge changes its first argument. The keyboard's left X rests at 128, so the controller's
    // 200 stays, while its left Y of 0 is off centre and replaces the controller's value.
    HostSdlPad::Merge(merged, input);
    EXPECT_EQ(merged.mButtons, HostPadCircle | input.mButtons);
    EXPECT_EQ(merged.mLeftX, 200);
    EXPECT_EQ(merged.mLeftY, 0);
}

TEST(HostSdlPad, VirtualController)
{
    HostSdlPad pads;
    ASSERT_TRUE(pads.Init());
    alignas(64) uint8_t buffer[256] = {};
    ASSERT_TRUE(pads.PortOpen(0, 0, buffer));
    ASSERT_TRUE(pads.PortOpen(1, 0, buffer));
    // Only ports 0 and 1 exist.
    EXPECT_FALSE(pads.PortOpen(2, 0, buffer));
    // No controller, no display: nobody at either port.
    EXPECT_EQ(pads.GetState(0, 0), HostPadDisconnected);
    uint8_t report[kHostPadReportSize];
    EXPECT_EQ(pads.Read(0, 0, report), 0);

    Controller controller;
    if (!controller.IsAttached())
    {
        GTEST_SKIP() << "this SDL has no virtual joysticks";
    }
    // The controller was attached after Init and PortOpen, so the pad object has to notice it
    // without being opened again.
    EXPECT_EQ(pads.GetState(0, 0), HostPadStable);
    EXPECT_TRUE(pads.HasController(0));
    EXPECT_EQ(pads.GetState(1, 0), HostPadDisconnected);
    EXPECT_EQ(pads.InfoMode(0, 0, HostPadInfoCurrentId, 0), kHostPadIdDualShock);
    EXPECT_EQ(pads.InfoActuators(0, 0), 2);
    EXPECT_EQ(pads.GetRequestState(0, 0), HostPadRequestComplete);

    controller.SetAxis(Controller::AxisLeftX, 32767);
    controller.SetAxis(Controller::AxisLeftY, -32768);
    controller.SetAxis(Controller::AxisRightX, 0);
    // (16384 + 32768) / 256 = 192, the value expected in byte 5 below.
    controller.SetAxis(Controller::AxisRightY, 16384);
    controller.SetAxis(Controller::AxisTriggerRight, 32767);
    // A trigger's joystick axis runs over the whole range; -24768 is an eighth of the way.
    controller.SetAxis(Controller::AxisTriggerLeft, -24768);
    controller.SetButton(Controller::ButtonA, true);
    controller.SetButton(Controller::ButtonStart, true);
    controller.SetButton(Controller::ButtonDpadUp, true);
    ASSERT_EQ(pads.GetState(0, 0), HostPadStable);
    ASSERT_EQ(pads.Read(0, 0, report), kHostPadReportSize);
    EXPECT_EQ(report[1], 0x73);
    // The bits are active low, so they are inverted; the cast drops the ones that inverting an int
    // sets above bit 15.
    uint16_t buttons = uint16_t(~(report[2] << 8 | report[3]));
    // The right trigger is pulled, the left one only a little.
    EXPECT_EQ(buttons, HostPadCross | HostPadStart | HostPadUp | HostPadR2);
    EXPECT_EQ(report[4], 128);
    EXPECT_EQ(report[5], 192);
    EXPECT_EQ(report[6], 255);
    EXPECT_EQ(report[7], 0);

    // Pressure mode changes the mode byte and fills bytes 8 onwards, but Read returns the full
    // report size in both modes.
    ASSERT_TRUE(pads.EnterPressMode(0, 0));
    ASSERT_EQ(pads.Read(0, 0, report), kHostPadReportSize);
    EXPECT_EQ(report[1], 0x79);
    EXPECT_EQ(report[8 + HostPadPressureCross], 255);
    EXPECT_EQ(report[8 + HostPadPressureUp], 255);
    EXPECT_EQ(report[8 + HostPadPressureR2], 255);
    // About 8000 / 65535 of 255 is 31. The tolerance allows for rounding when the axis is
    // rescaled, and the pressure shows although the pull is too small to count as the L2 button.
    EXPECT_NEAR(report[8 + HostPadPressureL2], 31, 1);
    EXPECT_EQ(report[8 + HostPadPressureCircle], 0);

    // The motors become rumble: large motor low frequency, small motor high frequency.
    const uint8_t motors[6] = {1, 128, 0, 0, 0, 0};
    ASSERT_TRUE(pads.SetActuatorDirect(0, 0, motors));
    EXPECT_EQ(controller.mLowRumble, 128 * 257);
    EXPECT_EQ(controller.mHighRumble, 0xffff);
    const uint8_t off[6] = {};
    ASSERT_TRUE(pads.SetActuatorDirect(0, 0, off));
    EXPECT_EQ(controller.mLowRumble, 0);
    EXPECT_EQ(controller.mHighRumble, 0);
    pads.PortClose(0, 0);
    EXPECT_FALSE(pads.SetActuatorDirect(0, 0, motors));
}

TEST(HostSdlPad, ControllersComeAndGo)
{
    // The pads outlive both controllers, so the same object sees them arrive and leave. No port is
    // opened here: GetState answers without it.
    HostSdlPad pads;
    ASSERT_TRUE(pads.Init());
    {
        Controller first;
        if (!first.IsAttached())
        {
            GTEST_SKIP() << "this SDL has no virtual joysticks";
        }
        Controller second;
        EXPECT_EQ(pads.GetState(0, 0), HostPadStable);
        EXPECT_EQ(pads.GetState(1, 0), HostPadStable);
        EXPECT_TRUE(pads.HasController(1));
    }
    EXPECT_EQ(pads.GetState(0, 0), HostPadDisconnected);
    EXPECT_EQ(pads.GetState(1, 0), HostPadDisconnected);
    EXPECT_FALSE(pads.HasController(0));
}

TEST(HostSdlPad, KeyboardHoldsPortZeroWhileTheDisplayIsUp)
{
    if (!Controller::StartDummyVideo())
    {
        GTEST_SKIP() << "no dummy video driver";
    }
    {
        // The inner scope destroys the pads before StopVideo takes the video driver away.
        HostSdlPad pads;
        ASSERT_TRUE(pads.Init());
        alignas(64) uint8_t buffer[256] = {};
        ASSERT_TRUE(pads.PortOpen(0, 0, buffer));
        EXPECT_EQ(pads.GetState(0, 0), HostPadStable);
        EXPECT_EQ(pads.GetState(1, 0), HostPadDisconnected);
        uint8_t report[kHostPadReportSize];
        ASSERT_EQ(pads.Read(0, 0, report), kHostPadReportSize);
        EXPECT_EQ(report[2], 0xff);
        EXPECT_EQ(report[3], 0xff);
        EXPECT_EQ(report[6], 128);
    }
    // Video left up would keep the keyboard on port 0 and break tests that expect that port to be
    // empty.
    Controller::StopVideo();
}

} // namespace

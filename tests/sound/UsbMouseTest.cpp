/*
 * Feeds made-up button, movement, wheel and time values to a mouse and checks the events that come
 * back. A helper applies one report and collects its events, so a test reads as a sequence of
 * reports. Buttons, position, wheel and the time of the last press carry over from one report to
 * the next, so the order of calls within a test matters.
 */
#include "sound/UsbMouse.h"

#include "sound/UsbInputModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace UsbInputProtocol;

namespace
{
class UsbMouseTest : public testing::Test
{
protected:
    // mMouse is created by its member initializer before this body runs, so the reset happens with
    // the mouse already there. The destructor body likewise runs before the mouse is destroyed.
    UsbMouseTest() { UsbMouse::ResetSharedState(); }
    ~UsbMouseTest() override { UsbMouse::ResetSharedState(); }

    std::vector<MouseEvent> Apply(int32_t buttons, int32_t dx, int32_t dy, int32_t wheel, uint32_t time)
    {
        mMouse->Apply(MouseState{buttons, dx, dy, wheel}, time);
        std::vector<MouseEvent> events;
        // The events are copied out, so a test's list does not depend on what the next Apply does
        // to the mouse's own.
        for (const MouseEvent* e = mMouse->FirstEvent(); e; e = mMouse->NextEvent())
        {
            events.push_back(*e);
        }
        return events;
    }

    std::unique_ptr<UsbMouse> mMouse{UsbMouse::Create()};
};

TEST_F(UsbMouseTest, AButtonChangeOverridesMovementInTheSameField)
{
    std::vector<MouseEvent> events = Apply(1, 5, -3, 0, 1000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 2);
    EXPECT_EQ(events[0].x, 5);
    EXPECT_EQ(events[0].y, -3);
    EXPECT_EQ(events[0].dx, 5);
    EXPECT_EQ(events[0].button[0], 1);
    EXPECT_EQ(events[0].changed[0], 1);
    EXPECT_EQ(events[0].time, 1000u);

    // Movement with a press of button 1: the movement event is replaced, and the press carries no movement.
    events = Apply(3, 4, 0, 0, 2000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 5);
    EXPECT_EQ(events[0].x, 9);
    EXPECT_EQ(events[0].dx, 0);
    EXPECT_EQ(events[0].dy, 0);
    EXPECT_EQ(events[0].changed[0], 0);
    EXPECT_EQ(events[0].changed[1], 1);

    // Both buttons are let go at once: a release is 3 + 3 * button, so buttons 0 and 1 give 3 and
    // 6.
    events = Apply(0, 0, 0, 0, 3000);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 3);
    EXPECT_EQ(events[1].kind, 6);
}

TEST_F(UsbMouseTest, TwoButtonsPressedTogetherGiveOneEventEachInButtonOrder)
{
    // 0x82 has bits 1 and 7 set, and a press is 2 + 3 * button, which gives 5 and 23.
    std::vector<MouseEvent> events = Apply(0x82, 0, 0, 0, 1000);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 2 + 3 * 1);
    EXPECT_EQ(events[1].kind, 2 + 3 * 7);
    EXPECT_EQ(events[1].changed[1], 0);
    EXPECT_EQ(events[1].changed[7], 1);
}

TEST_F(UsbMouseTest, ASecondPressWithinTheDoubleClickTimeIsADoubleClick)
{
    struct Case
    {
        uint32_t gap;
        int kind;
    };
    // The gap runs from press to press against the default 500 ms, which is itself too long: 500
    // gives a plain press although the release at time + 1 is 499 ms before it.
    const Case cases[] = {{499, 4}, {500, 2}, {1, 4}};
    uint32_t time = 10000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gap);
        ASSERT_EQ(Apply(1, 0, 0, 0, time).size(), 1u);
        ASSERT_EQ(Apply(0, 0, 0, 0, time + 1).size(), 1u);
        std::vector<MouseEvent> events = Apply(1, 0, 0, 0, time + c.gap);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, c.kind);
        Apply(0, 0, 0, 0, time + c.gap + 1);
        time += 100000;
    }
}

TEST_F(UsbMouseTest, TheFirstPressSoonAfterStartIsNoDoubleClick)
{
    // At 3 ms, a last press time that merely started as 0 would look like a press 3 ms ago.
    std::vector<MouseEvent> events = Apply(1, 0, 0, 0, 3);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 2);
}

TEST_F(UsbMouseTest, MovementAndWheelInOneFieldGiveOneMovementEvent)
{
    std::vector<MouseEvent> events = Apply(0, 2, 3, -1, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 0);
    EXPECT_EQ(events[0].dx, 2);
    EXPECT_EQ(events[0].dy, 3);
    EXPECT_EQ(events[0].dwheel, -1);
    // The wheel position adds up over reports: -1 + 2 = 1.
    events = Apply(0, 0, 0, 2, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 1);
    EXPECT_EQ(events[0].wheel, 1);
}

TEST_F(UsbMouseTest, EventsAreClampedToTheBoundsButThePositionIsNot)
{
    Apply(0, 9000, -20000, 0, 0);
    std::vector<MouseEvent> events = Apply(0, 1, 0, 0, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, 8192);
    EXPECT_EQ(events[0].y, -8192);
    int x = 0;
    int y = 0;
    mMouse->GetPosition(&x, &y);
    EXPECT_EQ(x, 9001);
    EXPECT_EQ(y, -20000);

    mMouse->SetBounds({0, 0, 640, 448});
    // The stored position is now (9001, -19999), so the new bounds clamp the event to 640 and 0.
    events = Apply(0, 0, 1, 0, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, 640);
    EXPECT_EQ(events[0].y, 0);
}

TEST_F(UsbMouseTest, NoInputLeavesNoEventsAndTheStateAsItWas)
{
    Apply(1, 7, 0, 0, 0);
    EXPECT_TRUE(Apply(kNoInput, 100, 100, 100, 10).empty());
    int x = 0;
    int y = 0;
    mMouse->GetPosition(&x, &y);
    EXPECT_EQ(x, 7);
    // Button 1 of the mask is still held from before the empty report; had that report released
    // it, this would be a new press.
    EXPECT_TRUE(Apply(1, 0, 0, 0, 20).empty());
}

TEST_F(UsbMouseTest, TheDoubleClickTimeIsKeptInWholeMilliseconds)
{
    EXPECT_FLOAT_EQ(mMouse->GetDoubleClickTime(), 0.5f);
    mMouse->SetDoubleClickTime(0.2505f);
    EXPECT_FLOAT_EQ(mMouse->GetDoubleClickTime(), 0.25f);
    mMouse->SetDoubleClickTime(-1.0f);
    EXPECT_FLOAT_EQ(mMouse->GetDoubleClickTime(), 0.0f);
    EXPECT_TRUE(mMouse->IsEnabled());
    EXPECT_EQ(mMouse->GetName().GetLength(), 0);
}

TEST_F(UsbMouseTest, AMouseOfAnUnboundModuleStaysClosedAndSeesNothing)
{
    UsbInputModule::Reset();
    mMouse->Update();
    EXPECT_EQ(mMouse->FirstEvent(), nullptr);
}
} // namespace

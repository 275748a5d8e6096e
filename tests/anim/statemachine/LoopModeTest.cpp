/*
 * Checks the conversion between loop mode values and their names in both directions, where both
 * functions report success even for input they do not know.
 */
#include "anim/statemachine/LoopMode.h"

#include <gtest/gtest.h>

TEST(LoopMode, TextsReadWithoutRegardToCaseAndAnythingElseIsOff)
{
    struct Case
    {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"Off", kLoopModeOff},
        {"On", kLoopModeOn},
        {"Hold", kLoopModeHold},
        {"PingPong", kLoopModePingPong},
        {"pingpong", 3},
        {"ON", 1},
        {"hold", 2},
        {"Loop", 0},
        {"", 0},
        {"Ping Pong", 0},
        {" On", 0},
        {"Holding", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts outside the valid values, so the 0 expected for an unknown text must have been
        // written by the parser.
        int32_t value = 99;
        EXPECT_TRUE(ParseLoopMode(c.text, value));
        EXPECT_EQ(value, c.value);
    }
}

TEST(LoopMode, ValuesWriteTheirNamesAndAValueWithoutANameLeavesTheText)
{
    const char* const names[] = {"Off", "On", "Hold", "PingPong"};
    for (int32_t value = 0; value < 4; ++value)
    {
        SCOPED_TRACE(value);
        // The placeholder shows whether the printer wrote anything: a known value replaces it,
        // while 4, 7 or -1 leaves it.
        String text("before");
        EXPECT_TRUE(PrintLoopMode(value, text));
        EXPECT_EQ(text, names[value]);
        int32_t back = -1;
        EXPECT_TRUE(ParseLoopMode(text, back));
        EXPECT_EQ(back, value);
    }
    for (int32_t value : {7, -1, 4})
    {
        SCOPED_TRACE(value);
        String text("before");
        EXPECT_TRUE(PrintLoopMode(value, text));
        EXPECT_EQ(text, "before");
    }
}

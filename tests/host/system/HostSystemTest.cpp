#include "host/system/HostSystem.h"

#include "tests/support/FullPollTable.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

namespace
{
int gCalls = 0;

void Count(void*)
{
    ++gCalls;
}
} // namespace

// A full table refuses a new hook, which is then never run; a pair already in the table counts as added, once.
TEST(HostSystem, AFullPollTableRefusesANewHookButKeepsTheOnesItHas)
{
    TimeGuard time;
    int context = 0;
    const int before = HostGetPollHookCount();
    ASSERT_TRUE(HostAddPollHook(Count, &context));
    EXPECT_TRUE(HostAddPollHook(Count, &context));
    EXPECT_EQ(HostGetPollHookCount(), before + 1);
    {
        FullPollTable full;
        EXPECT_EQ(HostGetPollHookCount(), kHostPollHookCount);
        int other = 0;
        EXPECT_FALSE(HostAddPollHook(Count, &other));
        EXPECT_TRUE(HostAddPollHook(Count, &context));
        gCalls = 0;
        HostPoll();
        EXPECT_EQ(gCalls, 1);
    }
    EXPECT_FALSE(HostAddPollHook(nullptr, &context));
    HostRemovePollHook(Count, &context);
    EXPECT_EQ(HostGetPollHookCount(), before);
}

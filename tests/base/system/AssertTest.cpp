/*
 * Checks that both assert macros evaluate their condition only where kAssertsEnabled is set, and
 * that a failure there ends the process.
 */
#include "base/system/Assert.h"

#include <gtest/gtest.h>

TEST(Assert, TheConditionRunsOnlyInBuildsThatCheck)
{
    int evaluations = 0;
    DROVMARK_ASSERT(++evaluations > 0);
    DROVMARK_ASSERT_MSG(++evaluations > 0, "never fails");
    EXPECT_EQ(evaluations, kAssertsEnabled ? 2 : 0);
}

TEST(AssertDeathTest, AFailureReportsWhereAndWhatThenAborts)
{
    if (!kAssertsEnabled)
    {
        GTEST_SKIP() << "this build does not check";
    }
    int value = 1;
    // The pattern accepts any line number, so moving this code does not break it.
    EXPECT_DEATH(DROVMARK_ASSERT(value == 2), "AssertTest\\.cpp:[0-9]+: assertion failed: value == 2\n");
    EXPECT_DEATH(DROVMARK_ASSERT_MSG(value < 0, "a count below zero"),
                 "AssertTest\\.cpp:[0-9]+: assertion failed: value < 0: a count below zero");
}

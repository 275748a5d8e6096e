#include "collision/physics/OdeRuntime.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cstdlib>

namespace
{
// Each case runs in a process of its own: the library's errors end the program, and its messages are shown once per
// kind for the whole process.
TEST(OdeRuntime, TheLibrarysErrorsEndTheProgramThroughTheReport)
{
    OdeRuntimeOpen();
    EXPECT_EXIT(dError(2, "bad %s %d", "thing", 7), testing::ExitedWithCode(EXIT_FAILURE),
                "\\(Physics\\) The rigid-body library stops the program, error \\(2\\): bad thing 7\n");
    EXPECT_EXIT(dDebug(5, "check %d failed", 1), testing::ExitedWithCode(EXIT_FAILURE),
                "\\(Physics\\) The rigid-body library stops the program, internal error \\(5\\): check 1 failed\n");
}

TEST(OdeRuntime, TheLibrarysMessagesAreReportedOncePerKind)
{
    OdeRuntimeOpen();
    EXPECT_EXIT(
        {
            dMessage(6, "nearly singular %d", 1);
            dMessage(6, "nearly singular %d", 2);
            dMessage(3, "another kind");
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^\\(Physics\\) The rigid-body library says \\(6\\): nearly singular 1; further messages of this kind are not "
        "shown\n\\(Physics\\) The rigid-body library says \\(3\\): another kind; further messages of this kind are not "
        "shown\n$");
}
} // namespace

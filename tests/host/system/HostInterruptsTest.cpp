#include "host/system/HostInterrupts.h"

#include "host/system/HostSystem.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
class HostInterruptsTest : public testing::Test
{
protected:
    // Each handler's context is its name; a call appends it (and the cause) to the log.
    static int Record(int cause, void* context)
    {
        sLog.push_back(std::string(static_cast<const char*>(context)) + std::to_string(cause));
        return 0;
    }

    void SetUp() override { sLog.clear(); }

    TimeGuard mTime;
    InterruptStateGuard mInterrupts;
    static std::vector<std::string> sLog;
};

std::vector<std::string> HostInterruptsTest::sLog;

using Log = std::vector<std::string>;
} // namespace

// Enabling and disabling answer 1 only for the call that changed the state (the frame watchdog depends on it).
TEST_F(HostInterruptsTest, EnableAndDisableAnswerWhetherTheyChangedTheState)
{
    struct Step
    {
        const char* mName;
        int (*mCall)(HostIntcCause);
        int mResult;
    };
    const Step steps[] = {{"disable while disabled", HostDisableIntc, 0},
                          {"enable", HostEnableIntc, 1},
                          {"enable again", HostEnableIntc, 0},
                          {"disable", HostDisableIntc, 1},
                          {"disable again", HostDisableIntc, 0},
                          {"enable after", HostEnableIntc, 1}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mName);
        EXPECT_EQ(step.mCall(HostIntcCause::VblankStart), step.mResult);
    }
    // The causes are apart: the end cause is still disabled.
    EXPECT_EQ(HostEnableIntc(HostIntcCause::VblankEnd), 1);
}

// Raising only marks a cause: its handlers run at the next HostPoll, cause by cause in the order raised, each
// cause's handlers in the order added; a disabled cause's raise is dropped.
TEST_F(HostInterruptsTest, HandlersRunAtTheNextPollInTheOrderRaisedAndAdded)
{
    char a[] = "a", b[] = "b", e[] = "e";
    EXPECT_GT(HostAddIntcHandler(HostIntcCause::VblankStart, Record, a), 0);
    EXPECT_GT(HostAddIntcHandler(HostIntcCause::VblankStart, Record, b), 0);
    EXPECT_GT(HostAddIntcHandler(HostIntcCause::VblankEnd, Record, e), 0);
    HostRaiseIntc(HostIntcCause::VblankStart);
    HostEnableIntc(HostIntcCause::VblankStart);
    HostEnableIntc(HostIntcCause::VblankEnd);
    HostRaiseIntc(HostIntcCause::VblankEnd);
    HostRaiseIntc(HostIntcCause::VblankStart);
    EXPECT_EQ(sLog, Log{});
    HostPoll();
    EXPECT_EQ(sLog, (Log{"e3", "a2", "b2"}));
    HostPoll();
    EXPECT_EQ(sLog.size(), 3u);
}

// Between DI and EI nothing is delivered, not even at HostPoll; EI delivers what waited. DI answers whether
// interrupts were enabled.
TEST_F(HostInterruptsTest, DisabledInterruptsWaitForEi)
{
    char a[] = "a";
    HostAddIntcHandler(HostIntcCause::VblankStart, Record, a);
    HostEnableIntc(HostIntcCause::VblankStart);
    EXPECT_TRUE(HostDisableInterrupts());
    EXPECT_FALSE(HostDisableInterrupts());
    HostRaiseIntc(HostIntcCause::VblankStart);
    HostPoll();
    EXPECT_EQ(sLog, Log{});
    HostEnableInterrupts();
    EXPECT_EQ(sLog, Log{"a2"});
    EXPECT_TRUE(HostDisableInterrupts());
    HostEnableInterrupts();
}

// A handler that waits (HostPoll) or enables interrupts (EI) runs no other handler inside itself: what is pending
// runs after it returns. A handler may remove itself.
TEST_F(HostInterruptsTest, HandlersAreNeverNested)
{
    static int sDepth = 0;
    static int sDeepest = 0;
    static int sEndId = 0;
    auto nested = [](int cause, void*) -> int
    {
        ++sDepth;
        sDeepest = std::max(sDeepest, sDepth);
        sLog.push_back("in" + std::to_string(cause));
        HostRaiseIntc(HostIntcCause::VblankEnd);
        HostPoll();
        HostEnableInterrupts();
        if (cause == int(HostIntcCause::VblankEnd))
        {
            HostRemoveIntcHandler(HostIntcCause::VblankEnd, sEndId);
        }
        sLog.push_back("out" + std::to_string(cause));
        --sDepth;
        return 0;
    };
    HostAddIntcHandler(HostIntcCause::VblankStart, nested, nullptr);
    sEndId = HostAddIntcHandler(HostIntcCause::VblankEnd, nested, nullptr);
    HostEnableIntc(HostIntcCause::VblankStart);
    HostEnableIntc(HostIntcCause::VblankEnd);
    HostRaiseIntc(HostIntcCause::VblankStart);
    HostPoll();
    EXPECT_EQ(sDeepest, 1);
    EXPECT_EQ(sLog, (Log{"in2", "out2", "in3", "out3"}));
}

// Raises the main thread missed are delivered one call each, up to the limit; more are one. Disabling a cause drops
// what it had pending.
TEST_F(HostInterruptsTest, MissedRaisesAreDeliveredOneEachUpToTheLimit)
{
    char a[] = "a";
    HostAddIntcHandler(HostIntcCause::VblankStart, Record, a);
    HostEnableIntc(HostIntcCause::VblankStart);
    for (int i = 0; i < 3 * kHostIntcPendingLimit; ++i)
    {
        HostRaiseIntc(HostIntcCause::VblankStart);
    }
    HostPoll();
    EXPECT_EQ(sLog.size(), size_t(kHostIntcPendingLimit));
    sLog.clear();
    HostRaiseIntc(HostIntcCause::VblankStart);
    HostDisableIntc(HostIntcCause::VblankStart);
    HostEnableIntc(HostIntcCause::VblankStart);
    HostPoll();
    EXPECT_EQ(sLog, Log{});
}

// A cause holds a fixed number of handlers; a full one refuses more, and a removed handler never runs again.
TEST_F(HostInterruptsTest, AFullCauseRefusesHandlersAndRemovedOnesStop)
{
    char a[] = "a";
    int ids[kHostIntcHandlersPerCause];
    for (int& id : ids)
    {
        id = HostAddIntcHandler(HostIntcCause::VblankEnd, Record, a);
        EXPECT_GT(id, 0);
    }
    EXPECT_EQ(HostAddIntcHandler(HostIntcCause::VblankEnd, Record, a), -1);
    for (int i = 1; i < kHostIntcHandlersPerCause; ++i)
    {
        HostRemoveIntcHandler(HostIntcCause::VblankEnd, ids[i]);
    }
    HostEnableIntc(HostIntcCause::VblankEnd);
    HostRaiseIntc(HostIntcCause::VblankEnd);
    HostPoll();
    EXPECT_EQ(sLog, Log{"a3"});
}

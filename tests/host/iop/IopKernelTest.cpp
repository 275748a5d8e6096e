/*
 * Runs two built-in modules and checks that console text is credited to the module that printed
 * it. The first module's entry starts a thread, the thread arms a timer and the timer's handler
 * prints, so its three lines come in a fixed order. Both modules print, but a capture is requested
 * for just one of them, before polling starts.
 */
#include "tests/support/IopTestSupport.h"

namespace
{
const IopKernel* K()
{
    return IopGetKernel();
}

uint32_t PrintOnce(void*)
{
    // Printf is given no module name, so the line has to be credited by whose handler is running.
    K()->Printf("Talker: timer\n");
    return 0;
}

void TalkerThread(void*)
{
    K()->Printf("Talker: thread %d\n", 1);
    int timer = K()->AllocHardTimer(IOP_TIMER_SOURCE_SYSTEM_CLOCK, 32, 1);
    K()->SetTimerHandler(timer, K()->MicrosecondsToClocks(100), PrintOnce, nullptr);
    K()->StartHardTimer(timer);
}

int TalkerEntry(int, char**, const IopKernel* kernel)
{
    kernel->Printf("Talker: entry\n");
    IopThreadParam param = {0, TalkerThread, 30, 4096, "talker"};
    kernel->StartThread(kernel->CreateThread(&param), nullptr);
    // The module stays resident because its timer handler runs after this return.
    return IOP_RESIDENT_END;
}

int OtherEntry(int, char**, const IopKernel* kernel)
{
    kernel->Printf("Other: entry\n");
    return IOP_RESIDENT_END;
}

class IopKernelTest : public IopTest
{
protected:
    void TearDown() override
    {
        // The fixture does not hold the captures, so they are ended here, before the base class
        // tears down.
        IopStopModuleConsoleCaptures();
        IopTest::TearDown();
    }
};
} // namespace

TEST_F(IopKernelTest, AModulesConsoleIsCapturedFromItsEntryThreadsAndHandlers)
{
    IopCaptureModuleConsole("Talker");
    IopRegisterBuiltinModule("Talker", "", 0x0100, TalkerEntry);
    IopRegisterBuiltinModule("Other", "", 0x0100, OtherEntry);
    Poll(64);
    K()->Printf("main program\n");
    EXPECT_EQ(IopTakeModuleConsole("Talker"), "Talker: entry\nTalker: thread 1\nTalker: timer\n");
    // Taken once; the console itself still got every line.
    EXPECT_EQ(IopTakeModuleConsole("Talker"), "");
    EXPECT_EQ(IopTakeModuleConsole("Other"), "");
    EXPECT_NE(Console().find("Other: entry"), std::string::npos);
    EXPECT_NE(Console().find("Talker: timer"), std::string::npos);
    EXPECT_NE(Console().find("main program"), std::string::npos);

    IopStopModuleConsoleCaptures();
    K()->Printf("after\n");
    EXPECT_EQ(IopTakeModuleConsole("Talker"), "");
}

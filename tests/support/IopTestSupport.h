#pragma once

#include "host/iop/IopHost.h"
#include "host/iop/IopKernelApi.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Every test starts with a fresh I/O processor in virtual time, with no built-in modules but the console's own, and
// keeps its console output; the processor is stopped at the end, whatever the test left running, and the time is put
// back as it was.
class IopTest : public testing::Test
{
public:
    // What the threads did, in order. Only the thread holding the processor writes it.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }

    static std::string& Console()
    {
        static std::string console;
        return console;
    }

protected:
    void SetUp() override
    {
        Console().clear();
        Log().clear();
        IopSetConsoleOutput(Capture);
        IopResetBuiltinModules();
        IopStart(HostPtr);
        mKernel = IopGetKernel();
    }

    void TearDown() override
    {
        IopStop();
        IopResetBuiltinModules();
        IopSetConsoleOutput(nullptr);
        IopSetHangLimit(60000);
    }

    // Creates and starts a thread from the main program; its id.
    int Spawn(IopThreadEntry entry, int priority, void* argument = nullptr, const char* name = "test")
    {
        IopThreadParam param = {0, entry, priority, 4096, name};
        int thread = mKernel->CreateThread(&param);
        EXPECT_GT(thread, 0);
        EXPECT_EQ(mKernel->StartThread(thread, argument), 0);
        return thread;
    }

    static void Poll(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            HostPoll();
        }
    }

    static std::string Joined()
    {
        std::string text;
        for (const std::string& entry : Log())
        {
            text += (text.empty() ? "" : " ") + entry;
        }
        return text;
    }

    const IopKernel* mKernel = nullptr;

private:
    TimeGuard mTime;

    static void Capture(const char* text, size_t length) { Console().append(text, length); }
};

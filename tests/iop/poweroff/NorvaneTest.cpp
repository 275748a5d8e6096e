/*
 * Loads a module's file into the emulated IOP beside scripted host services and compares the log
 * of device calls with an expected sequence. Start puts the host in a known state, copies the file
 * into IOP memory, loads it and lets it settle. A test then triggers a power-off, stops the module
 * or raises SIGTERM, polls again and takes the log. The switch-off counter is shared by all tests,
 * so Start has to zero it each time.
 */
#include "host/iop/IopHost.h"
#include "host/poweroff/HostPowerOff.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int kSettlePolls = 2000;

// The handler is registered as a plain function and can carry no state, so the count lives in a
// static that both the handler and the tests reach.
int& SwitchOffCount()
{
    static int count = 0;
    return count;
}

void CountSwitchOff()
{
    ++SwitchOffCount();
}

// The module loaded from its file, as the game loads it, beside the host's power-off services.
class NorvaneTest : public testing::Test
{
protected:
    // Runs even when an assertion ended the test early. After the tests that stop the IOP in their
    // loop this is a second stop, so IopStop has to accept that.
    void TearDown() override
    {
        IopStop();
        IopResetBuiltinModules();
        HostPowerOffSetHandler(nullptr);
    }

    // The module is loaded last, because the handler, the scripted services and the running IOP
    // must be in place before its start code runs.
    void Start(const HostPowerOffScript& script)
    {
        SwitchOffCount() = 0;
        HostPowerOffSetHandler(CountSwitchOff);
        IopResetBuiltinModules();
        HostPowerOffRegisterModules(script);
        IopStart(HostPtr);
        std::ifstream file(DROVMARK_NORVANE_MODULE, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        IopAddr address = IopAllocMemory(uint32_t(bytes.size()));
        ASSERT_NE(address, 0u);
        ASSERT_TRUE(IopSifDmaToIop(address, bytes.data(), uint32_t(bytes.size())));
        int result = 0;
        mModule = IopLoadModuleFromMemory(address, uint32_t(bytes.size()), 0, nullptr, &result);
        // The buffer holds only the file image. It is freed before the result is checked, so a
        // failed load does not keep it.
        IopFreeMemory(address);
        ASSERT_GT(mModule, 0);
        ASSERT_EQ(result & 3, IOP_REMOVABLE_RESIDENT_END);
        Settle();
    }

    static void Settle()
    {
        for (int i = 0; i < kSettlePolls; ++i)
        {
            HostPoll();
        }
    }

    int mModule = 0;
    TimeGuard mTime;
};

TEST_F(NorvaneTest, PowerOffTakesTheNetworkDownThenTheAdaptorThenThePower)
{
    struct Case
    {
        const char* name;
        HostPowerOffScript script;
        std::vector<std::string> log;
    };
    // The script's four values are: whether the hdd module exists, its answer to 0x4807, how often
    // the adaptor refuses and how often the power-off refuses. With {true, 3, 0, 0} the answer 3
    // leaves out the pfs call; with 0 it is made. {false, 0, 2, 0} gives two -1 lines before the
    // 0.
    const Case cases[] = {
        {"no hdd module, the adaptor refusing twice",
         {false, 0, 2, 0},
         {"inetctl(0)", "dev9x: 0x4402 -> -1", "dev9x: 0x4402 -> -1", "dev9x: 0x4402 -> 0", "power-off -> 0"}},
        {"no usable disk",
         {true, 3, 0, 0},
         {"inetctl(0)", "hdd0: 0x4807 -> 3", "dev9x: 0x4402 -> 0", "power-off -> 0"}},
        {"a usable disk, the switch-off refused once",
         {true, 0, 0, 1},
         {"inetctl(0)", "hdd0: 0x4807 -> 0", "pfs: 0x5003 -> 0", "dev9x: 0x4402 -> 0", "power-off -> 1",
          "power-off -> 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start(c.script);
        // Loading alone must log nothing. Taking the log also empties it, so the next take holds
        // only what the trigger caused.
        EXPECT_TRUE(HostPowerOffTakeLog().empty());
        HostPowerOffTrigger();
        Settle();
        EXPECT_EQ(HostPowerOffTakeLog(), c.log);
        // The handler counts only an accepted switch-off: the last case logs power-off twice, 1
        // and then 0, yet the count is 1.
        EXPECT_EQ(SwitchOffCount(), 1);
        IopStop();
        IopResetBuiltinModules();
    }
}

TEST_F(NorvaneTest, StoppingClosesTheTrayAndShutsTheDevicesDownWithoutSwitchingOff)
{
    struct Case
    {
        const char* name;
        HostPowerOffScript script;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"with a usable disk",
         {true, 0, 1, 0},
         {"tray 1", "hdd0: 0x4807 -> 0", "pfs: 0x5003 -> 0", "dev9x: 0x4402 -> -1", "dev9x: 0x4402 -> 0"}},
        {"without a hdd module", {false, 0, 0, 0}, {"tray 1", "dev9x: 0x4402 -> 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start(c.script);
        EXPECT_EQ(IopStopModule(mModule) & 3, IOP_NO_RESIDENT_END);
        Settle();
        EXPECT_EQ(HostPowerOffTakeLog(), c.log);
        // The callback went with the module: a later request reaches nothing.
        HostPowerOffTrigger();
        Settle();
        EXPECT_TRUE(HostPowerOffTakeLog().empty());
        EXPECT_EQ(SwitchOffCount(), 0);
        IopStop();
        IopResetBuiltinModules();
    }
}
TEST_F(NorvaneTest, StoppingRetriesTheAdaptorUntilItIsOff)
{
    // Longer than any fixed count of tries would wait: the adaptor answers at last and the shutdown completes.
    constexpr int kFailures = 2500;
    Start({false, 0, kFailures, 0});
    EXPECT_EQ(IopStopModule(mModule) & 3, IOP_NO_RESIDENT_END);
    std::vector<std::string> log;
    // The module's stop call can return before the retries end, so the log is gathered in pieces
    // until the adaptor answers 0. Ten rounds of 2000 polls bound the wait if it never does.
    for (int round = 0; round < 10 && (log.empty() || log.back() != "dev9x: 0x4402 -> 0"); ++round)
    {
        Settle();
        std::vector<std::string> more = HostPowerOffTakeLog();
        log.insert(log.end(), more.begin(), more.end());
    }
    // One tray line, 2500 refusals and the final success make 2502 entries, so index 2500 is the
    // last refusal.
    ASSERT_EQ(log.size(), 1u + kFailures + 1u);
    EXPECT_EQ(log.front(), "tray 1");
    EXPECT_EQ(log[kFailures], "dev9x: 0x4402 -> -1");
    EXPECT_EQ(log.back(), "dev9x: 0x4402 -> 0");
}

TEST_F(NorvaneTest, SigtermRequestsThePowerOff)
{
    Start(HostPowerOffScript{});
    HostPowerOffHandleSignals();
    std::raise(SIGTERM);
    // The default action comes back only after raise has returned, by which time the handler has
    // run. Restored earlier, the signal would end the test process.
    std::signal(SIGTERM, SIG_DFL);
    Settle();
    EXPECT_EQ(HostPowerOffTakeLog(), (std::vector<std::string>{"inetctl(0)", "dev9x: 0x4402 -> 0", "power-off -> 0"}));
    EXPECT_EQ(SwitchOffCount(), 1);
}
} // namespace

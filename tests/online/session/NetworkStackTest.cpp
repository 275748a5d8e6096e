/*
 * Starts and closes the network stack on the I/O processor of the fixture, with a scripted host
 * network underneath. HostNetReset installs a script that makes one chosen step fail; the test
 * then compares the result of StartNetworkStack with the interface state and the session flag,
 * which are separate answers and need not agree. The name server test at the end needs no I/O
 * processor and runs without the fixture.
 */
#include "online/session/NetworkSystem.h"

#include "base/system/IopModule.h"
#include "host/iop/IopHost.h"
#include "host/net/HostNet.h"
#include "tests/online/session/NetworkStackFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The I/O processor with the console's own modules resident and the sample disc in the drive.
class NetworkStack : public NetworkStackFixture
{
};
} // namespace

TEST_F(NetworkStack, TheStackComesUpWithItsModulesAndTheInterfaceReadsUp)
{
    MountBinaries();
    EXPECT_EQ(mSystem.StartNetworkStack("Home", "mc00:"), 1);
    for (const char* name : {"INET_service", "INET_control", "dev9", "Norvane", "INET_SMAP_driver", "INET_PPP",
                             "INET_PPPoE_driver", "eznetctl_inet", "IOP_MSIF_rpc_interface", "Libnet"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(IopModule::Find(name), nullptr);
    }
    // The configuration library's module goes with the library's shut-down.
    EXPECT_EQ(IopModule::Find("eznetcnf"), nullptr);
    EXPECT_GE(IopSearchModuleByName("Norvane"), 0);
    EXPECT_EQ(mSystem.GetInterfaceState(), kHostNetStateUp);
    EXPECT_TRUE(mSystem.IsSessionActive());
}

TEST_F(NetworkStack, EachFailedStepGivesItsResult)
{
    const struct
    {
        const char* mName;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*mScript)(HostNetScript&);
        // 1 says that the sequence ran to its end, not that the interface is up: a refused
        // configuration also gives 1, with state 0. A failing library step gives 6, a missing
        // adaptor driver 1000.
        int32_t mResult;
        // Read after the start. When the configuration library's shut-down fails the result is 6,
        // yet the state is 3 and the session active, because the interface was already up by then.
        int32_t mState;
        // Does not follow from the state alone: with the link down the state is still 3 but the
        // session is not active.
        bool mActive;
    } cases[] = {
        {"the adaptor driver not resident", [](HostNetScript& s) { s.mAdaptorDriverResident = false; }, 1000, 0, false},
        {"the configuration library", [](HostNetScript& s) { s.mConfigurationInit = 1; }, 6, 0, false},
        {"the control library", [](HostNetScript& s) { s.mControlInit = -1; }, 6, 0, false},
        {"the configuration's read", [](HostNetScript& s) { s.mConfigurationRead = -3; }, 6, 0, false},
        {"the configuration library's shut-down", [](HostNetScript& s) { s.mConfigurationExit = 1; }, 6, 3, true},
        {"a refused configuration", [](HostNetScript& s) { s.mSetProperties = -2; }, 1, 0, false},
        {"an interface that never comes up", [](HostNetScript& s) { s.mNeverUp = true; }, 1, 1, false},
        {"the adaptor's own state word", [](HostNetScript& s) { s.mForcedState = 301; }, 1, 301, true},
        {"a link that is down", [](HostNetScript& s) { s.mLinkDown = true; }, 1, 3, false},
        {"a status that cannot be read", [](HostNetScript& s) { s.mStatus = -302; }, 1, 6, false},
    };
    MountBinaries();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // A fresh script for each row, so failures do not add up. The system and the loaded
        // modules do carry over from row to row.
        HostNetScript script;
        c.mScript(script);
        HostNetReset(script);
        EXPECT_EQ(mSystem.StartNetworkStack("Home", "mc00:"), c.mResult);
        EXPECT_EQ(mSystem.GetInterfaceState(), c.mState);
        EXPECT_EQ(mSystem.IsSessionActive(), c.mActive);
    }
}

TEST_F(NetworkStack, AModuleThatCannotBeLoadedGivesSix)
{
    // No binaries device: the console's own modules are resident, the disc's Norvane cannot be read.
    EXPECT_EQ(mSystem.StartNetworkStack("Home", "mc00:"), 6);
    EXPECT_NE(IopModule::Find("dev9"), nullptr);
    // The start stops at the module that fails, so a driver that would follow Norvane is not
    // loaded.
    EXPECT_EQ(IopModule::Find("INET_SMAP_driver"), nullptr);
}

TEST_F(NetworkStack, ClosingClosesTheSessionComponentAndTakesTheInterfaceDown)
{
    MountBinaries();
    ASSERT_EQ(mSystem.StartNetworkStack("Home", "mc00:"), 1);
    // Drops the calls recorded so far, leaving Close as the only line to compare.
    mSession.TakeCalls();
    EXPECT_TRUE(mSystem.Close());
    EXPECT_EQ(mSession.TakeCalls(), (std::vector<std::string>{"Close"}));
    // Reading the state moves it on: the first read after Close gives going down, the second
    // stopped. An extra read in between would break the next check.
    EXPECT_EQ(mSystem.GetInterfaceState(), kHostNetStateGoingDown);
    EXPECT_EQ(mSystem.GetInterfaceState(), kHostNetStateStopped);
    EXPECT_FALSE(mSystem.IsSessionActive());
    HostNetScript script;
    // Close reports the failure to take the interface down in its result.
    script.mDownInterface = -1;
    HostNetReset(script);
    EXPECT_FALSE(mSystem.Close());
}

TEST(NetworkAddresses, TheNameServersComeAsDottedTexts)
{
    const struct
    {
        int32_t mCount;
        bool mResult;
        const char* mFirst;
        const char* mSecond;
    } cases[] = {
        {2, true, "127.0.0.1", "0.0.0.0"}, {1, true, "127.0.0.1", "0.0.0.0"}, {0, false, "0.0.0.0", "0.0.0.0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mCount);
        HostNetScript script;
        script.mNameServerCount = c.mCount;
        HostNetReset(script);
        RecordingTalvexSession session;
        QuietNetworkSystem system;
        String first = "x", second = "y";
        EXPECT_EQ(system.GetLocalAddresses(first, second), c.mResult);
        EXPECT_STREQ(first.GetText(), c.mFirst);
        EXPECT_STREQ(second.GetText(), c.mSecond);
    }
    // No fixture cleans up here, so the last script has to be dropped by hand.
    HostNetReset();
}

/*
 * Tests how network configurations are read from a file on a fake memory card, first by calling
 * the interface directly and then through the request state that reports to a listener. The
 * fixture builds the card, the application and the interface; a test writes the file, fetches, and
 * compares the entries or the code. The interface and the listener use different numbers for the
 * same failure, so the two sets of codes must not be mixed.
 */
#include "online/lobby/NetworkConfigurationInterface.h"

#include "base/files/FileSystem.h"
#include "base/system/IopModule.h"
#include "core/object/ClassRegistry.h"
#include "game/system/GameSystem.h"
#include "host/memcard/HostFakeMemoryCards.h"
#include "host/net/HostNet.h"
#include "host/net/HostNetConfigurationList.h"
#include "online/OnlineLibrary.h"
#include "online/lobby/LobbyStartUpStates.h"
#include "online/lobby/NetworkStateMachine.h"
#include "tests/online/lobby/LobbyTestSupport.h"
#include "tests/online/session/NetworkStackFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// First line of a well-formed file. After it, each line holds a device and two name parts, divided
// by tabs; a file that starts otherwise is taken for the wrong file.
const std::string kHeader = std::string(kHostNetConfigurationHeader) + "\n";

// The console's modules resident, a fake formatted card in port 0 whose configuration file a test writes, and an
// application with its memory-card interface, as the lobby finds them.
class NetworkConfigurationTest : public NetworkStackFixture
{
public:
    // The cards are put in place before the application creates its memory-card interface, and the
    // application is set before the list object is created. An ASSERT that fails here skips the
    // test body but not TearDown(), which therefore has to cope with members that are still empty.
    void SetUp() override
    {
        NetworkStackFixture::SetUp();
        RegisterOnline();
        mCards = std::make_unique<HostFakeMemoryCards>();
        HostSetMemoryCards(mCards.get());
        ASSERT_TRUE(mCards->InsertCard(0, 0, true));
        mApplication = Counted<GameSystem>(CreateApplication());
        mApplication->CreateMemoryCardInterface();
        SetApplication(mApplication.Get());
        SendCreateInitCallback createAlone(nullptr);
        mList.Reset(RttiCast<NetworkConfigurationInterface>(
            ClassRegistry::CreateObject(&NetworkConfigurationInterface::StaticClassDescriptor, createAlone)));
        ASSERT_TRUE(mList);
    }
    // Undoes the set-up from the top down. The application and the cards were handed over as plain
    // pointers, so each is withdrawn before its owner lets go of it.
    void TearDown() override
    {
        mList = nullptr;
        SetApplication(nullptr);
        mApplication = nullptr;
        FileSystem::UnmountAll();
        HostSetMemoryCards(nullptr);
        mCards.reset();
        NetworkStackFixture::TearDown();
    }

    // Replaces the whole file. The stream is a temporary that closes at the end of the statement,
    // so the text is on disk before the next fetch. Binary mode keeps "\r\n" exactly as the test
    // wrote it.
    void WriteList(const std::string& text)
    {
        std::ofstream(mCards->GetCardFolder(0, 0) + "/" + kHostNetConfigurationFile, std::ios::binary) << text;
    }
    // Mounting is expected to succeed even with no card inserted; the missing card shows in the
    // code that FetchFiles() returns.
    int32_t Fetch()
    {
        EXPECT_TRUE(NetworkConfigurationInterface::MountMemoryCards());
        return mList->FetchFiles(String("mc00:"));
    }
    // Joins name and device with a bar, as in "Home LAN|mc00:", so one comparison covers the
    // count, the order and both texts.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> entries;
        for (int32_t i = 0; i < mList->GetFetchedFileCount(); ++i)
        {
            entries.push_back(std::string(mList->GetConfigName(i).GetText()) + "|" +
                              mList->GetConfigDevice(i).GetText());
        }
        return entries;
    }

    // Public because the case lambdas reach the members through a reference to the fixture, which
    // protected access would not allow from a derived test class.
    std::unique_ptr<HostFakeMemoryCards> mCards;
    Counted<GameSystem> mApplication;
    Counted<NetworkConfigurationInterface> mList;
};
} // namespace

// Each case first makes a good fetch and then breaks one thing. The second fetch must return the
// case's code and still leave "Home LAN" from the first in place.
TEST_F(NetworkConfigurationTest, EachOutcomeGivesItsCodeAndAFailureKeepsTheEntries)
{
    const struct
    {
        const char* mName;
        // A plain function pointer, so the lambdas cannot capture anything and get the fixture as
        // their argument.
        void (*mPrepare)(NetworkConfigurationTest&);
        int32_t mCode;
    } cases[] = {
        {"no card", [](NetworkConfigurationTest& t) { t.mCards->RemoveCard(0, 0); }, 0},
        {"no file",
         [](NetworkConfigurationTest& t)
         { std::remove((t.mCards->GetCardFolder(0, 0) + "/" + kHostNetConfigurationFile).c_str()); },
         1},
        {"an empty list", [](NetworkConfigurationTest& t) { t.WriteList(kHeader); }, 1},
        {"the wrong file", [](NetworkConfigurationTest& t) { t.WriteList("some other file\nmc00:\tA\tB\n"); }, 2},
        {"a module that does not start",
         [](NetworkConfigurationTest&)
         {
             HostNetScript script;
             script.mConfigurationInit = -1;
             HostNetReset(script);
         },
         3},
        {"a card library that does not start",
         [](NetworkConfigurationTest&)
         {
             HostNetScript script;
             script.mCardLibraryStart = -1;
             HostNetReset(script);
         },
         3},
        {"an unformatted card",
         [](NetworkConfigurationTest& t)
         {
             // The slot still holds the formatted card from the loop's start, so it is emptied
             // before the unformatted one goes in.
             t.mCards->RemoveCard(0, 0);
             t.mCards->InsertCard(0, 0, false);
         },
         4},
        {"a corrupted file", [](NetworkConfigurationTest& t) { t.WriteList(kHeader + "mc00:\tOnly two\n"); }, 5},
        {"a text too long for its field",
         [](NetworkConfigurationTest& t) { t.WriteList(kHeader + "mc00:\t" + std::string(64, 'x') + "\tB\n"); }, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Clears the script a previous case may have left, since the first fetch has to succeed.
        HostNetReset();
        mCards->RemoveCard(0, 0);
        ASSERT_TRUE(mCards->InsertCard(0, 0, true));
        WriteList(kHeader + "mc00:\tHome\tLAN\n");
        ASSERT_EQ(Fetch(), NetworkConfigurationInterface::kFetched);
        c.mPrepare(*this);
        EXPECT_EQ(Fetch(), c.mCode);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"Home LAN|mc00:"}));
    }
}

// The blank line is skipped and the carriage return dropped. An empty second part still gets the
// joining space, hence "Office " with a blank at its end. The third entry keeps its own device
// although the fetch named mc00:.
TEST_F(NetworkConfigurationTest, NamesJoinTheirTwoPartsAndALaterFetchReplacesTheEntries)
{
    WriteList(kHeader + "mc00:\tHome\tLAN\n\nmc00:\tOffice\t\r\nmc10:\tCafe\tWireless\n");
    ASSERT_EQ(Fetch(), NetworkConfigurationInterface::kFetched);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Home LAN|mc00:", "Office |mc00:", "Cafe Wireless|mc10:"}));
    // With three entries, 3 is one past the end. Indexes outside the list on either side give an
    // empty text.
    EXPECT_STREQ(mList->GetConfigName(3).GetText(), "");
    EXPECT_STREQ(mList->GetConfigDevice(-1).GetText(), "");

    WriteList(kHeader + "mc00:\tWork\tDSL\n");
    ASSERT_EQ(Fetch(), NetworkConfigurationInterface::kFetched);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Work DSL|mc00:"}));
}

// Twelve lines numbered 0 to 11 give ten entries, 0 to 9. The two left over are dropped without
// making the fetch fail.
TEST_F(NetworkConfigurationTest, AtMostTenEntriesAreTaken)
{
    std::string text = kHeader;
    for (int i = 0; i < 12; ++i)
    {
        text += "mc00:\tNet\t" + std::to_string(i) + "\n";
    }
    WriteList(text);
    ASSERT_EQ(Fetch(), NetworkConfigurationInterface::kFetched);
    ASSERT_EQ(mList->GetFetchedFileCount(), 10);
    EXPECT_STREQ(mList->GetConfigName(9).GetText(), "Net 9");
}

// The two modules are treated differently: NET_configuration stays loaded after a success, while
// eznetcnf is unloaded. Finding eznetcnf after the failed fetch shows that it was loaded anew.
TEST_F(NetworkConfigurationTest, ASuccessUnloadsTheListModuleAndTheNextFetchLoadsItAgain)
{
    WriteList(kHeader + "mc00:\tHome\tLAN\n");
    ASSERT_EQ(Fetch(), NetworkConfigurationInterface::kFetched);
    EXPECT_NE(IopModule::Find(String("NET_configuration")), nullptr);
    EXPECT_EQ(IopModule::Find(String("eznetcnf")), nullptr);
    // A failure after the modules started leaves them loaded: the second fetch loaded "eznetcnf" again.
    WriteList(kHeader + "mc00:\tbroken\n");
    EXPECT_EQ(Fetch(), NetworkConfigurationInterface::kCorruptedConfigurationFile);
    EXPECT_NE(IopModule::Find(String("eznetcnf")), nullptr);
}

namespace
{
// Writes down each call in order, so a test can tell that the entries come before the closing
// call.
class ConfigListener : public NetworkConfigListener
{
public:
    std::vector<std::string> mLog;
    void OnNetworkConfig(const String& name, const String& device) override
    {
        mLog.push_back("OnNetworkConfig " + std::string(name.GetText()) + "|" + device.GetText());
    }
    void OnNetworkConfigsListed() override { mLog.push_back("OnNetworkConfigsListed"); }
    void OnNetworkConfigsFailed(int32_t code) override
    {
        mLog.push_back("OnNetworkConfigsFailed " + std::to_string(code));
    }
};
} // namespace

// The listener's codes are not those of FetchFiles(): a corrupted file is 2 here and 5 there, and
// the wrong file is 3 here and 2 there. A missing card (0) and an empty list (1) agree.
TEST_F(NetworkConfigurationTest, TheListRequestReportsEachEntryOrItsReason)
{
    const struct
    {
        const char* mName;
        std::string mFile;
        bool mCard;
        std::vector<std::string> mHeard;
    } cases[] = {
        {"two configurations",
         kHeader + "mc00:\tHome\tLAN\nmc00:\tOffice\tDSL\n",
         true,
         {"OnNetworkConfig Home LAN|mc00:", "OnNetworkConfig Office DSL|mc00:", "OnNetworkConfigsListed"}},
        {"no card", kHeader, false, {"OnNetworkConfigsFailed 0"}},
        {"no configurations", kHeader, true, {"OnNetworkConfigsFailed 1"}},
        {"a corrupted file", kHeader + "x\n", true, {"OnNetworkConfigsFailed 2"}},
        {"the wrong file", "x\n", true, {"OnNetworkConfigsFailed 3"}},
    };
    ScriptedLobbyClock clock;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // SetUp() has already inserted a card, so it is removed for each case, including the one
        // that runs without any.
        mCards->RemoveCard(0, 0);
        if (c.mCard)
        {
            ASSERT_TRUE(mCards->InsertCard(0, 0, true));
            WriteList(c.mFile);
        }
        // Declared before the machine and so destroyed after it, as the queued state holds a
        // pointer to the listener.
        ConfigListener listener;
        NetworkStateMachine machine;
        machine.AddState(std::make_unique<NetworkConfigListState>(String("mc00:"), &listener));
        // Three updates are the most a request may take. The limit keeps a state that never ends
        // from hanging the test, and the count checked below then reports it.
        for (int i = 0; i < 3 && machine.GetStateCount() > 0; ++i)
        {
            machine.Update(false, false);
        }
        EXPECT_EQ(machine.GetStateCount(), 0);
        EXPECT_EQ(listener.mLog, c.mHeard);
        // The devices are mounted only while the list is read.
        EXPECT_EQ(FileSystem::FindDevice(String("mc00:")), nullptr);
        machine.Shutdown();
    }
}

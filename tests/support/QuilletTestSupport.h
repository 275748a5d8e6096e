#pragma once

#include "base/files/DiscDevice.h"
#include "base/files/FileModuleClient.h"
#include "base/files/FileSystem.h"
#include "base/system/IopModule.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/cdvd/HostCdvd.h"
#include "host/iop/IopHost.h"
#include "host/quillet/QuilletModule.h"
#include "host/quillet/QuilletPaths.h"
#include "host/quillet/QuilletServer.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Fixtures of the file module's tests: a disc folder, the module bound over the I/O processor. (The debug-console
// capture that some of them use comes with them.)

// A temporary folder that stands for the disc while the test runs.
class DiscFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mDisc.GetPath().empty());
        HostCdvdSetDiscFolder(mDisc.GetPath().c_str());
    }
    void TearDown() override
    {
        HostCdvdSetDiscFolder(nullptr);
        QuilletUnmapFolders();
    }

    // Bytes i * 7 mod 251: no block of the file looks like another.
    static std::string Pattern(size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
        {
            bytes[i] = char(i * 7 % 251);
        }
        return bytes;
    }

    HostTemporaryFolder mDisc;
};

// The file module bound over the host's I/O processor, and "cdrom0:" mounted on the disc folder.
class QuilletLinkTest : public DiscFolderTest
{
protected:
    static void SetUpTestSuite()
    {
        IopStart(HostPtr);
        ASSERT_TRUE(FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1"));
    }

    // The next suite finds the processor stopped without the file module among its built-ins, the client unbound and
    // the module table empty.
    static void TearDownTestSuite()
    {
        IopStop();
        IopRemoveBuiltinModule(kQuilletModuleName);
        FileModuleClient::Reset();
        IopModule::Reset();
    }

    void SetUp() override
    {
        DiscFolderTest::SetUp();
        ASSERT_TRUE(FileModuleClient::IsBound());
        mServer = QuilletGetServer();
        ASSERT_NE(mServer, nullptr);
        // Whatever an earlier test left in the batch goes out first.
        FileModuleClient::SendBatch(true);
        Settle();
        mServer->SetDelay(0);
        mServer->ClearLog();
        FileSystem::UnmountAll();
        ASSERT_TRUE(FileSystem::Mount("cdrom0:", new CdDvdDevice("cdrom0:\\", "cdrom0:"), false));
        mDevice = FileSystem::FindDevice("cdrom0:");
    }

    void TearDown() override
    {
        FileSystem::UnmountAll();
        Settle();
        DiscFolderTest::TearDown();
    }

    // Delivery points until the module has nothing left to do.
    void Settle()
    {
        for (int i = 0; i < 64 || (mServer && mServer->HasWork()); ++i)
        {
            HostPoll();
        }
    }

    // The transfers that reached the module, as "offset+count" in order.
    std::vector<std::string> Transfers(uint32_t function = kQuilletTransferCall) const
    {
        std::vector<std::string> list;
        for (const QuilletLogEntry& entry : mServer->GetLog())
        {
            if (entry.mFunction == function)
            {
                list.push_back(std::to_string(entry.mOffset) + "+" + std::to_string(entry.mCount));
            }
        }
        return list;
    }

    QuilletServer* mServer = nullptr;
    FileDevice* mDevice = nullptr;
};

#include "tests/support/IopTestSupport.h"

#include "base/files/FileSystem.h"
#include "base/system/Heap.h"
#include "base/system/IopModule.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/iop/IopModuleSeal.h"
#include "host/iop/IopRpc.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TestModuleProtocol.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string ReadHostFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The test module's file on the disc ("cdrom0:DISCMOD.IRX") and in the binaries folder ("binaries:binmod.irx").
class IopModuleTest : public IopTest
{
protected:
    void SetUp() override
    {
        IopTest::SetUp();
        FileSystem::UnmountAll();
        IopModule::SetBinariesDevice("binaries:");
        mModule = ReadHostFile(DROVMARK_TEST_MODULE);
        ASSERT_GT(mModule.size(), 64u);
        ASSERT_TRUE(mFolder.MakeDirectory("disc"));
        ASSERT_TRUE(mFolder.MakeDirectory("bin"));
        ASSERT_TRUE(mFolder.WriteFile("disc/DISCMOD.IRX", mModule));
        ASSERT_TRUE(mFolder.WriteFile("bin/binmod.irx", mModule));
        ASSERT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(mFolder.GetPath() + "/disc", "cdrom0:"), false));
        ASSERT_TRUE(
            FileSystem::Mount("binaries:", new HostFolderDevice(mFolder.GetPath() + "/bin", "binaries:"), false));
    }

    void TearDown() override
    {
        // The table outlives the processor: empty it for the next test.
        for (int pass = 0; pass < 4; ++pass)
        {
            for (const char* name : {"test", "padman"})
            {
                IopModule::Unload(name);
            }
        }
        EXPECT_EQ(IopModule::GetCount(), 0);
        FileSystem::UnmountAll();
        IopModule::SetBinariesDevice("binaries:");
        IopTest::TearDown();
    }

    // Binds to the test module's server and asks it a question; false when it does not serve.
    bool Ask(int function, const void* send, uint32_t sendSize, void* reply, uint32_t replySize)
    {
        IopRpcClient client;
        if (IopRpcBind(client, TEST_MODULE_SERVER) != 0 || !client.mBound)
        {
            return false;
        }
        return IopRpcCall(client, uint32_t(function), 0, send, sendSize, reply, replySize) == 0;
    }

    std::string Arguments(uint32_t* argc = nullptr)
    {
        uint32_t reply[64] = {};
        if (!Ask(TEST_MODULE_INFO_CALL, nullptr, 0, reply, sizeof(reply)))
        {
            return "(no answer)";
        }
        if (argc)
        {
            *argc = reply[2];
        }
        return reinterpret_cast<const char*>(reply + 4);
    }

    ReportCapture mReports;
    HostTemporaryFolder mFolder;
    std::string mModule;
};
} // namespace

TEST_F(IopModuleTest, AModuleFileRunsItsEntryOnAnIopThreadAndServes)
{
    int id = IopModule::Load("test", "cdrom0:DISCMOD", 0, nullptr);
    ASSERT_GE(id, 0) << Console();
    ASSERT_NE(IopModule::Find("test"), nullptr);
    EXPECT_EQ(IopModule::Find("test")->mRefCount, 1);
    EXPECT_EQ(IopModule::Find("test")->mModuleId, id);
    EXPECT_EQ(IopSearchModuleByName("TestModule"), id);
    EXPECT_NE(Console().find("TestModule: started with 0 arguments"), std::string::npos) << Console();

    uint32_t reply[64] = {};
    ASSERT_TRUE(Ask(TEST_MODULE_INFO_CALL, nullptr, 0, reply, sizeof(reply)));
    // The entry ran on a thread of its own, not on the server's.
    EXPECT_GT(reply[0], 0u);
    EXPECT_GT(reply[1], 0u);
    EXPECT_NE(reply[0], reply[1]);
    EXPECT_EQ(reply[2], 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply + 4)), "TestModule");
    ASSERT_TRUE(Ask(TEST_MODULE_VERSION_CALL, nullptr, 0, reply, 4));
    EXPECT_EQ(reply[0], TEST_MODULE_VERSION);
    ASSERT_TRUE(Ask(TEST_MODULE_ECHO_CALL, "module", 6, reply, 6));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply), 6), "eludom");
    EXPECT_TRUE(mReports.Reports().empty());
}

TEST_F(IopModuleTest, LoadingTwiceCountsAndTheLastUnloadStopsAndUnloads)
{
    int id = IopModule::Load("test", "cdrom0:DISCMOD", 0, nullptr);
    ASSERT_GE(id, 0);
    // The second load reads nothing: the file could be gone.
    FileSystem::UnmountAll();
    EXPECT_EQ(IopModule::Load("test", "cdrom0:DISCMOD", 0, nullptr), id);
    EXPECT_EQ(IopModule::Find("test")->mRefCount, 2);

    EXPECT_TRUE(IopModule::Unload("test"));
    ASSERT_NE(IopModule::Find("test"), nullptr);
    EXPECT_EQ(IopModule::Find("test")->mRefCount, 1);
    EXPECT_EQ(IopSearchModuleByName("TestModule"), id);
    EXPECT_EQ(Arguments(), "TestModule");

    EXPECT_TRUE(IopModule::Unload("test"));
    EXPECT_EQ(IopModule::Find("test"), nullptr);
    EXPECT_LT(IopSearchModuleByName("TestModule"), 0);
    EXPECT_NE(Console().find("TestModule: stop"), std::string::npos) << Console();
    EXPECT_EQ(Arguments(), "(no answer)");
    EXPECT_FALSE(IopModule::Unload("test"));
    EXPECT_EQ(IopModule::GetCount(), 0);
}

TEST_F(IopModuleTest, ReleaseCountsDownAndGivesTheIdOnlyAtTheLast)
{
    int id = IopModule::Load("test", "cdrom0:DISCMOD", 0, nullptr);
    ASSERT_GE(id, 0);
    EXPECT_GE(IopModule::Load("test", "cdrom0:DISCMOD", 0, nullptr), 0);
    EXPECT_EQ(IopModule::Release("test"), -1);
    EXPECT_EQ(IopModule::Release("test"), id);
    EXPECT_EQ(IopModule::Release("test"), -1);
    EXPECT_EQ(IopModule::GetCount(), 0);
    // Released without unloading: the module still runs on the I/O processor.
    EXPECT_EQ(IopSearchModuleByName("TestModule"), id);
}

TEST_F(IopModuleTest, AFileNameWithoutDeviceIsLookedForOnTheBinariesDevice)
{
    struct Case
    {
        const char* mFileName;
        const char* mPath; // read, or reported as unreadable
        bool mLoads;
    };
    const Case cases[] = {
        {"cdrom0:DISCMOD", "cdrom0:DISCMOD.irx", true},
        {"binmod", "binaries:binmod.irx", true},
        {"DISCMOD", "binaries:DISCMOD.irx", false},
        {"cdrom0:binmod", "cdrom0:binmod.irx", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFileName);
        mReports.Reports().clear();
        int id = IopModule::Load("test", c.mFileName, 0, nullptr);
        EXPECT_EQ(id >= 0, c.mLoads);
        if (c.mLoads)
        {
            EXPECT_TRUE(mReports.Reports().empty());
            EXPECT_TRUE(IopModule::Unload("test"));
        }
        else
        {
            EXPECT_EQ(id, -1);
            ASSERT_EQ(mReports.Reports().size(), 1u);
            EXPECT_NE(mReports.Reports()[0].find(std::string("'") + c.mPath + "'"), std::string::npos)
                << mReports.Reports()[0];
            EXPECT_EQ(IopModule::GetCount(), 0);
        }
    }
    // The binaries device is a setting.
    ASSERT_TRUE(FileSystem::Mount("other:", new HostFolderDevice(mFolder.GetPath() + "/disc", "other:"), false));
    IopModule::SetBinariesDevice("other:");
    EXPECT_GE(IopModule::Load("test", "discmod", 0, nullptr), 0);
}

TEST_F(IopModuleTest, AMissingOrBrokenModuleFileFailsWithAReport)
{
    EXPECT_EQ(IopModule::Load("test", "ghost", 0, nullptr), -1);
    ASSERT_EQ(mReports.Reports().size(), 1u);
    EXPECT_NE(mReports.Reports()[0].find("(IopModule) Cannot read the module file 'binaries:ghost.irx' of 'test'"),
              std::string::npos)
        << mReports.Reports()[0];

    // Not a module of this host, and a module cut short: the loader refuses both.
    ASSERT_TRUE(mFolder.WriteFile("bin/text.irx", "this is no module"));
    ASSERT_TRUE(mFolder.WriteFile("bin/cut.irx", mModule.substr(0, 200)));
    EXPECT_LT(IopModule::Load("test", "text", 0, nullptr), 0);
    EXPECT_NE(Console().find("not a module of this host"), std::string::npos) << Console();
    Console().clear();
    EXPECT_LT(IopModule::Load("test", "cut", 0, nullptr), 0);
    EXPECT_NE(Console().find("refused"), std::string::npos) << Console();
    EXPECT_EQ(IopModule::GetCount(), 0);
    EXPECT_LT(IopSearchModuleByName("TestModule"), 0);
    // Nothing of them stays in the I/O processor's memory.
    EXPECT_EQ(IopQueryTotalFreeMemory(), kIopMemorySize - kIopReservedMemory);

    // Modules that find no room, or have no bytes, are said so too.
    mReports.Reports().clear();
    std::vector<uint8_t> whole(kIopMemorySize);
    EXPECT_EQ(IopModule::LoadFromMemory("huge", whole.data(), uint32_t(whole.size()), 0, nullptr), -1);
    EXPECT_EQ(IopModule::LoadFromMemory("empty", whole.data(), 0, 0, nullptr), -1);
    ASSERT_EQ(mReports.Reports().size(), 2u);
    EXPECT_NE(
        mReports.Reports()[0].find("No room in the I/O processor's memory for the 2097152 bytes of module 'huge'"),
        std::string::npos)
        << mReports.Reports()[0];
    EXPECT_NE(mReports.Reports()[1].find("The module 'empty' has no bytes"), std::string::npos)
        << mReports.Reports()[1];
}

// A flipped byte anywhere in a module (its code, its data, its seal) is refused before the module is mapped: mapped
// and run, a damaged module would crash the program.
TEST_F(IopModuleTest, AModuleWithAnyByteFlippedIsRefusedBeforeItRuns)
{
    const size_t size = mModule.size();
    for (size_t at : {size_t(64), size / 3, size / 2, size - 20, size - 1})
    {
        SCOPED_TRACE(at);
        std::string damaged = mModule;
        damaged[at] = char(damaged[at] ^ 0x5A);
        ASSERT_TRUE(mFolder.WriteFile("bin/damaged.irx", damaged));
        Console().clear();
        EXPECT_LT(IopModule::Load("test", "damaged", 0, nullptr), 0);
        EXPECT_NE(Console().find("refused: its seal does not match its bytes"), std::string::npos) << Console();
        EXPECT_EQ(IopModule::GetCount(), 0);
    }
    // Without its seal a module is refused as well: what the build did not seal may be anything.
    ASSERT_TRUE(mFolder.WriteFile("bin/unsealed.irx", mModule.substr(0, size - kIopModuleSealSize)));
    Console().clear();
    EXPECT_LT(IopModule::Load("test", "unsealed", 0, nullptr), 0);
    EXPECT_NE(Console().find("refused: its seal does not match"), std::string::npos) << Console();
    EXPECT_EQ(IopQueryTotalFreeMemory(), kIopMemorySize - kIopReservedMemory);
}

TEST_F(IopModuleTest, TheArgumentBlockReachesTheEntry)
{
    ASSERT_GE(IopModule::LoadWithArgs("test", "binmod", "-no_auto", "-verbose"), 0);
    uint32_t argc = 0;
    EXPECT_EQ(Arguments(&argc), "TestModule|-no_auto|-verbose");
    EXPECT_EQ(argc, 3u);
    EXPECT_TRUE(IopModule::Unload("test"));

    ASSERT_GE(IopModule::LoadWithArg("test", "binmod", "thpri=48"), 0);
    EXPECT_EQ(Arguments(), "TestModule|thpri=48");
    EXPECT_TRUE(IopModule::Unload("test"));

    // An argument block without its last NUL ends with the block.
    ASSERT_GE(IopModule::Load("test", "binmod", 7, "a\0bcdef"), 0);
    EXPECT_EQ(Arguments(), "TestModule|a|bcdef");
    EXPECT_TRUE(IopModule::Unload("test"));

    // 576 bytes hold both texts with their NULs, and no more.
    std::string half(287, 'x');
    ASSERT_GE(IopModule::LoadWithArgs("test", "binmod", half.c_str(), half.c_str()), 0);
    EXPECT_TRUE(IopModule::Unload("test"));
    mReports.Reports().clear();
    std::string more(288, 'x');
    EXPECT_EQ(IopModule::LoadWithArgs("test", "binmod", more.c_str(), half.c_str()), -1);
    ASSERT_EQ(mReports.Reports().size(), 1u);
    EXPECT_NE(mReports.Reports()[0].find("do not fit in 576 bytes"), std::string::npos);
}

TEST_F(IopModuleTest, AModuleThatDoesNotStayResidentIsGoneAtOnce)
{
    int id = IopModule::LoadWithArg("test", "binmod", "stay-out");
    // Its id is still given back, as the console's loader does.
    EXPECT_GE(id, 0);
    EXPECT_LT(IopSearchModuleByName("TestModule"), 0);
    EXPECT_NE(Console().find("module 'TestModule' did not stay resident"), std::string::npos) << Console();
}

TEST_F(IopModuleTest, TheConsolesOwnModulesAreResidentWithoutAFile)
{
    mFolder.WriteFile("bin/padman.irx", "not read");
    int id = IopModule::Load("padman", "padman", 0, nullptr);
    ASSERT_GE(id, 0);
    EXPECT_EQ(IopModule::Load("padman", "padman", 0, nullptr), id);
    EXPECT_EQ(IopModule::Find("padman")->mRefCount, 2);
    EXPECT_TRUE(IopModule::Unload("padman"));
    EXPECT_TRUE(IopModule::Unload("padman"));
    EXPECT_EQ(IopModule::Find("padman"), nullptr);
    // It cannot be unloaded from the I/O processor: it is adopted again.
    EXPECT_EQ(IopSearchModuleByName("padman"), id);
    EXPECT_EQ(IopModule::Adopt("padman"), id);
    EXPECT_TRUE(IopModule::Unload("padman"));
    // The console's name and the file's name find the same module.
    EXPECT_GE(IopSearchModuleByName("USB_driver"), 0);
    EXPECT_EQ(IopSearchModuleByName("usbd"), IopSearchModuleByName("USB_driver"));
    EXPECT_LT(IopSearchModuleByName("hdd"), 0);
    EXPECT_EQ(IopModule::Adopt("hdd"), -1);
    EXPECT_TRUE(mReports.Reports().empty());
}

TEST_F(IopModuleTest, AModuleMovesDataBetweenTheTwoMemories)
{
    ASSERT_GE(IopModule::Load("test", "binmod", 0, nullptr), 0);
    auto* source = static_cast<uint8_t*>(Heap::Allocate(300));
    auto* destination = static_cast<uint8_t*>(Heap::Allocate(300));
    for (int i = 0; i < 300; ++i)
    {
        source[i] = uint8_t(i);
        destination[i] = 0;
    }
    uint32_t request[3] = {GuestAddr(source), GuestAddr(destination), 300};
    uint32_t reply[2] = {1, 1};
    ASSERT_TRUE(Ask(TEST_MODULE_DMA_CALL, request, sizeof(request), reply, sizeof(reply)));
    EXPECT_EQ(reply[0], 0u);
    EXPECT_EQ(reply[1], 1u);
    EXPECT_EQ(destination[0], 1);
    EXPECT_EQ(destination[299], uint8_t(300));
    // A main-memory address outside the heap is refused, not followed.
    request[0] = 0x0FFFFF00;
    ASSERT_TRUE(Ask(TEST_MODULE_DMA_CALL, request, sizeof(request), reply, sizeof(reply)));
    EXPECT_EQ(int32_t(reply[0]), IOP_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(reply[1], 0u);
    Heap::Free(source);
    Heap::Free(destination);
}

TEST_F(IopModuleTest, StoppingTheProcessorUnloadsEveryModule)
{
    ASSERT_GE(IopModule::Load("test", "binmod", 0, nullptr), 0);
    IopStop();
    IopStart(HostPtr);
    EXPECT_LT(IopSearchModuleByName("TestModule"), 0);
    EXPECT_EQ(Arguments(), "(no answer)");
    // The table still holds the name; forgetting it runs into nothing on the fresh processor.
    EXPECT_TRUE(IopModule::Unload("test"));
}

namespace
{
struct TestLibrary
{
    int (*mTwice)(int);
};

int Twice(int value)
{
    return 2 * value;
}

const TestLibrary kTestLibrary = {Twice};
int gBuiltinStarts = 0;
int gBuiltinThread = 0;

int BuiltinEntry(int argc, char** argv, const IopKernel* kernel)
{
    ++gBuiltinStarts;
    gBuiltinThread = kernel->GetThreadId();
    IopTest::Log().push_back(std::string(argv[0]) + " " + std::to_string(argc));
    kernel->RegisterLibraryEntries("testlib", &kTestLibrary);
    return IOP_RESIDENT_END;
}
} // namespace

TEST_F(IopModuleTest, ABuiltinModuleStartsOnAnIopThreadAndOffersItsLibrary)
{
    gBuiltinStarts = 0;
    IopRegisterBuiltinModule("HostStandIn", "standin", 0x0100, BuiltinEntry);
    // Registered on a running processor, it starts at once.
    EXPECT_EQ(gBuiltinStarts, 1);
    EXPECT_GT(gBuiltinThread, 0);
    EXPECT_EQ(Joined(), "HostStandIn 1");
    auto* library = static_cast<const TestLibrary*>(mKernel->QueryLibraryEntries("testlib"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->mTwice(21), 42);
    EXPECT_EQ(mKernel->RegisterLibraryEntries("testlib", &kTestLibrary), IOP_ERROR_BUSY);
    EXPECT_EQ(mKernel->QueryLibraryEntries("none"), nullptr);
    int id = IopSearchModuleByName("standin");
    EXPECT_GE(id, 0);
    EXPECT_EQ(IopStopModule(id), IOP_ERROR_NOT_REMOVABLE);
    EXPECT_EQ(IopUnloadModule(id), IOP_ERROR_NOT_REMOVABLE);

    // Every start runs it again, until it is taken off the list.
    IopStop();
    IopStart(HostPtr);
    EXPECT_EQ(gBuiltinStarts, 2);
    EXPECT_NE(mKernel->QueryLibraryEntries("testlib"), nullptr);
    IopRemoveBuiltinModule("HostStandIn");
    IopStop();
    IopStart(HostPtr);
    EXPECT_EQ(gBuiltinStarts, 2);
    EXPECT_LT(IopSearchModuleByName("HostStandIn"), 0);
    EXPECT_EQ(mKernel->QueryLibraryEntries("testlib"), nullptr);
}

// The handle contract run against the devices of base/files and the test device (the host folder device has its own
// instantiation in the host adapters' tests).

#include "tests/support/FileDeviceContract.h"
#include "base/files/AliasDevice.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/DiscDevice.h"
#include "base/files/File.h"
#include "base/files/MemoryCardDevice.h"
#include "host/iop/IopHost.h"
#include "host/memcard/HostFakeMemoryCards.h"
#include "host/system/GuestMemory.h"
#include "tests/support/QuilletTestSupport.h"
#include "tools/archive/ArchiveWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

// Takes out the four write-side operations but keeps ContractNativeOffset, which the other masks
// here remove.
constexpr uint32_t kNoWrites =
    ContractAllOperations & ~(ContractWrite | ContractFlush | ContractWriteNonBlocking | ContractSetEndOfFile);

// Every kit gives the contract the same names: kName, kOperations, GetDevice, GetFilePath and
// GetReportCategory, and has the file with kContractFileBytes in place when SetUp ends. This one
// stores it under Data and opens it through data, so the lookup has to ignore case.
class MemoryKit : public MountTableTest
{
public:
    static constexpr const char* kName = "MemoryFileDevice";
    static constexpr uint32_t kOperations = ContractAllOperations & ~ContractNativeOffset;

protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        mMemory = new MemoryFileDevice("mem:");
        mMemory->SetFile("Data/contract.bin", kContractFileBytes);
        ASSERT_TRUE(FileSystem::Mount("mem:", mMemory, false));
    }

    FileDevice* GetDevice() const { return mMemory; }
    PathString GetFilePath() const { return "mem:data/contract.bin"; }
    const char* GetReportCategory() const { return "MemoryFileDevice"; }

    MemoryFileDevice* mMemory = nullptr;
};

// Handles of an alias are its target's: the target refuses them.
class AliasKit : public MemoryKit
{
public:
    // kOperations and GetReportCategory are inherited from MemoryKit, so the report category stays
    // that of the target.
    static constexpr const char* kName = "AliasDevice";

protected:
    void SetUp() override
    {
        // Mounts and fills the target first; alias:contract.bin then leads to
        // mem:Data/contract.bin.
        MemoryKit::SetUp();
        mAlias = new AliasDevice("mem:Data/", "alias:", false);
        ASSERT_TRUE(FileSystem::Mount("alias:", mAlias, false));
    }

    FileDevice* GetDevice() const { return mAlias; }
    PathString GetFilePath() const { return "alias:contract.bin"; }

    AliasDevice* mAlias = nullptr;
};

// The archive is stored as FILES.DAT in MemoryKit's device, and the archive device reads it
// through mem:. kOperations is declared again because MemoryKit's mask allows writes.
class ArchiveKit : public MemoryKit
{
public:
    static constexpr const char* kName = "ArchiveDevice";
    static constexpr uint32_t kOperations = kNoWrites;

protected:
    void SetUp() override
    {
        MemoryKit::SetUp();
        ArchiveWriter writer;
        writer.AddFile("contract.bin", kContractFileBytes);
        std::vector<std::string> parts;
        std::string error;
        ASSERT_TRUE(writer.Build(parts, error)) << error;
        // Only parts[0] is stored below, so an archive split into several parts would be
        // incomplete.
        ASSERT_EQ(parts.size(), 1u);
        mMemory->SetFile("FILES.DAT", parts[0]);
        mArchive = new ArchiveDevice("mem:FILES.DAT", "appdir:");
        ASSERT_TRUE(FileSystem::Mount("appdir:", mArchive, false));
        ASSERT_EQ(mArchive->GetEntryCount(), 1);
    }

    FileDevice* GetDevice() const { return mArchive; }
    PathString GetFilePath() const { return "appdir:contract.bin"; }
    const char* GetReportCategory() const { return "ArchiveDevice"; }

    ArchiveDevice* mArchive = nullptr;
};

// mDevice and mDisc come from the base fixture, so nothing is mounted here. The file is written in
// upper case and opened in lower case.
class DiscKit : public QuilletLinkTest
{
public:
    static constexpr const char* kName = "CdDvdDevice";
    static constexpr uint32_t kOperations =
        ContractAllOperations & ~(ContractWriteNonBlocking | ContractSetEndOfFile | ContractNativeOffset);

protected:
    void SetUp() override
    {
        QuilletLinkTest::SetUp();
        ASSERT_TRUE(mDisc.WriteFile("CONTRACT.BIN", kContractFileBytes));
    }

    FileDevice* GetDevice() const { return mDevice; }
    PathString GetFilePath() const { return "cdrom0:contract.bin"; }
    const char* GetReportCategory() const { return "CdDvdDevice"; }
};

// The I/O processor is left running when the kit goes, as the disc's fixture leaves it: a later disc test of the same
// process finds its file module where it bound it.
class MemoryCardKit : public MountTableTest
{
public:
    static constexpr const char* kName = "MemoryCardDevice";
    static constexpr uint32_t kOperations = ContractAllOperations & ~(ContractSetEndOfFile | ContractNativeOffset);

protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        IopStart(HostPtr);
        mCards = std::make_unique<HostFakeMemoryCards>();
        HostSetMemoryCards(mCards.get());
        ASSERT_TRUE(mCards->InsertCard(0, 0, true));
        mCard = new MemoryCardDevice(0, 0, "mc00:/");
        ASSERT_TRUE(FileSystem::Mount("mc00:", mCard, false));
        // The file is made through the device under test, so every contract test of this kit also
        // depends on create, write and close. The length counts the text up to its first zero
        // byte, without the terminator.
        File file("mc00:CONTRACT", FileModeCreate);
        ASSERT_TRUE(file.Write(kContractFileBytes, uint32_t(std::string(kContractFileBytes).size())));
        ASSERT_TRUE(file.Close());
    }

    void TearDown() override
    {
        // The order matters: the device is unmounted while the cards are still set, the host then
        // lets go of its pointer, and only then are the cards destroyed. Resetting mCards first
        // would leave the host with a dangling pointer.
        FileSystem::UnmountAll();
        HostSetMemoryCards(nullptr);
        mCards.reset();
        MountTableTest::TearDown();
    }

    FileDevice* GetDevice() const { return mCard; }
    PathString GetFilePath() const { return "mc00:CONTRACT"; }
    const char* GetReportCategory() const { return "MemoryCardDevice"; }

    std::unique_ptr<HostFakeMemoryCards> mCards;
    MemoryCardDevice* mCard = nullptr;
};

using BaseDeviceKits = testing::Types<MemoryKit, AliasKit, ArchiveKit, DiscKit, MemoryCardKit>;

} // namespace

// Runs the suite once for each kit in BaseDeviceKits, so a new device joins by adding its kit
// there. The prefix BaseDevices has to differ from that of other instantiations of the suite.
INSTANTIATE_TYPED_TEST_SUITE_P(BaseDevices, FileDeviceContract, BaseDeviceKits, ContractKitNames);

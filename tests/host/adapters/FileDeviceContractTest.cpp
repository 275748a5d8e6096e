// The handle contract run against the host folder device.

#include "tests/support/FileDeviceContract.h"
#include "host/adapters/HostFolderDevice.h"

namespace
{

class HostFolderKit : public MountTableTest
{
public:
    static constexpr const char* kName = "HostFolderDevice";
    // No native file stands behind a host file: the native queries are the base's.
    static constexpr uint32_t kOperations = ContractAllOperations & ~(ContractNativeHandle | ContractNativeOffset);

protected:
    void SetUp() override
    {
        MountTableTest::SetUp();
        ASSERT_FALSE(mFolder.GetPath().empty());
        ASSERT_TRUE(mFolder.WriteFile("Contract.bin", kContractFileBytes));
        mHost = new HostFolderDevice(mFolder.GetPath(), "host:");
        ASSERT_TRUE(FileSystem::Mount("host:", mHost, false));
    }

    FileDevice* GetDevice() const { return mHost; }
    PathString GetFilePath() const { return "host:contract.bin"; }
    const char* GetReportCategory() const { return "HostFolderDevice"; }

    HostTemporaryFolder mFolder;
    HostFolderDevice* mHost = nullptr;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(HostDevices, FileDeviceContract, testing::Types<HostFolderKit>, ContractKitNames);

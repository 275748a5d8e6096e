#include "base/files/FileDevice.h"

#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// A device that does nothing but own its paths and open and close its one file: everything else is the base's.
class OpenOnlyDevice : public FileDevice
{
public:
    static constexpr FileHandle kHandle = 7;

    bool OwnsPath(const PathString&) override { return true; }

    FileResult Open(const PathString&, int, FileHandle& handle) override
    {
        ++mOpens;
        handle = kHandle;
        return FileResult::Ok;
    }
    FileResult Close(FileHandle handle) override
    {
        ++mCloses;
        return handle == kHandle ? FileResult::Ok : FileResult::NotOpened;
    }

    int mOpens = 0;
    int mCloses = 0;
};

using FileDeviceTest = MountTableTest;

} // namespace

TEST_F(FileDeviceTest, NonBlockingOpensAndClosesOfADeviceWithoutThemAreItsBlockingOnes)
{
    OpenOnlyDevice* device = new OpenOnlyDevice;
    ASSERT_TRUE(FileSystem::Mount("only:", device, false));
    File file;
    ASSERT_TRUE(file.OpenNonBlocking("only:f", FileModeRead));
    EXPECT_EQ(device->mOpens, 1);
    EXPECT_TRUE(file.CloseNonBlocking());
    EXPECT_EQ(device->mCloses, 1);
}

TEST_F(FileDeviceTest, WhatADeviceLeavesAloneRefuses)
{
    OpenOnlyDevice* device = new OpenOnlyDevice;
    ASSERT_TRUE(FileSystem::Mount("only:", device, false));

    // On an open file: the device cannot, so the file fails with the general failure, not "not opened".
    File file("only:f", FileModeRead | FileModeWrite);
    ASSERT_TRUE(file.IsOpen());
    char byte = 0;
    EXPECT_FALSE(file.Write(&byte, 1));
    EXPECT_EQ(file.GetLastError(), "Failed");
    EXPECT_EQ(device->GetNativeHandle(OpenOnlyDevice::kHandle), 0);
    uint64_t position = 0;
    EXPECT_EQ(device->SetEndOfFile(OpenOnlyDevice::kHandle), FileResult::Failed);
    EXPECT_EQ(device->GetPos(OpenOnlyDevice::kHandle, position), FileResult::Failed);

    // By path: nothing is there, nothing can be made, and the medium can do nothing.
    EXPECT_FALSE(FileSystem::FileExists("only:f"));
    EXPECT_EQ(FileSystem::GetFileSize("only:f"), -1);
    EXPECT_EQ(FileSystem::GetCreationTime("only:f"), -1);
    EXPECT_FALSE(FileSystem::CreateDirectory("only:d"));
    EXPECT_FALSE(FileSystem::DirectoryExists("only:"));
    Array<FileInfo> files;
    Array<FileInfo> directories;
    FileSystem::ListDirectory("only:*.*", &files, &directories);
    EXPECT_TRUE(files.IsEmpty() && directories.IsEmpty());
    EXPECT_EQ(device->GetCapabilities(), 0);
    EXPECT_EQ(device->GetSectorSize(), 1);
    PathString native;
    EXPECT_FALSE(device->ResolvePath("only:f", native));
}

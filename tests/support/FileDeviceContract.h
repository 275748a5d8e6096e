#pragma once

#include "base/files/FileDevice.h"
#include "base/files/FileHandleTable.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/MemoryFileDevice.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// What every file device promises about its handles, as one typed test suite that each test program instantiates for
// the devices of its folder (INSTANTIATE_TYPED_TEST_SUITE_P(Name, FileDeviceContract, Kits)). A handle that names no
// open file (closed, stale after its slot was used again, of another device, made up) is refused by every handle
// operation the device does: a FileResult answer is NotOpened, a native handle or offset is 0 or less, the refusal is
// reported once under the device's category, and the device's open files are untouched. Operations a device leaves to
// the base refuse without looking at the handle and are not asked.
//
// A kit is a test fixture that sets the device up, mounted, with kContractFileBytes in a file at GetFilePath(); it
// names the device (GetDevice, GetReportCategory: the category its handle lookups report under) and lists the
// operations that look handles up (kOperations). The suite's tests are defined here, so only one source of a program
// may include this header.

// The file a kit provides.
constexpr const char* kContractFileBytes = "contract file bytes";

enum ContractOperation : uint32_t
{
    ContractClose = 1u << 0,
    ContractCloseNonBlocking = 1u << 1,
    ContractRead = 1u << 2,
    ContractWrite = 1u << 3,
    ContractFlush = 1u << 4,
    ContractReadNonBlocking = 1u << 5,
    ContractWriteNonBlocking = 1u << 6,
    ContractCreateOverlappedRequest = 1u << 7,
    ContractFreeOverlappedRequest = 1u << 8,
    ContractGetOverlappedResult = 1u << 9,
    ContractSeek = 1u << 10,
    ContractGetPos = 1u << 11,
    ContractGetLength = 1u << 12,
    ContractSetEndOfFile = 1u << 13,
    ContractNativeHandle = 1u << 14,
    ContractNativeOffset = 1u << 15,
    ContractAllOperations = (1u << 16) - 1,
};

namespace contract
{

struct Operation
{
    const char* mName;
    uint32_t mFlag;
    // Calls the operation on the handle; its answer.
    int (*mCall)(FileDevice& device, FileHandle handle);
    // Whether the answer is the refusal the contract asks for.
    bool (*mRefused)(int answer);
};

inline bool IsNotOpened(int answer)
{
    return answer == int(FileResult::NotOpened);
}

inline bool IsNoNativeFile(int answer)
{
    return answer <= 0;
}

inline const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> operations = {
        {"Close", ContractClose, [](FileDevice& d, FileHandle h) { return int(d.Close(h)); }, IsNotOpened},
        {"CloseNonBlocking", ContractCloseNonBlocking,
         [](FileDevice& d, FileHandle h) { return int(d.CloseNonBlocking(h)); }, IsNotOpened},
        {"Read", ContractRead,
         [](FileDevice& d, FileHandle h)
         {
             char buffer[4] = {};
             return int(d.Read(h, buffer, 4));
         },
         IsNotOpened},
        {"Write", ContractWrite, [](FileDevice& d, FileHandle h) { return int(d.Write(h, "abcd", 4)); }, IsNotOpened},
        {"Flush", ContractFlush, [](FileDevice& d, FileHandle h) { return int(d.Flush(h)); }, IsNotOpened},
        {"ReadNonBlocking", ContractReadNonBlocking,
         [](FileDevice& d, FileHandle h)
         {
             // Aligned, so that a device that wrongly took the handle would start the transfer.
             alignas(64) static char buffer[64];
             return int(d.ReadNonBlocking(h, buffer, 4, 0, nullptr));
         },
         IsNotOpened},
        {"WriteNonBlocking", ContractWriteNonBlocking,
         [](FileDevice& d, FileHandle h) { return int(d.WriteNonBlocking(h, "abcd", 4, 0, nullptr)); }, IsNotOpened},
        {"CreateOverlappedRequest", ContractCreateOverlappedRequest,
         [](FileDevice& d, FileHandle h)
         {
             FileRequest request = nullptr;
             return int(d.CreateOverlappedRequest(h, request));
         },
         IsNotOpened},
        {"FreeOverlappedRequest", ContractFreeOverlappedRequest,
         [](FileDevice& d, FileHandle h) { return int(d.FreeOverlappedRequest(h, nullptr)); }, IsNotOpened},
        {"GetOverlappedResult", ContractGetOverlappedResult,
         [](FileDevice& d, FileHandle h)
         {
             uint32_t transferred = 0;
             return int(d.GetOverlappedResult(h, false, transferred, nullptr));
         },
         IsNotOpened},
        {"Seek", ContractSeek,
         [](FileDevice& d, FileHandle h)
         {
             uint64_t position = 0;
             return int(d.Seek(h, 1, position));
         },
         IsNotOpened},
        {"GetPos", ContractGetPos,
         [](FileDevice& d, FileHandle h)
         {
             uint64_t position = 0;
             return int(d.GetPos(h, position));
         },
         IsNotOpened},
        {"GetLength", ContractGetLength,
         [](FileDevice& d, FileHandle h)
         {
             uint64_t length = 0;
             return int(d.GetLength(h, length));
         },
         IsNotOpened},
        {"SetEndOfFile", ContractSetEndOfFile, [](FileDevice& d, FileHandle h) { return int(d.SetEndOfFile(h)); },
         IsNotOpened},
        {"GetNativeHandle", ContractNativeHandle, [](FileDevice& d, FileHandle h) { return d.GetNativeHandle(h); },
         IsNoNativeFile},
        {"GetNativeOffset", ContractNativeOffset, [](FileDevice& d, FileHandle h) { return d.GetNativeOffset(h); },
         IsNoNativeFile},
    };
    return operations;
}

} // namespace contract

template <typename Kit>
class FileDeviceContract : public Kit
{
protected:
    FileDevice& Device() { return *this->GetDevice(); }

    FileHandle OpenContractFile()
    {
        FileHandle handle = kNoFileHandle;
        EXPECT_EQ(Device().Open(this->GetFilePath(), FileModeRead, handle), FileResult::Ok);
        EXPECT_NE(handle, kNoFileHandle);
        return handle;
    }

    // Every operation the device does on handles refuses this one, each with one report.
    void ExpectRefusedEverywhere(FileHandle handle)
    {
        const std::string prefix = std::string("(") + this->GetReportCategory() + ") File handle 0x";
        for (const contract::Operation& operation : contract::Operations())
        {
            if (!(Kit::kOperations & operation.mFlag))
            {
                continue;
            }
            SCOPED_TRACE(operation.mName);
            ReportCapture::Reports().clear();
            int answer = operation.mCall(Device(), handle);
            EXPECT_TRUE(operation.mRefused(answer)) << "answer " << answer;
            const std::vector<std::string>& reports = ReportCapture::Reports();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].rfind(prefix, 0), 0u) << reports[0];
        }
        ReportCapture::Reports().clear();
    }

    // The open file reads on from where it was, as if nothing had been asked of other handles, and closes.
    void ExpectReadsOnAndCloses(FileHandle handle, uint64_t position)
    {
        const std::string bytes = kContractFileBytes;
        uint64_t now = 0;
        EXPECT_EQ(Device().GetPos(handle, now), FileResult::Ok);
        EXPECT_EQ(now, position);
        char buffer[4] = {};
        EXPECT_EQ(Device().Read(handle, buffer, 4), FileResult::Ok);
        EXPECT_EQ(std::string(buffer, 4), bytes.substr(size_t(position), 4));
        EXPECT_EQ(Device().Close(handle), FileResult::Ok);
        EXPECT_TRUE(ReportCapture::Reports().empty());
    }

    ReportCapture mCapture;
};

TYPED_TEST_SUITE_P(FileDeviceContract);

TYPED_TEST_P(FileDeviceContract, ClosingTwiceIsRefusedAndReported)
{
    // The first close blocking and non-blocking: a close still in flight must not make the handle good again.
    for (bool nonBlocking : {false, true})
    {
        SCOPED_TRACE(nonBlocking ? "closed non-blocking" : "closed");
        FileHandle handle = this->OpenContractFile();
        FileDevice& device = this->Device();
        ASSERT_EQ(nonBlocking ? device.CloseNonBlocking(handle) : device.Close(handle), FileResult::Ok);
        ASSERT_TRUE(ReportCapture::Reports().empty());
        for (bool again : {false, true})
        {
            ReportCapture::Reports().clear();
            EXPECT_EQ(again ? device.CloseNonBlocking(handle) : device.Close(handle), FileResult::NotOpened);
            EXPECT_EQ(ReportCapture::Reports().size(), 1u);
        }
        ReportCapture::Reports().clear();
    }
    // The device goes on opening and reading files.
    this->ExpectReadsOnAndCloses(this->OpenContractFile(), 0);
}

TYPED_TEST_P(FileDeviceContract, AClosedHandleIsRefusedAndReportedByEveryOperation)
{
    FileHandle handle = this->OpenContractFile();
    ASSERT_EQ(this->Device().Close(handle), FileResult::Ok);
    this->ExpectRefusedEverywhere(handle);
}

TYPED_TEST_P(FileDeviceContract, AStaleHandleNeverReachesTheFileNowInItsSlot)
{
    FileHandle stale = this->OpenContractFile();
    ASSERT_EQ(this->Device().Close(stale), FileResult::Ok);
    FileHandle fresh = this->OpenContractFile();
    ASSERT_EQ(FileHandleTableBase::GetSlotIndex(fresh), FileHandleTableBase::GetSlotIndex(stale));
    ASSERT_NE(fresh, stale);
    char skipped[2];
    ASSERT_EQ(this->Device().Read(fresh, skipped, 2), FileResult::Ok);
    this->ExpectRefusedEverywhere(stale);
    this->ExpectReadsOnAndCloses(fresh, 2);
}

TYPED_TEST_P(FileDeviceContract, ForgedAndForeignHandlesAreRefusedAndReported)
{
    FileHandle open = this->OpenContractFile();
    MemoryFileDevice* foreign = new MemoryFileDevice("foreign:");
    foreign->AddRef();
    foreign->SetFile("other.bin", "other");
    FileHandle foreignHandle = kNoFileHandle;
    ASSERT_EQ(foreign->Open("foreign:other.bin", FileModeRead, foreignHandle), FileResult::Ok);

    std::vector<FileHandle> handles = {foreignHandle, 0, INTPTR_MAX, INTPTR_MIN, open + 1000};
    std::mt19937_64 random(77);
    for (int i = 0; i < 4; ++i)
    {
        handles.push_back(FileHandle(random()));
    }
    for (FileHandle handle : handles)
    {
        SCOPED_TRACE(testing::Message() << "handle " << std::hex << handle);
        this->ExpectRefusedEverywhere(handle);
    }
    this->ExpectReadsOnAndCloses(open, 0);
    EXPECT_EQ(foreign->Close(foreignHandle), FileResult::Ok);
    foreign->Release();
}

// Ownership comes before any handle: the file's path has an owner that opens it at the owner's path, and a path of
// no device of the kit has none (the owner comes back null, whatever it was).
TYPED_TEST_P(FileDeviceContract, TheFilesPathHasAnOwnerThatOpensItAndAnotherDevicesPathHasNone)
{
    FileDevice& device = this->Device();
    PathString ownerPath;
    FileDevice* owner = nullptr;
    ASSERT_TRUE(device.FindOwner(this->GetFilePath(), ownerPath, owner));
    ASSERT_NE(owner, nullptr);
    FileHandle handle = kNoFileHandle;
    ASSERT_EQ(owner->Open(ownerPath, FileModeRead, handle), FileResult::Ok);
    EXPECT_EQ(owner->Close(handle), FileResult::Ok);

    owner = &device;
    EXPECT_FALSE(device.FindOwner("elsewhere:contract.bin", ownerPath, owner));
    EXPECT_EQ(owner, nullptr);
}

REGISTER_TYPED_TEST_SUITE_P(FileDeviceContract, ClosingTwiceIsRefusedAndReported,
                            AClosedHandleIsRefusedAndReportedByEveryOperation,
                            AStaleHandleNeverReachesTheFileNowInItsSlot, ForgedAndForeignHandlesAreRefusedAndReported,
                            TheFilesPathHasAnOwnerThatOpensItAndAnotherDevicesPathHasNone);

// Names the instantiated suites after the kits' kName.
struct ContractKitNames
{
    template <typename Kit>
    static std::string GetName(int)
    {
        return Kit::kName;
    }
};

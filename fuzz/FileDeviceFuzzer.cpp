// Paths and transfers from outside (object files, scripts and lumps name the files they need) on the two devices over
// folders: the disc device, reading through the file module on the I/O processor from a disc folder, and the device
// over a host folder. Every answer must be an answer: a refusal comes as a failure code and a report, and a host
// path the folder device resolves lies under its folder. The first byte chooses the device; the rest is a sequence of
// records, one byte choosing the operation, then its path (a length byte and its characters, the device's name put
// before them when the length byte's top bit is clear) and its numbers.

#include "base/files/DiscDevice.h"
#include "base/files/FileModuleClient.h"
#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "fuzz/FuzzDebugConsole.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/cdvd/HostCdvd.h"
#include "host/iop/IopHost.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Bounds the work of one input: later bytes are ignored once this many records have run, however
// long the input is.
constexpr int kMostRecords = 48;
constexpr size_t kMostOpen = 4;
// Larger than the 70000 bytes of DATA/A.BIN, so a read may ask for more than the biggest file
// holds. Counts are taken modulo this value, so the largest is 79999 and fits the buffer in Run.
constexpr uint32_t kMostTransfer = 80000;
constexpr size_t kMostPath = 96;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

// The default argument is evaluated where Check is called, so the printed line is the caller's.
// Unlike assert, the test also stays in builds that define NDEBUG.
void Check(bool condition, int line = __builtin_LINE())
{
    if (!condition)
    {
        std::fprintf(stderr, "file_device_fuzzer: the check at line %d failed\n", line);
        std::abort();
    }
}

// Reads past the end give 0, so a record cut short is completed with zeros and only the loop in
// Run has to ask More.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool More() const { return mAt < mSize; }
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    uint32_t Word()
    {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
        {
            // Lowest byte first: 70 11 01 00 in hex gives 0x11170, which is 70000. The cast comes
            // before the shift so that a top byte of 0x80 or more does not overflow an int.
            word |= uint32_t(Byte()) << (8 * i);
        }
        return word;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

struct Fixture
{
    HostTemporaryFolder mDisc;
    HostTemporaryFolder mHost;
    FileDevice* mDiscDevice = nullptr;
    FileDevice* mHostDevice = nullptr;
};
// Null until Setup has begun; the entry point takes a non-null value to mean that the process is
// set up. It is never deleted, so the folders and devices serve every input.
Fixture* gFixture = nullptr;

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        // The values repeat every 251 bytes, which is no power of two, so blocks at round offsets
        // differ: offset 0 holds 0, offset 2048 holds 29.
        bytes[i] = char(i * 7 % 251);
    }
    return bytes;
}

// Run calls this again for the host folder after emptying it, so everything an input may expect to
// find there has to be made here. EMPTY gets no file and exists only through the directory loop.
void Fill(const HostTemporaryFolder& folder)
{
    for (const char* sub : {"DATA/SUB", "Mixed", "EMPTY"})
    {
        std::filesystem::create_directories(folder.GetPath() + "/" + sub);
    }
    Check(folder.WriteFile("DATA/A.BIN", Pattern(70000)));
    Check(folder.WriteFile("DATA/SUB/B.TXT", "b"));
    Check(folder.WriteFile("SYSTEM.CNF", "BOOT2 = cdrom0:\\MAIN.ELF;1\n"));
    Check(folder.WriteFile("Mixed/Case.txt", "mixed"));
    Check(folder.WriteFile("ZERO", ""));
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    IopSetConsoleOutput([](const char*, size_t) {});
    SilenceDebugConsole();
    // Must come before Fill and the mounts, which take their folders from it.
    gFixture = new Fixture;
    Fill(gFixture->mDisc);
    Fill(gFixture->mHost);
    HostCdvdSetDiscFolder(gFixture->mDisc.GetPath().c_str());
    IopStart(HostPtr);
    Check(FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1"));
    Check(FileSystem::Mount("cdrom0:", new CdDvdDevice("cdrom0:\\", "cdrom0:"), false));
    Check(FileSystem::Mount("host:", new HostFolderDevice(gFixture->mHost.GetPath(), "host:"), false));
    // Run calls the devices directly through these pointers, so a path with a missing or foreign
    // device name reaches them too.
    gFixture->mDiscDevice = FileSystem::FindDevice("cdrom0:");
    gFixture->mHostDevice = FileSystem::FindDevice("host:");
    Check(gFixture->mDiscDevice && gFixture->mHostDevice);
}

PathString ReadPath(Reader& in, const char* device)
{
    uint8_t length = in.Byte();
    std::string text = (length & 0x80) ? "" : device;
    // The low seven bits are the length, so 0x85 means five characters with no device name before
    // them. A length of 127 is cut to 96, and the 31 bytes left over are read as the fields that
    // follow.
    size_t count = std::min<size_t>(length & 0x7f, kMostPath);
    for (size_t i = 0; i < count; ++i)
    {
        text += char(in.Byte());
    }
    // Passing a C string ends the path at its first zero byte, though all the counted bytes have
    // been consumed.
    return PathString(text.c_str());
}

// A resolved host path lies under the folder: the folder itself or a name below it.
void CheckUnderRoot(const PathString& native)
{
    const std::string& root = gFixture->mHost.GetPath();
    std::string path = native.GetText();
    // The prefix alone is not enough: with the root /tmp/a, the path /tmp/ab/x begins with it too,
    // and the test for a slash right after the root rejects that.
    Check(path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                           path[root.size()] == '/' && path.find("/../") == std::string::npos));
}

void Run(Reader& in, bool disc)
{
    FileDevice* device = disc ? gFixture->mDiscDevice : gFixture->mHostDevice;
    const char* name = disc ? "cdrom0:" : "host:";
    std::vector<FileHandle> open;
    std::vector<uint8_t> buffer(kMostTransfer);
    bool wrote = false;
    for (int record = 0; record < kMostRecords && in.More(); ++record)
    {
        uint8_t op = in.Byte();
        // The same byte picks operation and handle: 37 gives operation 1, a read, and with three
        // files open 37 / 16 % 3 picks the third. With none open, the operations get
        // kNoFileHandle.
        FileHandle handle = open.empty() ? kNoFileHandle : open[op / 16 % open.size()];
        uint64_t answer = 0;
        switch (op % 12)
        {
            case 0:
            {
                PathString path = ReadPath(in, name);
                int mode = in.Byte() & 7;
                PathString native;
                if (!disc && device->ResolvePath(path, native))
                {
                    CheckUnderRoot(native);
                }
                // Set before the open is tried, so the folder is rebuilt even if a failed open
                // left something behind.
                wrote |= !disc && (mode & (FileModeWrite | FileModeCreate));
                FileHandle opened = kNoFileHandle;
                if (device->Open(path, mode, opened) == FileResult::Ok)
                {
                    Check(opened != kNoFileHandle && opened != 0);
                    // A handle beyond the fourth is closed at once, so none is lost without a
                    // close.
                    if (open.size() < kMostOpen)
                    {
                        open.push_back(opened);
                    }
                    else
                    {
                        (void)device->Close(opened);
                    }
                }
                break;
            }
            case 1:
                (void)device->Read(handle, buffer.data(), in.Word() % kMostTransfer);
                break;
            case 2:
                (void)device->Seek(handle, in.Word(), answer);
                break;
            case 3:
                (void)device->GetLength(handle, answer);
                (void)device->GetPos(handle, answer);
                break;
            case 4:
                // The handle came from the list, so the find succeeds. It is erased so that
                // neither a later record nor the closing loop uses it again. With nothing open, an
                // arbitrary number is closed instead.
                if (handle != kNoFileHandle)
                {
                    (void)device->Close(handle);
                    open.erase(std::find(open.begin(), open.end(), handle));
                }
                else
                {
                    (void)device->Close(FileHandle(in.Word()));
                }
                break;
            case 5:
            {
                PathString path = ReadPath(in, name);
                (void)device->FileExists(path);
                (void)device->GetFileSize(path);
                (void)device->GetAttributes(path);
                (void)device->DirectoryExists(path);
                (void)device->GetModificationTime(path);
                break;
            }
            case 6:
            {
                Array<FileInfo> files;
                Array<FileInfo> directories;
                device->ListDirectory(ReadPath(in, name), &files, &directories);
                break;
            }
            case 7:
            {
                PathString native;
                PathString back;
                if (device->ResolvePath(ReadPath(in, name), native))
                {
                    if (!disc)
                    {
                        CheckUnderRoot(native);
                    }
                    (void)device->MakeDevicePath(native, back);
                }
                break;
            }
            case 8:
            {
                uint32_t count = in.Word() % kMostTransfer;
                uint32_t flags = (in.Byte() & 1) ? CdDvdDevice::kFlagAligned64 : 0;
                // Nothing to move starts no transfer: the request still answers the one before.
                if (device->ReadNonBlocking(handle, buffer.data(), count, flags, nullptr) == FileResult::Ok &&
                    count > 0)
                {
                    // Starts at 0, so the check below also holds if the call fails without setting
                    // it.
                    uint32_t transferred = 0;
                    (void)device->GetOverlappedResult(handle, true, transferred, nullptr);
                    Check(transferred <= count);
                }
                break;
            }
            case 9:
            {
                uint32_t count = in.Word() % 4096;
                (void)device->Write(handle, buffer.data(), count);
                (void)device->Flush(handle);
                break;
            }
            case 10:
            {
                PathString path = ReadPath(in, name);
                PathString native;
                if (!disc && device->ResolvePath(path, native))
                {
                    CheckUnderRoot(native);
                }
                (void)device->CreateDirectory(path);
                wrote |= !disc;
                break;
            }
            default:
            {
                PathString path;
                (void)device->MakeDevicePath(ReadPath(in, ""), path);
                break;
            }
        }
    }
    // Files still open are closed before the host folder is emptied and before the buffer goes
    // away.
    for (FileHandle handle : open)
    {
        (void)device->Close(handle);
    }
    for (int i = 0; i < 64; ++i)
    {
        HostPoll();
    }
    // The next input finds the folder as the first did.
    if (wrote)
    {
        // Removes what is in the folder but not the folder itself, whose path the mounted device
        // was given.
        for (const auto& entry : std::filesystem::directory_iterator(gFixture->mHost.GetPath()))
        {
            std::filesystem::remove_all(entry.path());
        }
        Fill(gFixture->mHost);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gFixture)
    {
        // Runs outside the leak check, because what it allocates outlives the input.
        Setup();
    }
    // The first byte is read below without a test, so an empty input has to stop here.
    if (size == 0)
    {
        return 0;
    }
    return RunCheckingHeapLeaks(
        [&]
        {
            Reader in(data + 1, size - 1);
            Run(in, data[0] & 1);
            return 0;
        });
}

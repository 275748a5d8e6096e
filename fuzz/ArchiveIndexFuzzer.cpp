// Archive indexes from outside: the archive device must take any bytes as "FILES.DAT", refuse what does not fit
// without reading outside the data, and serve what it takes exactly within the part files.

#include "base/files/ArchiveDevice.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "tests/support/MemoryFileDevice.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

MemoryFileDevice* gDisc = nullptr;

// Two part files of fixed sizes beside the fuzzed part 0, so that indexes naming parts 1 and 2 can be taken.
const std::string& PartFile(int part)
{
    static const std::string parts[] = {std::string(), std::string(5000, 'a'), std::string(100, 'b')};
    return parts[part];
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    gDisc = new MemoryFileDevice("cdrom0:");
    Check(FileSystem::Mount("cdrom0:", gDisc, false));
    gDisc->SetFile("FILES01.DAT", PartFile(1));
    gDisc->SetFile("FILES02.DAT", PartFile(2));
}

int RunInput(const uint8_t* data, size_t size)
{
    std::string archive(reinterpret_cast<const char*>(data), size);
    gDisc->SetFile("FILES.DAT", archive);
    ArchiveDevice* device = new ArchiveDevice("cdrom0:FILES.DAT", "appdir:");
    device->AddRef();

    if (!device->GetInner())
    {
        // Refused: it serves nothing.
        Check(device->GetEntryCount() == 0);
        FileHandle handle = kNoFileHandle;
        Check(device->Open("appdir:a", FileModeRead, handle) == FileResult::Failed);
        device->Release();
        return 0;
    }

    // Taken: every member lies inside its part file and reads back as the bytes there.
    Check(FileSystem::Mount("appdir:", device, true));
    for (int i = 0; i < device->GetEntryCount(); ++i)
    {
        const ArchiveEntry& entry = device->GetEntry(i);
        const std::string& part = entry.mPart == 0 ? archive : PartFile(entry.mPart);
        Check(uint64_t(entry.mOffset) + entry.mSize <= part.size());
        Check(std::strlen(entry.mName) < size);

        // A stored name with upper-case letters or '\\' cannot be asked for (the lookup lowers and turns them);
        // every other name must be found.
        bool reachable = true;
        for (const char* c = entry.mName; *c; ++c)
        {
            reachable = reachable && !(*c >= 'A' && *c <= 'Z') && *c != '\\';
        }
        PathString path = PathString("appdir:") + entry.mName;
        if (!reachable)
        {
            device->FileExists(path);
            continue;
        }
        Check(device->FileExists(path));
        File file(path, FileModeRead);
        Check(file.IsOpen());
        uint64_t length = file.GetLength();
        std::string bytes(size_t(length), '\0');
        Check(length == 0 || file.Read(bytes.data(), uint32_t(length)));
        // Some copy of the name was opened: its bytes are a range of its part file.
        bool found = false;
        for (int j = 0; j < device->GetEntryCount() && !found; ++j)
        {
            const ArchiveEntry& copy = device->GetEntry(j);
            const std::string& copyPart = copy.mPart == 0 ? archive : PartFile(copy.mPart);
            found = std::strcmp(copy.mName, entry.mName) == 0 && copy.mSize == length &&
                    copyPart.compare(copy.mOffset, copy.mSize, bytes) == 0;
        }
        Check(found);
        char byte;
        Check(!file.Read(&byte, 1));
    }
    FileSystem::Unmount("appdir:");
    device->Release();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gDisc)
    {
        Setup();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}

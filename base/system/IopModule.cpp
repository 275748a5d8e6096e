/*
 * Loads, counts and unloads I/O processor modules through one table of named records. A load first
 * asks Adopt for a module that is already recorded or resident; failing that, Load reads the file
 * into main memory and LoadFromMemory copies it across and starts it. LoadWithArg and LoadWithArgs
 * only build an argument block for Load. Each successful load or Adopt takes one reference, to be
 * given back with one Unload or Release. Only Unload stops the module on the processor; Release
 * drops the bookkeeping alone.
 */
#include "base/system/IopModule.h"

#include "base/files/File.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Heap.h"
#include "base/system/SystemServices.h"
#include "host/iop/IopHost.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// The argument block of LoadWithArgs is built in a buffer of this size.
constexpr size_t kArgumentBufferSize = 576;
// Module files and their copies in I/O processor memory are whole multiples of this.
constexpr uint32_t kTransferUnit = 64;

// Owns its records: Release and Reset delete them. A pointer from Find survives additions and
// other removals, but not the removal of its own record. Names are unique, since a record is added
// only after Find has missed.
Array<IopModuleRecord*> gModuleTable;

// Built on first use, so it is ready even during other static construction. The reference is
// writable: SetBinariesDevice and Reset assign through it.
PathString& BinariesDevice()
{
    static PathString device("binaries:");
    return device;
}

void ReportProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

void ReportProblem(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ReportUnderV("IopModule", format, arguments);
    va_end(arguments);
}

int FindIndex(const String& name)
{
    for (int i = 0; i < gModuleTable.GetCount(); ++i)
    {
        if (gModuleTable[i]->mName == name)
        {
            return i;
        }
    }
    return -1;
}
} // namespace

IopModuleRecord* IopModule::Find(const String& name)
{
    int index = FindIndex(name);
    return index < 0 ? nullptr : gModuleTable[index];
}

int IopModule::Adopt(const char* name)
{
    if (!name)
    {
        return -1;
    }
    if (IopModuleRecord* record = Find(String(name)))
    {
        ++record->mRefCount;
        return record->mModuleId;
    }
    int id = IopSearchModuleByName(name);
    if (id < 0)
    {
        return -1;
    }
    gModuleTable.Add(new IopModuleRecord{1, id, String(name)});
    return id;
}

int IopModule::LoadFromMemory(const char* name, const void* buffer, uint32_t size, uint32_t argLength, const char* args)
{
    int id = Adopt(name);
    if (id >= 0 || !name || (!buffer && size))
    {
        return id;
    }
    // Rounds up to the transfer unit: 100 bytes become (100 + 63) & ~63 = 128, which leaves a tail
    // of 28 bytes to clear.
    uint32_t rounded = (size + kTransferUnit - 1) & ~(kTransferUnit - 1);
    // Comes before the DMA copy, which reads main memory and not the CPU's cache.
    SyncDataCacheSize(buffer, size);
    IopAddr block = rounded ? IopAllocMemory(rounded) : 0;
    if (!block)
    {
        if (rounded)
        {
            ReportProblem("No room in the I/O processor's memory for the %u bytes of module '%s'", rounded, name);
        }
        else
        {
            ReportProblem("The module '%s' has no bytes", name);
        }
        return id;
    }
    // Only the caller's bytes travel, and the rounding's tail is cleared: a buffer of exactly `size` bytes is never
    // read past its end.
    bool copied = IopSifDmaToIop(block, buffer, size);
    if (void* tail = IopMemoryPointer(block + size, rounded - size); copied && tail)
    {
        std::memset(tail, 0, rounded - size);
    }
    int startResult = 0;
    id = copied ? IopLoadModuleFromMemory(block, rounded, argLength, args, &startResult) : -1;
    if (id >= 0)
    {
        gModuleTable.Add(new IopModuleRecord{1, id, String(name)});
    }
    // The block is only a staging copy, so it is freed whether or not the module started.
    IopFreeMemory(block);
    return id;
}

int IopModule::Load(const char* name, const char* fileName, uint32_t argLength, const char* args)
{
    int id = Adopt(name);
    // A name that is already loaded returns here, and fileName and args are ignored.
    if (id >= 0 || !name || !fileName)
    {
        return id;
    }
    PathString path = PathString::HasDevice(fileName) ? PathString(fileName) : BinariesDevice() + fileName;
    path += ".irx";
    File file;
    if (!file.Open(path, FileModeRead))
    {
        ReportProblem("Cannot read the module file '%s' of '%s': %s", path.GetText(), name,
                      file.GetLastError().GetText());
        return -1;
    }
    uint64_t length = file.GetLength();
    // Checked on the 64-bit length, before the casts below could cut it to 32 bits.
    if (length > kIopMemorySize)
    {
        ReportProblem("The module file '%s' of '%s' is larger than the I/O processor's memory", path.GetText(), name);
        return -1;
    }
    uint32_t rounded = (uint32_t(length) + kTransferUnit - 1) & ~(kTransferUnit - 1);
    // An empty file still gets a 64-byte block, so a null here means only that memory ran out;
    // LoadFromMemory then turns the zero length down with its own report.
    void* block = Heap::AllocateAligned(rounded ? rounded : kTransferUnit, kTransferUnit);
    if (!block)
    {
        ReportProblem("No memory to read the module file '%s' of '%s' (%u bytes)", path.GetText(), name, rounded);
        return -1;
    }
    bool read = length == 0 || file.Read(block, uint32_t(length));
    file.Close();
    if (!read)
    {
        ReportProblem("Cannot read the module file '%s' of '%s': %s", path.GetText(), name,
                      file.GetLastError().GetText());
        Heap::Free(block);
        return -1;
    }
    id = LoadFromMemory(name, block, uint32_t(length), argLength, args);
    Heap::Free(block);
    if (id < 0)
    {
        ReportProblem("The module file '%s' of '%s' did not load (%d)", path.GetText(), name, id);
    }
    return id;
}

int IopModule::LoadWithArg(const char* name, const char* fileName, const char* text)
{
    if (!text)
    {
        text = "";
    }
    // With a null text the block is one byte, the NUL, so argLength is at least 1.
    return Load(name, fileName, uint32_t(std::strlen(text) + 1), text);
}

int IopModule::LoadWithArgs(const char* name, const char* fileName, const char* text1, const char* text2)
{
    char block[kArgumentBufferSize];
    size_t length1 = text1 ? std::strlen(text1) : 0;
    size_t length2 = text2 ? std::strlen(text2) : 0;
    // Both NULs count: "ab" and "c" take 3 + 2 = 5 bytes, and two texts of 574 bytes together just
    // fill the 576.
    if (length1 + 1 + length2 + 1 > sizeof(block))
    {
        ReportProblem("The arguments of module '%s' do not fit in %zu bytes", name ? name : "", sizeof(block));
        return -1;
    }
    std::memcpy(block, text1 ? text1 : "", length1 + 1);
    std::memcpy(block + length1 + 1, text2 ? text2 : "", length2 + 1);
    return Load(name, fileName, uint32_t(length1 + 1 + length2 + 1), block);
}

// -1 means either an unknown name or a module still in use, so a caller who must tell them apart
// calls Find first, as Unload does.
int IopModule::Release(const String& name)
{
    int index = FindIndex(name);
    if (index < 0)
    {
        return -1;
    }
    IopModuleRecord* record = gModuleTable[index];
    if (--record->mRefCount >= 1)
    {
        return -1;
    }
    // Read before the record is deleted. Recorded ids are never negative, so Unload can take id >=
    // 0 to mean that the last reference is gone.
    int id = record->mModuleId;
    delete record;
    gModuleTable.RemoveAt(index);
    if (gModuleTable.IsEmpty())
    {
        gModuleTable.Clear(false);
    }
    return id;
}

bool IopModule::Unload(const char* name)
{
    if (!name || !Find(String(name)))
    {
        return false;
    }
    int id = Release(String(name));
    if (id >= 0)
    {
        IopStopModule(id);
        IopUnloadModule(id);
    }
    return true;
}

void IopModule::SetBinariesDevice(const PathString& device)
{
    BinariesDevice() = device;
}

const PathString& IopModule::GetBinariesDevice()
{
    return BinariesDevice();
}

int IopModule::GetCount()
{
    return gModuleTable.GetCount();
}

void IopModule::Reset()
{
    for (IopModuleRecord* record : gModuleTable)
    {
        delete record;
    }
    gModuleTable.Clear(false);
    BinariesDevice() = "binaries:";
}

void IopModule::CheckVersion(const char* moduleName, uint32_t expected, uint32_t received)
{
    if (expected == received)
    {
        return;
    }
    const char* name = moduleName ? moduleName : "";
    if (gSystem)
    {
        // Should this call return, the host's report and exit below still end the program.
        gSystem->FatalErrorF("Error loading '%s': Wrong version!!! (expected:%x, got %x)", name, expected, received);
    }
    // Before the system object exists there is no orderly exit.
    HostReport("Error loading '%s': Wrong version!!! (expected:%x, got %x)", name, expected, received);
    HostExitProcess(1);
}

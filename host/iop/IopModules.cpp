/*
 * Keeps the table of the I/O processor's modules, both those built into the host and those loaded
 * as shared objects from the processor's memory. A loaded image passes its format and seal checks,
 * is mapped, gets a record in mModules and then has its entry run on a thread of its own. The low
 * two bits of the entry's answer decide whether it stays. Removal takes two steps: IopStopModule
 * must succeed before IopUnloadModule agrees. The tables are guarded by the state's lock, which is
 * released while module code runs, so records are looked up again afterwards.
 */
#include "host/iop/IopInternal.h"
#include "host/iop/IopModuleSeal.h"
#include "host/system/HostSystem.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
// A module's entry runs on a thread of this priority, as the console's loader runs it on its own thread.
constexpr int kModuleEntryPriority = 8;

#if defined(__x86_64__)
constexpr uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = EM_AARCH64;
#else
#error "the I/O processor's loader knows no ELF machine for this host"
#endif

// The console's own modules, resident from the start: the name the console gives each, and its file name.
const struct
{
    const char* mName;
    // Empty when the module answers to one name only.
    const char* mAlias;
} kConsoleModules[] = {
    {"sio2man", ""},
    {"padman", ""},
    {"mcman", ""},
    {"mcserv", ""},
    {"Sound_Device_Library", "libsd"},
    {"sdr_driver", "sdrdrv"},
    {"USB_driver", "usbd"},
    {"dev9", ""},
    {"INET_service", "inet"},
    {"INET_control", "inetctl"},
    {"INET_SMAP_driver", "smap"},
    {"INET_PPP", "ppp"},
    {"INET_PPPoE_driver", "pppoe"},
    {"NET_configuration", "netcnf"},
    {"eznetcnf", ""},
    {"eznetctl_inet", "eznetctl"},
    {"IOP_MSIF_rpc_interface", "msifrpc"},
    {"Libnet", "libnetb"},
    {"lgAud", "lgaud"},
};

// True once the console's modules are in mBuiltins. Read and written under the state's lock, and
// cleared by IopResetBuiltinModules so that they are listed anew.
bool gConsoleModulesListed = false;

// Carries one call from RunEntry to EntryThread and its result back. It lives on RunEntry's stack,
// so EntryThread must not touch it after setting mDone.
struct EntryCall
{
    IopModuleEntry mEntry = nullptr;
    int mArgc = 0;
    char** mArgv = nullptr;
    int mResult = IOP_NO_RESIDENT_END;
    bool mDone = false;
};

void EntryThread(void* pointer)
{
    auto* call = static_cast<EntryCall*>(pointer);
    // The result is stored before mDone is set, because RunEntry reads it as soon as it sees
    // mDone.
    call->mResult = call->mEntry(call->mArgc, call->mArgv, &gIopKernel);
    call->mDone = true;
}

IopLoadedModule* FindModule(IopState& s, int id)
{
    auto found = s.mModules.find(id);
    return found == s.mModules.end() ? nullptr : found->second.get();
}

// A thread that no longer exists counts as ended too. RunEntry needs this for an entry whose
// thread stops without returning, since mDone then stays false.
bool ThreadEnded(IopState& s, int thread)
{
    IopLock lock(s.mLock);
    auto found = s.mThreads.find(thread);
    return found == s.mThreads.end() || found->second->mStatus == IopThreadStatus::Dormant;
}

// Runs a module's entry on a thread of its own and waits (at delivery points) for its answer. Lock released.
int RunEntry(int moduleId, const char* name, IopModuleEntry entry, int argc, char** argv)
{
    IopState& s = Iop();
    EntryCall call;
    call.mEntry = entry;
    call.mArgc = argc;
    call.mArgv = argv;
    int thread;
    {
        IopLock lock(s.mLock);
        IopThreadParam param = {0, EntryThread, kModuleEntryPriority, 4096, "module entry"};
        thread = IopCreateThreadLocked(lock, &param, moduleId);
        if (thread < 0)
        {
            return thread;
        }
        int started = IopStartThreadLocked(lock, thread, &call);
        if (started < 0)
        {
            // The thread exists but never ran, so it is removed here and does not stay behind
            // without a user.
            IopDeleteThreadLocked(lock, thread);
            return started;
        }
    }
    uint64_t start = HostReadCycles();
    // The lock is not held across the wait, as the entry's own kernel calls need it.
    while (!call.mDone && !ThreadEnded(s, thread))
    {
        HostPoll();
        if (!call.mDone && HostReadCycles() - start > IopHangLimitCycles())
        {
            char text[160];
            std::snprintf(text, sizeof(text), "the entry of module '%s' has not returned", name);
            IopReportHang(text);
        }
    }
    IopLock lock(s.mLock);
    IopDeleteThreadLocked(lock, thread);
    // An entry whose thread ended before it returned counts as not staying resident.
    return call.mDone ? call.mResult : IOP_NO_RESIDENT_END;
}

// The module's own name, then the argument block's texts; argv[argc] is null.
void BuildArguments(IopLoadedModule& module, const char* args, uint32_t argLength)
{
    // For a module named mod and the four argument bytes a, NUL, b, c, the buffer becomes mod, a
    // and bc, each with its NUL, nine bytes in all. The argument texts start at index 4, and mArgv
    // gets three pointers and the closing null.
    module.mArgumentBytes.assign(module.mName.begin(), module.mName.end());
    module.mArgumentBytes.push_back(0);
    size_t first = module.mArgumentBytes.size();
    if (argLength)
    {
        module.mArgumentBytes.insert(module.mArgumentBytes.end(), args, args + argLength);
        // A last text without its NUL ends with the block.
        if (module.mArgumentBytes.back() != 0)
        {
            module.mArgumentBytes.push_back(0);
        }
    }
    // Pointers into mArgumentBytes are taken only now that it has its final size, since growing it
    // could move the bytes. Nothing may be added to it while mArgv is in use.
    module.mArgv.clear();
    module.mArgv.push_back(module.mArgumentBytes.data());
    for (size_t i = first; i < module.mArgumentBytes.size();)
    {
        module.mArgv.push_back(module.mArgumentBytes.data() + i);
        // Steps over the text and its NUL. Two NULs in a row therefore give an empty argument, and
        // the NUL ensured above keeps strlen inside the buffer.
        i += std::strlen(module.mArgumentBytes.data() + i) + 1;
    }
    module.mArgv.push_back(nullptr);
}

// Accepts a 64-bit little-endian ELF shared object for the processor this host was built for. The
// size is tested first, so the header reads stay within the bytes.
bool IsHostModule(const uint8_t* bytes, uint32_t size)
{
    if (size < sizeof(Elf64_Ehdr) || std::memcmp(bytes, ELFMAG, SELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64 ||
        bytes[EI_DATA] != ELFDATA2LSB)
    {
        return false;
    }
    Elf64_Ehdr header;
    // Copied out because the image may lie at an address not aligned for the header's type.
    std::memcpy(&header, bytes, sizeof(header));
    return header.e_type == ET_DYN && header.e_machine == kHostMachine;
}

// Maps the module's bytes as a shared object of its own: nothing of it binds to the main program.
void* OpenFromMemory(const uint8_t* bytes, uint32_t size, IopAddr address, int& openFile)
{
    // dlopen takes a path, not bytes, so the image goes into an unnamed memory file first.
    int file = memfd_create("iop-module", MFD_CLOEXEC);
    if (file < 0)
    {
        IopConsolePrintf("IOP: module at 0x%08x refused: no memory file (%s)\n", address, std::strerror(errno));
        return nullptr;
    }
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from what was really written.
    for (uint32_t written = 0; written < size;)
    {
        ssize_t count = write(file, bytes + written, size - written);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            IopConsolePrintf("IOP: module at 0x%08x refused: %s\n", address, std::strerror(errno));
            close(file);
            return nullptr;
        }
        written += uint32_t(count);
    }
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/fd/%d", file);
    // RTLD_NOW resolves the module's symbols here, so a missing function refuses the load and does
    // not stop the module in mid-run. RTLD_LOCAL keeps its symbols from objects loaded later.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* error = dlerror();
        IopConsolePrintf("IOP: module at 0x%08x refused: %s\n", address, error ? error : "cannot be mapped");
    }
    if (handle)
    {
        // The file stays open as long as the module is mapped. Closing it would free its number
        // for the next module, whose path would then be the same, and dlopen may answer a path it
        // knows with the object already loaded.
        openFile = file;
    }
    else
    {
        close(file);
    }
    return handle;
}

// Removes a module with everything it registered. The lock is released while its code is unmapped.
void UnloadLocked(IopLock& lock, int id)
{
    IopState& s = Iop();
    // Whatever the module registered goes before its code does, as handlers and library tables may
    // point into the image that dlclose unmaps.
    IopRpcReleaseModule(lock, id);
    IopReleaseKernelObjects(lock, id);
    for (auto i = s.mLibraries.begin(); i != s.mLibraries.end();)
    {
        i = i->mOwnerModule == id ? s.mLibraries.erase(i) : std::next(i);
    }
    IopLoadedModule* module = FindModule(s, id);
    if (!module)
    {
        return;
    }
    // Copied out because erasing the record destroys it. The record goes before the lock is
    // released, so no search finds a module that is being unmapped.
    void* handle = module->mHandle;
    int file = module->mFile;
    s.mModules.erase(id);
    if (handle)
    {
        // dlclose runs the module's destructors, and a kernel call made from one of them would
        // need the lock.
        lock.unlock();
        dlclose(handle);
        lock.lock();
    }
    if (file >= 0)
    {
        close(file);
    }
}

// Needs the lock held. Aliases count for built-in modules only; a loaded module is found by its
// own name. Null and empty names are never found.
int SearchLocked(IopState& s, const char* name)
{
    if (!name || !*name)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    for (auto& [id, module] : s.mModules)
    {
        if (module->mName == name || (module->mBuiltin && !module->mAlias.empty() && module->mAlias == name))
        {
            return id;
        }
    }
    return IOP_ERROR_NOT_FOUND;
}

void ListConsoleModules(IopState& s)
{
    if (gConsoleModulesListed)
    {
        return;
    }
    gConsoleModulesListed = true;
    std::vector<IopBuiltinModule> modules;
    for (const auto& console : kConsoleModules)
    {
        // Without an entry the module can be found by name, but starting it runs no code.
        modules.push_back({console.mName, console.mAlias, 0x0100, nullptr});
    }
    // Placed at the front, so they are entered ahead of any other built-in modules in the list.
    s.mBuiltins.insert(s.mBuiltins.begin(), modules.begin(), modules.end());
}

// Enters a built-in module and runs its entry when it has one. Lock released.
void StartBuiltin(const IopBuiltinModule& builtin)
{
    IopState& s = Iop();
    int id;
    IopModuleEntry entry;
    char** argv;
    {
        IopLock lock(s.mLock);
        auto module = std::make_unique<IopLoadedModule>();
        id = s.mNextModuleId++;
        module->mId = id;
        module->mName = builtin.mName;
        module->mAlias = builtin.mAlias;
        module->mVersion = builtin.mVersion;
        module->mBuiltin = true;
        module->mEntry = builtin.mEntry;
        // Leaves the name and the closing null in mArgv, which is why the entry gets an argc of 1.
        BuildArguments(*module, nullptr, 0);
        entry = module->mEntry;
        argv = module->mArgv.data();
        // Entered before the entry runs, so the module can already be found by name and id during
        // its own start. The move hands over only the pointer, so argv stays valid.
        s.mModules[id] = std::move(module);
    }
    if (entry)
    {
        int result = RunEntry(id, builtin.mName.c_str(), entry, 1, argv);
        IopLock lock(s.mLock);
        // Looked up again because the lock was free during the entry and the record may be gone.
        if (IopLoadedModule* module = FindModule(s, id))
        {
            module->mStartResult = result;
        }
    }
}
} // namespace

void IopModulesStart()
{
    IopState& s = Iop();
    std::vector<IopBuiltinModule> builtins;
    {
        IopLock lock(s.mLock);
        ListConsoleModules(s);
        // Works on a copy: entries run without the lock and may register built-in modules, which
        // would change the list during the loop.
        builtins = s.mBuiltins;
    }
    for (const IopBuiltinModule& builtin : builtins)
    {
        StartBuiltin(builtin);
    }
}

void IopModulesReset()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    // The ids are gathered first, since UnloadLocked erases from the map and also releases the
    // lock on its way.
    std::vector<int> ids;
    for (auto& [id, module] : s.mModules)
    {
        ids.push_back(id);
    }
    for (int id : ids)
    {
        UnloadLocked(lock, id);
    }
    s.mModules.clear();
    // Ids keep counting, so that an id of an earlier run never names a module of this one.
    s.mLibraries.clear();
}

void IopRegisterBuiltinModule(const char* name, const char* alias, uint16_t version, IopModuleEntry entry)
{
    if (!name || !*name)
    {
        return;
    }
    IopState& s = Iop();
    IopBuiltinModule builtin{name, alias ? alias : "", version, entry};
    bool start;
    {
        IopLock lock(s.mLock);
        ListConsoleModules(s);
        bool replaced = false;
        for (IopBuiltinModule& existing : s.mBuiltins)
        {
            if (existing.mName == builtin.mName)
            {
                // Replaced in place, so the module keeps its position in the start order. A module
                // of that name already entered goes on with its old entry.
                existing = builtin;
                replaced = true;
            }
        }
        if (!replaced)
        {
            s.mBuiltins.push_back(builtin);
        }
        // Started at once only when the processor is running and no entered module has this name.
        // Otherwise it waits in the list for IopModulesStart.
        start = s.mStarted && SearchLocked(s, name) < 0;
    }
    if (start)
    {
        StartBuiltin(builtin);
    }
}

// Takes the name off the list for later starts; a module already entered stays. A null name
// removes nothing.
void IopRemoveBuiltinModule(const char* name)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    for (auto i = s.mBuiltins.begin(); i != s.mBuiltins.end();)
    {
        i = name && i->mName == name ? s.mBuiltins.erase(i) : std::next(i);
    }
}

void IopResetBuiltinModules()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    // The console's own are listed again at the next use.
    s.mBuiltins.clear();
    gConsoleModulesListed = false;
}

int IopSearchModuleByName(const char* name)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return SearchLocked(s, name);
}

int IopLoadModuleFromMemory(IopAddr address, uint32_t size, uint32_t argLength, const char* args, int* startResult)
{
    IopState& s = Iop();
    // Refused before the processor is started and on its own threads, since the call waits for
    // another thread to finish the entry.
    if (!IopIsStarted() || IopCurrentThread())
    {
        return IOP_ERROR_ILLEGAL_CONTEXT;
    }
    auto* bytes = static_cast<const uint8_t*>(IopMemoryPointer(address, size));
    if (!bytes || size == 0 || (argLength && !args))
    {
        IopConsolePrintf("IOP: module at 0x%08x (%u bytes) refused: outside the I/O processor's memory\n", address,
                         size);
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    if (!IsHostModule(bytes, size))
    {
        IopConsolePrintf("IOP: module at 0x%08x (%u bytes) refused: not a module of this host\n", address, size);
        return IOP_ERROR_ILLEGAL_OBJECT;
    }
    // What the shared object's loader cannot check, the seal does: a damaged image would be mapped and run.
    size_t imageSize = 0;
    // imageSize leaves out the seal and the padding. With 1000 image bytes, 16 of seal and 8 zero
    // bytes, size is 1024 and imageSize is 1000, and only those 1000 bytes are mapped.
    if (!IopModuleCheckSeal(bytes, size, imageSize))
    {
        IopConsolePrintf("IOP: module at 0x%08x (%u bytes) refused: its seal does not match its bytes (damaged, or "
                         "not sealed by the build)\n",
                         address, size);
        return IOP_ERROR_ILLEGAL_OBJECT;
    }
    int file = -1;
    void* handle = OpenFromMemory(bytes, uint32_t(imageSize), address, file);
    if (!handle)
    {
        return IOP_ERROR_ILLEGAL_OBJECT;
    }
    auto entry = reinterpret_cast<IopModuleEntry>(dlsym(handle, IOP_MODULE_ENTRY_SYMBOL));
    auto* info = static_cast<const IopModuleInfo*>(dlsym(handle, IOP_MODULE_INFO_SYMBOL));
    // Both symbols are needed, and info is read only after this test. No record exists yet, so the
    // mapping and the file are given back here by hand.
    if (!entry || !info)
    {
        IopConsolePrintf("IOP: module at 0x%08x refused: it does not export %s and %s\n", address,
                         IOP_MODULE_ENTRY_SYMBOL, IOP_MODULE_INFO_SYMBOL);
        dlclose(handle);
        close(file);
        return IOP_ERROR_ILLEGAL_OBJECT;
    }
    int id;
    int argc;
    char** argv;
    std::string name;
    {
        IopLock lock(s.mLock);
        auto module = std::make_unique<IopLoadedModule>();
        id = s.mNextModuleId++;
        module->mId = id;
        module->mName = info->name ? info->name : "";
        module->mVersion = info->version;
        module->mHandle = handle;
        module->mFile = file;
        module->mEntry = entry;
        BuildArguments(*module, args, argLength);
        // The closing null is not counted.
        argc = int(module->mArgv.size()) - 1;
        argv = module->mArgv.data();
        // A copy for the messages below, as the record can disappear while the entry runs.
        name = module->mName;
        s.mModules[id] = std::move(module);
    }
    int result = RunEntry(id, name.c_str(), entry, argc, argv);
    if (startResult)
    {
        *startResult = result;
    }
    IopLock lock(s.mLock);
    // Only the low two bits tell whether the module stays; the rest of the answer reaches the
    // caller through startResult.
    if ((result & 3) == IOP_NO_RESIDENT_END)
    {
        IopConsolePrintf("IOP: module '%s' did not stay resident\n", name.c_str());
        UnloadLocked(lock, id);
    }
    else if (IopLoadedModule* module = FindModule(s, id))
    {
        // IopStopModule reads this later to learn whether the module may be removed.
        module->mStartResult = result;
    }
    // The id is returned even when the module did not stay, so a caller learns that from
    // startResult.
    return id;
}

int IopStopModule(int moduleId)
{
    IopState& s = Iop();
    if (!IopIsStarted() || IopCurrentThread())
    {
        return IOP_ERROR_ILLEGAL_CONTEXT;
    }
    IopModuleEntry entry;
    char** argv;
    std::string name;
    {
        IopLock lock(s.mLock);
        IopLoadedModule* module = FindModule(s, moduleId);
        if (!module)
        {
            return IOP_ERROR_NOT_FOUND;
        }
        // Only a loaded module that answered its start as removable can be stopped, and only once.
        if (module->mBuiltin || module->mStopped || (module->mStartResult & 3) != IOP_REMOVABLE_RESIDENT_END)
        {
            return IOP_ERROR_NOT_REMOVABLE;
        }
        entry = module->mEntry;
        argv = module->mArgv.data();
        name = module->mName;
    }
    // The same entry serves for stopping: an argc of -1 tells it so, with the argv of its start.
    int result = RunEntry(moduleId, name.c_str(), entry, -1, argv);
    IopLock lock(s.mLock);
    // The module has the last word. Any other answer leaves it running, and it can be asked again.
    if (IopLoadedModule* module = FindModule(s, moduleId); module && (result & 3) == IOP_NO_RESIDENT_END)
    {
        module->mStopped = true;
    }
    return result;
}

int IopUnloadModule(int moduleId)
{
    IopState& s = Iop();
    if (!IopIsStarted() || IopCurrentThread())
    {
        return IOP_ERROR_ILLEGAL_CONTEXT;
    }
    IopLock lock(s.mLock);
    IopLoadedModule* module = FindModule(s, moduleId);
    if (!module)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    // Only a module that has agreed to stop is unmapped, so IopStopModule has to come first.
    if (module->mBuiltin || !module->mStopped)
    {
        return IOP_ERROR_NOT_REMOVABLE;
    }
    UnloadLocked(lock, moduleId);
    return 0;
}

// --- Kernel calls ---

int IopKSearchModuleByName(const char* name)
{
    return IopSearchModuleByName(name);
}

int IopKRegisterLibraryEntries(const char* name, const void* table)
{
    if (!name || !*name || !table)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    for (const IopLibraryRecord& library : s.mLibraries)
    {
        // The first registration of a name holds until it is released or its module is unloaded.
        if (library.mName == name)
        {
            return IOP_ERROR_BUSY;
        }
    }
    // The table is kept as a pointer and must outlive the record. The current module is noted as
    // owner, so that UnloadLocked can drop the record with it.
    s.mLibraries.push_back({name, table, IopCurrentModule()});
    return 0;
}

int IopKReleaseLibraryEntries(const char* name)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    for (auto i = s.mLibraries.begin(); i != s.mLibraries.end(); ++i)
    {
        if (name && i->mName == name)
        {
            s.mLibraries.erase(i);
            // Returns right after the erase, which makes the iterator invalid.
            return 0;
        }
    }
    return IOP_ERROR_NOT_FOUND;
}

const void* IopKQueryLibraryEntries(const char* name)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    for (const IopLibraryRecord& library : s.mLibraries)
    {
        if (name && library.mName == name)
        {
            // The lock ends with this call, so the pointer is good only while the module that
            // holds the table stays loaded.
            return library.mTable;
        }
    }
    return nullptr;
}

// The I/O processor's one state, its control from the main program (IopHost.h), the delivery point HostPoll runs,
// and the kernel table modules call through.
//
// What must stay true: the delivery point runs only on the thread that started the processor, never inside itself
// and never on one of the processor's threads; and the table holds the calls in the order of IopKernelApi.h.

#include "host/iop/IopInternal.h"
#include "host/system/HostDebugConsole.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <pthread.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace
{
// Holds no meaning until IopStart sets it; IopPollHandler tests mStarted first.
pthread_t gMainThread{};

void IopPollHandler(void*)
{
    IopState& s = Iop();
    // mInPoll turns away a poll made from within the scheduler or an event handler, which would
    // otherwise enter both again.
    if (!s.mStarted || s.mInPoll || IopCurrentThread() || !pthread_equal(pthread_self(), gMainThread))
    {
        return;
    }
    s.mInPoll = true;
    IopRunScheduler();
    IopDeliverMainEvents();
    s.mInPoll = false;
}

// --- Console ---

// Keeps a module's text when its output is captured.
void CaptureModuleText(const char* text, size_t length)
{
    IopState& s = Iop();
    int module = IopCurrentModule();
    if (module == 0)
    {
        return;
    }
    std::string name;
    {
        IopLock lock(s.mLock);
        auto found = s.mModules.find(module);
        if (found == s.mModules.end())
        {
            return;
        }
        name = found->second->mName;
    }
    std::lock_guard<std::mutex> capture(s.mCaptureLock);
    auto found = s.mCaptures.find(name);
    if (found != s.mCaptures.end())
    {
        found->second.append(text, length);
    }
}

// Output goes to the capture, if there is one, and to the console as well. A null format prints
// nothing.
int KPrintf(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof(text), format ? format : "", arguments);
    va_end(arguments);
    if (length < 0)
    {
        return length;
    }
    // vsnprintf answers the length the full text would have had. For 2000 characters the buffer
    // holds 1023 and the terminator, so 1023 are written, while the caller still gets 2000.
    size_t kept = std::min(size_t(length), sizeof(text) - 1);
    CaptureModuleText(text, kept);
    IopConsoleWrite(text, kept);
    return length;
}
} // namespace

// --- Shared with the other files ---

IopState& Iop()
{
    // Created on first use and never deleted, so references to it and to its timer and interrupt
    // arrays stay valid for the life of the process, even while static objects are destroyed.
    static IopState* state = new IopState;
    return *state;
}

void IopConsoleWrite(const char* text, size_t length)
{
    // Read once, so the pointer tested is the pointer called even if IopSetConsoleOutput changes
    // it in between.
    IopConsoleFunction console = Iop().mConsole;
    if (console)
    {
        console(text, length);
    }
    else
    {
        HostDebugConsoleWrite(text, length);
    }
}

// For the kernel's own messages: unlike KPrintf it bypasses the module captures and needs a format
// that is not null. Text beyond 1023 characters is cut.
void IopConsolePrintf(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (length > 0)
    {
        IopConsoleWrite(text, std::min(size_t(length), sizeof(text) - 1));
    }
}

// Must be called with the lock held. Threads go first, so that none of the module's threads is
// left to use the semaphores, event flags, timers and handlers removed after them.
void IopReleaseKernelObjects(IopLock& lock, int module)
{
    IopState& s = Iop();
    // The ids are gathered first because deleting a thread while walking mThreads could invalidate
    // the iterator.
    std::vector<int> threads;
    for (auto& [id, thread] : s.mThreads)
    {
        if (thread->mOwnerModule == module)
        {
            threads.push_back(id);
        }
    }
    for (int id : threads)
    {
        IopDeleteThreadLocked(lock, id);
    }
    IopDeleteOwnedSyncObjects(s, module);
    for (IopTimerRecord& timer : s.mTimers)
    {
        if (timer.mAllocated && timer.mOwnerModule == module)
        {
            // Clears the timer even while it counts, where IopKFreeHardTimer would refuse.
            // IopFireTimers notices this after a handler returns, because mAllocated is then
            // false.
            timer = IopTimerRecord{};
        }
    }
    for (IopInterruptRecord& record : s.mInterrupts)
    {
        if (record.mHandler && record.mOwnerModule == module)
        {
            record = IopInterruptRecord{};
        }
    }
}

// --- Control from the main program ---

void IopStart(IopMainMemoryFunction mainMemory)
{
    IopState& s = Iop();
    if (s.mStarted || IopCurrentThread())
    {
        return;
    }
    {
        IopLock lock(s.mLock);
        gMainThread = pthread_self();
        s.mHolder = 0;
        s.mMainMemory = mainMemory;
        // Host clock and processor time are set together, so mNow counts from 0 at this reading.
        s.mLastClock = HostReadCycles();
        s.mNow = 0;
        s.mStartTime = 0;
        s.mInterruptsSuspended = false;
        // Interrupts raised before the start are dropped here.
        s.mPendingInterrupts.store(0);
        s.mReadySequence = 0;
        for (IopTimerRecord& timer : s.mTimers)
        {
            timer = IopTimerRecord{};
        }
        for (IopInterruptRecord& record : s.mInterrupts)
        {
            record = IopInterruptRecord{};
        }
        IopMemoryReset();
        IopRpcReset();
        // Set last under the lock, after the state has been reset, since IopPollHandler does
        // nothing until it is true.
        s.mStarted = true;
    }
    // A failure is only reported; the modules are started all the same.
    if (!HostAddPollHook(IopPollHandler, nullptr))
    {
        HostReport("IOP: no room among the poll hooks; the I/O processor's interrupts and timers are never delivered");
    }
    // Called after the block above has released mLock.
    IopModulesStart();
}

// Threads are deleted before the semaphores and event flags, so no waiter is left on an object
// when the maps are cleared. Timer and interrupt records are not touched here; the next IopStart
// resets them.
void IopStop()
{
    IopState& s = Iop();
    if (!s.mStarted || IopCurrentThread())
    {
        return;
    }
    {
        IopLock lock(s.mLock);
        std::vector<int> threads;
        for (auto& [id, thread] : s.mThreads)
        {
            threads.push_back(id);
        }
        for (int id : threads)
        {
            IopDeleteThreadLocked(lock, id);
        }
        s.mSemas.clear();
        s.mEventFlags.clear();
        IopRpcReset();
    }
    IopModulesReset();
    HostRemovePollHook(IopPollHandler, nullptr);
    IopLock lock(s.mLock);
    // Cleared last, so IopIsStarted still answers true while the modules are being reset.
    s.mStarted = false;
}

bool IopIsStarted()
{
    return Iop().mStarted;
}

void IopSetConsoleOutput(IopConsoleFunction function)
{
    Iop().mConsole = function;
}

void IopCaptureModuleConsole(const char* moduleName)
{
    if (!moduleName)
    {
        return;
    }
    IopState& s = Iop();
    std::lock_guard<std::mutex> capture(s.mCaptureLock);
    // Captures are keyed by name, not id, so one can be set up before the module is loaded. Asking
    // again for the same name keeps the text gathered so far, because emplace leaves an existing
    // entry alone.
    s.mCaptures.emplace(moduleName, std::string());
}

// Answers the text gathered since the last call. An unknown or null name gives an empty string,
// the same as a module that printed nothing.
std::string IopTakeModuleConsole(const char* moduleName)
{
    IopState& s = Iop();
    std::lock_guard<std::mutex> capture(s.mCaptureLock);
    auto found = moduleName ? s.mCaptures.find(moduleName) : s.mCaptures.end();
    if (found == s.mCaptures.end())
    {
        return std::string();
    }
    std::string text;
    // The swap empties the entry but leaves it in the map, so capturing goes on.
    text.swap(found->second);
    return text;
}

void IopStopModuleConsoleCaptures()
{
    IopState& s = Iop();
    std::lock_guard<std::mutex> capture(s.mCaptureLock);
    // Text not yet taken is lost, and modules must be registered again to be captured.
    s.mCaptures.clear();
}

void IopSetHangLimit(uint32_t milliseconds)
{
    Iop().mHangLimitMs.store(milliseconds, std::memory_order_relaxed);
}

uint64_t IopHangLimitCycles()
{
    // Widened before multiplying, so a large limit in milliseconds does not overflow 32 bits.
    return uint64_t(Iop().mHangLimitMs.load(std::memory_order_relaxed)) * kHostCyclesPerMs;
}

// The table is constant and static, so the pointer can be had before IopStart and stays valid
// after IopStop.
const IopKernel* IopGetKernel()
{
    return &gIopKernel;
}

// The entries are matched by position alone. Neighbours such as IopKStartHardTimer and
// IopKStopHardTimer have the same type, so swapping them would compile and call the wrong
// function. IopKSignalSema and IopKSetEventFlag each fill two slots, the plain call and its "i"
// form; both entries are needed to keep the later ones in place.
const IopKernel gIopKernel = {
    sizeof(IopKernel),
    IOP_KERNEL_VERSION,
    KPrintf,
    IopKCreateThread,
    IopKDeleteThread,
    IopKStartThread,
    IopKExitThread,
    IopKTerminateThread,
    IopKGetThreadId,
    IopKChangeThreadPriority,
    IopKRotateThreadReadyQueue,
    IopKSleepThread,
    IopKWakeupThread,
    IopKiWakeupThread,
    IopKDelayThread,
    IopKGetSystemTime,
    IopKMicrosecondsToClocks,
    IopKClocksToMicroseconds,
    IopKCreateSema,
    IopKDeleteSema,
    IopKSignalSema,
    IopKSignalSema,
    IopKWaitSema,
    IopKPollSema,
    IopKReferSemaCount,
    IopKCreateEventFlag,
    IopKDeleteEventFlag,
    IopKSetEventFlag,
    IopKSetEventFlag,
    IopKClearEventFlag,
    IopKWaitEventFlag,
    IopKPollEventFlag,
    IopKCpuSuspendIntr,
    IopKCpuResumeIntr,
    IopKRegisterIntrHandler,
    IopKReleaseIntrHandler,
    IopKEnableIntr,
    IopKDisableIntr,
    IopKAllocHardTimer,
    IopKFreeHardTimer,
    IopKSetTimerHandler,
    IopKSetupHardTimer,
    IopKStartHardTimer,
    IopKStopHardTimer,
    IopKGetTimerCounter,
    IopKAllocSysMemory,
    IopKFreeSysMemory,
    IopKQueryMaxFreeMemSize,
    IopKQueryTotalFreeMemSize,
    IopKIopAddress,
    IopKIopPointer,
    IopKSearchModuleByName,
    IopKRegisterLibraryEntries,
    IopKReleaseLibraryEntries,
    IopKQueryLibraryEntries,
    IopKSifInitRpc,
    IopKSifSetDma,
    IopKSifDmaStat,
    IopKSifGetOtherData,
    IopKSifSendCmd,
    IopKRpcCreateQueue,
    IopKRpcRegisterServer,
    IopKRpcRemoveServer,
    IopKRpcLoop,
    IopKRpcBind,
    IopKRpcCall,
    IopKRpcIsBusy,
    IopKRpcUnbind,
    IopKSpuInit,
    IopKSpuSetVoice,
    IopKSpuGetVoice,
    IopKSpuSetCore,
    IopKSpuGetCore,
    IopKSpuSetEffect,
    IopKSpuGetEffect,
    IopKSpuClearEffect,
    IopKSpuTransfer,
    IopKSpuTransferStatus,
};

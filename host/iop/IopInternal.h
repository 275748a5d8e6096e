#pragma once

// The I/O processor's state, shared by the files of host/iop and by nothing else.
//
// One mutex guards all of it. The processor is handed around as a token (mHolder): the main side (0) or one thread's
// id. Each thread runs in a context of its own (IopContext.h) on the host thread that drives the processor, and runs
// module code only while it holds the token; it gives the token back to the main side whenever it waits or is
// preempted, inside a kernel call, by switching to the main side's context. The lock is held across every switch and
// passes with the token. So at most one of them touches the state or runs module code at any time.

#include "host/iop/IopContext.h"
#include "host/iop/IopHost.h"
#include "host/iop/IopKernelApi.h"
#include "host/iop/IopRpc.h"

#include <unwind.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using IopLock = std::unique_lock<std::mutex>;

enum class IopThreadStatus
{
    Dormant,
    Ready,
    Running,
    Waiting,
};

enum class IopWait
{
    None,
    Sleep,
    Delay,
    Semaphore,
    EventFlag,
    RpcRequest,
    RpcReply,
    ModuleDone,
};

struct IopThreadRecord
{
    int mId = 0;
    std::string mName;
    uint32_t mAttributes = 0;
    IopThreadEntry mEntry = nullptr;
    int mPriority = 0;
    int mInitialPriority = 0;
    uint32_t mStackSize = 0;
    int mOwnerModule = 0;

    IopThreadStatus mStatus = IopThreadStatus::Dormant;
    void* mArgument = nullptr;
    // The order of readiness among threads of one priority: a preempted thread keeps its place.
    uint64_t mReadySequence = 0;
    int mWakeupCount = 0;

    IopWait mWait = IopWait::None;
    int mWaitObject = 0;
    uint64_t mWakeTime = 0;
    uint32_t mWaitPattern = 0;
    int mWaitMode = 0;
    uint32_t mResultPattern = 0;
    int mWaitResult = 0;

    // The context: prepared for a start and not yet ended, entered since, told to end, and who gets the token when
    // it ends so.
    IopContext mContext;
    bool mContextLive = false;
    bool mEntered = false;
    bool mTerminate = false;
    int mReturnTo = 0;
    // What unwinds its stack when it ends inside a kernel call.
    _Unwind_Exception mUnwind{};
};

struct IopSemaRecord
{
    uint32_t mAttributes = 0;
    int mCount = 0;
    int mMaximum = 0;
    int mOwnerModule = 0;
    std::deque<int> mWaiters;
};

struct IopEventFlagRecord
{
    uint32_t mAttributes = 0;
    uint32_t mPattern = 0;
    int mOwnerModule = 0;
    std::deque<int> mWaiters;
};

struct IopTimerRecord
{
    bool mAllocated = false;
    bool mCounting = false;
    int mSize = 32;
    int mPrescale = 1;
    uint32_t mCompare = 0;
    IopTimerHandler mHandler = nullptr;
    void* mCommon = nullptr;
    // The time (in main-processor cycles) at which the counter stood at 0.
    uint64_t mBase = 0;
    int mOwnerModule = 0;
};

struct IopInterruptRecord
{
    IopInterruptHandler mHandler = nullptr;
    void* mArgument = nullptr;
    bool mEnabled = false;
    int mOwnerModule = 0;
};

struct IopMemoryBlock
{
    uint32_t mStart = 0;
    uint32_t mSize = 0;
    bool mUsed = false;
};

struct IopRpcServerRecord
{
    uint32_t mServerId = 0;
    int mQueue = 0;
    IopRpcFunction mFunction = nullptr;
    void* mBuffer = nullptr;
    uint32_t mBufferSize = 0;
    int mOwnerModule = 0;
};

struct IopRpcRequest
{
    uint32_t mServerId = 0;
    int mFunction = 0;
    std::vector<uint8_t> mSend;
    void* mReceive = nullptr;
    uint32_t mReceiveSize = 0;
    // Exactly one of them: the main program's client, or an I/O processor binding.
    IopRpcClient* mMainClient = nullptr;
    int mBinding = 0;
};

struct IopRpcQueueRecord
{
    int mThread = 0;
    int mOwnerModule = 0;
    std::deque<IopRpcRequest> mRequests;
};

struct IopRpcBindingRecord
{
    uint32_t mServerId = 0;
    bool mBusy = false;
    int mOwnerModule = 0;
};

// Something for the main program, delivered at the end of a delivery point in order of occurrence.
struct IopMainEvent
{
    IopRpcClient* mClient = nullptr; // a completed call
    uint32_t mCommand = 0;           // otherwise a command packet
    std::vector<uint8_t> mPacket;
};

// A module the I/O processor's loader has mapped or knows as a built-in (not the main program's table of the modules
// it loaded, base/system/IopModule.h).
struct IopLoadedModule
{
    int mId = 0;
    std::string mName;
    std::string mAlias;
    uint16_t mVersion = 0;
    bool mBuiltin = false;
    void* mHandle = nullptr;
    // The memory file the module was mapped from, open while it is loaded: its path names the module to the dynamic
    // loader, which would hand a later module opened under a reused path the earlier one.
    int mFile = -1;
    IopModuleEntry mEntry = nullptr;
    int mStartResult = IOP_RESIDENT_END;
    bool mStopped = false;
    std::vector<char> mArgumentBytes;
    std::vector<char*> mArgv;
};

struct IopLibraryRecord
{
    std::string mName;
    const void* mTable = nullptr;
    int mOwnerModule = 0;
};

struct IopBuiltinModule
{
    std::string mName;
    std::string mAlias;
    uint16_t mVersion = 0;
    IopModuleEntry mEntry = nullptr;
};

constexpr int kIopTimerCount = 4;
constexpr int kIopInterruptLines = 64;
// The main processor's clock is eight times the I/O processor's system clock.
constexpr uint64_t kIopCyclesPerClock = 8;

struct IopState
{
    std::mutex mLock;
    // Who holds the processor: 0 the main side, otherwise a thread id.
    int mHolder = 0;
    // Where the main side is suspended while a thread holds the processor.
    IopContext mMainContext;

    bool mStarted = false;
    bool mInPoll = false;
    IopMainMemoryFunction mMainMemory = nullptr;
    IopConsoleFunction mConsole = nullptr;
    // Module console captures by module name: what each printed and nobody has taken yet. Guarded by their own lock,
    // since Printf is allowed in any context.
    std::mutex mCaptureLock;
    std::map<std::string, std::string> mCaptures;
    // Read by the hang watch on its own host thread.
    std::atomic<uint32_t> mHangLimitMs{60000};

    // The processor's time in main-processor cycles: it follows the host's clock at delivery points, never backwards.
    uint64_t mNow = 0;
    uint64_t mLastClock = 0;
    uint64_t mStartTime = 0;

    bool mInterruptsSuspended = false;
    std::atomic<uint64_t> mPendingInterrupts{0};

    uint64_t mReadySequence = 0;
    int mNextThreadId = 1;
    int mNextObjectId = 1;
    std::map<int, std::unique_ptr<IopThreadRecord>> mThreads;
    std::map<int, IopSemaRecord> mSemas;
    std::map<int, IopEventFlagRecord> mEventFlags;
    IopTimerRecord mTimers[kIopTimerCount];
    IopInterruptRecord mInterrupts[kIopInterruptLines];

    std::vector<IopMemoryBlock> mBlocks;

    std::map<int, IopRpcQueueRecord> mQueues;
    std::vector<IopRpcServerRecord> mServers;
    std::map<int, IopRpcBindingRecord> mBindings;
    std::deque<IopMainEvent> mMainEvents;
    IopCommandHandler mCommandHandlers[kIopCommandCount] = {};
    void* mCommandData[kIopCommandCount] = {};
    uint32_t mNextDmaId = 1;

    int mNextModuleId = 1;
    std::map<int, std::unique_ptr<IopLoadedModule>> mModules;
    std::vector<IopLibraryRecord> mLibraries;
    std::vector<IopBuiltinModule> mBuiltins;
};

// The one state, never destroyed: threads parked in it may outlive the static destructors when the process ends.
IopState& Iop();

// The I/O processor thread whose context runs this code; null on the main side (the main program, handlers) and on
// any other host thread.
IopThreadRecord* IopCurrentThread();
// The module a new object belongs to (and whose console output this is): the current thread's module, or while a
// handler runs the module that registered it; 0 for the main program.
int IopCurrentModule();
// Set around a handler's call on the main thread: the module that registered it (0 after the call).
void IopSetHandlerModule(int module);

// Console output through the state's console function.
void IopConsoleWrite(const char* text, size_t length);
void IopConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Threads and scheduling (IopScheduler.cpp), with the lock held.
IopThreadRecord* IopFindThread(IopState& s, int id);
void IopMakeReady(IopThreadRecord* thread, bool newSequence);
// Gives the processor to a thread of higher priority (or to a pending interrupt), when the current thread may switch.
void IopPreempt(IopLock& lock);
// The current thread waits: its status and wait are set; returns when it holds the processor again.
void IopBlock(IopLock& lock, IopThreadRecord* self);
// Ends another thread wherever it waits, its stack unwound; it becomes dormant.
void IopTerminate(IopLock& lock, IopThreadRecord* thread);
// Checks that the caller is a thread that may wait now; 0 or the error.
int IopCanWait(IopState& s, IopThreadRecord* self);
// The delivery point's work: events are delivered and ready threads run until every one waits or a bounded number
// of switches has passed. Takes the lock.
void IopRunScheduler();
// Deletes the threads, semaphores, event flags, timers and interrupt handlers of a module.
void IopReleaseKernelObjects(IopLock& lock, int module);

// Semaphores and event flags (IopSyncObjects.cpp), with the lock held.
// Takes a waiting thread off the waiter list of the object it waits on.
void IopRemoveFromWaitList(IopState& s, IopThreadRecord* thread);
// Deletes a module's semaphores and event flags; their waiters wake with the deletion error.
void IopDeleteOwnedSyncObjects(IopState& s, int module);

// Interrupts and timers (IopInterrupts.cpp), with the lock held; handlers run with it released.
// An interrupt is pending on an enabled line with a handler.
bool IopInterruptDeliverable(IopState& s);
void IopFireTimers(IopLock& lock);
void IopDeliverInterrupts(IopLock& lock);

// Hangs end the process with a report.
uint64_t IopHangLimitCycles();
[[noreturn]] void IopReportHang(const char* what);

// Kernel calls of the other files.
int IopCreateThreadLocked(IopLock& lock, const IopThreadParam* param, int ownerModule);
int IopStartThreadLocked(IopLock& lock, int id, void* argument);
void IopDeleteThreadLocked(IopLock& lock, int id);

// Memory (IopMemory.cpp).
uint8_t* IopMemoryBase();
void IopMemoryReset();
uint32_t IopMemoryAllocate(int mode, uint32_t size, uint32_t address);
bool IopMemoryFree(uint32_t address);
uint32_t IopMemoryTotalFree();
uint32_t IopMemoryMaxFree();

// RPC (IopRpc.cpp), with the lock held.
void IopRpcReset();
void IopRpcReleaseModule(IopLock& lock, int module);
// Main events, delivered with the lock released.
void IopDeliverMainEvents();

// Modules (IopModules.cpp), with the lock released: starting the built-in modules runs their entries.
void IopModulesStart();
void IopModulesReset();

// The kernel table (IopKernel.cpp) and the calls of the other files in it.
extern const IopKernel gIopKernel;

int IopKCreateThread(const IopThreadParam* param);
int IopKDeleteThread(int id);
int IopKStartThread(int id, void* argument);
void IopKExitThread();
int IopKTerminateThread(int id);
int IopKGetThreadId();
int IopKChangeThreadPriority(int id, int priority);
int IopKRotateThreadReadyQueue(int priority);
int IopKSleepThread();
int IopKWakeupThread(int id);
int IopKiWakeupThread(int id);
int IopKDelayThread(uint32_t microseconds);
uint64_t IopKGetSystemTime();
uint32_t IopKMicrosecondsToClocks(uint32_t microseconds);
uint32_t IopKClocksToMicroseconds(uint32_t clocks);
int IopKCreateSema(const IopSemaParam* param);
int IopKDeleteSema(int id);
int IopKSignalSema(int id);
int IopKWaitSema(int id);
int IopKPollSema(int id);
int IopKReferSemaCount(int id);
int IopKCreateEventFlag(const IopEventFlagParam* param);
int IopKDeleteEventFlag(int id);
int IopKSetEventFlag(int id, uint32_t bits);
int IopKClearEventFlag(int id, uint32_t keep);
int IopKWaitEventFlag(int id, uint32_t bits, int mode, uint32_t* result);
int IopKPollEventFlag(int id, uint32_t bits, int mode, uint32_t* result);
int IopKCpuSuspendIntr(int* state);
int IopKCpuResumeIntr(int state);
int IopKRegisterIntrHandler(int line, int mode, IopInterruptHandler handler, void* argument);
int IopKReleaseIntrHandler(int line);
int IopKEnableIntr(int line);
int IopKDisableIntr(int line, int* wasEnabled);
int IopKAllocHardTimer(int source, int size, int prescale);
int IopKFreeHardTimer(int id);
int IopKSetTimerHandler(int id, uint32_t compare, IopTimerHandler handler, void* common);
int IopKSetupHardTimer(int id, int source, int mode, int prescale);
int IopKStartHardTimer(int id);
int IopKStopHardTimer(int id);
uint32_t IopKGetTimerCounter(int id);

void* IopKAllocSysMemory(int mode, uint32_t size, void* address);
int IopKFreeSysMemory(void* block);
uint32_t IopKQueryMaxFreeMemSize();
uint32_t IopKQueryTotalFreeMemSize();
uint32_t IopKIopAddress(const void* pointer);
void* IopKIopPointer(uint32_t address, uint32_t size);
int IopKSearchModuleByName(const char* name);
int IopKRegisterLibraryEntries(const char* name, const void* table);
int IopKReleaseLibraryEntries(const char* name);
const void* IopKQueryLibraryEntries(const char* name);
int IopKSifInitRpc();
uint32_t IopKSifSetDma(const IopSifDmaTransfer* transfers, int count);
int IopKSifDmaStat(uint32_t id);
int IopKSifGetOtherData(void* destination, uint32_t source, uint32_t size);
uint32_t IopKSifSendCmd(uint32_t command, void* packet, uint32_t packetSize, const void* source, uint32_t destination,
                        uint32_t size);
int IopKRpcCreateQueue();
int IopKRpcRegisterServer(int queue, uint32_t serverId, IopRpcFunction function, void* buffer, uint32_t bufferSize);
int IopKRpcRemoveServer(uint32_t serverId);
int IopKRpcLoop(int queue);
int IopKRpcBind(uint32_t serverId);
int IopKRpcCall(int binding, int function, int mode, const void* send, uint32_t sendSize, void* receive,
                uint32_t receiveSize);
int IopKRpcIsBusy(int binding);
int IopKRpcUnbind(int binding);
int IopKSpuInit();
int IopKSpuSetVoice(int core, int voice, int reg, uint32_t value);
int IopKSpuGetVoice(int core, int voice, int reg);
int IopKSpuSetCore(int core, int reg, uint32_t value);
int IopKSpuGetCore(int core, int reg);
int IopKSpuSetEffect(int core, const IopSpuEffect* effect);
int IopKSpuGetEffect(int core, IopSpuEffect* effect);
int IopKSpuClearEffect(int core);
int IopKSpuTransfer(int channel, const void* source, uint32_t address, uint32_t size);
int IopKSpuTransferStatus(int channel, int wait);

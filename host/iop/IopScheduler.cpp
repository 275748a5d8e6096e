// Threads and scheduling: the processor handed between the main thread and the I/O processor's threads, the host
// thread behind each of them, the delivery point's scheduler, and the kernel's thread calls.
//
// What must stay true: only the holder of the processor (IopState::mHolder) runs module code or touches the state,
// and it gives the processor back only inside a kernel call; the highest-priority ready thread runs, and among
// threads of one priority the one that has been ready longest.

#include "host/iop/IopInternal.h"
#include "host/system/HostSystem.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
thread_local IopThreadRecord* tCurrentThread = nullptr;
thread_local int tHandlerModule = 0;

// A delivery point hands the processor around at most this often; a pair of threads that keep waking each other
// cannot hold the main program up for longer.
constexpr int kMaxSwitchesPerPoll = 1000;
// Host stacks are larger than the console's: host code and the sanitizers need more.
constexpr size_t kMinimumHostStack = size_t(1) << 20;
// Spins of a waiter before it sleeps: some tens of microseconds.
constexpr int kSpinsBeforeSleep = 4000;

uint64_t MicrosecondsToCycles(uint64_t microseconds)
{
    return (microseconds * kHostCyclesPerMs + 999) / 1000;
}

bool Before(const IopThreadRecord* a, const IopThreadRecord* b)
{
    if (a->mPriority != b->mPriority)
    {
        return a->mPriority < b->mPriority;
    }
    return a->mReadySequence < b->mReadySequence;
}

IopThreadRecord* PickReady(IopState& s)
{
    IopThreadRecord* best = nullptr;
    for (auto& [id, thread] : s.mThreads)
    {
        if (thread->mStatus == IopThreadStatus::Ready && (!best || Before(thread.get(), best)))
        {
            best = thread.get();
        }
    }
    return best;
}

// Hands the processor to a holder: 0 the main thread, otherwise a thread.
void HandOver(IopState& s, int holder)
{
    s.mHolder = holder;
    if (holder == 0)
    {
        s.mMainCv.notify_one();
    }
    else if (IopThreadRecord* thread = IopFindThread(s, holder))
    {
        thread->mCv.notify_one();
    }
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A handover usually comes within microseconds: the waiter looks for it a while before it sleeps, which saves the
// host's wake-up latency on most switches.
void SpinForProcessor(IopLock& lock, IopState& s, int holder)
{
    if (s.mHolder.load(std::memory_order_relaxed) == holder)
    {
        return;
    }
    lock.unlock();
    for (int i = 0; i < kSpinsBeforeSleep && s.mHolder.load(std::memory_order_acquire) != holder; ++i)
    {
        CpuRelax();
    }
    lock.lock();
}

// Waits until the processor is handed to the holder.
void WaitForProcessor(IopLock& lock, IopState& s, int holder)
{
    SpinForProcessor(lock, s, holder);
    std::condition_variable& cv = holder == 0 ? s.mMainCv : IopFindThread(s, holder)->mCv;
    cv.wait(lock, [&] { return s.mHolder == holder; });
}

// The host thread ends: its record becomes dormant and the processor goes to whoever is owed it.
[[noreturn]] void ExitHostThread(IopLock& lock, IopThreadRecord* self)
{
    IopState& s = Iop();
    self->mStatus = IopThreadStatus::Dormant;
    self->mWait = IopWait::None;
    self->mHostFinished = true;
    s.mInterruptsSuspended = false;
    int next = self->mReturnTo;
    self->mReturnTo = 0;
    HandOver(s, next);
    lock.unlock();
    tCurrentThread = nullptr;
    pthread_exit(nullptr);
}

// Gives the processor back to the main thread and waits until it is handed back.
void SwitchOut(IopLock& lock, IopThreadRecord* self, IopThreadStatus status)
{
    IopState& s = Iop();
    self->mStatus = status;
    s.mInterruptsSuspended = false;
    HandOver(s, 0);
    WaitForProcessor(lock, s, self->mId);
    if (self->mTerminate)
    {
        ExitHostThread(lock, self);
    }
    self->mStatus = IopThreadStatus::Running;
}

void* HostThreadMain(void* pointer)
{
    auto* self = static_cast<IopThreadRecord*>(pointer);
    tCurrentThread = self;
    IopState& s = Iop();
    IopLock lock(s.mLock);
    WaitForProcessor(lock, s, self->mId);
    if (self->mTerminate)
    {
        ExitHostThread(lock, self);
    }
    self->mStatus = IopThreadStatus::Running;
    IopThreadEntry entry = self->mEntry;
    void* argument = self->mArgument;
    lock.unlock();
    entry(argument);
    lock.lock();
    // Returning from the entry ends the thread like ExitThread.
    self->mStatus = IopThreadStatus::Dormant;
    self->mWait = IopWait::None;
    self->mHostFinished = true;
    s.mInterruptsSuspended = false;
    HandOver(s, 0);
    tCurrentThread = nullptr;
    return nullptr;
}

bool StartHostThread(IopThreadRecord* thread)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
    {
        return false;
    }
    size_t stack = std::max(kMinimumHostStack, size_t(thread->mStackSize) * 16);
    pthread_attr_setstacksize(&attributes, stack);
    // Asynchronous signals belong to the main thread; faults still reach the crash handler on the thread that faults.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP})
    {
        sigdelset(&all, fault);
    }
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    int result = pthread_create(&thread->mHost, &attributes, HostThreadMain, thread);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        return false;
    }
    thread->mHostRunning = true;
    thread->mHostFinished = false;
    return true;
}

[[noreturn]] void ReportHang(const char* what)
{
    std::fprintf(stderr, "IOP: hang: %s\n", what);
    HostExitProcess(1);
}

// The main thread hands the processor to a thread and waits until it comes back.
void RunThread(IopLock& lock, IopThreadRecord* thread)
{
    IopState& s = Iop();
    thread->mStatus = IopThreadStatus::Running;
    HandOver(s, thread->mId);
    SpinForProcessor(lock, s, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.mHangLimitMs);
    if (!s.mMainCv.wait_until(lock, deadline, [&] { return s.mHolder == 0; }))
    {
        char text[256];
        std::snprintf(text, sizeof(text), "thread %d (%s) has kept the processor for %u ms without a kernel call",
                      thread->mId, thread->mName.c_str(), s.mHangLimitMs);
        ReportHang(text);
    }
}

void UpdateTime(IopState& s)
{
    uint64_t clock = HostReadCycles();
    if (clock > s.mLastClock)
    {
        s.mNow += clock - s.mLastClock;
    }
    s.mLastClock = clock;
}

void WakeDelayedThreads(IopState& s)
{
    std::vector<IopThreadRecord*> due;
    for (auto& [id, thread] : s.mThreads)
    {
        if (thread->mStatus == IopThreadStatus::Waiting && thread->mWait == IopWait::Delay &&
            thread->mWakeTime <= s.mNow)
        {
            due.push_back(thread.get());
        }
    }
    // Earlier deadlines become ready first.
    std::stable_sort(due.begin(), due.end(),
                     [](const IopThreadRecord* a, const IopThreadRecord* b) { return a->mWakeTime < b->mWakeTime; });
    for (IopThreadRecord* thread : due)
    {
        thread->mWaitResult = 0;
        IopMakeReady(thread, true);
    }
}

void DeliverEvents(IopLock& lock)
{
    IopState& s = Iop();
    WakeDelayedThreads(s);
    IopFireTimers(lock);
    IopDeliverInterrupts(lock);
}
} // namespace

// --- Shared with the other files ---

IopThreadRecord* IopFindThread(IopState& s, int id)
{
    auto found = s.mThreads.find(id);
    return found == s.mThreads.end() ? nullptr : found->second.get();
}

IopThreadRecord* IopCurrentThread()
{
    return tCurrentThread;
}

int IopCurrentModule()
{
    return tCurrentThread ? tCurrentThread->mOwnerModule : tHandlerModule;
}

void IopSetHandlerModule(int module)
{
    tHandlerModule = module;
}

void IopMakeReady(IopThreadRecord* thread, bool newSequence)
{
    thread->mStatus = IopThreadStatus::Ready;
    thread->mWait = IopWait::None;
    if (newSequence)
    {
        thread->mReadySequence = ++Iop().mReadySequence;
    }
}

void IopPreempt(IopLock& lock)
{
    IopState& s = Iop();
    IopThreadRecord* self = tCurrentThread;
    if (!self || s.mInterruptsSuspended || self->mStatus != IopThreadStatus::Running)
    {
        return;
    }
    bool switchOut = IopInterruptDeliverable(s);
    if (!switchOut)
    {
        IopThreadRecord* best = PickReady(s);
        switchOut = best && best->mPriority < self->mPriority;
    }
    if (switchOut)
    {
        // The thread keeps its place in its priority's queue.
        SwitchOut(lock, self, IopThreadStatus::Ready);
    }
}

void IopBlock(IopLock& lock, IopThreadRecord* self)
{
    SwitchOut(lock, self, IopThreadStatus::Waiting);
}

void IopJoinHostThread(IopLock& lock, IopThreadRecord* thread)
{
    if (!thread->mHostRunning)
    {
        return;
    }
    pthread_t host = thread->mHost;
    thread->mHostRunning = false;
    lock.unlock();
    pthread_join(host, nullptr);
    lock.lock();
}

void IopTerminate(IopLock& lock, IopThreadRecord* thread)
{
    IopState& s = Iop();
    IopRemoveFromWaitList(s, thread);
    if (thread->mHostRunning && !thread->mHostFinished)
    {
        // The thread waits for the processor inside a kernel call (or before its first instruction): it is handed
        // the processor once more, to end its host thread, and hands it straight back.
        int self = s.mHolder;
        thread->mTerminate = true;
        thread->mReturnTo = self;
        HandOver(s, thread->mId);
        WaitForProcessor(lock, s, self);
    }
    IopJoinHostThread(lock, thread);
    thread->mTerminate = false;
    thread->mStatus = IopThreadStatus::Dormant;
    thread->mWait = IopWait::None;
}

int IopCreateThreadLocked(IopLock&, const IopThreadParam* param, int ownerModule)
{
    if (!param || !param->entry)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    if (param->priority < IOP_HIGHEST_PRIORITY || param->priority > IOP_LOWEST_PRIORITY)
    {
        return IOP_ERROR_ILLEGAL_PRIORITY;
    }
    IopState& s = Iop();
    auto thread = std::make_unique<IopThreadRecord>();
    thread->mId = s.mNextThreadId++;
    thread->mName = param->name ? param->name : "";
    thread->mAttributes = param->attributes;
    thread->mEntry = param->entry;
    thread->mPriority = param->priority;
    thread->mInitialPriority = param->priority;
    thread->mStackSize = param->stackSize;
    thread->mOwnerModule = ownerModule;
    int id = thread->mId;
    s.mThreads[id] = std::move(thread);
    return id;
}

int IopStartThreadLocked(IopLock& lock, int id, void* argument)
{
    IopState& s = Iop();
    IopThreadRecord* thread = IopFindThread(s, id);
    if (!thread)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (thread->mStatus != IopThreadStatus::Dormant)
    {
        return IOP_ERROR_NOT_DORMANT;
    }
    // The host thread of an earlier run has ended or is ending.
    IopJoinHostThread(lock, thread);
    thread->mArgument = argument;
    thread->mPriority = thread->mInitialPriority;
    thread->mWakeupCount = 0;
    thread->mTerminate = false;
    thread->mReturnTo = 0;
    if (!StartHostThread(thread))
    {
        return IOP_ERROR_NO_MEMORY;
    }
    IopMakeReady(thread, true);
    return 0;
}

void IopDeleteThreadLocked(IopLock& lock, int id)
{
    IopState& s = Iop();
    IopThreadRecord* thread = IopFindThread(s, id);
    if (!thread)
    {
        return;
    }
    if (thread->mStatus != IopThreadStatus::Dormant)
    {
        IopTerminate(lock, thread);
    }
    IopJoinHostThread(lock, thread);
    s.mThreads.erase(id);
}

// Checks that the caller is a thread that may wait now; 0 or the error.
int IopCanWait(IopState& s, IopThreadRecord* self)
{
    if (!self)
    {
        return IOP_ERROR_ILLEGAL_CONTEXT;
    }
    if (s.mInterruptsSuspended)
    {
        return IOP_ERROR_INTERRUPTS_OFF;
    }
    return 0;
}

void IopRunScheduler()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    UpdateTime(s);
    for (int switches = 0;; ++switches)
    {
        s.mInterruptsSuspended = false;
        DeliverEvents(lock);
        IopThreadRecord* thread = PickReady(s);
        if (!thread || switches == kMaxSwitchesPerPoll)
        {
            break;
        }
        RunThread(lock, thread);
    }
}

[[noreturn]] void IopReportHang(const char* what)
{
    ReportHang(what);
}

// --- Threads ---

int IopKCreateThread(const IopThreadParam* param)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return IopCreateThreadLocked(lock, param, IopCurrentModule());
}

int IopKDeleteThread(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* thread = IopFindThread(s, id);
    if (!thread)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (thread->mStatus != IopThreadStatus::Dormant || thread == tCurrentThread)
    {
        return IOP_ERROR_NOT_DORMANT;
    }
    IopDeleteThreadLocked(lock, id);
    return 0;
}

int IopKStartThread(int id, void* argument)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    int result = IopStartThreadLocked(lock, id, argument);
    if (result >= 0)
    {
        IopPreempt(lock);
    }
    return result;
}

void IopKExitThread()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = tCurrentThread;
    if (!self)
    {
        return;
    }
    self->mReturnTo = 0;
    ExitHostThread(lock, self);
}

int IopKTerminateThread(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* thread = IopFindThread(s, id);
    if (!thread)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (thread == tCurrentThread)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    if (thread->mStatus == IopThreadStatus::Dormant)
    {
        return IOP_ERROR_DORMANT;
    }
    IopTerminate(lock, thread);
    return 0;
}

int IopKGetThreadId()
{
    return tCurrentThread ? tCurrentThread->mId : 0;
}

int IopKChangeThreadPriority(int id, int priority)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* thread = id == 0 ? tCurrentThread : IopFindThread(s, id);
    if (!thread)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (priority < IOP_HIGHEST_PRIORITY || priority > IOP_LOWEST_PRIORITY)
    {
        return IOP_ERROR_ILLEGAL_PRIORITY;
    }
    if (thread->mStatus == IopThreadStatus::Dormant)
    {
        return IOP_ERROR_DORMANT;
    }
    thread->mPriority = priority;
    IopPreempt(lock);
    return 0;
}

int IopKRotateThreadReadyQueue(int priority)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = tCurrentThread;
    if (priority == 0)
    {
        if (!self)
        {
            return IOP_ERROR_ILLEGAL_CONTEXT;
        }
        priority = self->mPriority;
    }
    if (priority < IOP_HIGHEST_PRIORITY || priority > IOP_LOWEST_PRIORITY)
    {
        return IOP_ERROR_ILLEGAL_PRIORITY;
    }
    if (self && self->mPriority == priority)
    {
        if (s.mInterruptsSuspended)
        {
            return IOP_ERROR_INTERRUPTS_OFF;
        }
        // To the end of its priority's queue.
        self->mReadySequence = ++s.mReadySequence;
        SwitchOut(lock, self, IopThreadStatus::Ready);
        return 0;
    }
    std::vector<IopThreadRecord*> ready;
    for (auto& [id, thread] : s.mThreads)
    {
        if (thread->mStatus == IopThreadStatus::Ready && thread->mPriority == priority)
        {
            ready.push_back(thread.get());
        }
    }
    if (!ready.empty())
    {
        auto first = std::min_element(ready.begin(), ready.end(), Before);
        (*first)->mReadySequence = ++s.mReadySequence;
    }
    return 0;
}

int IopKSleepThread()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = tCurrentThread;
    if (int error = IopCanWait(s, self))
    {
        return error;
    }
    if (self->mWakeupCount > 0)
    {
        --self->mWakeupCount;
        return 0;
    }
    self->mWait = IopWait::Sleep;
    IopBlock(lock, self);
    return self->mWaitResult;
}

namespace
{
int WakeupLocked(IopLock& lock, int id)
{
    IopState& s = Iop();
    IopThreadRecord* thread = IopFindThread(s, id);
    if (!thread)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (thread->mStatus == IopThreadStatus::Dormant)
    {
        return IOP_ERROR_DORMANT;
    }
    if (thread->mStatus == IopThreadStatus::Waiting && thread->mWait == IopWait::Sleep)
    {
        thread->mWaitResult = 0;
        IopMakeReady(thread, true);
        IopPreempt(lock);
    }
    else
    {
        ++thread->mWakeupCount;
    }
    return 0;
}
} // namespace

int IopKWakeupThread(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    if (tCurrentThread && tCurrentThread->mId == id)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    return WakeupLocked(lock, id);
}

int IopKiWakeupThread(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return WakeupLocked(lock, id);
}

int IopKDelayThread(uint32_t microseconds)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = tCurrentThread;
    if (int error = IopCanWait(s, self))
    {
        return error;
    }
    self->mWakeTime = s.mNow + MicrosecondsToCycles(microseconds);
    self->mWait = IopWait::Delay;
    IopBlock(lock, self);
    return 0;
}

uint64_t IopKGetSystemTime()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return (s.mNow - s.mStartTime) / kIopCyclesPerClock;
}

uint32_t IopKMicrosecondsToClocks(uint32_t microseconds)
{
    return uint32_t(uint64_t(microseconds) * (IOP_SYSTEM_CLOCK_HZ / 1000) / 1000);
}

uint32_t IopKClocksToMicroseconds(uint32_t clocks)
{
    return uint32_t(uint64_t(clocks) * 1000 / (IOP_SYSTEM_CLOCK_HZ / 1000));
}

// Threads and scheduling: the processor handed between the main side and the I/O processor's threads, the context
// behind each of them, the hang watch, the delivery point's scheduler, and the kernel's thread calls.
//
// What must stay true: only the holder of the processor (IopState::mHolder) runs module code or touches the state,
// and it gives the processor back only inside a kernel call; the highest-priority ready thread runs, and among
// threads of one priority the one that has been ready longest. A hand-over is a switch of contexts on the host thread
// that drives the processor, with the lock held: it never waits for another host thread.

#include "host/iop/IopInternal.h"
#include "host/system/HostSystem.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
thread_local IopThreadRecord* tCurrentThread = nullptr;
thread_local int tHandlerModule = 0;

// A delivery point hands the processor around at most this often; a pair of threads that keep waking each other
// cannot hold the main program up for longer.
constexpr int kMaxSwitchesPerPoll = 1000;
// Host stacks are larger than the console's: host code and the sanitizers need more.
constexpr size_t kMinimumHostStack = size_t(1) << 20;
// Marks the unwinding that ends a thread ("DRVMIOPT").
constexpr _Unwind_Exception_Class kThreadEndClass = 0x54504F494D565244ull;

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

[[noreturn]] void ReportHang(const char* what)
{
    std::fprintf(stderr, "IOP: hang: %s\n", what);
    HostExitProcess(1);
}

// --- The hang watch ---

// A thread that keeps the processor cannot be stopped from the host thread it runs on, so a host thread of its own
// looks a few times per hang limit whether the same hand-over still holds the processor. A hand-over only stamps it:
// nothing wakes the watch.
struct HangWatch
{
    // (hand-overs << 1) | 1 while a thread holds the processor from the main side.
    std::atomic<uint64_t> mStamp{0};
    std::atomic<int> mThread{0};
    std::atomic<const char*> mName{nullptr};
    uint64_t mHandOvers = 0;
};

HangWatch gHangWatch;

void* WatchForHangs(void*)
{
    uint64_t seen = 0;
    auto since = std::chrono::steady_clock::now();
    for (;;)
    {
        uint32_t limit = Iop().mHangLimitMs.load(std::memory_order_relaxed);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<uint32_t>(limit / 8, 5, 250)));
        uint64_t stamp = gHangWatch.mStamp.load(std::memory_order_acquire);
        auto now = std::chrono::steady_clock::now();
        if (!(stamp & 1) || stamp != seen)
        {
            seen = stamp;
            since = now;
            continue;
        }
        if (now - since >= std::chrono::milliseconds(limit))
        {
            int thread = gHangWatch.mThread.load(std::memory_order_relaxed);
            const char* name = gHangWatch.mName.load(std::memory_order_relaxed);
            if (gHangWatch.mStamp.load(std::memory_order_acquire) != stamp)
            {
                continue;
            }
            char text[256];
            std::snprintf(text, sizeof(text), "thread %d (%s) has kept the processor for %u ms without a kernel call",
                          thread, name ? name : "", limit);
            ReportHang(text);
        }
    }
    return nullptr;
}

// Once per process; a process without it only loses the hang reports.
void StartHangWatch()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // Asynchronous signals belong to the main thread; faults still reach the crash handler.
                       sigset_t all;
                       sigset_t previous;
                       sigfillset(&all);
                       for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP})
                       {
                           sigdelset(&all, fault);
                       }
                       pthread_sigmask(SIG_BLOCK, &all, &previous);
                       pthread_t watch;
                       if (pthread_create(&watch, nullptr, WatchForHangs, nullptr) == 0)
                       {
                           pthread_detach(watch);
                       }
                       else
                       {
                           std::fprintf(
                               stderr,
                               "IOP: no host thread for the hang watch; a thread that keeps the processor hangs\n");
                       }
                       pthread_sigmask(SIG_SETMASK, &previous, nullptr);
                   });
}

// --- Contexts ---

IopContext& ContextOf(IopState& s, IopThreadRecord* thread)
{
    return thread ? thread->mContext : s.mMainContext;
}

// Hands the processor from the caller (null: the main side) to another; returns when it is handed back to the
// caller. The lock stays held: it passes with the processor.
void SwitchTo(IopState& s, IopThreadRecord* from, IopThreadRecord* to)
{
    s.mHolder = to ? to->mId : 0;
    tCurrentThread = to;
    IopContext::Switch(ContextOf(s, from), ContextOf(s, to));
}

// The thread has ended: its record becomes dormant and the processor goes to whoever is owed it, for good. Lock held.
[[noreturn]] void FinishThread(IopState& s, IopThreadRecord* self)
{
    self->mStatus = IopThreadStatus::Dormant;
    self->mWait = IopWait::None;
    self->mContextLive = false;
    s.mInterruptsSuspended = false;
    IopThreadRecord* next = self->mReturnTo ? IopFindThread(s, self->mReturnTo) : nullptr;
    self->mReturnTo = 0;
    s.mHolder = next ? next->mId : 0;
    tCurrentThread = next;
    IopContext::Leave(self->mContext, ContextOf(s, next));
}

_Unwind_Reason_Code StopAtStackEnd(int, _Unwind_Action actions, _Unwind_Exception_Class, _Unwind_Exception*,
                                   _Unwind_Context*, void* parameter)
{
    if (actions & _UA_END_OF_STACK)
    {
        IopState& s = Iop();
        s.mLock.lock();
        FinishThread(s, static_cast<IopThreadRecord*>(parameter));
    }
    return _URC_NO_REASON;
}

void ThreadEndCaught(_Unwind_Reason_Code, _Unwind_Exception*)
{
    std::fprintf(stderr, "IOP: the end of a thread was caught and not thrown on\n");
    std::abort();
}

// The thread ends inside a kernel call: its stack is unwound as a host thread's exit unwinds it (the destructors of
// its frames run; a catch-all must throw on), then it finishes.
[[noreturn]] void EndThread(IopLock& lock, IopThreadRecord* self)
{
    IopState& s = Iop();
    // Dormant already, so that a kernel call from a destructor never switches it out.
    self->mStatus = IopThreadStatus::Dormant;
    self->mTerminate = false;
    lock.unlock();
    IopContext::BeforeUnwind();
    // Filled in place: a temporary's scope marks, left in this frame, would trouble the sanitizer in the cleanups.
    std::memset(&self->mUnwind, 0, sizeof(self->mUnwind));
    self->mUnwind.exception_class = kThreadEndClass;
    self->mUnwind.exception_cleanup = ThreadEndCaught;
    _Unwind_ForcedUnwind(&self->mUnwind, StopAtStackEnd, self);
    // Only when the stack cannot be unwound: it is left as it is.
    s.mLock.lock();
    FinishThread(s, self);
}

// Gives the processor back to the main side and waits until it is handed back.
void SwitchOut(IopLock& lock, IopThreadRecord* self, IopThreadStatus status)
{
    IopState& s = Iop();
    self->mStatus = status;
    s.mInterruptsSuspended = false;
    SwitchTo(s, self, nullptr);
    if (self->mTerminate)
    {
        EndThread(lock, self);
    }
    self->mStatus = IopThreadStatus::Running;
}

// Where a thread's context begins, holding the processor and the lock.
void ThreadMain(void* pointer)
{
    auto* self = static_cast<IopThreadRecord*>(pointer);
    IopState& s = Iop();
    self->mEntered = true;
    self->mStatus = IopThreadStatus::Running;
    IopThreadEntry entry = self->mEntry;
    void* argument = self->mArgument;
    s.mLock.unlock();
    entry(argument);
    s.mLock.lock();
    // Returning from the entry ends the thread like ExitThread.
    FinishThread(s, self);
}

// The main side hands the processor to a thread and goes on when it comes back.
void RunThread(IopThreadRecord* thread)
{
    IopState& s = Iop();
    thread->mStatus = IopThreadStatus::Running;
    uint64_t handOver = ++gHangWatch.mHandOvers << 1;
    gHangWatch.mThread.store(thread->mId, std::memory_order_relaxed);
    gHangWatch.mName.store(thread->mName.c_str(), std::memory_order_relaxed);
    gHangWatch.mStamp.store(handOver | 1, std::memory_order_release);
    SwitchTo(s, nullptr, thread);
    gHangWatch.mStamp.store(handOver, std::memory_order_relaxed);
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

void IopTerminate(IopLock&, IopThreadRecord* thread)
{
    IopState& s = Iop();
    IopRemoveFromWaitList(s, thread);
    if (thread->mContextLive && thread->mEntered)
    {
        // The thread waits for the processor inside a kernel call: it is handed the processor once more, to unwind
        // its stack, and hands it straight back.
        IopThreadRecord* self = tCurrentThread;
        thread->mTerminate = true;
        thread->mReturnTo = self ? self->mId : 0;
        SwitchTo(s, self, thread);
    }
    thread->mContextLive = false;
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

int IopStartThreadLocked(IopLock&, int id, void* argument)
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
    thread->mArgument = argument;
    thread->mPriority = thread->mInitialPriority;
    thread->mWakeupCount = 0;
    thread->mTerminate = false;
    thread->mReturnTo = 0;
    // The stack of an earlier run (ended) is used again.
    size_t stack = std::max(kMinimumHostStack, size_t(thread->mStackSize) * 16);
    if (!thread->mContext.Prepare(stack, ThreadMain, thread))
    {
        return IOP_ERROR_NO_MEMORY;
    }
    thread->mContextLive = true;
    thread->mEntered = false;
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
    StartHangWatch();
    for (int switches = 0;; ++switches)
    {
        s.mInterruptsSuspended = false;
        DeliverEvents(lock);
        IopThreadRecord* thread = PickReady(s);
        if (!thread || switches == kMaxSwitchesPerPoll)
        {
            break;
        }
        RunThread(thread);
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
    EndThread(lock, self);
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

#include "host/iop/IopInternal.h"
#include "host/system/HostDebugConsole.h"
#include "host/system/HostSystem.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
thread_local IopThreadRecord* tCurrentThread = nullptr;

// A delivery point hands the processor around at most this often; a pair of threads that keep waking each other
// cannot hold the main program up for longer.
constexpr int kMaxSwitchesPerPoll = 1000;
// Host stacks are larger than the console's: host code and the sanitizers need more.
constexpr size_t kMinimumHostStack = size_t(1) << 20;
// Spins of a waiter before it sleeps: some tens of microseconds.
constexpr int kSpinsBeforeSleep = 4000;
// The main processor's clock is eight times the I/O processor's system clock.
constexpr uint64_t kCyclesPerClock = 8;

pthread_t gMainThread{};

uint64_t MicrosecondsToCycles(uint64_t microseconds)
{
    return (microseconds * kHostCyclesPerMs + 999) / 1000;
}

IopThreadRecord* FindThread(IopState& s, int id)
{
    auto found = s.mThreads.find(id);
    return found == s.mThreads.end() ? nullptr : found->second.get();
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
    else if (IopThreadRecord* thread = FindThread(s, holder))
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
    std::condition_variable& cv = holder == 0 ? s.mMainCv : FindThread(s, holder)->mCv;
    cv.wait(lock, [&] { return s.mHolder == holder; });
}

bool InterruptDeliverable(IopState& s)
{
    uint64_t pending = s.mPendingInterrupts.load(std::memory_order_relaxed);
    for (int line = 0; pending && line < kIopInterruptLines; ++line, pending >>= 1)
    {
        if ((pending & 1) && s.mInterrupts[line].mEnabled && s.mInterrupts[line].mHandler)
        {
            return true;
        }
    }
    return false;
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

uint64_t TimerDue(const IopTimerRecord& timer)
{
    return timer.mBase + uint64_t(timer.mCompare) * uint64_t(timer.mPrescale) * kCyclesPerClock;
}

// Handlers run with the lock released: they call the kernel themselves.
void FireTimers(IopLock& lock)
{
    IopState& s = Iop();
    for (int i = 0; i < kIopTimerCount; ++i)
    {
        // A handler that keeps asking for a tiny period could otherwise keep the delivery point for ever.
        for (int fired = 0; fired < 1000; ++fired)
        {
            IopTimerRecord& timer = s.mTimers[i];
            if (!timer.mAllocated || !timer.mCounting || !timer.mHandler || timer.mCompare == 0 ||
                TimerDue(timer) > s.mNow)
            {
                break;
            }
            timer.mBase = TimerDue(timer);
            IopTimerHandler handler = timer.mHandler;
            void* common = timer.mCommon;
            lock.unlock();
            uint32_t next = handler(common);
            lock.lock();
            // The handler may have stopped, freed or changed its timer; then its answer has nothing to re-arm.
            if (!timer.mAllocated || !timer.mCounting || timer.mHandler != handler)
            {
                break;
            }
            if (next == 0)
            {
                timer.mCounting = false;
            }
            else
            {
                timer.mCompare = timer.mSize == 16 ? (next & 0xFFFF) : next;
            }
        }
    }
}

void DeliverInterrupts(IopLock& lock)
{
    IopState& s = Iop();
    for (int line = 0; line < kIopInterruptLines; ++line)
    {
        uint64_t bit = uint64_t(1) << line;
        if (!(s.mPendingInterrupts.load(std::memory_order_relaxed) & bit))
        {
            continue;
        }
        IopInterruptRecord& record = s.mInterrupts[line];
        if (!record.mEnabled || !record.mHandler)
        {
            continue;
        }
        s.mPendingInterrupts.fetch_and(~bit, std::memory_order_relaxed);
        IopInterruptHandler handler = record.mHandler;
        void* argument = record.mArgument;
        lock.unlock();
        handler(argument);
        lock.lock();
    }
}

void DeliverEvents(IopLock& lock)
{
    IopState& s = Iop();
    WakeDelayedThreads(s);
    FireTimers(lock);
    DeliverInterrupts(lock);
}

void RunScheduler()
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

void IopPollHandler(void*)
{
    IopState& s = Iop();
    if (!s.mStarted || s.mInPoll || tCurrentThread || !pthread_equal(pthread_self(), gMainThread))
    {
        return;
    }
    s.mInPoll = true;
    RunScheduler();
    IopDeliverMainEvents();
    s.mInPoll = false;
}

// --- Kernel objects (semaphores, event flags): a map from id to a record with mWaiters and mOwnerModule ---

template <typename Record>
using IopObjectMap = std::map<int, Record>;

// A new object under the next id, owned by the module of the calling thread.
template <typename Record>
Record& NewObjectLocked(IopState& s, IopObjectMap<Record>& objects, uint32_t attributes, int& id)
{
    id = s.mNextObjectId++;
    Record& record = objects[id];
    record.mAttributes = attributes;
    record.mOwnerModule = IopCurrentModule();
    return record;
}

template <typename Record>
Record* FindObject(IopObjectMap<Record>& objects, int id)
{
    auto found = objects.find(id);
    return found == objects.end() ? nullptr : &found->second;
}

template <typename Record>
void RemoveWaiter(IopObjectMap<Record>& objects, IopThreadRecord* thread)
{
    if (Record* object = FindObject(objects, thread->mWaitObject))
    {
        auto& waiters = object->mWaiters;
        waiters.erase(std::remove(waiters.begin(), waiters.end(), thread->mId), waiters.end());
    }
}

// Every waiter of a deleted object wakes with the deletion error.
template <typename Record>
void DeleteObjectLocked(IopState& s, IopObjectMap<Record>& objects, typename IopObjectMap<Record>::iterator found)
{
    for (int waiter : found->second.mWaiters)
    {
        if (IopThreadRecord* thread = FindThread(s, waiter))
        {
            thread->mWaitResult = IOP_ERROR_WAIT_DELETED;
            IopMakeReady(thread, true);
        }
    }
    objects.erase(found);
}

template <typename Record>
int DeleteObject(IopObjectMap<Record> IopState::*member, int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopObjectMap<Record>& objects = s.*member;
    auto found = objects.find(id);
    if (found == objects.end())
    {
        return IOP_ERROR_NOT_FOUND;
    }
    DeleteObjectLocked(s, objects, found);
    IopPreempt(lock);
    return 0;
}

template <typename Record>
void DeleteOwnedObjectsLocked(IopState& s, IopObjectMap<Record>& objects, int module)
{
    for (auto i = objects.begin(); i != objects.end();)
    {
        auto next = std::next(i);
        if (i->second.mOwnerModule == module)
        {
            DeleteObjectLocked(s, objects, i);
        }
        i = next;
    }
}

void RemoveFromWaitList(IopState& s, IopThreadRecord* thread)
{
    if (thread->mStatus != IopThreadStatus::Waiting)
    {
        return;
    }
    if (thread->mWait == IopWait::Semaphore)
    {
        RemoveWaiter(s.mSemas, thread);
    }
    else if (thread->mWait == IopWait::EventFlag)
    {
        RemoveWaiter(s.mEventFlags, thread);
    }
}

// Checks that the caller is a thread that may wait now; 0 or the error.
int CanWait(IopState& s, IopThreadRecord* self)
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

// --- Console ---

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
    IopConsoleWrite(text, std::min(size_t(length), sizeof(text) - 1));
    return length;
}

// --- Threads ---

int KCreateThread(const IopThreadParam* param)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return IopCreateThreadLocked(lock, param, IopCurrentModule());
}

int KDeleteThread(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* thread = FindThread(s, id);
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

int KStartThread(int id, void* argument)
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

void KExitThread()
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

int KTerminateThread(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* thread = FindThread(s, id);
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

int KGetThreadId()
{
    return tCurrentThread ? tCurrentThread->mId : 0;
}

int KChangeThreadPriority(int id, int priority)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* thread = id == 0 ? tCurrentThread : FindThread(s, id);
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

int KRotateThreadReadyQueue(int priority)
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

int KSleepThread()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = tCurrentThread;
    if (int error = CanWait(s, self))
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

int WakeupLocked(IopLock& lock, int id)
{
    IopState& s = Iop();
    IopThreadRecord* thread = FindThread(s, id);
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

int KWakeupThread(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    if (tCurrentThread && tCurrentThread->mId == id)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    return WakeupLocked(lock, id);
}

int KiWakeupThread(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return WakeupLocked(lock, id);
}

int KDelayThread(uint32_t microseconds)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = tCurrentThread;
    if (int error = CanWait(s, self))
    {
        return error;
    }
    self->mWakeTime = s.mNow + MicrosecondsToCycles(microseconds);
    self->mWait = IopWait::Delay;
    IopBlock(lock, self);
    return 0;
}

uint64_t KGetSystemTime()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    return (s.mNow - s.mStartTime) / kCyclesPerClock;
}

uint32_t KMicrosecondsToClocks(uint32_t microseconds)
{
    return uint32_t(uint64_t(microseconds) * (IOP_SYSTEM_CLOCK_HZ / 1000) / 1000);
}

uint32_t KClocksToMicroseconds(uint32_t clocks)
{
    return uint32_t(uint64_t(clocks) * 1000 / (IOP_SYSTEM_CLOCK_HZ / 1000));
}

// --- Semaphores ---

int KCreateSema(const IopSemaParam* param)
{
    if (!param || param->maximum < 1 || param->initial < 0 || param->initial > param->maximum)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    int id = 0;
    IopSemaRecord& sema = NewObjectLocked(s, s.mSemas, param->attributes, id);
    sema.mCount = param->initial;
    sema.mMaximum = param->maximum;
    return id;
}

int KDeleteSema(int id)
{
    return DeleteObject(&IopState::mSemas, id);
}

int KSignalSema(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopSemaRecord* sema = FindObject(s.mSemas, id);
    if (!sema)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (!sema->mWaiters.empty())
    {
        auto next = sema->mWaiters.begin();
        if (sema->mAttributes & IOP_SEMA_PRIORITY_ORDER)
        {
            for (auto i = sema->mWaiters.begin(); i != sema->mWaiters.end(); ++i)
            {
                if (FindThread(s, *i)->mPriority < FindThread(s, *next)->mPriority)
                {
                    next = i;
                }
            }
        }
        IopThreadRecord* thread = FindThread(s, *next);
        sema->mWaiters.erase(next);
        thread->mWaitResult = 0;
        IopMakeReady(thread, true);
        IopPreempt(lock);
        return 0;
    }
    if (sema->mCount >= sema->mMaximum)
    {
        return IOP_ERROR_SEMA_OVERFLOW;
    }
    ++sema->mCount;
    return 0;
}

int KWaitSema(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = tCurrentThread;
    if (int error = CanWait(s, self))
    {
        return error;
    }
    IopSemaRecord* sema = FindObject(s.mSemas, id);
    if (!sema)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (sema->mCount > 0)
    {
        --sema->mCount;
        return 0;
    }
    sema->mWaiters.push_back(self->mId);
    self->mWait = IopWait::Semaphore;
    self->mWaitObject = id;
    IopBlock(lock, self);
    return self->mWaitResult;
}

int KPollSema(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopSemaRecord* sema = FindObject(s.mSemas, id);
    if (!sema)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (sema->mCount == 0)
    {
        return IOP_ERROR_SEMA_ZERO;
    }
    --sema->mCount;
    return 0;
}

int KReferSemaCount(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopSemaRecord* sema = FindObject(s.mSemas, id);
    return sema ? sema->mCount : IOP_ERROR_NOT_FOUND;
}

// --- Event flags ---

bool EventCondition(uint32_t pattern, uint32_t bits, int mode)
{
    return (mode & IOP_EVENT_OR) ? (pattern & bits) != 0 : (pattern & bits) == bits;
}

void EventConsume(IopEventFlagRecord& flag, uint32_t bits, int mode)
{
    if (mode & IOP_EVENT_CLEAR_ALL)
    {
        flag.mPattern = 0;
    }
    else if (mode & IOP_EVENT_CLEAR_PATTERN)
    {
        flag.mPattern &= ~bits;
    }
}

// The condition holds now: the caller gets the pattern and the flag loses the bits the mode clears.
void EventSatisfy(IopEventFlagRecord& flag, uint32_t bits, int mode, uint32_t* result)
{
    if (result)
    {
        *result = flag.mPattern;
    }
    EventConsume(flag, bits, mode);
}

int KCreateEventFlag(const IopEventFlagParam* param)
{
    if (!param)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    int id = 0;
    IopEventFlagRecord& flag = NewObjectLocked(s, s.mEventFlags, param->attributes, id);
    flag.mPattern = param->initialPattern;
    return id;
}

int KDeleteEventFlag(int id)
{
    return DeleteObject(&IopState::mEventFlags, id);
}

int KSetEventFlag(int id, uint32_t bits)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopEventFlagRecord* flag = FindObject(s.mEventFlags, id);
    if (!flag)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    flag->mPattern |= bits;
    // Waiters in order of arrival; each one served may clear bits the next one waits for.
    for (auto i = flag->mWaiters.begin(); i != flag->mWaiters.end();)
    {
        IopThreadRecord* thread = FindThread(s, *i);
        if (EventCondition(flag->mPattern, thread->mWaitPattern, thread->mWaitMode))
        {
            EventSatisfy(*flag, thread->mWaitPattern, thread->mWaitMode, &thread->mResultPattern);
            thread->mWaitResult = 0;
            IopMakeReady(thread, true);
            i = flag->mWaiters.erase(i);
        }
        else
        {
            ++i;
        }
    }
    IopPreempt(lock);
    return 0;
}

int KClearEventFlag(int id, uint32_t keep)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopEventFlagRecord* flag = FindObject(s.mEventFlags, id);
    if (!flag)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    flag->mPattern &= keep;
    return 0;
}

int KWaitEventFlag(int id, uint32_t bits, int mode, uint32_t* result)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = tCurrentThread;
    if (int error = CanWait(s, self))
    {
        return error;
    }
    IopEventFlagRecord* flag = FindObject(s.mEventFlags, id);
    if (!flag)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (bits == 0)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    if (!flag->mWaiters.empty() && !(flag->mAttributes & IOP_EVENT_MULTIPLE_WAITERS))
    {
        return IOP_ERROR_EVENT_MULTI;
    }
    if (EventCondition(flag->mPattern, bits, mode))
    {
        EventSatisfy(*flag, bits, mode, result);
        return 0;
    }
    flag->mWaiters.push_back(self->mId);
    self->mWait = IopWait::EventFlag;
    self->mWaitObject = id;
    self->mWaitPattern = bits;
    self->mWaitMode = mode;
    IopBlock(lock, self);
    if (result && self->mWaitResult == 0)
    {
        *result = self->mResultPattern;
    }
    return self->mWaitResult;
}

int KPollEventFlag(int id, uint32_t bits, int mode, uint32_t* result)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopEventFlagRecord* flag = FindObject(s.mEventFlags, id);
    if (!flag)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (bits == 0)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    if (!EventCondition(flag->mPattern, bits, mode))
    {
        return IOP_ERROR_EVENT_CONDITION;
    }
    EventSatisfy(*flag, bits, mode, result);
    return 0;
}

// --- Interrupts ---

int KCpuSuspendIntr(int* state)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    bool previous = s.mInterruptsSuspended;
    if (state)
    {
        *state = previous ? 1 : 0;
    }
    s.mInterruptsSuspended = true;
    return previous ? IOP_ERROR_INTERRUPTS_OFF : 0;
}

int KCpuResumeIntr(int state)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    s.mInterruptsSuspended = state != 0;
    // Enabling interrupts is a delivery point: what became pending or ready meanwhile happens now.
    IopPreempt(lock);
    return 0;
}

bool ValidLine(int line)
{
    return line >= 0 && line < kIopInterruptLines;
}

int KRegisterIntrHandler(int line, int, IopInterruptHandler handler, void* argument)
{
    if (!ValidLine(line) || !handler)
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopInterruptRecord& record = s.mInterrupts[line];
    if (record.mHandler)
    {
        return IOP_ERROR_BUSY;
    }
    record.mHandler = handler;
    record.mArgument = argument;
    record.mOwnerModule = IopCurrentModule();
    return 0;
}

int KReleaseIntrHandler(int line)
{
    if (!ValidLine(line))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopInterruptRecord& record = s.mInterrupts[line];
    if (!record.mHandler)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    record.mHandler = nullptr;
    record.mArgument = nullptr;
    return 0;
}

int KEnableIntr(int line)
{
    if (!ValidLine(line))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    s.mInterrupts[line].mEnabled = true;
    IopPreempt(lock);
    return 0;
}

int KDisableIntr(int line, int* wasEnabled)
{
    if (!ValidLine(line))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    if (wasEnabled)
    {
        *wasEnabled = s.mInterrupts[line].mEnabled ? 1 : 0;
    }
    s.mInterrupts[line].mEnabled = false;
    return 0;
}

// --- Hardware timers ---

bool ValidPrescale(int prescale)
{
    return prescale == 1 || prescale == 8 || prescale == 16 || prescale == 256;
}

IopTimerRecord* FindTimer(IopState& s, int id)
{
    if (id < 1 || id > kIopTimerCount || !s.mTimers[id - 1].mAllocated)
    {
        return nullptr;
    }
    return &s.mTimers[id - 1];
}

int KAllocHardTimer(int source, int size, int prescale)
{
    if (source != IOP_TIMER_SOURCE_SYSTEM_CLOCK || (size != 16 && size != 32) || !ValidPrescale(prescale))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    for (int i = 0; i < kIopTimerCount; ++i)
    {
        if (!s.mTimers[i].mAllocated)
        {
            s.mTimers[i] = IopTimerRecord{};
            s.mTimers[i].mAllocated = true;
            s.mTimers[i].mSize = size;
            s.mTimers[i].mPrescale = prescale;
            s.mTimers[i].mOwnerModule = IopCurrentModule();
            return i + 1;
        }
    }
    return IOP_ERROR_NO_MEMORY;
}

int KFreeHardTimer(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopTimerRecord* timer = FindTimer(s, id);
    if (!timer)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (timer->mCounting)
    {
        return IOP_ERROR_BUSY;
    }
    *timer = IopTimerRecord{};
    return 0;
}

int KSetTimerHandler(int id, uint32_t compare, IopTimerHandler handler, void* common)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopTimerRecord* timer = FindTimer(s, id);
    if (!timer)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    timer->mCompare = timer->mSize == 16 ? (compare & 0xFFFF) : compare;
    timer->mHandler = handler;
    timer->mCommon = common;
    return 0;
}

int KSetupHardTimer(int id, int source, int, int prescale)
{
    if (source != IOP_TIMER_SOURCE_SYSTEM_CLOCK || !ValidPrescale(prescale))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopTimerRecord* timer = FindTimer(s, id);
    if (!timer)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (timer->mCounting)
    {
        return IOP_ERROR_BUSY;
    }
    timer->mPrescale = prescale;
    return 0;
}

int KStartHardTimer(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopTimerRecord* timer = FindTimer(s, id);
    if (!timer)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (timer->mCounting)
    {
        return IOP_ERROR_BUSY;
    }
    timer->mCounting = true;
    timer->mBase = s.mNow;
    return 0;
}

int KStopHardTimer(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopTimerRecord* timer = FindTimer(s, id);
    if (!timer)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    timer->mCounting = false;
    return 0;
}

uint32_t KGetTimerCounter(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopTimerRecord* timer = FindTimer(s, id);
    if (!timer || !timer->mCounting)
    {
        return 0;
    }
    uint64_t count = (s.mNow - timer->mBase) / (kCyclesPerClock * uint64_t(timer->mPrescale));
    return timer->mSize == 16 ? uint32_t(count & 0xFFFF) : uint32_t(count);
}
} // namespace

// --- Shared with the other files ---

IopState& Iop()
{
    static IopState* state = new IopState;
    return *state;
}

IopThreadRecord* IopCurrentThread()
{
    return tCurrentThread;
}

int IopCurrentModule()
{
    return tCurrentThread ? tCurrentThread->mOwnerModule : 0;
}

void IopConsoleWrite(const char* text, size_t length)
{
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
    bool switchOut = InterruptDeliverable(s);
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
    RemoveFromWaitList(s, thread);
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
    IopThreadRecord* thread = FindThread(s, id);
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
    IopThreadRecord* thread = FindThread(s, id);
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

void IopReleaseKernelObjects(IopLock& lock, int module)
{
    IopState& s = Iop();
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
    DeleteOwnedObjectsLocked(s, s.mSemas, module);
    DeleteOwnedObjectsLocked(s, s.mEventFlags, module);
    for (IopTimerRecord& timer : s.mTimers)
    {
        if (timer.mAllocated && timer.mOwnerModule == module)
        {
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
    if (s.mStarted || tCurrentThread)
    {
        return;
    }
    {
        IopLock lock(s.mLock);
        gMainThread = pthread_self();
        s.mHolder = 0;
        s.mMainMemory = mainMemory;
        s.mLastClock = HostReadCycles();
        s.mNow = 0;
        s.mStartTime = 0;
        s.mInterruptsSuspended = false;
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
        s.mStarted = true;
    }
    HostAddPollHook(IopPollHandler, nullptr);
    IopModulesStart();
}

void IopStop()
{
    IopState& s = Iop();
    if (!s.mStarted || tCurrentThread)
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
    s.mStarted = false;
}

bool IopIsStarted()
{
    return Iop().mStarted;
}

void IopRaiseInterrupt(int line)
{
    if (ValidLine(line))
    {
        Iop().mPendingInterrupts.fetch_or(uint64_t(1) << line, std::memory_order_relaxed);
    }
}

void IopSetConsoleOutput(IopConsoleFunction function)
{
    Iop().mConsole = function;
}

void IopSetHangLimit(uint32_t milliseconds)
{
    Iop().mHangLimitMs = milliseconds;
}

uint64_t IopHangLimitCycles()
{
    return uint64_t(Iop().mHangLimitMs) * kHostCyclesPerMs;
}

[[noreturn]] void IopReportHang(const char* what)
{
    ReportHang(what);
}

const IopKernel* IopGetKernel()
{
    return &gIopKernel;
}

const IopKernel gIopKernel = {
    sizeof(IopKernel),
    IOP_KERNEL_VERSION,
    KPrintf,
    KCreateThread,
    KDeleteThread,
    KStartThread,
    KExitThread,
    KTerminateThread,
    KGetThreadId,
    KChangeThreadPriority,
    KRotateThreadReadyQueue,
    KSleepThread,
    KWakeupThread,
    KiWakeupThread,
    KDelayThread,
    KGetSystemTime,
    KMicrosecondsToClocks,
    KClocksToMicroseconds,
    KCreateSema,
    KDeleteSema,
    KSignalSema,
    KSignalSema,
    KWaitSema,
    KPollSema,
    KReferSemaCount,
    KCreateEventFlag,
    KDeleteEventFlag,
    KSetEventFlag,
    KSetEventFlag,
    KClearEventFlag,
    KWaitEventFlag,
    KPollEventFlag,
    KCpuSuspendIntr,
    KCpuResumeIntr,
    KRegisterIntrHandler,
    KReleaseIntrHandler,
    KEnableIntr,
    KDisableIntr,
    KAllocHardTimer,
    KFreeHardTimer,
    KSetTimerHandler,
    KSetupHardTimer,
    KStartHardTimer,
    KStopHardTimer,
    KGetTimerCounter,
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
};

// Interrupts and the hardware timers: handlers registered by modules, run by the main thread at delivery points with
// the lock released, since they call the kernel themselves.
//
// What must stay true: a handler runs only while interrupts are not suspended and its line is enabled, and a timer
// counts in the I/O processor's time (IopState::mNow), which never runs backwards.

#include "host/iop/IopInternal.h"

namespace
{
// Gives the value of mNow at which the counter reaches its compare value. With compare 100 and
// prescale 8 that is 800 clocks after mBase, scaled by kIopCyclesPerClock. The operands are
// widened first because a 32-bit compare times 256 would overflow 32 bits.
uint64_t TimerDue(const IopTimerRecord& timer)
{
    return timer.mBase + uint64_t(timer.mCompare) * uint64_t(timer.mPrescale) * kIopCyclesPerClock;
}

// Besides bounding the index into mInterrupts, this keeps the shift that builds a line's pending
// bit within 64 bits.
bool ValidLine(int line)
{
    return line >= 0 && line < kIopInterruptLines;
}

bool ValidPrescale(int prescale)
{
    return prescale == 1 || prescale == 8 || prescale == 16 || prescale == 256;
}

// Ids handed to modules are the array index plus one, so id 1 is mTimers[0] and 0 is never a
// timer. A slot that is not allocated counts as not found, which makes a freed id fail until the
// slot is handed out again.
IopTimerRecord* FindTimer(IopState& s, int id)
{
    if (id < 1 || id > kIopTimerCount || !s.mTimers[id - 1].mAllocated)
    {
        return nullptr;
    }
    return &s.mTimers[id - 1];
}
} // namespace

// Applies the same test as IopDeliverInterrupts but changes nothing. A pending line that is
// disabled or has no handler does not count, and its bit stays set. The loop ends as soon as no
// higher bit is left.
bool IopInterruptDeliverable(IopState& s)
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

// Handlers run with the lock released: they call the kernel themselves.
void IopFireTimers(IopLock& lock)
{
    IopState& s = Iop();
    for (int i = 0; i < kIopTimerCount; ++i)
    {
        // A handler that keeps asking for a tiny period could otherwise keep the delivery point for ever.
        for (int fired = 0; fired < 1000; ++fired)
        {
            IopTimerRecord& timer = s.mTimers[i];
            // A compare value of 0 means the timer never fires, though it may go on counting.
            // Without that test its due time would equal mBase and it would fire over and over.
            if (!timer.mAllocated || !timer.mCounting || !timer.mHandler || timer.mCompare == 0 ||
                TimerDue(timer) > s.mNow)
            {
                break;
            }
            // The new period starts at the moment the old one was due, not at mNow, so late
            // delivery causes no drift. With compare 100, prescale 1 and 350 clocks elapsed, the
            // handler runs for 100, 200 and 300, and the next is due at 400.
            timer.mBase = TimerDue(timer);
            // Handler and argument are copied while the lock is held, since another call may
            // replace them once it is released. The copy also serves to recognise such a
            // replacement afterwards.
            IopTimerHandler handler = timer.mHandler;
            void* common = timer.mCommon;
            IopSetHandlerModule(timer.mOwnerModule);
            lock.unlock();
            uint32_t next = handler(common);
            lock.lock();
            IopSetHandlerModule(0);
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
                // The answer counts from the mBase set before the call, so time spent past the due
                // moment already belongs to the next period.
                timer.mCompare = timer.mSize == 16 ? (next & 0xFFFF) : next;
            }
        }
    }
}

void IopDeliverInterrupts(IopLock& lock)
{
    IopState& s = Iop();
    // Lines are served in ascending order, each at most once per call. A handler that raises its
    // own line or a lower one leaves it pending for the next call.
    for (int line = 0; line < kIopInterruptLines; ++line)
    {
        // Straight to the next pending line: most delivery points find none, or only lines without a handler.
        uint64_t later = s.mPendingInterrupts.load(std::memory_order_relaxed) >> line;
        // This return also protects the bit scan below, whose result is undefined for 0.
        if (!later)
        {
            return;
        }
        line += __builtin_ctzll(later);
        uint64_t bit = uint64_t(1) << line;
        IopInterruptRecord& record = s.mInterrupts[line];
        if (!record.mEnabled || !record.mHandler)
        {
            // The bit is left set, so an interrupt raised too early is delivered once the line has
            // a handler and is enabled.
            continue;
        }
        // Cleared before the handler runs, so that a raise during the handler sets the bit again
        // and is not lost.
        s.mPendingInterrupts.fetch_and(~bit, std::memory_order_relaxed);
        IopInterruptHandler handler = record.mHandler;
        void* argument = record.mArgument;
        IopSetHandlerModule(record.mOwnerModule);
        lock.unlock();
        handler(argument);
        lock.lock();
        IopSetHandlerModule(0);
    }
}

// Takes no lock; the atomic OR is enough to record the line. Raises that arrive before delivery
// merge into one bit and so into one handler run. An invalid line is ignored.
void IopRaiseInterrupt(int line)
{
    if (ValidLine(line))
    {
        Iop().mPendingInterrupts.fetch_or(uint64_t(1) << line, std::memory_order_relaxed);
    }
}

// --- Interrupts ---

int IopKCpuSuspendIntr(int* state)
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

int IopKCpuResumeIntr(int state)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    s.mInterruptsSuspended = state != 0;
    // Enabling interrupts is a delivery point: what became pending or ready meanwhile happens now.
    IopPreempt(lock);
    return 0;
}

// A line holds one handler; a second registration is refused until the first is released.
// Registering does not enable the line, and the mode argument is ignored.
int IopKRegisterIntrHandler(int line, int, IopInterruptHandler handler, void* argument)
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
    // The owner lets IopReleaseKernelObjects clear the line when its module goes, and names the
    // module on whose behalf the handler runs.
    record.mOwnerModule = IopCurrentModule();
    return 0;
}

int IopKReleaseIntrHandler(int line)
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
    // The enable switch and a pending bit are left alone, so a handler registered later on a line
    // still enabled may receive an earlier raise.
    record.mHandler = nullptr;
    record.mArgument = nullptr;
    return 0;
}

int IopKEnableIntr(int line)
{
    if (!ValidLine(line))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    s.mInterrupts[line].mEnabled = true;
    // The line may already be pending, so enabling it gives the kernel a chance to act at once.
    IopPreempt(lock);
    return 0;
}

int IopKDisableIntr(int line, int* wasEnabled)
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
    // Raises are still recorded while the line is disabled.
    s.mInterrupts[line].mEnabled = false;
    return 0;
}

// --- Hardware timers ---

int IopKAllocHardTimer(int source, int size, int prescale)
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
            // Resetting the whole record keeps a former user's handler, compare value and base
            // from reaching the new owner.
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

int IopKFreeHardTimer(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopTimerRecord* timer = FindTimer(s, id);
    if (!timer)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    // A counting timer must be stopped first, and this holds inside its own handler too, where it
    // still counts.
    if (timer->mCounting)
    {
        return IOP_ERROR_BUSY;
    }
    *timer = IopTimerRecord{};
    return 0;
}

// Allowed while the timer counts, and mBase is not moved: a compare value below the count already
// reached makes the timer due at once. For a 16-bit timer only the low half is kept, so 0x12345
// becomes 0x2345.
int IopKSetTimerHandler(int id, uint32_t compare, IopTimerHandler handler, void* common)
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

int IopKSetupHardTimer(int id, int source, int, int prescale)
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
    // The count is derived from the time since mBase and the prescale, so a change while counting
    // would reinterpret the time already passed.
    if (timer->mCounting)
    {
        return IOP_ERROR_BUSY;
    }
    timer->mPrescale = prescale;
    return 0;
}

int IopKStartHardTimer(int id)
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
    // Counting begins at 0 on every start; a count from before a stop is not resumed.
    timer->mBase = s.mNow;
    return 0;
}

int IopKStopHardTimer(int id)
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

uint32_t IopKGetTimerCounter(int id)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopTimerRecord* timer = FindTimer(s, id);
    if (!timer || !timer->mCounting)
    {
        return 0;
    }
    // No counter is stored; the value is worked out from elapsed time and rounded down. At
    // prescale 8, 87 clocks give 10. A 16-bit timer wraps, so a count of 65546 reads as 10.
    uint64_t count = (s.mNow - timer->mBase) / (kIopCyclesPerClock * uint64_t(timer->mPrescale));
    return timer->mSize == 16 ? uint32_t(count & 0xFFFF) : uint32_t(count);
}

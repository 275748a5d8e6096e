/*
 * Queues raised causes in a ring and later calls their handlers in raise order. Raising only
 * records: it adds one queue entry and one to the cause's pending count, and delivery takes both
 * away again. The pending counts therefore add up to the queue's length, which keeps the ring from
 * overflowing. The state is plain globals without locks, so everything must stay on one thread.
 */
#include "host/system/HostInterrupts.h"

namespace
{
constexpr int kCauseCount = 4;
// Raises waiting for delivery: each cause at most kHostIntcPendingLimit times.
constexpr int kQueueSize = kCauseCount * kHostIntcPendingLimit;

struct Handler
{
    int mId;
    HostIntcHandler mHandler;
    void* mContext;
};

struct Cause
{
    Handler mHandlers[kHostIntcHandlersPerCause];
    int mCount;
    bool mEnabled;
    int mPending;
};

Cause gCauses[kCauseCount];
int gNextId = 1;
uint8_t gQueue[kQueueSize];
int gQueueHead = 0;
int gQueueCount = 0;
bool gInterruptsEnabled = true;
bool gDelivering = false;

Cause& Get(HostIntcCause cause)
{
    // The modulo keeps the index inside the table; VblankStart (2) and VblankEnd (3) have slots of
    // their own.
    return gCauses[static_cast<int>(cause) % kCauseCount];
}

// Closes the gaps in place, keeping the order of the other causes: with 2, 3, 2, 3 queued,
// dropping 2 leaves 3, 3. The write position never passes the read position, so no unread entry is
// overwritten.
void DropPending(HostIntcCause cause)
{
    int kept = 0;
    for (int i = 0; i < gQueueCount; ++i)
    {
        uint8_t raised = gQueue[(gQueueHead + i) % kQueueSize];
        if (raised != static_cast<uint8_t>(cause))
        {
            gQueue[(gQueueHead + kept++) % kQueueSize] = raised;
        }
    }
    gQueueCount = kept;
    Get(cause).mPending = 0;
}
} // namespace

int HostAddIntcHandler(HostIntcCause cause, HostIntcHandler handler, void* context)
{
    Cause& c = Get(cause);
    if (handler == nullptr || c.mCount == kHostIntcHandlersPerCause)
    {
        return -1;
    }
    int id = gNextId++;
    if (gNextId <= 0)
    {
        gNextId = 1;
    }
    c.mHandlers[c.mCount++] = {id, handler, context};
    return id;
}

void HostRemoveIntcHandler(HostIntcCause cause, int id)
{
    Cause& c = Get(cause);
    for (int i = 0; i < c.mCount; ++i)
    {
        if (c.mHandlers[i].mId == id)
        {
            for (int j = i + 1; j < c.mCount; ++j)
            {
                c.mHandlers[j - 1] = c.mHandlers[j];
            }
            --c.mCount;
            return;
        }
    }
}

int HostEnableIntc(HostIntcCause cause)
{
    Cause& c = Get(cause);
    if (c.mEnabled)
    {
        return 0;
    }
    c.mEnabled = true;
    return 1;
}

int HostDisableIntc(HostIntcCause cause)
{
    Cause& c = Get(cause);
    if (!c.mEnabled)
    {
        return 0;
    }
    c.mEnabled = false;
    DropPending(cause);
    return 1;
}

void HostRaiseIntc(HostIntcCause cause)
{
    Cause& c = Get(cause);
    if (!c.mEnabled || c.mPending == kHostIntcPendingLimit)
    {
        return;
    }
    ++c.mPending;
    // With the head at 14 and 3 queued, the entry goes to (14 + 3) % 16 = 1.
    gQueue[(gQueueHead + gQueueCount) % kQueueSize] = static_cast<uint8_t>(cause);
    ++gQueueCount;
}

bool HostDisableInterrupts()
{
    bool were = gInterruptsEnabled;
    gInterruptsEnabled = false;
    return were;
}

void HostEnableInterrupts()
{
    gInterruptsEnabled = true;
    HostDeliverInterrupts();
}

void HostDeliverInterrupts()
{
    if (gDelivering)
    {
        return;
    }
    gDelivering = true;
    // A handler may disable interrupts (DI) and leave them so: delivery stops there, as on the console.
    while (gQueueCount > 0 && gInterruptsEnabled)
    {
        uint8_t raised = gQueue[gQueueHead];
        gQueueHead = (gQueueHead + 1) % kQueueSize;
        // The entry leaves the queue before its handlers run, so a handler can raise the same
        // cause again or disable it without upsetting the counts.
        --gQueueCount;
        Cause& c = gCauses[raised % kCauseCount];
        --c.mPending;
        // Handlers may remove themselves or others: each is looked up again by position, and one removed before
        // its turn does not run.
        int ids[kHostIntcHandlersPerCause];
        // The ids are taken before the first call, so a handler added during the round waits for
        // the next raise.
        int count = c.mCount;
        for (int i = 0; i < count; ++i)
        {
            ids[i] = c.mHandlers[i].mId;
        }
        for (int i = 0; i < count; ++i)
        {
            for (int j = 0; j < c.mCount; ++j)
            {
                if (c.mHandlers[j].mId == ids[i])
                {
                    Handler handler = c.mHandlers[j];
                    handler.mHandler(raised, handler.mContext);
                    break;
                }
            }
        }
    }
    gDelivering = false;
}

void HostResetInterrupts()
{
    for (Cause& c : gCauses)
    {
        c = Cause{};
    }
    // gNextId is left alone: numbering continues, so an id from before the reset does not match a
    // handler added after it.
    gQueueHead = 0;
    gQueueCount = 0;
    gInterruptsEnabled = true;
    gDelivering = false;
}

#include "host/system/HostInterrupts.h"

#include "host/system/HostSystem.h"

namespace
{
constexpr int kCauses = 4;
constexpr int kHandlersPerCause = 8;
struct Slot
{
    HostIntcHandler mHandler;
    void* mContext;
};
Slot gHandlers[kCauses][kHandlersPerCause];
bool gEnabled[kCauses];
bool gPending[kCauses];
bool gInterruptsOn = true;
bool gDelivering = false;

uint32_t gTimerMode = 0;
uint64_t gTimerBase = 0;
bool gClockRunning = false;
bool gNtsc = true;
uint64_t gField = 0;
bool gEndRaised = false;

uint64_t FieldCycles()
{
    // 59.94 Hz or 50 Hz.
    return gNtsc ? uint64_t(kHostCyclesPerMs) * 1001 / 60 : uint64_t(kHostCyclesPerMs) * 20;
}
uint64_t LineCycles()
{
    return FieldCycles() / (gNtsc ? 263 : 313);
}

void Deliver()
{
    if (gDelivering || !gInterruptsOn)
    {
        return;
    }
    gDelivering = true;
    for (int cause = 0; cause < kCauses; ++cause)
    {
        if (gPending[cause] && gEnabled[cause])
        {
            gPending[cause] = false;
            for (Slot& slot : gHandlers[cause])
            {
                if (slot.mHandler)
                {
                    slot.mHandler(cause, slot.mContext);
                }
            }
        }
    }
    gDelivering = false;
}

void ClockHook(void*)
{
    uint64_t now = HostReadCycles();
    uint64_t field = now / FieldCycles();
    if (field != gField)
    {
        gField = field;
        gEndRaised = false;
        gTimerBase = field * FieldCycles();
        HostRaiseIntc(HostIntcCause::VblankStart);
    }
    if (!gEndRaised && now - field * FieldCycles() >= 22 * LineCycles())
    {
        gEndRaised = true;
        HostRaiseIntc(HostIntcCause::VblankEnd);
    }
    Deliver();
}
} // namespace

int HostAddIntcHandler(HostIntcCause cause, HostIntcHandler handler, void* context)
{
    for (int i = 0; i < kHandlersPerCause; ++i)
    {
        if (!gHandlers[int(cause)][i].mHandler)
        {
            gHandlers[int(cause)][i] = {handler, context};
            return i + 1;
        }
    }
    return -1;
}

void HostRemoveIntcHandler(HostIntcCause cause, int id)
{
    if (id >= 1 && id <= kHandlersPerCause)
    {
        gHandlers[int(cause)][id - 1] = {};
    }
}

int HostEnableIntc(HostIntcCause cause)
{
    bool was = gEnabled[int(cause)];
    gEnabled[int(cause)] = true;
    return was ? 0 : 1;
}

int HostDisableIntc(HostIntcCause cause)
{
    bool was = gEnabled[int(cause)];
    gEnabled[int(cause)] = false;
    return was ? 1 : 0;
}

void HostRaiseIntc(HostIntcCause cause)
{
    gPending[int(cause)] = true;
}

bool HostDisableInterrupts()
{
    bool was = gInterruptsOn;
    gInterruptsOn = false;
    return was;
}

void HostEnableInterrupts()
{
    gInterruptsOn = true;
    Deliver();
}

void HostWriteTimer0Mode(uint32_t mode)
{
    gTimerMode = mode;
}

void HostWriteTimer0Count(uint32_t count)
{
    gTimerBase = HostReadCycles() - count * LineCycles();
}

uint32_t HostReadTimer0Count()
{
    return uint32_t((HostReadCycles() - gTimerBase) / LineCycles()) & 0xFFFF;
}

void HostStartDisplayClock(bool ntsc)
{
    gNtsc = ntsc;
    gField = HostReadCycles() / FieldCycles();
    gEndRaised = true;
    if (!gClockRunning)
    {
        gClockRunning = HostAddPollHook(ClockHook, nullptr);
    }
}

void HostStopDisplayClock()
{
    if (gClockRunning)
    {
        HostRemovePollHook(ClockHook, nullptr);
        gClockRunning = false;
    }
    for (int cause = 0; cause < kCauses; ++cause)
    {
        gPending[cause] = false;
        gEnabled[cause] = false;
        for (Slot& slot : gHandlers[cause])
        {
            slot = {};
        }
    }
    gInterruptsOn = true;
}

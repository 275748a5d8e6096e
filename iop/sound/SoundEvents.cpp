/*
 * Puts the module's semaphore and handle checks around one shared pair of event lists. Stream and
 * command code queue events here, and FillEvents hands them over with a reply. EventsSetUp has to
 * run first, because a missing semaphore makes the senders drop their events.
 */
#include "iop/sound/SoundEvents.h"

#include "iop/sound/ChorlapState.h"
#include "iop/sound/SoundEventLists.h"

namespace Chorlap
{
namespace
{
// Only handles the main program's tables have are ever queued: a handle out of range is not sent back.
SoundEventLists sLists;

// Back to resource 0 and no voices; a handle outside the table is ignored.
void FreeInstanceRecord(uint32_t instance)
{
    if (IsInstanceHandle(instance))
    {
        gModule.instances[instance] = {0, kNoVoices, kNoVoices};
    }
}
} // namespace

void EventsSetUp()
{
    // Created before the lock is taken, since SemaLock does not wait for a semaphore of -1.
    CreateSemaOnce(gModule.sendSema, "Send");
    SemaLock lock(gModule.sendSema);
    sLists.Clear();
}

void EventsShutDown()
{
    if (gModule.sendSema >= 0)
    {
        Kernel()->DeleteSema(gModule.sendSema);
        // From here on the senders see -1 and return before they touch the lists.
        gModule.sendSema = -1;
    }
    sLists.Clear();
}

void gPS2SendEEResourceUpdate(uint32_t resource, uint32_t flags)
{
    if (gModule.sendSema < 0 || !IsResourceHandle(resource))
    {
        return;
    }
    SemaLock lock(gModule.sendSema);
    if (!sLists.ResourceFlags(resource, flags))
    {
        Kernel()->Printf("Error: gPS2SendEEResourceUpdate: No more room to send feedback to EE!!!!\n");
    }
}

void SendResourceReleased(uint32_t resource)
{
    if (gModule.sendSema < 0 || !IsResourceHandle(resource))
    {
        return;
    }
    SemaLock lock(gModule.sendSema);
    if (!sLists.ResourceReleased(resource))
    {
        Kernel()->Printf("Error: gPS2SendEEResourceUpdate: No more room to send feedback to EE!!!!\n");
    }
}

void gPS2SendEEResourceUsedSPUMemory(uint32_t resource, uint32_t bytes)
{
    if (gModule.sendSema < 0 || !IsResourceHandle(resource))
    {
        return;
    }
    SemaLock lock(gModule.sendSema);
    if (!sLists.ResourceMemory(resource, bytes))
    {
        Kernel()->Printf("Error: gPS2SendEEResourceUsedSPUMemory: No more room to send feedback to EE!!!!\n");
    }
}

void gPS2SendEEInstanceStopped(uint32_t instance, uint32_t resource)
{
    if (gModule.sendSema < 0 || !IsInstanceHandle(instance))
    {
        return;
    }
    SemaLock lock(gModule.sendSema);
    if (!sLists.InstanceStopped(instance, resource))
    {
        Kernel()->Printf("Error: gPS2SendEEInstanceStopped: No more room to send feedback to EE!!!!\n");
        return;
    }
    // The record's voice words are lost here, so a caller must stop the voices before it reports
    // the stop, as Stop in the stream code does.
    FreeInstanceRecord(instance);
}

void SendInstancePosition(uint32_t instance, uint32_t samples)
{
    if (gModule.sendSema < 0 || !IsInstanceHandle(instance))
    {
        return;
    }
    // A full list drops the position without a message; a stream that plays on sends a newer one
    // later.
    SemaLock lock(gModule.sendSema);
    (void)sLists.InstancePosition(instance, samples);
}

void SendInstanceLevel(uint32_t instance, uint32_t level)
{
    if (gModule.sendSema < 0 || !IsInstanceHandle(instance))
    {
        return;
    }
    SemaLock lock(gModule.sendSema);
    (void)sLists.InstanceLevel(instance, level);
}

void gPS2SendEEInstanceDetach(uint32_t instance, uint32_t resource)
{
    if (gModule.sendSema < 0 || !IsInstanceHandle(instance))
    {
        return;
    }
    SemaLock lock(gModule.sendSema);
    if (!sLists.InstanceDetached(instance, resource))
    {
        Kernel()->Printf("Error: gPS2SendEEInstanceDetach: No more room to send feedback to EE!!!!\n");
    }
}

uint32_t RemovePendingStops(uint32_t instance)
{
    if (gModule.sendSema >= 0)
    {
        SemaLock lock(gModule.sendSema);
        sLists.RemovePendingStops(instance);
    }
    // Once a stop has been queued the record is cleared, so the answer is then 0, as it is for a
    // handle out of range.
    return IsInstanceHandle(instance) ? gModule.instances[instance].resource : 0;
}

void FillEvents(uint8_t* reply)
{
    if (gModule.sendSema < 0)
    {
        // Before set-up the reply still needs its terminators, which Fill writes for two empty
        // lists.
        sLists.Clear();
        sLists.Fill(reply);
        return;
    }
    SemaLock lock(gModule.sendSema);
    sLists.Fill(reply);
}
} // namespace Chorlap

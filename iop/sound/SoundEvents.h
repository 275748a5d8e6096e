#pragma once

// The sound module's event operations: each takes SendSema around the event lists (SoundEventLists.h), and those the
// protocol asks for print a message when their list is full. They may be called from any of the module's threads.

#include <stdint.h>

namespace Chorlap
{
// SendSema (once) and both lists empty.
void EventsSetUp();
// SendSema deleted and both lists emptied; events sent afterwards are dropped until the next set-up.
void EventsShutDown();

void gPS2SendEEResourceUpdate(uint32_t resource, uint32_t flags);
// A flags event of type 0: the module has released the resource.
void SendResourceReleased(uint32_t resource);
void gPS2SendEEResourceUsedSPUMemory(uint32_t resource, uint32_t bytes);
// Frees the module's instance record once its event is queued; a full list leaves the record as it was.
void gPS2SendEEInstanceStopped(uint32_t instance, uint32_t resource);
void SendInstancePosition(uint32_t instance, uint32_t samples);
void SendInstanceLevel(uint32_t instance, uint32_t level);
void gPS2SendEEInstanceDetach(uint32_t instance, uint32_t resource);
// Drops the instance's pending stopped and detached events; answers the resource its record names.
uint32_t RemovePendingStops(uint32_t instance);
// Copies both lists behind the reply's header and empties them.
void FillEvents(uint8_t* reply);
} // namespace Chorlap

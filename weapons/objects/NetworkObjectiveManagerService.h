#pragma once

#include "core/world/InstalledService.h"

#include <cstdint>

// The network game's list of objectives as the objectives call it: the authoritative machine publishes an
// objective's health under its index, and the other machines' copies hand it to DestructibleObjectiveInstance::
// SetHealth when it arrives. Online play implements it; while none is installed nothing is published. Main thread
// only.
class NetworkObjectiveManagerService : public InstalledService<NetworkObjectiveManagerService>
{
public:
    virtual ~NetworkObjectiveManagerService() = default;

    virtual void SetObjectiveHealth(int32_t networkIndex, float health) = 0;

protected:
    NetworkObjectiveManagerService() = default;
};

#pragma once

#include "core/world/InstalledService.h"

class Entity;

// The weapons' impact effects as the entities call them. weapons/ implements it (ImpactEffects) and the start-up
// table installs it; callers skip their step while none is. Main thread only.
class ImpactEffectsService : public InstalledService<ImpactEffectsService>
{
public:
    virtual ~ImpactEffectsService() = default;

    // Drops every decal that sticks to the entity.
    virtual void RemoveDecalsOf(Entity* entity) = 0;
    // Records with the owner's sounds the movement and impact sounds of the level's materials (plays nothing). The
    // first-person view calls it for its actor when it starts.
    virtual void RegisterSounds(Entity* owner) = 0;

protected:
    ImpactEffectsService() = default;
};

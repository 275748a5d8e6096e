#pragma once

#include "core/world/InstalledService.h"

class CoreObject;
class Entity;

// The level's trigger manager as the entities call it; the game system holds it (GameSystemService::
// GetTriggerManager). weapons/ implements it (TriggerManager). Main thread only.
class TriggerManagerService : public InstalledService<TriggerManagerService>
{
public:
    virtual ~TriggerManagerService() = default;

    // Adds an entity that entered the level to those the triggers watch.
    virtual void AddNewEntity(Entity* entity) = 0;
    // The triggers and the watched entities name the new object wherever they named the old one (null clears it).
    virtual void ReplaceReference(CoreObject* oldObject, CoreObject* newObject) = 0;

protected:
    TriggerManagerService() = default;
};

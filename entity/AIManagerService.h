#pragma once

#include "core/world/InstalledService.h"

class CoreObject;
class String;
struct AIObjectRef;

// The AI manager as the entities call it: factions by name, and the objects it must re-file or forget. ai/
// implements it (AIManager) and the start-up table installs it; callers skip their step while none is. Main thread
// only.
class AIManagerService : public InstalledService<AIManagerService>
{
public:
    virtual ~AIManagerService() = default;

    // The AI faction of that name, null when there is none. The caller takes its own reference.
    virtual CoreObject* FindFaction(const String& name) = 0;
    // Re-files the object among the faction lists (only for a valid reference).
    virtual void OnObjectFactionChanged(const AIObjectRef& object) = 0;
    // Forgets an AI object that leaves the world.
    virtual void RemoveObject(const AIObjectRef& object) = 0;
    // Every reference the manager keeps to the old object names the new one (null clears it).
    virtual void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) = 0;

protected:
    AIManagerService() = default;
};

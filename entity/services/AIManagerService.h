#pragma once

#include "core/world/InstalledService.h"

#include <cstdint>

class CoreObject;
class Entity;
class String;
class AIDangerArea;
struct AIObjectRef;
struct AIStimulus;
struct Vector3;

// The AI manager as the entities call it: factions by name, the objects it must re-file or forget, and its pool of
// perception stimuli. ai/ implements it (AIManager) and the start-up table installs it; callers skip their step while
// none is. Main thread only.
class AIManagerService : public InstalledService<AIManagerService>
{
public:
    virtual ~AIManagerService() = default;

    // The AI faction of that name, null when there is none. The caller takes its own reference.
    virtual CoreObject* FindFaction(const String& name) = 0;
    // The faction of objects that name none, null where the AI keeps no factions.
    virtual CoreObject* GetDefaultFaction() const { return nullptr; }
    // Whether the first faction counts the second as an enemy (the relation need not be mutual). False where the AI
    // keeps no factions.
    virtual bool IsHostileTo(const CoreObject* faction, const CoreObject* other)
    {
        (void)faction;
        (void)other;
        return false;
    }
    // Re-files the object among the faction lists (only for a valid reference).
    virtual void OnObjectFactionChanged(const AIObjectRef& object) = 0;
    // Forgets an AI object that leaves the world.
    virtual void RemoveObject(const AIObjectRef& object) = 0;
    // Every reference the manager keeps to the old object names the new one (null clears it).
    virtual void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) = 0;
    // A visual stimulus of the pool placed at the position for the source, marked in use: two integer parameters,
    // three flags (AIStimulus), the lifetime (negative: no limit), the strength and the weight. Null when the pool is
    // full.
    virtual AIStimulus* PostStimulusKind1(const Vector3& position, const Vector3& velocity, const AIObjectRef& source,
                                          int32_t first, int32_t second, uint8_t flags, float lifetime, float strength,
                                          float weight) = 0;
    // A hearing stimulus likewise, with its radius and its inner and outer range.
    virtual AIStimulus* PostStimulusKind2(const Vector3& position, const AIObjectRef& source, int32_t first,
                                          int32_t second, uint8_t flags, float lifetime, float radius, float inner,
                                          float outer) = 0;
    // A bullet of the shooter flew along the segment this step: every individual hostile to the shooter within the
    // radius of it counts a near miss. Nothing where the AI does not count them.
    // A charge was armed: an area the individuals flee, at the position, of the radius, for the expiry time. Nothing
    // where the AI keeps no danger areas.
    virtual void CreateDangerArea(const Vector3& position, float radius, float expiry)
    {
        (void)position;
        (void)radius;
        (void)expiry;
    }
    virtual void CountNearMisses(const AIObjectRef& shooter, const Vector3& start, const Vector3& end, float radius)
    {
        (void)shooter;
        (void)start;
        (void)end;
        (void)radius;
    }

    // A new danger area of that name in the manager's list, at the origin with radius 0 and no source, for its maker
    // to place; the maker hands it back through RemoveDangerArea, which takes it out of the list and frees it. Null
    // where the AI keeps no named danger areas.
    virtual AIDangerArea* AddDangerArea(const String& name)
    {
        (void)name;
        return nullptr;
    }
    virtual void RemoveDangerArea(AIDangerArea* area) { (void)area; }
    // The player was hit: the squad of the agent, when its directive mode is 1, goes back to mode 0. Nothing for an
    // agent without a squad, a squad in another mode, or where the AI directs no squads.
    virtual void ResetDirectedSquad(CoreObject* agent) { (void)agent; }
    // A special object (an emplacement, a peek area) leaves the level: no agent or squad keeps a command that names it.
    // Nothing where the AI keeps no commands.
    virtual void ForgetEntity(Entity* entity) { (void)entity; }

protected:
    AIManagerService() = default;
};

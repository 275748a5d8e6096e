#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "entity/services/TriggerManagerService.h"

#include <cstdint>

class CheckpointStream;
class ConvexVolume;
class Entity;
class TriggeredFunction;
struct Sphere;

// The level's triggered functions and the entities that joined the level since the last update. Once per simulation
// step every function is updated in the order of its next due time; the functions are those in the level's object
// database (they register and unregister themselves). The list of new entities lets area triggers notice at once an
// entity that appeared between two looks; the list of action-button presses lets action-button triggers see who
// pressed it in this update. Both lists hold their entities counted and are emptied after every update. One manager
// exists at a time: the game system makes it at its start and deletes it with the game state. Main thread only.
class TriggerManager : public TriggerManagerService
{
public:
    TriggerManager();
    ~TriggerManager() override;

    TriggerManager(const TriggerManager&) = delete;
    TriggerManager& operator=(const TriggerManager&) = delete;

    // The manager alive now, null when there is none.
    static TriggerManager* GetCurrent() { return sCurrent; }

    // Appends the function with a reference; a function registered twice is updated twice.
    void AddFunction(TriggeredFunction* function);
    // The script message queue first forgets the function; then, when registered, the function's first entry is
    // released and the last entry moved into its place.
    void RemoveFunction(TriggeredFunction* function);
    void AddNewEntity(Entity* entity) override;
    // Appends the new entities whose flag word shares a bit with the mask (and, with aliveOnly, that are alive).
    void CollectNewEntities(Array<Entity*>& out, uint32_t mask, bool aliveOnly) const;
    bool HasNewEntities() const { return mNewEntities.GetCount() != 0; }
    // Appends an entity whose action button went down in this update, in the order of the presses.
    void AddActionButtonPress(Entity* entity);
    const Array<Counted<Entity>>& GetPressList() const { return mPresses; }
    // The running game's entity manager answers both (nothing without one); the output is emptied first.
    static void QueryEntities(const ConvexVolume& volume, Array<Entity*>& out, uint32_t mask, bool aliveOnly);
    static void QueryEntitiesForTrigger(const Sphere& sphere, Array<Entity*>& out, uint32_t mask, bool aliveOnly);

    // Updates a snapshot of the functions sorted by due time, then forgets the presses and the new entities.
    void Update(float dt);
    // Only for a triggered function or an entity: every function replaces its references, and the new entities too.
    void ReplaceReference(CoreObject* oldObject, CoreObject* newObject) override;

    // The checkpoint section: the count of functions, then each function's state record in list order.
    void SaveState(CheckpointStream& stream);
    // Reads the section SaveState wrote: the count must be that of the registered functions and each record must name
    // a registered function in list order; anything else fails the stream as corrupt and applies nothing more.
    bool LoadState(CheckpointStream& stream);

    int GetFunctionCount() const { return mFunctions.GetCount(); }
    TriggeredFunction* GetFunction(int index) const { return mFunctions[index].Get(); }
    int GetNewEntityCount() const { return mNewEntities.GetCount(); }

    // Sorts the functions by ascending due time with the pivot rule that fixes the order of equal due times (a
    // generator seeded 0 for each sort).
    static void SortByUpdateDelay(Array<Counted<TriggeredFunction>>& functions);

private:
    inline static TriggerManager* sCurrent = nullptr;

    Array<Counted<TriggeredFunction>> mFunctions;
    Array<Counted<Entity>> mNewEntities;
    Array<Counted<Entity>> mPresses;
};

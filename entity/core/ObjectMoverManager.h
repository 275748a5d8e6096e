#pragma once

#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ObjectManager.h"

class ObjectMover;

// The object database's manager of its movers: besides the class buckets, which hold the references, it keeps the
// movers in the order they were added, and the game system runs them once per simulated frame after the entity
// manager's late pass: Update of every mover, then UpdateWaypoint of every mover, so that a mover can finish its frame
// after all of them have moved. A mover that leaves the database leaves the list, and the mission script lets go of it.
// Main thread only; a mover that adds or removes movers while they run is seen by the count read before each one.
class ObjectMoverManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(ObjectMoverManager)

public:
    ObjectMoverManager();
    ~ObjectMoverManager() override;

    void AddObject(CoreObject* object) override;
    bool RemoveObject(CoreObject* object) override;
    void RemoveAllObjects() override;

    // Runs every mover for the frame's simulated time span.
    void Update(float dt);

    int GetMoverCount() const { return mMovers.GetCount(); }
    ObjectMover* GetMover(int index) const { return mMovers[index]; }

private:
    // Not counted: the buckets hold the references.
    Array<ObjectMover*> mMovers;
};

#pragma once

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectReferenceTracker.h"

// The object model's process-wide state as a test should find and leave it: the current-world record comes back as
// the guard found it; the class registry is empty at both ends (the classes' descriptors stay registered, only the
// registry's tables go); the reference tracker is a fresh, empty one while the guard lives and gone afterwards, as
// the program starts. Declare it before the objects and databases of the test, so that they go first.
class WorldStateGuard
{
public:
    WorldStateGuard() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~WorldStateGuard()
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }
    WorldStateGuard(const WorldStateGuard&) = delete;
    WorldStateGuard& operator=(const WorldStateGuard&) = delete;

private:
    GlobalContext mSaved;
};

#pragma once

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectReferenceTracker.h"
#include "sound/SoundLibrary.h"

// The sound library registered (with the libraries beneath it) for one test, and everything they change put back
// afterwards: the class registry, the reference tracker and the current-world record.
class SoundClassScope
{
public:
    SoundClassScope() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterSound();
    }
    ~SoundClassScope()
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }
    SoundClassScope(const SoundClassScope&) = delete;
    SoundClassScope& operator=(const SoundClassScope&) = delete;

    // A new object of the class after its MsgCreate, with no reference taken.
    template <typename T>
    static T* Create()
    {
        SendCreateCallback create(nullptr);
        return RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, create));
    }

private:
    GlobalContext mSaved;
};

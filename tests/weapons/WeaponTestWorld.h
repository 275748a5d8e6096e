#pragma once

#include "base/containers/Array.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

struct CoreFileMap;

// A registry with the weapons library, a current object database and the recording services; the current world and
// the registry are put back as they were afterwards. Object files written from their text description (the corefile
// tool's) load from a memory device that serves as the resource root.
class WeaponTestWorld : public testing::Test
{
protected:
    WeaponTestWorld();
    ~WeaponTestWorld() override;

    // A new object of the class, created with its attribute defaults, sent MsgCreate and MsgInit and added to the
    // current database.
    template <typename T>
    T* Make(const char* name)
    {
        AddToDatabaseInitCallback callback(mDatabase);
        auto* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
        if (object != nullptr && name != nullptr)
        {
            object->SetName(String(name));
        }
        return object;
    }

    // Writes the description as the object file "<name>.core" of the memory device and loads it into the current
    // database, each object getting its MsgInit as at a level's start; false when the description does not parse or
    // the file does not load.
    // A spoiler may change the file's bytes first, knowing where its parts lie.
    bool LoadDescription(const char* name, const std::string& description,
                         const std::function<void(std::string& bytes, const CoreFileMap& map)>& spoil = nullptr);

    RenderHooksGuard mHooks;
    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    MountTableGuard mMounts;
    PathString mSavedRoot;
    MemoryFileDevice* mDevice = nullptr;
    // What the loads read; a reference each.
    Array<CoreObject*> mLoaded;
};

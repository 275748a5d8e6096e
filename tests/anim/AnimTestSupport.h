#pragma once

#include "anim/statemachine/AnimationSoundTable.h"
#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/Held.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>
#include <string>

// Fixtures shared by the animation tests: the object model's process-wide state put back after a test, the sound
// table emptied, and object files read from memory.

// The current database and the other global-context words as the guard found them, and the class registry and the
// reference tracker empty at both ends.
class AnimObjectStateGuard
{
public:
    AnimObjectStateGuard() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~AnimObjectStateGuard()
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }
    AnimObjectStateGuard(const AnimObjectStateGuard&) = delete;
    AnimObjectStateGuard& operator=(const AnimObjectStateGuard&) = delete;

private:
    GlobalContext mSaved;
};

// The shared sound table empty while the guard lives and again afterwards, its sounds given back.
class AnimationSoundTableGuard
{
public:
    AnimationSoundTableGuard() { AnimationSoundTable::Reset(); }
    ~AnimationSoundTableGuard() { AnimationSoundTable::Reset(); }
    AnimationSoundTableGuard(const AnimationSoundTableGuard&) = delete;
    AnimationSoundTableGuard& operator=(const AnimationSoundTableGuard&) = delete;
};

// A database of the test's own as the current one, and object files read into it from a memory device "mem:".
class AnimObjectFileTest : public ::testing::Test
{
protected:
    AnimObjectFileTest()
    {
        gGlobalContext.mDatabase = mDatabase;
        mDevice = new MemoryFileDevice("mem:");
        EXPECT_TRUE(FileSystem::Mount("mem:", mDevice, false));
    }
    ~AnimObjectFileTest() override
    {
        for (CoreObject* object : mLoaded)
        {
            object->Release();
        }
        mLoaded.Clear(false);
        mDatabase->RemoveAllObjects();
        delete mDatabase;
    }

    // Builds the file and reads it; the objects it made are in mLoaded, in file order.
    bool Load(CoreFileWriter& writer)
    {
        std::string bytes;
        std::string error;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        mDevice->SetFile("test.core", bytes);
        return ReadBinaryFile("mem:test.core", mDatabase, nullptr, &mLoaded, nullptr, nullptr);
    }

    AnimObjectStateGuard mGuard;
    MountTableGuard mMounts;
    ObjectDatabase* mDatabase = new ObjectDatabase();
    MemoryFileDevice* mDevice = nullptr;
    Array<CoreObject*> mLoaded;
};

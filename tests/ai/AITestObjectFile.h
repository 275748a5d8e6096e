#pragma once

#include "base/containers/Array.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

class CoreObject;

// Object files built in the test, read from a memory device into the fixture's database (the current one while the
// test runs), every loaded object initialised.
class AIObjectFileTest : public testing::Test
{
protected:
    AIObjectFileTest();
    ~AIObjectFileTest() override;

    // False when the file is refused; the loaded objects in file order otherwise.
    bool Load(CoreFileWriter& writer);
    // The first loaded object of the class, or null.
    template <typename T>
    T* Find() const
    {
        for (CoreObject* object : mLoaded)
        {
            if (auto* found = RttiCast<T>(object))
            {
                return found;
            }
        }
        return nullptr;
    }

    GlobalContext mSaved;
    MountTableGuard mMounts;
    ObjectDatabase* mDatabase = new ObjectDatabase();
    MemoryFileDevice* mDevice = nullptr;
    Array<CoreObject*> mLoaded;
};

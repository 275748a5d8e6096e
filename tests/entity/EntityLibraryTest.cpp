#include "entity/EntityLibrary.h"

#include "base/containers/String.h"
#include "core/object/ClassRegistry.h"

#include <gtest/gtest.h>

// The entity library stands on every engine library the game's start-up table registered before it existed, so a
// program that registers it alone can make their objects by name.
TEST(EntityLibrary, RegistersTheLibrariesBeneathIt)
{
    RegisterEntity();
    for (const char* name : {"PhysicsWorld", "LinkedStaticMeshResource", "OmniLight", "MuteGroup"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(ClassRegistry::FindClass(String(name)), nullptr);
    }
}

#include "game/GameLibrary.h"

#include "base/containers/String.h"
#include "core/object/ClassRegistry.h"

#include <gtest/gtest.h>

// The game's registration stands on the entity library and everything beneath it, so a program that registers it
// alone can make the engine's objects by name as well as its own.
TEST(GameLibrary, RegistersTheLibrariesBeneathIt)
{
    RegisterGameClasses();
    for (const char* name : {"PhysicsWorld", "EntityManager", "GameSystem", "DeadObject"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(ClassRegistry::FindClass(String(name)), nullptr);
    }
}

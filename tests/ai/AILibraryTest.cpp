#include "ai/AILibrary.h"

#include "base/containers/String.h"
#include "core/object/ClassRegistry.h"

#include <gtest/gtest.h>

// The AI stands on the weapons and everything beneath them, so a program that registers it alone can make their
// objects by name; a second call registers nothing twice.
TEST(AILibrary, RegistersTheLibrariesBeneathIt)
{
    RegisterAI();
    RegisterAI();
    for (const char* name : {"WeaponResource", "Pickup", "PhysicsWorld", "OmniLight"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(ClassRegistry::FindClass(String(name)), nullptr);
    }
}

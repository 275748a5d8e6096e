/*
 * Checks that a light created by class name in a new object database joins that database's
 * lighting manager and has its default attributes applied. The test starts from an emptied class
 * registry and reference tracker, registers the lighting classes, and only then creates the
 * database, whose manager it looks up by class descriptor. The database is deleted while the
 * registry still exists; after that the guards put the earlier state back.
 */
#include "lighting/LightingLibrary.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "lighting/Light.h"
#include "tests/lighting/LightingHooksGuard.h"
#include "tests/lighting/LightingTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Leaves the class registry, the reference tracker and the current world as the test found them.
class RegistryStateGuard
{
public:
    RegistryStateGuard() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~RegistryStateGuard()
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }
    RegistryStateGuard(const RegistryStateGuard&) = delete;
    RegistryStateGuard& operator=(const RegistryStateGuard&) = delete;

private:
    GlobalContext mSaved;
};

} // namespace

using LightingRegistration = LightingTest;

TEST_F(LightingRegistration, ALightMadeByNameJoinsItsDatabasesManagerWithItsDefaults)
{
    // Declared before the hooks guard so that it is destroyed after it: the hooks are put back
    // first, then the registry goes and the saved world returns.
    RegistryStateGuard guard;
    LightingHooksGuard hooks;
    RegisterLighting();
    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    auto* manager =
        static_cast<LightingManager*>(database->FindManagerOfClass(&LightingManager::StaticClassDescriptor));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetMaxProjectors(), 4);

    AddToDatabaseInitCallback callback(database);
    auto* light = RttiCast<OmniLight>(ClassRegistry::CreateObjectByName(String("OmniLight"), callback));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetManager(), manager);
    EXPECT_TRUE(manager->ContainsObject(light));
    EXPECT_EQ(light->GetFalloffType(), kFalloffSquare);
    EXPECT_FLOAT_EQ(light->GetRange(), 12.0f); // computed when the attributes were applied
    delete database;
}

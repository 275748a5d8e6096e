/*
 * Checks that RegisterCore puts the object manager and the resource manager at the head of the
 * registry's manager list, in that order, and that five base classes can then be found by name.
 */
#include "core/streaming/CoreRegistration.h"

#include "core/CoreLibrary.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/streaming/Resource.h"
#include "tests/core/CoreTestSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST(CoreRegistrationTest, RegistersTheManagersThenTheBaseClassesByName)
{
    WorldStateGuard world;
    RegisterCore();

    const Array<ClassDescriptor*>& managers = ClassRegistry::GetInstance().GetManagerClasses();
    // Fatal, since the next two checks index the array. Further managers behind these two are
    // accepted.
    ASSERT_GE(managers.GetCount(), 2);
    EXPECT_EQ(managers[0], &ObjectManager::StaticClassDescriptor);
    EXPECT_EQ(managers[1], &ResourceManager::StaticClassDescriptor);
    for (const char* name : {"RuntimeTypeInfoObject", "SerializableObject", "CoreObject", "BaseResource", "Resource"})
    {
        SCOPED_TRACE(name);
        ClassDescriptor* found = ClassRegistry::FindClass(String(name));
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->GetName().GetText(), name);
    }
}

} // namespace

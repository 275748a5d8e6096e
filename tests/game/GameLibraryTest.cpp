#include "game/GameLibrary.h"

#include "base/containers/RttiNode.h"
#include "base/containers/String.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "game/GameSystemClasses.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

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

// Every class the program registers by name is made by name, as an object of exactly that class, unless its type
// record says it is abstract, when nothing is made. The game's own classes are among them; those of the game's list
// that later work builds are named, and none of them is registered.
TEST_F(LumpWorld, EveryRegisteredClassIsMadeByNameOrIsAbstract)
{
    Array<ClassDescriptor*> classes;
    ASSERT_TRUE(ClassRegistry::GetClassesDerivedFrom(&CoreObject::StaticClassDescriptor, classes));
    std::set<std::string> names;
    for (ClassDescriptor* descriptor : classes)
    {
        const std::string name = descriptor->GetName().GetText();
        SCOPED_TRACE(name);
        names.insert(name);
        SendCreateCallback create(mDatabase);
        Counted<CoreObject> object(ClassRegistry::CreateObjectByName(descriptor->GetName(), create));
        if (descriptor->GetRttiNode()->IsAbstract())
        {
            EXPECT_EQ(object, nullptr);
        }
        else
        {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassDescriptor(), descriptor);
        }
    }
    for (const char* own : {"GameSystem", "ScriptInterface", "GamePlayInfo", "DeadObject", "DrovMarkScript"})
    {
        EXPECT_EQ(names.count(own), 1u) << own;
    }
    Array<const char*> unbuilt;
    GetUnbuiltGameSystemClasses(unbuilt);
    EXPECT_GT(unbuilt.GetCount(), 0);
    for (const char* name : unbuilt)
    {
        EXPECT_EQ(ClassRegistry::FindClass(String(name)), nullptr) << name;
    }
}

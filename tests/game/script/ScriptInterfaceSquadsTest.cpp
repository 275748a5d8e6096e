/*
 * Creates squads by resource name through the application's CreateSquad, using small local classes
 * for the squad and its resource. The fixture registers these classes, starts the game and adds
 * one proper squad resource and one of the wrong class. CreateSquad finds the resource, has it
 * make a squad, names the squad and passes the formation to a replaceable function, which here
 * stores it in the squad for the test to read.
 */
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/Resource.h"
#include "game/script/ScriptInterface.h"
#include "tests/game/PlayersTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Stand-ins of the AI library's squad classes, known to the game only by their class names. They live in a namespace
// of their own so that the library's classes of the same names never meet them.
namespace squadstandins
{
class AISquad : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AISquad)

public:
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    String mName;
    String mFormation;
};

DROVMARK_DEFINE_CLASS(AISquad, CoreObject) {}

class AISquadResource : public Resource
{
    DROVMARK_DECLARE_CLASS(AISquadResource)

public:
    // The database argument is ignored and the new squad is simply returned, so nothing here adds
    // it to the level.
    CoreObject* CreateInstance(ObjectDatabase*, bool) override { return new AISquad(); }
    uint32_t GetMemorySize() override { return sizeof(*this); }
};

DROVMARK_DEFINE_CLASS(AISquadResource, Resource) {}

// A resource of another class with a squad's name.
class NotASquadResource : public Resource
{
    DROVMARK_DECLARE_CLASS(NotASquadResource)

public:
    // This makes a real squad too, so when CreateSquad answers null for such a resource, the cause
    // is the resource's class and not a failed creation.
    CoreObject* CreateInstance(ObjectDatabase*, bool) override { return new AISquad(); }
    uint32_t GetMemorySize() override { return sizeof(*this); }
};

DROVMARK_DEFINE_CLASS(NotASquadResource, Resource) {}
} // namespace squadstandins

namespace
{
using squadstandins::AISquad;

void SetFormation(CoreObject* squad, const String& formation)
{
    // The hook receives only a CoreObject. The unchecked cast holds because both resource classes
    // here create nothing but AISquad objects.
    static_cast<AISquad*>(squad)->mFormation = formation;
}

class SquadsTest : public PlayersTestSupport::PlayersTest
{
protected:
    void SetUp() override
    {
        // The registry has to know the classes before AddResource creates objects from their
        // descriptors.
        ClassRegistry::RegisterClass(&squadstandins::AISquad::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&squadstandins::AISquadResource::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&squadstandins::NotASquadResource::StaticClassDescriptor);
        StartGame();
        AddResource(&squadstandins::AISquadResource::StaticClassDescriptor, "Patrol");
        AddResource(&squadstandins::NotASquadResource::StaticClassDescriptor, "Impostor");
    }

    void AddResource(ClassDescriptor* descriptor, const char* name)
    {
        AddToDatabaseInitCallback callback(mApplication->GetWorldDatabase());
        (void)ClassRegistry::CreateObject(descriptor, callback)->SetName(String(name));
    }

    Counted<AISquad> Create(const char* name, const char* resource, const char* formation)
    {
        // The result is held by a Counted from the start, and a null answer passes through as an
        // empty one for the tests to check.
        return Counted<AISquad>(
            static_cast<AISquad*>(mApplication->CreateSquad(String(name), String(resource), String(formation))));
    }
};

TEST_F(SquadsTest, ASquadOfALoadedSquadResourceIsMadeOutsideTheLevelAndNamed)
{
    const ScriptInterface::SquadFormationFunction previous = ScriptInterface::SetSquadFormationFunction(&SetFormation);
    Counted<AISquad> named = Create("Reds", "Patrol", "Wedge");
    ASSERT_NE(named.Get(), nullptr);
    EXPECT_STREQ(named->GetName().GetText(), "Reds");
    EXPECT_STREQ(named->mFormation.GetText(), "Wedge");
    // The level's database must not find the squad by its name, although the caller holds it.
    EXPECT_EQ(
        mApplication->GetWorldDatabase()->FindObject(&AISquad::StaticClassDescriptor, String("Reds"), String(), false),
        nullptr);

    // Unnamed squads take the code words in turn, after whatever came before them.
    const std::vector<std::string> words = {"Alpha",  "Bravo",   "Charlie", "Delta",  "Echo",   "Foxtrot", "Golf",
                                            "Hotel",  "India",   "Juliett", "Kilo",   "Lima",   "Mike",    "November",
                                            "Oscar",  "Papa",    "Quebec",  "Romeo",  "Sierra", "Tango",   "Uniform",
                                            "Victor", "Whiskey", "X-ray",   "Yankee", "Zulu"};
    // The naming position outlives a single squad, so the test cannot expect "Alpha" here. It
    // finds the first squad's word in the list and expects the second to have the next one.
    Counted<AISquad> first = Create("", "Patrol", "");
    Counted<AISquad> second = Create("", "Patrol", "");
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_NE(second.Get(), nullptr);
    const auto at = std::find(words.begin(), words.end(), std::string(first->GetName().GetText()));
    ASSERT_NE(at, words.end()) << first->GetName().GetText();
    // The modulo closes the circle: after "Zulu" at index 25 comes (25 + 1) % 26 = 0, which is
    // "Alpha".
    EXPECT_EQ(second->GetName().GetText(), words[size_t(at - words.begin() + 1) % words.size()]);
    (void)ScriptInterface::SetSquadFormationFunction(previous);
}

TEST_F(SquadsTest, NoSquadForAMissingResourceOrOneOfAnotherClass)
{
    const char* names[] = {"Nobody", "Impostor", ""};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Create("", name, "").Get(), nullptr);
    }
}

} // namespace

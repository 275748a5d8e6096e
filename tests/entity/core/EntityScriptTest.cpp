/*
 * Runs small script functions against one entity and compares what they return with the state seen
 * from C++. A test loads its source first, which also publishes the entity, then calls the loaded
 * functions by name and checks the flags, the recorded service calls or the mover.
 */
#include "entity/core/Entity.h"

#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "entity/core/EntityFlags.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A level script with the entity published as "bob", its methods called as a level script calls them.
class EntityScript : public EntityWorld
{
protected:
    void Load(const std::string& source)
    {
        // The source can load before bob exists, since its functions look the global up when they
        // are called.
        ASSERT_TRUE(LoadScriptSource(mScript.GetContext(), source));
        mScript.SetGlobalObject(String("bob"), mBob);
    }

    std::string Call(const char* function)
    {
        // Starts null so that a call without a text result gives "(nil)"; building a std::string
        // from a null pointer would be undefined.
        const char* text = nullptr;
        EXPECT_TRUE(mScript.GetContext().CallFunctionWithResult(function, 's', &text))
            << function << ": " << mScript.GetContext().GetLastError().GetText();
        return text != nullptr ? text : "(nil)";
    }

    TestEntity* mBob = MakeEntity("Bob");
    CoreScript mScript;
};

// The answer has one letter per query, in the order player, UCF, Draskari: "yyn" is a UCF player.
const char* const kQueries = R"(
function yes(v) if v then return "y" else return "n" end end
function ask() return yes(bob:IsPlayer()) .. yes(bob:IsUCF()) .. yes(bob:IsDraskari()) end
)";

} // namespace

TEST_F(EntityScript, TheFlagQueriesReadTheFlagWord)
{
    Load(kQueries);
    const struct
    {
        uint32_t mFlags;
        const char* mAnswers;
    } cases[] = {
        {0, "nnn"},
        {kEntityPlayer | kEntityUCF, "yyn"},
        {kEntityDraskari | kEntityAI, "nny"},
        // Enemy of all is neither faction.
        {kEntityEnemy, "nnn"},
        // The player bit alone, whatever the rest of the kind.
        {kEntityPlayer | kEntityRemote, "ynn"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mAnswers);
        mBob->SetFlags(c.mFlags);
        EXPECT_EQ(Call("ask"), c.mAnswers);
    }
}

TEST_F(EntityScript, SetFactionChangesOnlyTheFactionAndTellsTheAIOnce)
{
    Load(std::string(kQueries) + R"(
        function draskari() bob:SetFaction("Draskari Player Object") return ask() end
        function again() bob:SetFaction("DRASKARI") return ask() end
    )");
    // Starting as UCF with the AI bit lets the later compare show both halves: the old faction bit
    // goes, the AI bit stays.
    mBob->SetFlags(kEntityAI | kEntityUCF);
    mServices.mTranscript.Clear();
    EXPECT_EQ(Call("draskari"), "nny");
    EXPECT_EQ(mBob->GetFlags(), kEntityAI | kEntityDraskari);
    EXPECT_EQ(mServices.mTranscript.GetLines(),
              (std::vector<std::string>{"AIManager.FindFaction Draskari", "AIManager.OnObjectFactionChanged null"}));
    mServices.mTranscript.Clear();
    // Another spelling of the faction already held changes nothing, so no service hears of it.
    EXPECT_EQ(Call("again"), "nny");
    EXPECT_TRUE(mServices.mTranscript.GetLines().empty());
}

TEST_F(EntityScript, DieKillsAndGetMoverAnswersTheMover)
{
    Load(R"(
        function die() bob:Die() return "done" end
        function mover()
            local m = bob:GetMover()
            if m == nil then return "none" elseif m[0] == legs[0] then return "legs" end
            return "another"
        end
    )");
    // Without a mover the script returns before it reads legs, which is not set yet.
    EXPECT_EQ(Call("mover"), "none");
    AddToDatabaseInitCallback callback(mDatabase);
    auto* mover = RttiCast<TestMover>(ClassRegistry::CreateObject(&TestMover::StaticClassDescriptor, callback));
    mScript.SetGlobalObject(String("legs"), mover);
    mBob->SetMover(mover);
    EXPECT_EQ(Call("mover"), "legs");
    EXPECT_EQ(Call("die"), "done");
    EXPECT_FALSE(mBob->IsAlive());
    EXPECT_TRUE(mBob->IsRemovable());
}

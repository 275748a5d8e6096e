/*
 * Tests the script-facing application object on its own, without starting a level, partly by
 * direct calls and partly through short Lua scripts that see it as the global "game". Further
 * tests compare the class registry with the list of classes reported as unbuilt, and the
 * registered script methods with a table of names and signatures. The fixture provides the object
 * database and restores the random seed and application version, which are global and would
 * otherwise carry over into later tests.
 */
#include "game/script/ScriptInterface.h"

#include "base/math/Random.h"
#include "base/system/ApplicationVersion.h"
#include "core/object/ClassDescriptor.h"
#include "core/script/CoreScript.h"
#include "game/GameSystemClasses.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/DrovMarkScript.h"
#include "game/system/LumpLoader.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
class ScriptInterfaceTest : public LumpWorld
{
protected:
    ~ScriptInterfaceTest() override
    {
        SetRandomSeed(0);
        gApplicationVersion = ApplicationVersion();
    }

    // Calls a method through a script, as level scripts do, with the interface published as "game".
    std::string Run(const std::string& body)
    {
        // Each call gets a fresh script, so Lua globals do not survive from one Run to the next.
        // What persists is the state inside mInterface.
        CoreScript script;
        EXPECT_TRUE(LoadScriptSource(script.GetContext(), "function run() " + body + " end"));
        // Setting the global after loading is early enough, because the function body looks up
        // "game" only when it runs.
        script.SetGlobalObject(String("game"), mInterface.Get());
        const char* text = nullptr;
        EXPECT_TRUE(script.GetContext().CallFunctionWithResult("run", 's', &text))
            << script.GetContext().GetLastError().GetText();
        // The text is copied into the returned string before the script is destroyed, so the
        // result does not depend on the script's memory. A null result becomes "(nil)", which none
        // of the expected texts match.
        return text != nullptr ? text : "(nil)";
    }

    Counted<ScriptInterface> mInterface{new ScriptInterface()};
};

// The level scripts trace into the result text; the other two texts are kept apart, and the objective text's
// argument is not used.
TEST_F(ScriptInterfaceTest, TheFreeTextsKeepWhatScriptsSet)
{
    // The setter replaces the text; it is the script that appends, by joining the old text and the
    // new piece before setting it again. That is why both "M:" entries appear in the result.
    EXPECT_EQ(Run("game:SetResultText('M:OnIntro;') "
                  "game:SetResultText(game:GetResultText() .. 'M:OnLoad;') "
                  "game:SetBriefingText('b') game:SetObjectiveText('o') "
                  "return game:GetResultText() .. '|' .. game:GetBriefingText() .. '|' .. game:GetObjectiveText('x')"),
              "M:OnIntro;M:OnLoad;|b|o");
}

// Random's count comes from scripts: 0 or below would divide by zero, and answers 0 instead.
TEST_F(ScriptInterfaceTest, RandomStaysBelowItsCountAndAnswersZeroWithoutOne)
{
    // A fixed seed makes the 200 draws the same in each run, so a failure can be repeated.
    SetRandomSeed(45);
    for (int i = 0; i < 200; ++i)
    {
        int32_t value = mInterface->Random(7);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 7);
    }
    EXPECT_EQ(mInterface->Random(0), 0);
    EXPECT_EQ(mInterface->Random(-3), 0);
    // Run fetches a string, so the script joins the number to an empty string to convert it.
    EXPECT_EQ(Run("return '' .. game:Random(0)"), "0");
}

TEST_F(ScriptInterfaceTest, ConstantQueriesAnswerAsTheGameExpects)
{
    // Each answer becomes one letter, in call order: the first three queries are true and
    // IsPlaying is false. CheckSpawnPosition is true even with nil passed for its second argument.
    EXPECT_EQ(Run("local function b(v) if v then return 'y' else return 'n' end end "
                  "return b(game:IsCDBuild()) .. b(game:IsNetGame()) .. b(game:CheckSpawnPosition('any', nil)) .. "
                  "b(game:IsPlaying())"),
              "yyyn");
    // If either script existed, the function would end without returning "none" and the comparison
    // would fail.
    EXPECT_EQ(Run("if game:GetGameModeScript() == nil and game:GetMissionScript() == nil then return 'none' end"),
              "none");
}

TEST_F(ScriptInterfaceTest, PreStreamKeepsEachObjectOnce)
{
    Counted<GamePlayInfo> object(new GamePlayInfo());
    mInterface->PreStreamObject(object.Get());
    mInterface->PreStreamObject(object.Get());
    mInterface->PreStreamObject(nullptr);
    // Three calls leave one entry: the repeated object and the null are both ignored.
    EXPECT_EQ(mInterface->GetPrestreamObjects().GetCount(), 1);
}

TEST_F(ScriptInterfaceTest, RegionIsZeroForTheStandardEditions)
{
    // With edition 1 the answer is 0 whatever the region. With edition 2 it is the region itself,
    // so {2, 2, 2} answers 2 and {0, 2, 0} answers 0.
    const struct
    {
        int32_t mRegion;
        int32_t mEdition;
        int32_t mAnswer;
    } cases[] = {{1, 1, 0}, {2, 1, 0}, {1, 2, 1}, {2, 2, 2}, {0, 2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mRegion << " " << c.mEdition);
        gApplicationVersion.mRegion = c.mRegion;
        gApplicationVersion.mEdition = c.mEdition;
        EXPECT_EQ(mInterface->GetRegion(), c.mAnswer);
    }
}

TEST_F(ScriptInterfaceTest, FlagsAreNoneUntilTheLevelHasThem)
{
    EXPECT_EQ(mInterface->GetFlagCount(), 0);
    EXPECT_EQ(mInterface->GetFlag(0), nullptr);
    EXPECT_EQ(mInterface->GetFlag(-1), nullptr);
}

// The class is compared ignoring case, and only objects of exactly that class go.
TEST_F(ScriptInterfaceTest, MapObjectsAreRemovedByClassIgnoringCaseOrByName)
{
    SetLump("Entity", "Two", ScriptLump(2, "x = 1"));
    // This array keeps its own references to the two loaded objects, so the searches below show
    // that they left the database and not merely that they were destroyed.
    Array<Counted<CoreObject>> objects;
    LoadLumpObjects(String("Entity"), String("Two"), false, 0, nullptr, &objects, nullptr, 0.0f, 0.0f);
    ASSERT_EQ(objects.GetCount(), 2);
    Counted<GamePlayInfo> other(new GamePlayInfo());
    mDatabase->AddObject(other.Get());
    // Removal by name goes first and must take Script0 alone, which leaves Script1 for the removal
    // by class to find.
    mInterface->RemoveMapObjectByName(String("Script0"));
    EXPECT_EQ(mDatabase->FindObject(&CoreObject::StaticClassDescriptor, String("Script0"), String(), true), nullptr);
    EXPECT_NE(mDatabase->FindObject(&CoreObject::StaticClassDescriptor, String("Script1"), String(), true), nullptr);
    mInterface->RemoveMapObjectByName(String("Nobody"));
    mInterface->RemoveMapObjectsByType(String("drovmarkscript"));
    EXPECT_EQ(mDatabase->FindFirstObjectOfClass(&DrovMarkScript::StaticClassDescriptor), nullptr);
    // The GamePlayInfo object is the control: it shows that the removal by class did not simply
    // empty the database.
    EXPECT_NE(mDatabase->FindFirstObjectOfClass(&GamePlayInfo::StaticClassDescriptor), nullptr);
}

// Every class of the list that the program has is made by name; the others are named as not built yet.
TEST_F(ScriptInterfaceTest, TheClassListRegistersWhatExistsAndNamesTheRest)
{
    Array<const char*> unbuilt;
    GetUnbuiltGameSystemClasses(unbuilt);
    std::set<std::string> missing(unbuilt.begin(), unbuilt.end());
    EXPECT_EQ(missing.count("ScriptInterface"), 0u);
    EXPECT_EQ(missing.count("FactionStatistics"), 0u);
    EXPECT_EQ(missing.count("PeekAreaInstance"), 0u);
    // A count of 1 in a set means the name is present. The three names before it must be absent,
    // as their classes exist.
    EXPECT_EQ(missing.count("RemoteHumanoidActorMover"), 1u);
    for (const char* name :
         {"GameSystem", "ScriptInterface", "GamePlayInfo", "EntityManager", "DeadObject", "DrovMarkScript",
          "ObjectMover", "ObjectMoverManager", "ActorMover", "HumanoidActorMover", "PlayerMover"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(ClassRegistry::FindClass(String(name)), nullptr);
    }
    // The check also runs the other way: a class reported as unbuilt must not be found in the
    // registry, so a name left in the list after its class is registered fails here.
    for (const char* name : unbuilt)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ClassRegistry::FindClass(String(name)), nullptr);
    }
    // This holds only when exactly one name is unbuilt, since 157 - 1 = 156. Together with the
    // check above, that one is RemoteHumanoidActorMover. Registering it, or adding another unbuilt
    // class, means changing these numbers.
    EXPECT_EQ(157 - unbuilt.GetCount(), 156);
}
} // namespace

namespace
{
// The game's method table: each method's name, argument signature and result signature, in registration order.
struct MethodRow
{
    const char* mName;
    // One letter for each argument: s is a string, i an integer, f a float, b a boolean and o an
    // object, with a required class in braces. FireProjectile's "so{Actor}sffff" therefore takes a
    // string, an Actor, a string and four floats.
    const char* mArguments;
    // The same letters describe the result; an empty text means that the method returns nothing.
    const char* mResult;
};

// A method added, removed or given another signature needs the same change here. The order of the
// rows is not checked, because the test sorts both sides.
const MethodRow kMethodTable[] = {
    {"LoadEntity", "s", ""},
    {"CheckSpawnPosition", "sb", "b"},
    {"CreatePlayer", "issss", "o"},
    {"CreateActor", "sssssss", "o"},
    {"CreateSquad", "sss", "o"},
    {"CreateSplineMover", "s", "o"},
    {"CreateWheeledVehicleSplineMover", "s", "o"},
    {"CacheActor", "s", ""},
    {"CacheWeapon", "s", ""},
    {"PlayMovie", "s", ""},
    {"PlayMovieNormalAspect", "s", ""},
    {"ShowTutorial", "if", ""},
    {"PlaySound", "sss", ""},
    {"StartStream", "sb", ""},
    {"StopStream", "", ""},
    {"FadeStreamTo", "sbf", ""},
    {"PlayAmbientSound", "sf", ""},
    {"PlayRadioMessage", "s", ""},
    {"SetFading", "s", ""},
    {"FireProjectileAtPlayer", "so{Actor}ffff", ""},
    {"FireProjectile", "so{Actor}sffff", ""},
    {"AddCameraShake", "ff", ""},
    {"AddBuddyToPlayer", "o{ThirdPersonHumanoidActor}o{ThirdPersonHumanoidActor}", ""},
    {"AddNotification", "o{ThirdPersonHumanoidActor}sfff", ""},
    {"Teleport", "o{Actor}s", ""},
    {"FindRandomSpawnPoint", "bb", "s"},
    {"FindNextFreeSpawnPoint", "bb", "s"},
    {"AddObjective", "iss", ""},
    {"RemoveObjective", "s", ""},
    {"SetObjectiveFailed", "s", ""},
    {"SetObjectiveSucceeded", "s", ""},
    {"GetNumObjectives", "", "i"},
    {"GetObjectiveIndex", "s", "i"},
    {"IsObjectivePrimary", "i", "b"},
    {"GetObjectiveDescription", "i", "s"},
    {"GetObjectiveState", "i", "i"},
    {"RemoveMapObjectsByType", "s", ""},
    {"RemoveMapObjectByName", "s", ""},
    {"GetFlagCount", "", "i"},
    {"GetFlag", "i", "o"},
    {"AddRemoteView", "o{ThirdPersonHumanoidActor}siiii", ""},
    {"RemoveRemoteView", "o{ThirdPersonHumanoidActor}s", ""},
    {"RemoveAllRemoteViews", "o{ThirdPersonHumanoidActor}", ""},
    {"GetGameModeScript", "", "o"},
    {"GetMissionScript", "", "o"},
    {"CopyMissionScriptGlobalToGameModeScript", "s", ""},
    {"PreStream", "o", ""},
    {"IsAuthorative", "", "b"},
    {"IsPlaying", "", "b"},
    {"SendEvent", "ss", ""},
    {"NeedLipSync", "sb", ""},
    {"GetTime", "", "f"},
    {"GetGameTime", "", "f"},
    {"IsCDBuild", "", "b"},
    {"SetObjectiveText", "s", ""},
    {"GetObjectiveText", "s", "s"},
    {"SetBriefingText", "s", ""},
    {"GetBriefingText", "", "s"},
    {"SetResultText", "s", ""},
    {"GetResultText", "", "s"},
    {"IsShowfloor", "", "b"},
    {"IsNetGame", "", "b"},
    {"RegisterMemoryCardFileDevices", "", ""},
    {"UnregisterMemoryCardFileDevices", "", ""},
    {"GetTVRSDNS", "", "s"},
    {"GetTVRSPort", "", "i"},
    {"Random", "i", "i"},
    {"GetRegion", "", "i"},
};

// The application object's own methods are the 68 rows of the game's method table, with its signatures (the class
// keeps its methods sorted by name).
TEST(ScriptInterfaceMethods, TheOwnMethodsAreTheRowsOfTheTable)
{
    // The class has to be registered before its descriptor's method list is read below.
    ScriptInterface::EnsureClassRegistered();
    // ScriptInterface's method list also contains those of GameSystem, so the base names are
    // collected first and skipped below. The match is by name alone: a table method that
    // GameSystem also had would be skipped and then missed in the comparison.
    std::set<std::string> inherited;
    for (const ScriptMethodRecord& method : GameSystem::StaticClassDescriptor.GetScriptMethods())
    {
        inherited.insert(method.mName);
    }
    std::vector<std::string> registered;
    for (const ScriptMethodRecord& method : ScriptInterface::StaticClassDescriptor.GetScriptMethods())
    {
        if (inherited.count(method.mName) == 0)
        {
            // Name and both signatures are joined into one text, such as "GetFlag(i)o" or
            // "StopStream()", so a difference in any of them shows up as a mismatch.
            registered.push_back(std::string(method.mName) + "(" + method.mArgumentSignature + ")" +
                                 method.mResultSignature);
        }
    }
    std::vector<std::string> table;
    for (const MethodRow& row : kMethodTable)
    {
        table.push_back(std::string(row.mName) + "(" + row.mArguments + ")" + row.mResult);
    }
    EXPECT_EQ(table.size(), 68u);
    // Both lists are sorted the same way because the table is in registration order and the
    // class's list is not. They stay vectors, so a duplicate on one side also counts as a
    // difference.
    std::sort(table.begin(), table.end());
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(registered, table);
}
} // namespace

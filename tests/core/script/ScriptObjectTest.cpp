/*
 * Checks the binding between engine objects and Lua from both sides: scripts call C++ methods
 * through object tables, and C++ calls script functions with objects as arguments and results. A
 * fixture supplies a temporary object database, one script and two objects of different classes.
 * Most tests load Lua source into that script, run its functions by name and compare a text
 * summary of what they saw. Refused calls are recognised by the error text left in the script's
 * context. Later tests cover objects created and destroyed by a script, the script's own name and
 * source, and a script acting on itself while it runs.
 */
#include "core/script/ScriptObject.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/LiveObjectSet.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "tests/core/script/ScriptTestClasses.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <string>

namespace
{
// The script is declared before the two objects, so C++ destroys it after them. TearDown runs
// before any of these members goes, so the database is already deleted by then.
class ScriptObjectFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ClassRegistry::Destroy();
        ClassRegistry::RegisterClass(&ScriptProbe::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&ScriptOther::StaticClassDescriptor);
        // Saved before the database pointer is replaced, so that TearDown can put the earlier
        // context back.
        mSaved = gGlobalContext;
        mDatabase = new ObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
    }

    void TearDown() override
    {
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ClassRegistry::Destroy();
    }

    // Loads the script into the script object and publishes the probe as "probe" and the other object as "other".
    void Load(const std::string& source)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The scripts name
        // probe and other only inside functions, where Lua looks a global up at call time, so
        // publishing them after the load is early enough.
        ASSERT_TRUE(LoadScriptSource(mScript.GetContext(), source));
        mScript.SetGlobalObject("probe", &mProbe);
        mScript.SetGlobalObject("other", &mOther);
    }

    std::string Text(const char* function)
    {
        // Starting from null lets a missing result show as "(nil)". The text is copied into a
        // std::string, so it outlives whatever the next call does to the Lua string.
        const char* text = nullptr;
        EXPECT_TRUE(mScript.GetContext().CallFunctionWithResult(function, 's', &text))
            << function << ": " << mScript.GetContext().GetLastError().GetText();
        return text != nullptr ? text : "(nil)";
    }

    // The call fails with a script error that holds the phrase.
    void ExpectError(const char* function, const char* phrase)
    {
        EXPECT_FALSE(mScript.GetContext().CallFunction(function)) << function;
        std::string error = mScript.GetContext().GetLastError().GetText();
        EXPECT_NE(error.find(phrase), std::string::npos) << function << ": " << error;
    }

    lua_State* State() { return mScript.GetContext().GetLuaState(); }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    CoreScript mScript;
    ScriptProbe mProbe{"Probe"};
    ScriptOther mOther;
};

// What a script sees of the values it gets back (a call in the middle of an argument list gives one value, nil when it
// returns nothing; count() tells how many it really returns).
const char* const kShow = R"(
function show(...)
    local parts = {}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        local kind = type(v)
        if kind == "number" or kind == "string" or kind == "boolean" then parts[i] = tostring(v) else parts[i] = kind end
    end
    return "[" .. table.concat(parts, ",") .. "]"
end
function count(...) return select('#', ...) end
)";
} // namespace

TEST_F(ScriptObjectFixture, ObjectTablesHoldTheObjectAndItsMethods)
{
    Load(kShow);
    lua_State* state = State();
    ASSERT_EQ(PushScriptObject(state, &mProbe), 1);
    ASSERT_EQ(PushScriptObject(state, &mProbe), 1);
    // Null pushes nothing, so the stack still holds just the two tables and the indices below stay
    // right. The two pushes made separate tables for one object; only the userdata at key 0 is
    // equal.
    EXPECT_EQ(PushScriptObject(state, nullptr), 0);
    EXPECT_FALSE(lua_rawequal(state, -1, -2));
    lua_rawgeti(state, -1, 0);
    // The value just pushed has moved the older table from -2 to -3.
    lua_rawgeti(state, -3, 0);
    EXPECT_EQ(lua_type(state, -1), LUA_TLIGHTUSERDATA);
    EXPECT_EQ(lua_touserdata(state, -1), &mProbe);
    EXPECT_TRUE(lua_rawequal(state, -1, -2));
    lua_pop(state, 2);
    EXPECT_EQ(GetScriptTableObject(state, -1), &mProbe);
    EXPECT_TRUE(IsScriptObjectTable(state, -1));

    // One field per method name (two methods share "Over"), and key 0.
    int fields = 0;
    // lua_next starts from a nil key and needs the last key left on top, so each round pops only
    // the value. The key is read as text only if it is a string already: lua_tostring would turn a
    // number key into a string in place and confuse the walk.
    lua_pushnil(state);
    while (lua_next(state, -2) != 0)
    {
        ++fields;
        if (lua_type(state, -2) == LUA_TSTRING)
        {
            EXPECT_TRUE(lua_iscfunction(state, -1)) << lua_tostring(state, -2);
        }
        lua_pop(state, 1);
    }
    int names = 0;
    const Array<ScriptMethodRecord>& methods = ScriptProbe::StaticClassDescriptor.GetScriptMethods();
    for (int i = 0; i < methods.GetCount(); ++i)
    {
        // Compares with the previous entry only, so the count is right as long as methods that
        // share a name are neighbours in the list.
        names += (i == 0 || std::string(methods[i].mName) != methods[i - 1].mName) ? 1 : 0;
    }
    EXPECT_EQ(fields, names + 1);
    lua_settop(state, 0);
}

TEST_F(ScriptObjectFixture, ArgumentsAndResultsByTheirLetters)
{
    Load(std::string(kShow) + R"(
        function scale() return show(probe:Scale(1.5, 2), probe:Scale('2', '3'), probe:Scale({}, nil)) end
        function flip() return show(probe:Flip(nil), probe:Flip(0), probe:Flip(false), probe:Flip()) end
        function echo() return show(probe:Echo('a'), probe:Echo(12), probe:Echo(nil), probe:Echo({}), probe:Echo()) end
        function pick()
            local picked = probe:Pick(probe)
            local byUserdata = probe:Pick(probe[0])
            return show(picked ~= probe, picked[0] == probe[0], byUserdata[0] == probe[0], count(probe:Pick(nil)),
                        count(probe:Pick({})), count(probe:Pick(other)), probe:Any(other)[0] == other[0],
                        count(probe:Null()))
        end
        function pass(p) return show(probe:Pass(p) == p, probe:Pass(5) == nil, type(probe:Pass(5))) end
        function nothing() return show(count(probe:Nothing()), count(probe:Quiet())) end
        function sums() return show(probe:Sum(1, 2), probe:Sum(1, 2, 3, 4), probe:Sum(1.9, -1.9, 2^40)) end
        function over() return show(probe:Over(1), probe:Over("x")) end
        function mix() return show(probe:Mix(0.25, 2, 0.5, 1, "abc", probe, 0.125)) end
    )");
    // The strings '2' and '3' are converted to numbers and give 6; a table and nil both become 0.
    // The recorded fields start at -1, so the zeros below show that the last call did reach the
    // method.
    EXPECT_EQ(Text("scale"), "[3,6,0]");
    EXPECT_EQ(mProbe.mLastFloat, 0.0f);
    EXPECT_EQ(mProbe.mLastInt, 0);
    // Lua counts 0 as true, so Flip(0) returns false. A false result shows as nil and a true one
    // as 1, and a missing argument counts as false just like nil.
    EXPECT_EQ(Text("flip"), "[1,nil,1,1]");
    EXPECT_EQ(Text("echo"), "[a!,12!,!,!,!]");
    // An object result is a new table, so it differs from probe while key 0 matches. A table
    // without key 0 and an object of another class behave like nil here: no error, and no value
    // comes back, hence the zero counts.
    EXPECT_EQ(Text("pick"), "[true,true,true,0,0,0,true,0]");
    // Null records nothing, so the object seen last is the one given to Any.
    EXPECT_EQ(mProbe.mLastObject, &mOther);
    int marker = 0;
    const char* text = nullptr;
    EXPECT_TRUE(mScript.GetContext().CallFunctionWithArgsAndResult("pass", 's', &text, "p", &marker));
    // A number passed for the letter 'p' still comes back as a userdata, not as nil, unlike a null
    // object result.
    EXPECT_STREQ(text, "[true,false,userdata]");
    EXPECT_EQ(Text("nothing"), "[0,0]");
    // Both methods ran although neither gave a value; Quiet's 5 is dropped because its
    // registration names no result.
    EXPECT_EQ(mProbe.mCalls, 2);
    // A missing argument becomes 0 and a fourth one is ignored. In the last call fractions are cut
    // toward zero and 2^40 is held at the largest int: 1 + -1 + 2147483647.
    EXPECT_EQ(Text("sums"), "[3,6,2147483647]");
    // The later of two methods of one name is the one reached.
    EXPECT_EQ(Text("over"), "[text:1,text:x]");
    EXPECT_EQ(Text("mix"), "[31003.375]");
    EXPECT_EQ(lua_gettop(State()), 0);
}

TEST_F(ScriptObjectFixture, CallsIntoTheScriptPassAndReturnObjects)
{
    Load(std::string(kShow) + R"(
        function same(o) return o end
        function describe(o) return show(o) end
        function methods(o) return o:Echo("in") end
    )");
    CoreObject* back = nullptr;
    EXPECT_TRUE(mScript.GetContext().CallFunctionWithArgsAndResult("same", 'o', &back, "o", &mProbe));
    EXPECT_EQ(back, &mProbe);
    // Set to an object first, so that the null below proves the result was written: a number
    // returned where an object is expected gives null, yet the call succeeds.
    back = &mProbe;
    EXPECT_TRUE(mScript.GetContext().CallFunctionWithArgsAndResult("same", 'o', &back, "i", 3));
    EXPECT_EQ(back, nullptr);
    const char* text = nullptr;
    // A null object reaches the script as a userdata, so comparing it with nil would not detect
    // it.
    EXPECT_TRUE(mScript.GetContext().CallFunctionWithArgsAndResult("describe", 's', &text, "o", nullptr));
    EXPECT_STREQ(text, "[userdata]");
    EXPECT_TRUE(mScript.GetContext().CallFunctionWithArgsAndResult("methods", 's', &text, "o{ScriptProbe}", &mProbe));
    EXPECT_STREQ(text, "in!");
}

TEST_F(ScriptObjectFixture, BadCallsAreScriptErrors)
{
    auto* doomed = new ScriptProbe("Doomed");
    Load(R"(
        function dot() return probe.Scale(1.5, 2) end
        function bare() return probe.Nothing() end
        function plainTable() return probe.Echo({}, "x") end
        function wrongClass() local f = probe.Echo return f(other, "x") end
        function destroyed() return doomed:Echo("x") end
        function destroyedArgument() return probe:Pick(doomed) end
        function blockArgument() return probe:Pick(_VUSKScriptDebugContext) end
        function strayPointer() return probe:Any(stray) end
        function blockAtZero() local f = probe.Echo return f({[0] = _VUSKScriptDebugContext}, "x") end
        function numberAtZero() local f = probe.Echo return f({[0] = 5}, "x") end
        function destroyedAfterText() return probe:Mix(0.25, 2, 0.5, 1, "text", doomed, 0.125) end
        function tooMany() return probe:TooMany(1, 2) end
        function fine() return probe:Echo("ok") end
    )");
    // The table is made while the object is alive and keeps its address after the delete, so later
    // calls find an address whose object is gone.
    mScript.SetGlobalObject("doomed", doomed);
    int notAnObject = 0;
    // A light userdata can carry any address. This one points to an int, so it must be refused
    // without being used as an object.
    lua_pushlightuserdata(State(), &notAnObject);
    lua_setglobal(State(), "stray");
    delete doomed;
    ASSERT_FALSE(LiveObjectSet::Contains(doomed));

    ExpectError("dot", "call it as object:Scale");
    ExpectError("bare", "call it as object:Nothing");
    ExpectError("plainTable", "holds no object");
    // Both classes have a method named Echo, so the name alone would not reveal that ScriptProbe's
    // function was given the wrong object.
    ExpectError("wrongClass", "of class ScriptProbe is called on an object of class ScriptOther");
    ExpectError("destroyed", "no longer exists");
    // Argument numbers leave out the object before the colon: doomed is argument 1 here and
    // argument 6 in the call to Mix.
    ExpectError("destroyedArgument", "argument 1 of method 'Pick'");
    ExpectError("blockArgument", "argument 1 of method 'Pick'");
    ExpectError("strayPointer", "argument 1 of method 'Any'");
    ExpectError("blockAtZero", "holds no object");
    ExpectError("numberAtZero", "holds no object");
    // Arguments before the refused one were converted already; the method is still not called.
    ExpectError("destroyedAfterText", "argument 6 of method 'Mix'");
    // The script passes only two arguments; the twelve letters of the registered signature are
    // what gets refused.
    ExpectError("tooMany", "more arguments than a method can take");
    // Nothing is the method behind both bare and tooMany, so a zero count shows that neither call
    // got through.
    EXPECT_EQ(mProbe.mCalls, 0);
    EXPECT_EQ(mProbe.mLastObject, nullptr);
    // The program goes on.
    EXPECT_EQ(Text("fine"), "ok!");
    EXPECT_EQ(lua_gettop(State()), 0);
}

TEST_F(ScriptObjectFixture, ObjectFunctionsCreateFindAndDestroy)
{
    // The counter is static and also counts probes destroyed by other tests, so only the
    // difference means anything.
    int destroyedBefore = ScriptProbe::sDestroyed;
    Load(std::string(kShow) + R"(
        function create()
            made = ceCreateObject("ScriptProbe", "Made")
            return show(made ~= nil, count(ceCreateObject("NoSuchClass", "X")), count(ceCreateObject()),
                        count(ceCreateObject(12)))
        end
        function find()
            return show(ceFindObject("Made")[0] == made[0], count(ceFindObject("made")), count(ceFindObject()),
                        count(ceFindObject({})))
        end
        function destroyTable() return show(count(ceDestroyObject(made))) end
        function destroyObject()
            return show(count(ceDestroyObject(made[0])), count(ceDestroyObject(made[0])), count(ceDestroyObject(nil)))
        end
        function useDestroyed() return made:Echo("x") end
        function others() return show(count(ceCheckArgs(1, 2)), count(ceAssert(1, 2)), count(ceAssert())) end
    )");
    SystemReportCapture reports;
    // This stores the new table in the Lua global made, which the find and destroy functions read,
    // so it has to run first.
    EXPECT_EQ(Text("create"), "[true,0,0,0]");
    CoreObject* made = mDatabase->FindObject(&ScriptProbe::StaticClassDescriptor, "Made", String::Empty, true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(mDatabase->Contains(made));
    // One count shows that creation delivered MsgInit exactly once.
    EXPECT_EQ(static_cast<ScriptProbe*>(made)->mInits, 1);
    EXPECT_EQ(made->GetReferenceCount(), 1);

    EXPECT_EQ(Text("find"), "[true,0,0,0]");
    // An object table is ignored here without an error; destroying takes the userdata at key 0, as
    // the next function passes it.
    EXPECT_EQ(Text("destroyTable"), "[0]");
    EXPECT_TRUE(mDatabase->Contains(made));
    // The first call destroys the object; the second, with the same address, and the one with nil
    // do nothing. From here on the C++ pointer must not be dereferenced.
    EXPECT_EQ(Text("destroyObject"), "[0,0,0]");
    EXPECT_EQ(ScriptProbe::sDestroyed, destroyedBefore + 1);
    ExpectError("useDestroyed", "no longer exists");
    EXPECT_EQ(Text("others"), "[0,0,0]");
}

TEST_F(ScriptObjectFixture, ScriptObjectsNameThemselves)
{
    EXPECT_EQ(std::string(mScript.GetName().GetText()), "CoreScript");
    EXPECT_TRUE(mScript.HasOwnName());
    EXPECT_TRUE(mScript.SetName("Mission"));
    EXPECT_EQ(std::string(mScript.GetName().GetText()), "Mission");
    // An empty name brings the default back instead of leaving the script nameless.
    EXPECT_TRUE(mScript.SetName(""));
    EXPECT_EQ(std::string(mScript.GetName().GetText()), "CoreScript");
    EXPECT_EQ(CoreScript::StaticClassDescriptor.GetClassFlags(), 3u);
    ASSERT_EQ(mScript.GetSaveExclusions().GetCount(), 1);
    // _VERSION is the global in which Lua's base library keeps its version string, not something a
    // script defines.
    EXPECT_EQ(std::string(mScript.GetSaveExclusions()[0].GetText()), "_VERSION");
}

TEST_F(ScriptObjectFixture, TheScriptAttributeIsTheSourceButMsgInitKeepsTheChunk)
{
    Load("function f() return 1 end");
    ASSERT_TRUE(mScript.GetContext().IsLoaded());
    String source;
    EXPECT_TRUE(mScript.GetAttributeText("General.Script", source));
    EXPECT_EQ(std::string(source.GetText()), "function f() return 1 end");

    MsgInit init;
    mScript.SendMessage(init);
    EXPECT_TRUE(mScript.GetContext().IsLoaded());
    EXPECT_TRUE(mScript.GetContext().HasFunction("f"));

    // Setting the source drops the Lua state and does not load the new text, so a lua_State
    // pointer fetched earlier must not be used afterwards.
    EXPECT_TRUE(mScript.SetAttributeText("General.Script", "x = 1"));
    EXPECT_TRUE(mScript.GetContext().HasSource());
    EXPECT_EQ(mScript.GetContext().GetLuaState(), nullptr);
}

TEST_F(ScriptObjectFixture, AScriptCannotResetOrDestroyItselfWhileItRuns)
{
    SystemReportCapture reports;
    // SetUp registers only the two probe classes, so CoreScript has to be added before it can be
    // created by name.
    ClassRegistry::RegisterClass(&CoreScript::StaticClassDescriptor);
    AddToDatabaseCallback callback(mDatabase);
    auto* script = static_cast<CoreScript*>(ClassRegistry::CreateObjectByName("CoreScript", callback));
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(LoadScriptSource(script->GetContext(), R"(
        function reset() self:SetAttribute("General.Script", "x = 1") return "still here" end
        function destroy() ceDestroyObject(self[0]) return "still here" end
    )"));
    script->SetGlobalObject("self", script);

    const char* text = nullptr;
    // A refused reset is only reported and the function runs on to its return. A refused destroy,
    // below, is a script error that ends the call.
    EXPECT_TRUE(script->GetContext().CallFunctionWithResult("reset", 's', &text));
    EXPECT_STREQ(text, "still here");
    EXPECT_TRUE(SystemReportCapture::Contains("cannot be reset while it runs"));
    EXPECT_TRUE(script->GetContext().IsRun());

    EXPECT_FALSE(script->GetContext().CallFunction("destroy"));
    EXPECT_NE(std::string(script->GetContext().GetLastError().GetText()).find("cannot be destroyed while it runs"),
              std::string::npos);
    EXPECT_TRUE(mDatabase->Contains(script));
    // The failed call must clear the running state too, or the script would still count as
    // running.
    EXPECT_FALSE(script->GetContext().IsRunning());
}

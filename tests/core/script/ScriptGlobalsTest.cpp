#include "core/script/ScriptGlobals.h"

#include "core/object/CheckpointStream.h"
#include "core/script/CoreScript.h"
#include "tests/core/ObjectTestClasses.h"
#include "tests/core/script/ScriptTestClasses.h"
#include "tests/core/script/ScriptTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

namespace
{
class ScriptGlobalsFixture : public testing::Test
{
protected:
    void Load(CoreScript& script, const std::string& source)
    {
        ASSERT_TRUE(LoadScriptSource(script.GetContext(), source));
        script.SetGlobalObject("probe", &mProbe);
        script.SetGlobalObject("other", &mOther);
        ASSERT_TRUE(script.GetContext().Run()) << script.GetContext().GetLastError().GetText();
    }

    static std::string Text(CoreScript& script, const char* function)
    {
        const char* text = nullptr;
        EXPECT_TRUE(script.GetContext().CallFunctionWithResult(function, 's', &text))
            << function << ": " << script.GetContext().GetLastError().GetText();
        return text != nullptr ? text : "(nil)";
    }

    ScriptProbe mProbe{"Probe"};
    ScriptProbe mOther{"Other"};
};

// Reads the checkpoint form of script globals back into a text with the keys of each table in sorted order:
// {key=value,...}, numbers with "%g", strings in quotes, objects as #identifier.
class GlobalsReader
{
public:
    explicit GlobalsReader(const CheckpointStream& stream) : mStream(stream) {}

    std::string ReadAll()
    {
        std::string text = ReadTable();
        if (mPosition != mStream.GetSize())
        {
            ADD_FAILURE() << "bytes after the globals";
        }
        return text;
    }

private:
    uint8_t Byte()
    {
        if (mPosition >= mStream.GetSize())
        {
            ADD_FAILURE() << "the globals end early";
            return 3;
        }
        return mStream.GetBytes()[mPosition++];
    }

    uint32_t Word()
    {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
        {
            word |= uint32_t(Byte()) << (8 * i);
        }
        return word;
    }

    std::string Scalar(uint8_t kind)
    {
        char text[64];
        if (kind == 1)
        {
            uint32_t bits = Word();
            float number = 0;
            std::memcpy(&number, &bits, 4);
            std::snprintf(text, sizeof text, "%g", double(number));
            return text;
        }
        if (kind == 2)
        {
            uint32_t index = Word();
            if (index >= uint32_t(mStream.GetStrings().GetCount()))
            {
                ADD_FAILURE() << "string index " << index;
                return "?";
            }
            return "'" + std::string(mStream.GetStrings()[int(index)].GetText()) + "'";
        }
        ADD_FAILURE() << "kind " << int(kind);
        return "?";
    }

    std::string ReadTable()
    {
        std::map<std::string, std::string> entries;
        for (uint8_t kind = Byte(); kind != 3; kind = Byte())
        {
            std::string key = Scalar(kind);
            uint8_t valueKind = Byte();
            std::string value;
            if (valueKind == 3)
            {
                value = "#" + std::to_string(Word());
            }
            else if (valueKind == 5)
            {
                value = ReadTable();
            }
            else
            {
                value = Scalar(valueKind);
            }
            entries[key] = value;
        }
        std::string text = "{";
        for (const auto& [key, value] : entries)
        {
            text += (text.size() > 1 ? "," : "") + key + "=" + value;
        }
        return text + "}";
    }

    const CheckpointStream& mStream;
    int mPosition = 0;
};
} // namespace

TEST_F(ScriptGlobalsFixture, SetGlobalObjectPublishesAndClears)
{
    CoreScript script;
    Load(script, "function kind() return type(probe) .. ' ' .. tostring(probe and probe:Echo('x')) end");
    EXPECT_EQ(Text(script, "kind"), "table x!");
    script.SetGlobalObject("probe", nullptr);
    EXPECT_EQ(Text(script, "kind"), "nil nil");

    // Without a Lua state nothing happens.
    CoreScript empty;
    empty.SetGlobalObject("probe", &mProbe);
    EXPECT_FALSE(empty.CopyGlobal(&script, "probe"));
}

TEST_F(ScriptGlobalsFixture, CopyGlobalCopiesDataAndMakesObjectTablesOfTheDestination)
{
    CoreScript source;
    Load(source, R"(
        data = {obj = probe, n = 5, flag = true, list = {1, 2, 3}}
        looped = {} looped.me = looped
        shared = {} pair = {a = shared, b = shared}
        mixed = {f = print, [print] = 1, x = 2}
        function fn() return "source" end
        text = "words"
    )");
    CoreScript destination;
    Load(destination, R"(
        function fn() return "destination" end
        doomedCopy = 1
        function check()
            return table.concat({tostring(data.obj:Echo("in b")), tostring(data.n), tostring(data.flag), #data.list,
                                 tostring(looped.me == looped), tostring(pair.a == pair.b),
                                 tostring(mixed.x), tostring(mixed.f), tostring(text), tostring(missing),
                                 fn(), tostring(doomedCopy)}, " ")
        end
    )");
    for (const char* name : {"data", "looped", "pair", "mixed", "fn", "text", "missing"})
    {
        EXPECT_TRUE(destination.CopyGlobal(&source, name)) << name;
    }
    // A global the source does not have clears the destination's.
    EXPECT_TRUE(destination.CopyGlobal(&source, "doomedCopy"));
    EXPECT_EQ(Text(destination, "check"), "in b! 5 true 3 true true 2 nil words nil destination nil");
    EXPECT_EQ(std::string(mProbe.mLastText.GetText()), "in b");

    EXPECT_FALSE(destination.CopyGlobal(&source, ""));
    EXPECT_FALSE(destination.CopyGlobal(nullptr, "data"));
    // The whole globals table: the walk ends.
    EXPECT_TRUE(destination.CopyGlobal(&source, "_G"));
    EXPECT_EQ(lua_gettop(source.GetContext().GetLuaState()), 0);
    EXPECT_EQ(lua_gettop(destination.GetContext().GetLuaState()), 0);
}

TEST_F(ScriptGlobalsFixture, CopiesOfDestroyedObjectsAreNil)
{
    auto* doomed = new ScriptProbe("Doomed");
    CoreScript source;
    Load(source, "");
    source.SetGlobalObject("doomed", doomed);
    delete doomed;
    CoreScript destination;
    Load(destination, "doomed = 1 function check() return tostring(doomed) end");
    EXPECT_TRUE(destination.CopyGlobal(&source, "doomed"));
    EXPECT_EQ(Text(destination, "check"), "nil");
}

TEST_F(ScriptGlobalsFixture, ReplaceReferencesRewiresEveryReachableTable)
{
    CoreScript script;
    Load(script, R"(
        function build()
            direct = probe
            nested = {inner = {probe, keep = 1}, other = other}
            loop = {} loop.loop = loop loop.p = probe
            asKey = {[probe] = 1}
        end
        function names()
            return table.concat({tostring(direct and direct:Echo("d")), tostring(nested.inner[1] and nested.inner[1]:Echo("n")),
                                 tostring(nested.inner.keep), tostring(nested.other and nested.other:Echo("o")),
                                 tostring(loop.p and loop.p:Echo("l"))}, " ")
        end
    )");
    ASSERT_TRUE(script.GetContext().CallFunction("build"));
    script.ReplaceReferences(&mProbe, &mOther);
    EXPECT_EQ(Text(script, "names"), "d! n! 1 o! l!");
    EXPECT_EQ(std::string(mOther.mLastText.GetText()), "l");
    EXPECT_EQ(mProbe.mLastText.GetLength(), 0);

    script.ReplaceReferences(&mOther, nullptr);
    EXPECT_EQ(Text(script, "names"), "nil nil 1 nil nil");
    EXPECT_EQ(lua_gettop(script.GetContext().GetLuaState()), 0);
}

TEST_F(ScriptGlobalsFixture, SavingOneNumberGivesTheKnownBytes)
{
    CoreScript script;
    Load(script, "x = 2");
    // The published objects are not data of the script.
    script.SetGlobalObject("probe", nullptr);
    script.SetGlobalObject("other", nullptr);
    CheckpointStream stream;
    script.SaveGlobals(stream);
    const uint8_t expected[] = {0x02, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x40, 0x03};
    ASSERT_EQ(stream.GetSize(), int(sizeof expected));
    EXPECT_EQ(std::memcmp(stream.GetBytes(), expected, sizeof expected), 0);
    ASSERT_EQ(stream.GetStrings().GetCount(), 1);
    EXPECT_EQ(std::string(stream.GetStrings()[0].GetText()), "x");
}

TEST_F(ScriptGlobalsFixture, SavingWritesDataTablesObjectsAndLeavesTheRestOut)
{
    auto* doomed = new ScriptProbe("Doomed");
    CoreScript script;
    Load(script, R"(
        function build()
            count = 3
            name = "hero"
            flag = true
            data = {1.5, label = "l", obj = probe, inner = {other = other}, _VERSION = "nested"}
            loop = {} loop.me = loop
        end
    )");
    ASSERT_TRUE(script.GetContext().CallFunction("build"));
    lua_State* state = script.GetContext().GetLuaState();
    lua_pushnumber(state, 7);
    lua_pushstring(state, "seven");
    lua_rawset(state, LUA_GLOBALSINDEX);
    script.SetGlobalObject("doomed", doomed);
    delete doomed;

    CheckpointStream stream;
    script.SaveGlobals(stream);
    GlobalsReader reader(stream);
    // The traversal order decides which object is entered first.
    std::string text = reader.ReadAll();
    ASSERT_EQ(stream.GetObjectCount(), 2);
    int probeId = stream.GetObject(0) == &mProbe ? 1 : 2;
    int otherId = 3 - probeId;
    std::string expected = "{'count'=3,'data'={'inner'={'other'=#" + std::to_string(otherId) + "},'label'='l','obj'=#" +
                           std::to_string(probeId) + ",1=1.5},'loop'={},'name'='hero'," + "'other'=#" +
                           std::to_string(otherId) + ",'probe'=#" + std::to_string(probeId) + ",7='seven'}";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST(CheckpointStream, BytesStringsAndObjects)
{
    CheckpointStream stream;
    stream.WriteBytes("ab", 2);
    stream.WriteBytes("zz", 0);
    stream.WriteBytes("zz", -1);
    EXPECT_EQ(stream.GetSize(), 2);
    stream.WriteString("one");
    stream.WriteString("two");
    stream.WriteString("one");
    ASSERT_EQ(stream.GetStrings().GetCount(), 2);

    ScriptProbe probe;
    FxStateful stateful("S");
    stream.WriteObjectId(nullptr);
    stream.WriteObjectId(&probe);
    stream.WriteObjectId(&stateful);
    stream.WriteObjectId(&probe);
    const uint8_t expected[] = {'a', 'b', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                0,   0,   0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(stream.GetSize(), int(sizeof expected));
    EXPECT_EQ(std::memcmp(stream.GetBytes(), expected, sizeof expected), 0);
    ASSERT_EQ(stream.GetObjectCount(), 2);
    EXPECT_EQ(stream.GetObject(0), &probe);
    EXPECT_EQ(stream.GetStateObject(0), nullptr);
    EXPECT_EQ(stream.GetStateObject(1), static_cast<StateObject*>(&stateful));
}

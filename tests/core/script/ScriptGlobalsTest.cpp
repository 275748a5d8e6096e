/*
 * Checks how script globals are published, copied between scripts, rewired to other objects, and
 * written to and read from a checkpoint. The fixture's Load compiles a source, publishes two
 * probes and then runs the chunk; Text calls a Lua function and returns its answer for comparison.
 * GlobalsReader turns saved bytes into sorted text, while CheckpointBytes builds streams by hand
 * to feed LoadGlobals good and spoilt input. The byte form is a run of key and value pairs, each
 * part led by a type code, closed by the code 3; strings and objects are written as numbers that
 * the stream resolves.
 */
#include "core/script/ScriptGlobals.h"

#include "core/object/CheckpointStream.h"
#include "core/script/CoreScript.h"
#include "tests/core/ObjectTestClasses.h"
#include "tests/core/script/ScriptTestClasses.h"
#include "tests/support/ScriptTestSupport.h"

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
    // The order matters: the probes are published before Run, so top-level statements such as
    // "data = {obj = probe}" already find them. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void Load(CoreScript& script, const std::string& source)
    {
        ASSERT_TRUE(LoadScriptSource(script.GetContext(), source));
        script.SetGlobalObject("probe", &mProbe);
        script.SetGlobalObject("other", &mOther);
        ASSERT_TRUE(script.GetContext().Run()) << script.GetContext().GetLastError().GetText();
    }

    // Copies the result into a std::string at once, so callers don't depend on the lifetime of
    // text owned by Lua. "(nil)" marks a missing result and differs from the "nil" that tostring
    // gives inside the test scripts.
    static std::string Text(CoreScript& script, const char* function)
    {
        const char* text = nullptr;
        EXPECT_TRUE(script.GetContext().CallFunctionWithResult(function, 's', &text))
            << function << ": " << script.GetContext().GetLastError().GetText();
        return text != nullptr ? text : "(nil)";
    }

    // As fixture members the probes outlive the scripts that the test bodies create as locals, so
    // a published probe isn't destroyed before the script that refers to it.
    ScriptProbe mProbe{"Probe"};
    ScriptProbe mOther{"Other"};
};

// Reads the checkpoint form of script globals back into a text with the keys of each table in sorted order:
// {key=value,...}, numbers with "%g", strings in quotes, objects as #identifier, booleans as true and false.
class GlobalsReader
{
public:
    // Keeps a reference only, so the stream must outlive the reader.
    explicit GlobalsReader(const CheckpointStream& stream) : mStream(stream) {}

    // The outermost table has no leading code of its own: reading starts directly with the first
    // key, or with the end code when there are no globals.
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
            // 3 is the end code, so after a premature end the open ReadTable calls finish one by
            // one instead of looping forever.
            return 3;
        }
        return mStream.GetBytes()[mPosition++];
    }

    // Puts the word together with the lowest byte first, whatever the byte order of the machine:
    // 00 00 00 40 gives 0x40000000, the bits of the float 2.0.
    uint32_t Word()
    {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
        {
            word |= uint32_t(Byte()) << (8 * i);
        }
        return word;
    }

    // Reads what may stand as a key as well as a value: code 1 is a float, code 2 a string index.
    // Other codes fail here, which makes them errors in key position.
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
            // The index is checked while still unsigned, so a huge value can't turn negative in
            // the cast to int below.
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

    // The code 3 has two meanings, told apart by position: in place of a key it ends the table, in
    // place of a value it announces an object number. A nested table's end code is consumed by the
    // recursive call, so the outer loop goes on with its own next key.
    std::string ReadTable()
    {
        // Lua's traversal order isn't fixed, so the entries are sorted as text to make the result
        // comparable. String keys begin with a quote, which sorts before digits, so number keys
        // come last.
        std::map<std::string, std::string> entries;
        for (uint8_t kind = Byte(); kind != 3; kind = Byte())
        {
            std::string key = Scalar(kind);
            uint8_t valueKind = Byte();
            std::string value;
            if (valueKind == 3)
            {
                // The number is kept as written; a test that needs the object looks it up with
                // FindObject on the stream.
                value = "#" + std::to_string(Word());
            }
            else if (valueKind == 4)
            {
                uint8_t flag = Byte();
                value = flag == 1 ? "true" : flag == 0 ? "false" : "?";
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
            // A size above 1 means that something follows the opening brace, so the first entry
            // gets no comma.
            text += (text.size() > 1 ? "," : "") + key + "=" + value;
        }
        return text + "}";
    }

    const CheckpointStream& mStream;
    int mPosition = 0;
};
} // namespace

// In the script, "probe and probe:Echo('x')" avoids a call on nil, so a cleared global shows up as
// "nil nil" rather than as a script error.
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
    // The globals cover the separate cases of a copy: a nested list with an object, a table that
    // holds itself, two fields sharing one table, functions as value and as key, a bare function
    // and a plain string.
    Load(source, R"(
        data = {obj = probe, n = 5, flag = true, list = {1, 2, 3}}
        looped = {} looped.me = looped
        shared = {} pair = {a = shared, b = shared}
        mixed = {f = print, [print] = 1, x = 2}
        function fn() return "source" end
        text = "words"
    )");
    CoreScript destination;
    // The destination has its own fn and a doomedCopy, to tell a global that is left alone from
    // one that is cleared.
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
    // The cycle and the sharing survive, as looped.me == looped and pair.a == pair.b hold on the
    // copies. The function inside mixed is dropped while x stays 2. Copying fn reports success but
    // leaves the destination's own function in place, whereas doomedCopy, absent in the source,
    // becomes nil.
    EXPECT_EQ(Text(destination, "check"), "in b! 5 true 3 true true 2 nil words nil destination nil");
    // The call made in the destination reached the same C++ probe: object tables are made anew,
    // the object behind them is not.
    EXPECT_EQ(std::string(mProbe.mLastText.GetText()), "in b");

    // An empty name and a null source are refused with false, unlike a name that the source merely
    // lacks, which succeeds.
    EXPECT_FALSE(destination.CopyGlobal(&source, ""));
    EXPECT_FALSE(destination.CopyGlobal(nullptr, "data"));
    // The whole globals table: the walk ends.
    EXPECT_TRUE(destination.CopyGlobal(&source, "_G"));
    // Both stacks are checked, since a copy reads from one state and writes into the other; a
    // leftover value would pile up with every call.
    EXPECT_EQ(lua_gettop(source.GetContext().GetLuaState()), 0);
    EXPECT_EQ(lua_gettop(destination.GetContext().GetLuaState()), 0);
}

TEST_F(ScriptGlobalsFixture, CopiesOfDestroyedObjectsAreNil)
{
    auto* doomed = new ScriptProbe("Doomed");
    CoreScript source;
    Load(source, "");
    source.SetGlobalObject("doomed", doomed);
    // Deleted after publishing, so the copy meets a global whose object is gone. The destination
    // starts with 1 to prove that nil is really written over it.
    delete doomed;
    CoreScript destination;
    Load(destination, "doomed = 1 function check() return tostring(doomed) end");
    EXPECT_TRUE(destination.CopyGlobal(&source, "doomed"));
    EXPECT_EQ(Text(destination, "check"), "nil");
}

TEST_F(ScriptGlobalsFixture, ReplaceReferencesRewiresEveryReachableTable)
{
    CoreScript script;
    // build places the probe directly in a global, two tables deep, inside a table that contains
    // itself, and as a table key. The cycle would keep a walk without a memory of visited tables
    // from ending.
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
    // Lua evaluates the list in names from left to right, so Echo("l") is the last call. The old
    // probe has received no text, which shows that no path still leads to it.
    EXPECT_EQ(std::string(mOther.mLastText.GetText()), "l");
    EXPECT_EQ(mProbe.mLastText.GetLength(), 0);

    // By now the rewired places and the original nested.other all lead to mOther, so a null
    // replacement turns the four of them into nil while the number in keep stays.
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
    // Traced: 02 and index 0 are the key "x", 01 introduces a float, 00 00 00 40 is 2.0 with the
    // lowest byte first, and 03 ends the globals. That makes 1 + 4 + 1 + 4 + 1 = 11 bytes.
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
    // Includes what a save must drop: loop.me points back to a table already being written,
    // _VERSION is left out even inside data, and the function build isn't data.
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
    // Sets the global with the number 7 as its key, which a plain Lua assignment to a name can't
    // express. lua_rawset pops both key and value, so the stack is balanced again.
    lua_pushnumber(state, 7);
    lua_pushstring(state, "seven");
    lua_rawset(state, LUA_GLOBALSINDEX);
    script.SetGlobalObject("doomed", doomed);
    // Destroyed before the save, so its global must neither be written nor get an object number;
    // the count of 2 below depends on that.
    delete doomed;

    CheckpointStream stream;
    script.SaveGlobals(stream);
    GlobalsReader reader(stream);
    // The traversal order decides which object is entered first.
    std::string text = reader.ReadAll();
    ASSERT_EQ(stream.GetObjectCount(), 2);
    // The two objects share the numbers 1 and 2, so the other one is 3 minus the first. Each is
    // met twice, as a global and within data, and must carry the same number both times.
    int probeId = stream.FindObject(1) == &mProbe ? 1 : 2;
    int otherId = 3 - probeId;
    std::string expected = "{'count'=3,'data'={'inner'={'other'=#" + std::to_string(otherId) + "},'label'='l','obj'=#" +
                           std::to_string(probeId) + ",1=1.5},'flag'=true,'loop'={},'name'='hero'," + "'other'=#" +
                           std::to_string(otherId) + ",'probe'=#" + std::to_string(probeId) + ",7='seven'}";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(ScriptGlobalsFixture, SavingBooleansWritesTheirCodeAndOneByte)
{
    struct Case
    {
        const char* mSource;
        std::vector<uint8_t> mBytes;
    };
    // A boolean is the code 4 and one byte, 1 or 0. In the last case the code 5 opens the inner
    // table, and the two final 03 bytes end first that table and then the globals.
    const Case cases[] = {
        {"b = true", {0x02, 0, 0, 0, 0, 0x04, 0x01, 0x03}},
        {"b = false", {0x02, 0, 0, 0, 0, 0x04, 0x00, 0x03}},
        // b = {[1] = false}: the key 1 as the float 1.0.
        {"b = {false}", {0x02, 0, 0, 0, 0, 0x05, 0x01, 0x00, 0x00, 0x80, 0x3F, 0x04, 0x00, 0x03, 0x03}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mSource);
        CoreScript script;
        Load(script, c.mSource);
        // The probes would otherwise be written as objects and change the expected bytes.
        script.SetGlobalObject("probe", nullptr);
        script.SetGlobalObject("other", nullptr);
        CheckpointStream stream;
        script.SaveGlobals(stream);
        EXPECT_EQ(std::vector<uint8_t>(stream.GetBytes(), stream.GetBytes() + stream.GetSize()), c.mBytes);
    }
}

TEST_F(ScriptGlobalsFixture, GlobalsSurviveACheckpointBooleansIncluded)
{
    auto* doomed = new ScriptProbe("Doomed");
    CoreScript saved;
    Load(saved, R"(
        flag = true
        off = false
        count = 3
        name = "hero"
        data = {yes = true, no = false, [2] = false, inner = {deep = true, obj = probe}}
    )");
    saved.SetGlobalObject("doomed", doomed);
    CheckpointStream stream;
    // Four foreign bytes come first, so the globals begin at position 4 and not at the start;
    // loading must honour the position it is given.
    stream.WriteBytes("head", 4);
    saved.SaveGlobals(stream);
    int end = stream.GetSize();
    // Deleted after the save, so the checkpoint still names an object that no longer exists. Its
    // global must come back as nil, not keep "before".
    delete doomed;

    CoreScript restored;
    // type is checked beside tostring, since a saved false has to return as a boolean and not be
    // lost as nil. "off" and "doomed" start with other values, so an entry that was skipped would
    // show.
    Load(restored, R"(
        off = "before"
        doomed = "before"
        -- A data global the checkpoint lacks held nil when it was taken.
        untouched = "before"
        function check()
            return table.concat({type(flag), tostring(flag), type(off), tostring(off), tostring(count), name,
                                 tostring(data.yes), type(data.no), tostring(data.no), tostring(data[2]),
                                 tostring(data.inner.deep), data.inner.obj:Echo("again"), tostring(doomed),
                                 tostring(untouched)}, " ")
        end
    )");
    int position = 4;
    ASSERT_TRUE(restored.LoadGlobals(stream, position));
    EXPECT_EQ(position, end);
    EXPECT_EQ(Text(restored, "check"),
              "boolean true boolean false 3 hero true boolean false false true again! nil nil");
    EXPECT_EQ(lua_gettop(restored.GetContext().GetLuaState()), 0);
}

// A script restored from its own checkpoint: what it set after the checkpoint (a nil global writes nothing) goes back
// to nil, whatever its type, while what the save never writes stays.
TEST_F(ScriptGlobalsFixture, GlobalsSetAfterTheCheckpointAreClearedByItsRestore)
{
    CoreScript script;
    // finish runs after the save and sets globals of several types. gLevelDone, flag, name, late
    // and obj must go back to nil and kept to its saved text, while the function after and
    // _VERSION, which a save doesn't write, keep their late values. The library table string and
    // the published probe must still be tables.
    Load(script, R"(
        TRUE = 1
        kept = "kept"
        one = {n = 1}
        two = one
        function finish()
            gLevelDone = TRUE
            flag = false
            name = "late"
            late = {deep = {1}}
            obj = probe
            kept = "changed"
            after = function() return "after" end
            _VERSION = "mine"
        end
        function check()
            return table.concat({tostring(gLevelDone), tostring(flag), tostring(name), tostring(late), tostring(obj),
                                 kept, type(after), _VERSION, tostring(one.n), tostring(two.n), type(string),
                                 type(probe)}, " ")
        end
    )");
    CheckpointStream stream;
    script.SaveGlobals(stream);
    ASSERT_TRUE(script.GetContext().CallFunction("finish"));

    int position = 0;
    ASSERT_TRUE(script.LoadGlobals(stream, position));
    EXPECT_EQ(position, stream.GetSize());
    // "one" and "two" hold one table: the save wrote it in whichever place it met first, and the other global, which
    // the checkpoint lacks, keeps its table.
    EXPECT_EQ(Text(script, "check"), "nil nil nil nil nil kept function mine 1 1 table table");
    EXPECT_EQ(lua_gettop(script.GetContext().GetLuaState()), 0);
}

TEST_F(ScriptGlobalsFixture, GlobalsReadBetweenRecordsReadThroughTheCursor)
{
    CoreScript saved;
    Load(saved, "count = 3");
    saved.SetGlobalObject("probe", nullptr);
    saved.SetGlobalObject("other", nullptr);
    CheckpointStream stream;
    const uint32_t before = 11, after = 22;
    stream.WriteBytes(&before, 4);
    saved.SaveGlobals(stream);
    stream.WriteBytes(&after, 4);

    CoreScript restored;
    Load(restored, "count = 0 function check() return tostring(count) end");
    uint32_t word = 0;
    ASSERT_TRUE(stream.ReadBytes(&word, 4));
    EXPECT_EQ(word, before);
    // LoadGlobals works on a position variable that it advances past the end code. The cursor
    // position is taken out here and put back with SetReadPosition, so that the next ReadBytes
    // starts exactly at the following record.
    int position = stream.GetReadPosition();
    ASSERT_TRUE(restored.LoadGlobals(stream, position));
    ASSERT_TRUE(stream.SetReadPosition(position));
    ASSERT_TRUE(stream.ReadBytes(&word, 4));
    EXPECT_EQ(word, after);
    EXPECT_EQ(Text(restored, "check"), "3");
    // A read beyond the end would have set the failure mark, so this covers the reads before and
    // after the globals together.
    EXPECT_FALSE(stream.HasReadFailed());
}

// Writes the checkpoint form of script globals by hand, as any version of the program wrote it.
class CheckpointBytes
{
public:
    explicit CheckpointBytes(CheckpointStream& stream) : mStream(stream) {}

    // Returns itself, as the other writers do, so an entry reads as one chain:
    // bytes.Text("x").Number(2.0f) is a key followed by its value.
    CheckpointBytes& Byte(uint8_t byte)
    {
        mStream.WriteBytes(&byte, 1);
        return *this;
    }
    // Lowest byte first, to match what SaveGlobals writes: 0xDDCCBBAA goes out as AA BB CC DD.
    CheckpointBytes& Word(uint32_t word)
    {
        for (int i = 0; i < 4; ++i)
        {
            Byte(uint8_t(word >> (8 * i)));
        }
        return *this;
    }
    // Serves for keys and values alike, as both use the code 1 and the raw bits of the float.
    CheckpointBytes& Number(float number)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &number, 4);
        return Byte(1).Word(bits);
    }
    // WriteString adds the text to the stream's string table and puts only its index among the
    // bytes.
    CheckpointBytes& Text(const char* text)
    {
        Byte(2);
        mStream.WriteString(text);
        return *this;
    }
    CheckpointBytes& Object(CoreObject* object)
    {
        Byte(3);
        mStream.WriteObjectId(object);
        return *this;
    }

private:
    CheckpointStream& mStream;
};

TEST_F(ScriptGlobalsFixture, ACheckpointWithoutBooleansStillReads)
{
    // x = 2, name = "hero", data = {1.5, obj = probe, inner = {}}, then bytes of whatever the checkpoint holds next.
    CheckpointStream stream;
    CheckpointBytes bytes(stream);
    bytes.Text("x").Number(2.0f);
    bytes.Text("name").Text("hero");
    bytes.Text("data").Byte(5);
    bytes.Number(1.0f).Number(1.5f);
    bytes.Text("obj").Object(&mProbe);
    // An empty table is just the codes 5 and 3. The next two end codes close data and then the
    // globals.
    bytes.Text("inner").Byte(5).Byte(3);
    bytes.Byte(3);
    bytes.Byte(3);
    int end = stream.GetSize();
    // Bytes of a following record. They must stay unread, so the position has to stop at the end
    // noted before them.
    bytes.Word(0xDDCCBBAA);

    CoreScript script;
    Load(script, R"(
        function check()
            return table.concat({tostring(x), name, tostring(data[1]), data.obj:Echo("old"), type(data.inner)}, " ")
        end
    )");
    int position = 0;
    ASSERT_TRUE(script.LoadGlobals(stream, position));
    EXPECT_EQ(position, end);
    EXPECT_EQ(Text(script, "check"), "2 hero 1.5 old! table");
}

TEST_F(ScriptGlobalsFixture, SpoiltCheckpointsAreRefusedWhole)
{
    struct Case
    {
        const char* mName;
        // A plain function pointer is enough because the lambdas below capture nothing; the object
        // they need is passed in as an argument.
        void (*mWrite)(CheckpointBytes& bytes, CoreObject* object);
        const char* mPhrase;
    };
    // Each begins with a good entry, x = 1, which must not be set.
    const Case cases[] = {
        {"no end byte", [](CheckpointBytes&, CoreObject*) {}, "end early"},
        {"cut after a key", [](CheckpointBytes& b, CoreObject*) { b.Text("y"); }, "end early"},
        {"cut inside a number", [](CheckpointBytes& b, CoreObject*) { b.Text("y").Byte(1).Byte(0); }, "end early"},
        {"table without its end", [](CheckpointBytes& b, CoreObject*) { b.Text("t").Byte(5).Byte(3); }, "end early"},
        {"unknown key code", [](CheckpointBytes& b, CoreObject*) { b.Byte(7); }, "neither a number nor a string"},
        {"unknown value code", [](CheckpointBytes& b, CoreObject*) { b.Text("y").Byte(6).Byte(3); }, "unknown type"},
        {"string index", [](CheckpointBytes& b, CoreObject*) { b.Byte(2).Word(40).Byte(3); }, "string table"},
        {"object 0", [](CheckpointBytes& b, CoreObject*) { b.Text("y").Byte(3).Word(0).Byte(3); }, "object table"},
        {"object past the table",
         [](CheckpointBytes& b, CoreObject* o) { b.Text("y").Object(o).Text("z").Byte(3).Word(2).Byte(3); },
         "object table"},
        {"boolean 2", [](CheckpointBytes& b, CoreObject*) { b.Text("y").Byte(4).Byte(2).Byte(3); }, "neither 0 nor 1"},
        {"key not a number", [](CheckpointBytes& b, CoreObject*) { b.Byte(1).Word(0x7FC00000).Number(1).Byte(3); },
         "not a number"},
        {"tables too deep",
         [](CheckpointBytes& b, CoreObject*)
         {
             // Opens tables up to the limit without closing any. The report must speak of the
             // depth, so the limit has to take effect before the reader runs out of bytes.
             for (int i = 0; i < kMaxScriptTableDepth; ++i)
             {
                 b.Text("t").Byte(5);
             }
         },
         "too deeply"},
    };
    CoreScript script;
    // One script serves all cases, so a value leaking from one refused checkpoint would also show
    // up in the cases after it.
    Load(script, "x = 'kept' function check() return tostring(x) .. ' ' .. tostring(y) .. ' ' .. tostring(t) end");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture reports;
        CheckpointStream stream;
        CheckpointBytes bytes(stream);
        // The good entry comes before the fault, so a loader that set globals while still reading
        // would already have replaced 'kept' with 1.
        bytes.Text("x").Number(1.0f);
        c.mWrite(bytes, &mProbe);
        int position = 0;
        EXPECT_FALSE(script.LoadGlobals(stream, position));
        // On refusal the caller's position stays where it was.
        EXPECT_EQ(position, 0);
        EXPECT_TRUE(SystemReportCapture::Contains(c.mPhrase));
        EXPECT_EQ(Text(script, "check"), "kept nil nil");
        EXPECT_EQ(lua_gettop(script.GetContext().GetLuaState()), 0);
    }

    // A position outside the bytes, and a script without a state.
    SystemReportCapture reports;
    CheckpointStream stream;
    // A lone end code is a valid, empty set of globals, so the refusals below come from the
    // position or the missing state and not from the content.
    CheckpointBytes(stream).Byte(3);
    // The stream has one byte: -1 lies before it and 2 beyond its end.
    for (int position : {-1, 2})
    {
        EXPECT_FALSE(script.LoadGlobals(stream, position));
    }
    CoreScript empty;
    int position = 0;
    EXPECT_FALSE(empty.LoadGlobals(stream, position));
}

TEST(CheckpointStream, BytesStringsAndObjects)
{
    CheckpointStream stream;
    stream.WriteBytes("ab", 2);
    // Lengths of zero and below write nothing, so the size stays at 2.
    stream.WriteBytes("zz", 0);
    stream.WriteBytes("zz", -1);
    EXPECT_EQ(stream.GetSize(), 2);
    stream.WriteString("one");
    stream.WriteString("two");
    // A repeated string reuses its first index: the three calls write 0, 1 and 0 and leave two
    // entries in the table.
    stream.WriteString("one");
    ASSERT_EQ(stream.GetStrings().GetCount(), 2);

    ScriptProbe probe;
    FxStateful stateful("S");
    // Null is written as 0 and gets no table entry. The probe receives 1, and writing it again
    // repeats that number.
    stream.WriteObjectId(nullptr);
    stream.WriteObjectId(&probe);
    stream.WriteObjectId(&stateful);
    stream.WriteObjectId(&probe);
    // The state object is numbered in its own space, from 0x80000001.
    const uint8_t expected[] = {'a', 'b', 0, 0, 0, 0, 1, 0, 0, 0, 0,    0, 0, 0, 0,
                                0,   0,   0, 1, 0, 0, 0, 1, 0, 0, 0x80, 1, 0, 0, 0};
    // Two bytes of text, three string indices and four object numbers of 4 bytes each: 2 + 7 * 4 =
    // 30.
    ASSERT_EQ(stream.GetSize(), int(sizeof expected));
    EXPECT_EQ(std::memcmp(stream.GetBytes(), expected, sizeof expected), 0);
    ASSERT_EQ(stream.GetObjectCount(), 2);
    EXPECT_EQ(stream.FindObject(1), &probe);
    EXPECT_EQ(stream.FindObject(CheckpointStream::kFirstStateObjectId), &stateful);
    // The count of 2 covers both number spaces, so it is not the highest valid ordinary number: 2
    // was never given out.
    EXPECT_EQ(stream.FindObject(2), nullptr);
}

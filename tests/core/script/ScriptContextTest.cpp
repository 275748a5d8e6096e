/*
 * Checks how a script context loads a block or a source, runs its chunk and calls functions by
 * name with arguments and results described by letters. A context moves from empty through source
 * only and loaded to run, and the first call or function lookup on a loaded one runs the chunk.
 * Failures come back as false, with the text kept as the last error or sent to the system report.
 * Many tests end by checking that the Lua stack is empty, since a value left behind by each call
 * would pile up. The last tests cover the conversion of Lua values to text and the measuring of
 * compiled chunks.
 */
#include "core/script/ScriptContext.h"

#include "base/files/MemoryBufferStream.h"
#include "core/script/ScriptChunk.h"
#include "tests/support/ScriptTestSupport.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <random>
#include <string>
#include <vector>

namespace
{
// Copies by length and not up to the first zero byte, so a zero inside the text would show up in a
// comparison.
std::string Text(const String& text)
{
    return std::string(text.GetText(), size_t(text.GetLength()));
}

// Describes its arguments: the number of each number, the text of each string in quotes, the type of anything else.
const char* const kDescribe = R"(
function describe(...)
    local parts = {}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        if type(v) == "number" then parts[i] = tostring(v)
        elseif type(v) == "string" then parts[i] = "'" .. v .. "'"
        else parts[i] = type(v) end
    end
    return table.concat(parts, " ")
end
)";

// Calls "describe" through the va_list form, because a variadic function cannot hand its own
// arguments on to another one. The result is copied into a std::string before the next call can
// replace it. "describe" counts with select('#', ...), so nils at the end of the arguments are
// seen too.
std::string Described(ScriptContext& context, const char* signature, ...)
{
    va_list arguments;
    va_start(arguments, signature);
    const char* text = nullptr;
    bool ok = CallScriptFunction(&context, "describe", 's', &text, signature, arguments);
    va_end(arguments);
    EXPECT_TRUE(ok) << signature;
    return text != nullptr ? text : "(null)";
}
} // namespace

// An empty context has no Lua state, yet its methods can be called and simply answer false.
// SetError returns true for a null message, meaning no error, and false for a text, which it
// keeps.
TEST(ScriptContext, NewContextIsEmptyAndCannotRun)
{
    ScriptContext context;
    EXPECT_EQ(context.GetState(), ScriptContext::kEmpty);
    EXPECT_FALSE(context.IsValid());
    EXPECT_EQ(context.GetLuaState(), nullptr);
    EXPECT_FALSE(context.Run());
    EXPECT_FALSE(context.HasFunction("f"));
    EXPECT_FALSE(context.CallFunction("f"));
    EXPECT_TRUE(context.SetError(nullptr));
    EXPECT_FALSE(context.SetError("x"));
    EXPECT_EQ(Text(context.GetLastError()), "x");
}

// A source alone makes the context valid but is not compiled on demand. No Lua state is created,
// so there is nothing to run or call.
TEST(ScriptContext, SourceOnlyNeverRuns)
{
    ScriptContext context;
    context.SetSource("function f() end");
    EXPECT_TRUE(context.HasSource());
    EXPECT_TRUE(context.IsValid());
    EXPECT_EQ(Text(context.GetSource()), "function f() end");
    EXPECT_FALSE(context.Run());
    EXPECT_FALSE(context.HasFunction("f"));
    EXPECT_FALSE(context.CallFunction("f"));
    EXPECT_EQ(context.GetLuaState(), nullptr);
}

TEST(ScriptContext, LoadsABlockAndStopsRightAfterIt)
{
    const std::string source = "function f() return 42 end";
    for (uint32_t state : {0u, 1u, 2u})
    {
        std::vector<uint8_t> block = MakeContextBlock(state, "Mission", source, CompileForTest(source));
        // Measured before the marker is added, so it is the position where Load must stop. The
        // block gives no length for its chunk, so the loader has to find the chunk's end itself.
        // Reading on to the end of the stream would swallow the marker.
        size_t blockSize = block.size();
        AppendWord(block, 0xC0DEC0DE);
        MemoryBufferStream stream(false, block.data(), uint32_t(block.size()));
        ScriptContext context;
        ASSERT_TRUE(context.Load(stream)) << state;
        EXPECT_EQ(stream.GetPos(), blockSize) << state;
        uint32_t marker = 0;
        stream.ReadU32(marker);
        EXPECT_EQ(marker, 0xC0DEC0DEu);
        EXPECT_EQ(context.GetState(), int32_t(state));
        // In state 0 the name and source stay empty, although the helper was given both. State 1
        // brings them without a Lua state, and state 2 also brings the chunk.
        EXPECT_EQ(Text(context.GetName()), state == 0 ? "" : "Mission");
        EXPECT_EQ(Text(context.GetSource()), state == 0 ? "" : source);
        EXPECT_EQ(context.GetLuaState() != nullptr, state == 2);
    }
}

TEST(ScriptContext, HasFunctionRunsTheChunkFirst)
{
    ScriptContext context;
    ASSERT_TRUE(LoadScriptSource(context, "function f() end\nvalue = 5"));
    EXPECT_TRUE(context.IsLoaded());
    // Functions are globals that come into being when the chunk runs, so the question can only be
    // answered after a run. "value" exists as well, but as a number, so it does not count as a
    // function.
    EXPECT_TRUE(context.HasFunction("f"));
    EXPECT_TRUE(context.IsRun());
    EXPECT_FALSE(context.HasFunction("value"));
    EXPECT_FALSE(context.HasFunction("missing"));
    // The stack is left as it was found.
    EXPECT_EQ(lua_gettop(context.GetLuaState()), 0);
}

TEST(ScriptContext, StoredRunStateRunsOnTheFirstCall)
{
    const std::string source = "function f() return counter end\ncounter = (counter or 0) + 1";
    // State 3 says that the script had already run when it was stored, but its globals are not in
    // the block. The context must therefore run the chunk again before the first call.
    std::vector<uint8_t> block = MakeContextBlock(3, "Stored", source, CompileForTest(source));
    MemoryBufferStream stream(false, block.data(), uint32_t(block.size()));
    ScriptContext context;
    ASSERT_TRUE(context.Load(stream));
    int32_t counter = 0;
    EXPECT_TRUE(context.CallFunctionWithResult("f", 'i', &counter));
    EXPECT_EQ(counter, 1);
    // Still 1: the chunk ran once, from (nil or 0) + 1. A run before each call would give 2 here.
    EXPECT_TRUE(context.CallFunctionWithResult("f", 'i', &counter));
    EXPECT_EQ(counter, 1);
}

TEST(ScriptContext, ArgumentsArePushedByTheirLetters)
{
    ScriptContext context;
    ASSERT_TRUE(LoadScriptSource(context, kDescribe));
    int local = 0;
    char tenth[32];
    // 0.1f widened to double is not 0.1 but about 0.10000000149012. The expected text is made with
    // the format that Lua's tostring uses for numbers.
    std::snprintf(tenth, sizeof tenth, "%.14g", double(0.1f));

    // A false 'b' and a null 's' both arrive as nil. A true 'b' arrives as the number 1 and not as
    // a Lua boolean, as the next line shows with 5.
    EXPECT_EQ(Described(context, "bis", 0, 7, static_cast<const char*>(nullptr)), "nil 7 nil");
    EXPECT_EQ(Described(context, "b", 5), "1");
    EXPECT_EQ(Described(context, "dn", -3, 4), "-3 4");
    // A float passed through "..." is promoted to double, so 'f' has to read a double.
    EXPECT_EQ(Described(context, "f", 1.5), "1.5");
    EXPECT_EQ(Described(context, "f", double(0.1f)), tenth);
    EXPECT_EQ(Described(context, "s", "hi"), "'hi'");
    EXPECT_EQ(Described(context, "p", &local), "userdata");
    // A plain context pushes an object as a userdata; the class name in braces is no argument.
    EXPECT_EQ(Described(context, "o{WorldNode}i", static_cast<void*>(nullptr), 9), "userdata 9");
    // An unknown letter takes one argument and passes nil.
    EXPECT_EQ(Described(context, "xi", 1, 2), "nil 2");
    EXPECT_EQ(Described(context, ""), "");
    EXPECT_EQ(Described(context, nullptr), "");
}

TEST(ScriptContext, ResultsAreStoredByTheirLetter)
{
    ScriptContext context;
    ASSERT_TRUE(LoadScriptSource(context, R"(
        function none() end
        function falsy() return false end
        function zero() return 0 end
        function fraction() return 3.75 end
        function negative() return -3.75 end
        function huge() return 1e20 end
        function tiny() return -1e20 end
        function word() return string.rep("x", 3) .. "y" end
        function twelve() return 12 end
    )"));

    // The value starts at 7, so a 0 proves that something was stored. Lua's own rule decides: nil
    // and false give 0, and everything else gives 1, the number 0 included.
    struct BoolCase
    {
        const char* mFunction;
        uint8_t mExpected;
    };
    for (const BoolCase& c : {BoolCase{"none", 0}, BoolCase{"falsy", 0}, BoolCase{"zero", 1}, BoolCase{"word", 1}})
    {
        uint8_t value = 7;
        EXPECT_TRUE(context.CallFunctionWithResult(c.mFunction, 'b', &value)) << c.mFunction;
        EXPECT_EQ(value, c.mExpected) << c.mFunction;
    }

    struct IntCase
    {
        const char* mFunction;
        int32_t mExpected;
    };
    for (char letter : {'d', 'i', 'n'})
    {
        // Fractions are cut towards zero, so -3.75 gives -3. Numbers outside the range stop at its
        // ends, which avoids an undefined conversion in C++. A text that is no number and a
        // function without a result both give 0.
        for (const IntCase& c : {IntCase{"fraction", 3}, IntCase{"negative", -3}, IntCase{"huge", INT32_MAX},
                                 IntCase{"tiny", INT32_MIN}, IntCase{"word", 0}, IntCase{"none", 0}})
        {
            int32_t value = 7;
            EXPECT_TRUE(context.CallFunctionWithResult(c.mFunction, letter, &value)) << c.mFunction;
            EXPECT_EQ(value, c.mExpected) << letter << " " << c.mFunction;
        }
    }

    float number = 0;
    EXPECT_TRUE(context.CallFunctionWithResult("fraction", 'f', &number));
    EXPECT_EQ(number, 3.75f);

    // "word" joins its text while it runs. A literal would be a constant of the function and
    // survive the collection anyway, which would prove nothing.
    const char* text = nullptr;
    EXPECT_TRUE(context.CallFunctionWithResult("word", 's', &text));
    // The text outlives a full collection of the state.
    lua_gc(context.GetLuaState(), LUA_GCCOLLECT, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "xxxy");
    EXPECT_TRUE(context.CallFunctionWithResult("twelve", 's', &text));
    EXPECT_STREQ(text, "12");
    // A nil result overwrites the pointer from the call before, so the caller does not go on
    // reading the old text.
    EXPECT_TRUE(context.CallFunctionWithResult("none", 's', &text));
    EXPECT_EQ(text, nullptr);

    // Starts as a valid address, so the null below must have been written by the call.
    void* pointer = &number;
    EXPECT_TRUE(context.CallFunctionWithResult("none", 'p', &pointer));
    EXPECT_EQ(pointer, nullptr);

    // Letters that store nothing, and no place to store to.
    int32_t untouched = 5;
    // With these letters the call reports failure and leaves the target alone. A valid letter with
    // a null target fails in the same way.
    for (char letter : {'c', 'e', 'r', 'a', 't', 'z'})
    {
        EXPECT_FALSE(context.CallFunctionWithResult("twelve", letter, &untouched)) << letter;
    }
    EXPECT_EQ(untouched, 5);
    EXPECT_FALSE(context.CallFunctionWithResult("twelve", 'i', nullptr));
    EXPECT_EQ(lua_gettop(context.GetLuaState()), 0);
}

TEST(ScriptContext, ErrorsReturnFalseKeepTheLastErrorAndTheProgramGoesOn)
{
    ScriptContext context;
    ASSERT_TRUE(LoadScriptSource(context, R"(
        function fails(t) error("boom " .. t) end
        function arithmetic() return nil + 1 end
        function thrown() error({}) end
        function works() return 1 end
    )"));
    // Static because a lambda can become a plain function pointer only if it captures nothing. It
    // is cleared because it would keep its entries if the test ran twice in one process.
    static std::vector<std::string> seen;
    seen.clear();
    ScriptErrorCallbackFunction previous = ScriptErrorCallback;
    ScriptErrorCallback = [](lua_State*, const String& message) { seen.push_back(message.GetText()); };

    EXPECT_FALSE(context.CallFunctionWithArgs("fails", "s", "one"));
    EXPECT_NE(Text(context.GetLastError()).find("boom one"), std::string::npos);
    EXPECT_FALSE(context.CallFunctionWithArgs("fails", "s", "two"));
    EXPECT_NE(Text(context.GetLastError()).find("boom two"), std::string::npos);
    // The second message replaces the first one and is not added to it.
    EXPECT_EQ(Text(context.GetLastError()).find("one"), std::string::npos);
    EXPECT_FALSE(context.CallFunction("arithmetic"));
    EXPECT_NE(Text(context.GetLastError()).find("attempt to perform arithmetic"), std::string::npos);
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(Text(context.GetLastError()).rfind("CoreScript:", 0), 0u);
    EXPECT_FALSE(context.CallFunction("missing"));
    EXPECT_NE(Text(context.GetLastError()).find("attempt to call a nil value"), std::string::npos);
    EXPECT_FALSE(context.CallFunction("thrown"));
    // An error value need not be a string. A table is turned into text in the form that
    // ScriptValueToString gives, which begins with "Table:".
    EXPECT_EQ(Text(context.GetLastError()).rfind("Table:", 0), 0u);
    // One message for each failed call: "fails" twice, then "arithmetic", "missing" and "thrown".
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_NE(seen[0].find("boom one"), std::string::npos);

    int32_t one = 0;
    EXPECT_TRUE(context.CallFunctionWithResult("works", 'i', &one));
    EXPECT_EQ(one, 1);
    // Five failed calls and one good call have left nothing on the stack.
    EXPECT_EQ(lua_gettop(context.GetLuaState()), 0);
    ScriptErrorCallback = previous;
}

TEST(ScriptContext, ScriptsCallTheErrorHookThemselves)
{
    ScriptContext context;
    ASSERT_TRUE(LoadScriptSource(context, "function note() return _ERRORMESSAGE('noted') end"));
    const char* text = "unchanged";
    // The hook only records the text. It does not raise an error, so the call succeeds, and it
    // returns nothing, so the string result becomes null.
    EXPECT_TRUE(context.CallFunctionWithResult("note", 's', &text));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(Text(context.GetLastError()), "noted");
}

TEST(ScriptContext, AChunkThatFailsWhileRunningStaysRun)
{
    ScriptContext context;
    ASSERT_TRUE(LoadScriptSource(context, "function early() return 5 end\nerror('stop')\nfunction late() end"));
    EXPECT_FALSE(context.Run());
    // The context counts as run even though the chunk stopped in the middle, so the chunk is not
    // started again. The second Run returns true for that reason; a real second run would reach
    // error('stop') once more.
    EXPECT_TRUE(context.IsRun());
    EXPECT_NE(Text(context.GetLastError()).find("stop"), std::string::npos);
    EXPECT_TRUE(context.Run());
    // What was defined before the error stays usable. "late" comes after it and was never
    // assigned.
    EXPECT_TRUE(context.HasFunction("early"));
    EXPECT_FALSE(context.HasFunction("late"));
    int32_t five = 0;
    EXPECT_TRUE(context.CallFunctionWithResult("early", 'i', &five));
    EXPECT_EQ(five, 5);
}

TEST(ScriptContext, TheStateHasOnlyItsLibraries)
{
    ScriptContext context;
    // "random" is a plain global while the math table is absent. getmetatable gives false and not
    // nil, which means that the userdata has a metatable whose __metatable field hides it from
    // scripts.
    ASSERT_TRUE(LoadScriptSource(context, R"(
        function check()
            return io == nil and os == nil and debug == nil and package == nil and math == nil
               and dofile == nil and loadfile == nil
               and type(string.format) == "function" and type(table.insert) == "function"
               and type(pcall) == "function" and type(random) == "function"
               and type(_ERRORMESSAGE) == "function" and type(_VUSKScriptDebugContext) == "userdata"
               and getmetatable(_VUSKScriptDebugContext) == false
        end
    )"));
    uint8_t ok = 0;
    EXPECT_TRUE(context.CallFunctionWithResult("check", 'b', &ok));
    EXPECT_EQ(ok, 1);
    // The way back from a bare lua_State to the C++ context that owns it.
    EXPECT_EQ(GetScriptDebugContext(context.GetLuaState()), &context);
}

TEST(ScriptContext, RefusedChunksAreReportedAndCannotRun)
{
    SystemReportCapture reports;
    const std::string source = "function f() return 1 end";
    const std::vector<uint8_t> good = CompileForTest(source);
    // The first instruction of the main function: header, source name, line numbers and four bytes, code count.
    ASSERT_GT(good.size(), 12 + sizeof(size_t));
    size_t sourceName = 0;
    // The length is stored as a size_t of the platform, so it is read with the same size. memcpy
    // is used because byte 12 need not be aligned for a size_t.
    std::memcpy(&sourceName, &good[12], sizeof(size_t));
    // The first 12 is the header. The second covers two line numbers of 4 bytes and four single
    // bytes, and the last 4 is the instruction count. With an empty source name and an 8-byte
    // size_t this gives 12 + 8 + 0 + 12 + 4 = 36.
    const size_t firstInstruction = 12 + sizeof(size_t) + sourceName + 12 + 4;
    ASSERT_GT(good.size(), firstInstruction + 4);

    struct Case
    {
        const char* mName;
        std::vector<uint8_t> mChunk;
        size_t mCut; // bytes taken off the end of the block
        const char* mReport;
    };
    std::vector<Case> cases;
    cases.push_back({"no escape byte", good, 0, "does not start with the byte 27"});
    cases.back().mChunk[0] = 0;
    cases.push_back({"the old version's header", good, 0, "header does not match"});
    cases.back().mChunk[4] = 0x40;
    cases.push_back({"cut short", good, 8, "does not fit in its block"});
    cases.push_back({"a code count past the block", good, 0, "does not fit in its block"});
    // Together with the next line this writes ff ff ff 7f over the instruction count, which is
    // 2147483647 in little-endian order: still positive, but far more than the block can hold.
    std::memset(&cases.back().mChunk[firstInstruction - 4], 0xff, 3);
    cases.back().mChunk[firstInstruction - 1] = 0x7f;
    cases.push_back({"a bad instruction", good, 0, "refused"});
    // The lowest six bits of an instruction hold its opcode, and 0x3f sets them to 63, which is
    // not an opcode. All lengths still fit, so measuring alone would not find this.
    cases.back().mChunk[firstInstruction] = 0x3f;

    for (const Case& c : cases)
    {
        SystemReportCapture::Reports().clear();
        std::vector<uint8_t> block = MakeContextBlock(2, "Broken", source, c.mChunk);
        // The chunk comes last in the block, so the cut takes bytes from the chunk and leaves name
        // and source whole.
        block.resize(block.size() - c.mCut);
        MemoryBufferStream stream(false, block.data(), uint32_t(block.size()));
        // A new context for each case, so nothing from an earlier one can make a check pass or
        // fail.
        ScriptContext context;
        EXPECT_FALSE(context.Load(stream)) << c.mName;
        EXPECT_TRUE(SystemReportCapture::Contains("refused")) << c.mName;
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReport)) << c.mName;
        // A refused context also stays harmless to later calls: each of them returns false.
        EXPECT_FALSE(context.Run()) << c.mName;
        EXPECT_FALSE(context.HasFunction("f")) << c.mName;
        EXPECT_FALSE(context.CallFunction("f")) << c.mName;
    }

    // The program goes on: the next script loads.
    ScriptContext context;
    EXPECT_TRUE(LoadScriptSource(context, source));
    EXPECT_TRUE(context.HasFunction("f"));
}

TEST(ScriptContext, SpoiltBlocksAreRefused)
{
    SystemReportCapture reports;
    std::vector<uint8_t> unknownState;
    // The states in use are 0 to 3, so 4 is the first value that must be refused.
    AppendWord(unknownState, 4);
    std::vector<uint8_t> longName;
    AppendWord(longName, 1);
    // A name length of 1000 with nothing behind it. The loader has to compare it with what is left
    // in the stream before it reads the name.
    AppendWord(longName, 1000);
    for (std::vector<uint8_t>* block : {&unknownState, &longName})
    {
        MemoryBufferStream stream(false, block->data(), uint32_t(block->size()));
        ScriptContext context;
        EXPECT_FALSE(context.Load(stream));
        EXPECT_FALSE(context.IsValid());
    }
    // One report for each block, so a refusal is neither silent nor told twice.
    EXPECT_EQ(SystemReportCapture::Reports().size(), 2u);
}

TEST(ScriptContext, ResetClosesTheState)
{
    ScriptContext context;
    ASSERT_TRUE(LoadScriptSource(context, "function f() error('x') end"));
    // The failing call is there to fill the last error, so that the check below shows Reset
    // clearing it.
    context.CallFunction("f");
    context.Reset();
    EXPECT_EQ(context.GetState(), ScriptContext::kEmpty);
    EXPECT_EQ(context.GetLuaState(), nullptr);
    EXPECT_EQ(context.GetName().GetLength(), 0);
    EXPECT_EQ(context.GetSource().GetLength(), 0);
    EXPECT_EQ(context.GetLastError().GetLength(), 0);
}

TEST(ScriptContext, AFunctionNameIsReadAgainWhenItsTextChanges)
{
    ScriptContext context;
    ASSERT_TRUE(LoadScriptSource(context, R"(
        function first() return 1 end
        function second() return 2 end
        function swap() first = function() return 10 end end
    )"));
    // A precondition of the test: with the cache switched off, the checks below would pass without
    // touching it.
    ASSERT_TRUE(context.HasFunctionNameCache());
    // One buffer, several names: the cache is found by the address, so the text must decide.
    char name[16];
    struct Case
    {
        const char* mName;
        bool mCalled;
        int32_t mResult;
    };
    // "firs" and "firstly" are a shorter and a longer neighbour of "first", so a comparison of
    // only the common part would call the wrong function. The last case returns to a name seen
    // before. When a call fails, the result keeps its 0.
    for (const Case& c : {Case{"first", true, 1}, Case{"second", true, 2}, Case{"firs", false, 0},
                          Case{"firstly", false, 0}, Case{"first", true, 1}})
    {
        SCOPED_TRACE(c.mName);
        std::strcpy(name, c.mName);
        int32_t result = 0;
        EXPECT_EQ(context.CallFunctionWithResult(name, 'i', &result), c.mCalled);
        EXPECT_EQ(result, c.mResult);
    }

    // The name stands for the global, not for the function it held when it was first called.
    EXPECT_TRUE(context.CallFunction("swap"));
    int32_t result = 0;
    EXPECT_TRUE(context.CallFunctionWithResult(name, 'i', &result));
    EXPECT_EQ(result, 10);

    // A new state knows none of the names of the old one.
    ASSERT_TRUE(LoadScriptSource(context, "function first() return 5 end"));
    EXPECT_TRUE(context.CallFunctionWithResult(name, 'i', &result));
    EXPECT_EQ(result, 5);
    EXPECT_FALSE(context.CallFunction("second"));
    EXPECT_EQ(lua_gettop(context.GetLuaState()), 0);
}

// Runs the same random calls on two contexts that differ only in the cache, so the uncached one
// supplies the expected answer. A difference in success or result points at the cache.
TEST(ScriptContext, CallsGiveTheSameResultsWithAndWithoutTheNameCache)
{
    // f1 .. f12 (names that are prefixes of others), and functions that replace them.
    std::string source = "function replace(n) _G['f' .. n] = function() return 100 + n end end\n";
    for (int i = 1; i <= 12; ++i)
    {
        source += "function f" + std::to_string(i) + "() return " + std::to_string(i) + " end\n";
    }
    ScriptContext cached;
    ScriptContext uncached;
    ASSERT_TRUE(LoadScriptSource(cached, source));
    ASSERT_TRUE(LoadScriptSource(uncached, source));
    uncached.SetFunctionNameCache(false);

    // Literals keep their address for the whole run. "g1", "f" and the empty name have no
    // function, and "replace" fails for lack of its argument, so failing calls are compared too.
    static const char* const kLiterals[] = {"f1", "f2", "f10", "f12", "g1", "replace", "f", ""};
    char buffer[8];
    // A fixed seed gives the same sequence on every run, so a failing step can be repeated.
    std::mt19937 random(20240611);
    for (int step = 0; step < 3000; ++step)
    {
        SCOPED_TRACE(step);
        // Gives "f0" to "f13". The source defines 1 to 12, so the two ends are names without a
        // function.
        std::string made = "f" + std::to_string(random() % 14);
        const char* name = nullptr;
        switch (random() % 3)
        {
            case 0:
                name = kLiterals[random() % (sizeof kLiterals / sizeof kLiterals[0])];
                break;
            case 1:
                // The same address with a changing text, which is what the cache has to notice.
                // The default case passes the storage of a string that is rebuilt at each step,
                // whose address may or may not repeat.
                std::snprintf(buffer, sizeof buffer, "%s", made.c_str());
                name = buffer;
                break;
            default:
                name = made.c_str();
                break;
        }
        if (random() % 20 == 0)
        {
            int which = int(random() % 12) + 1;
            // Both contexts get the same replacement, or they would rightly differ later. After
            // replace(3), for example, f3 returns 103 in both.
            ASSERT_TRUE(cached.CallFunctionWithArgs("replace", "i", which));
            ASSERT_TRUE(uncached.CallFunctionWithArgs("replace", "i", which));
        }
        int32_t fromCached = -1;
        int32_t fromUncached = -1;
        bool calledCached = cached.CallFunctionWithResult(name, 'i', &fromCached);
        bool calledUncached = uncached.CallFunctionWithResult(name, 'i', &fromUncached);
        ASSERT_EQ(calledCached, calledUncached) << name;
        ASSERT_EQ(fromCached, fromUncached) << name;
    }
    EXPECT_EQ(lua_gettop(cached.GetLuaState()), 0);
}

TEST(ScriptValueToString, ValuesOfEveryKind)
{
    ScriptContext context;
    ASSERT_TRUE(LoadScriptSource(context, R"(
        function named() end
        flat = {a = 1}
        nested = {t = {2.5}}
        looped = {}
        looped.self = looped
    )"));
    // The tables and functions below are globals of the chunk, so they exist only after it has
    // run.
    ASSERT_TRUE(context.Run());
    lua_State* state = context.GetLuaState();

    // Takes one global through the stack and leaves the stack as it was. The text is copied before
    // the pop, so it does not depend on the value any more.
    auto global = [&](const char* name, int indent = 0)
    {
        lua_getglobal(state, name);
        std::string text = Text(ScriptValueToString(state, -1, indent));
        lua_pop(state, 1);
        return text;
    };
    // The stack is empty here, so index 5 holds nothing. That is told apart from a nil, which is a
    // value.
    EXPECT_EQ(Text(ScriptValueToString(state, 5)), "no value");
    EXPECT_EQ(global("nothing"), "nil");
    EXPECT_EQ(global("flat"), "Table:\n[a]: 1.0\n");
    // The indent moves the entries and not the word "Table:", which follows whatever was written
    // before it.
    EXPECT_EQ(global("flat", 2), "Table:\n  [a]: 1.0\n");
    // A table inside a table is indented by three more. It ends its own last line and the outer
    // entry adds another line end, hence the two at the end.
    EXPECT_EQ(global("nested"), "Table:\n[t]: Table:\n   [1.0]: 2.5\n\n");
    // A table that is already being written appears as its heading only, which stops the
    // recursion.
    EXPECT_EQ(global("looped"), "Table:\n[self]: Table:\n\n");
    EXPECT_EQ(global("named"), "[LUA] named");
    EXPECT_EQ(global("print"), "[C++] print");

    lua_pushboolean(state, 1);
    lua_pushstring(state, "text");
    lua_pushnumber(state, 3);
    lua_pushlightuserdata(state, reinterpret_cast<void*>(uintptr_t(0x1234)));
    // Four values were pushed, so -4 is the first of them, the boolean, and -1 the last.
    EXPECT_EQ(Text(ScriptValueToString(state, -4)), "true");
    EXPECT_EQ(Text(ScriptValueToString(state, -3)), "text");
    EXPECT_EQ(Text(ScriptValueToString(state, -2)), "3.0");
    EXPECT_EQ(Text(ScriptValueToString(state, -1)), "Userdata 0x00001234");
    lua_settop(state, 0);

    char expected[64];
    // The address differs between runs, so the expected text is built here: capital hex digits,
    // filled with zeros to at least eight.
    std::snprintf(expected, sizeof expected, "Userdata 0x%08llX (tag=0x00000001)",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&context)));
    EXPECT_EQ(global("_VUSKScriptDebugContext"), expected);

    // The globals hold themselves: the text ends.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    std::string globals = Text(ScriptValueToString(state, -1));
    lua_pop(state, 1);
    EXPECT_NE(globals.find("[_G]: Table:\n"), std::string::npos);
    EXPECT_NE(globals.find("[named]: [LUA] named"), std::string::npos);
}

TEST(ScriptChunk, CompiledChunksAreMeasuredExactly)
{
    const std::string source = R"(
        local function helper(a, b) local sum = a + b return sum end
        function f(x) return helper(x, 1), "text", 2.5, nil, true end
    )";
    std::vector<uint8_t> stripped = CompileForTest(source);
    std::vector<uint8_t> full = CompileForTest(source, true);
    EXPECT_LT(stripped.size(), full.size());
    for (const std::vector<uint8_t>* chunk : {&stripped, &full})
    {
        std::vector<uint8_t> padded = *chunk;
        // Bytes that do not belong to the chunk. The measured length must leave them out, which is
        // what lets a loader find the data behind a chunk.
        padded.insert(padded.end(), 9, 0xAA);
        uint32_t length = 0;
        String error;
        EXPECT_TRUE(MeasureScriptChunk(padded.data(), uint32_t(padded.size()), length, error)) << error.GetText();
        EXPECT_EQ(length, chunk->size());
        // Takes off 1, 8, 15 and so on bytes, so the end falls into different parts of the chunk.
        // A shortened chunk must be refused wherever it stops.
        for (size_t cut = 1; cut < chunk->size(); cut += 7)
        {
            EXPECT_FALSE(MeasureScriptChunk(chunk->data(), uint32_t(chunk->size() - cut), length, error)) << cut;
        }

        ScriptContext context;
        std::vector<uint8_t> block = MakeContextBlock(2, "Chunk", source, *chunk);
        MemoryBufferStream stream(false, block.data(), uint32_t(block.size()));
        ASSERT_TRUE(context.Load(stream));
        int32_t result = 0;
        // The function returns five values and the letter takes the first: helper(41, 1) gives 42.
        // This holds with and without the debug information.
        EXPECT_TRUE(context.CallFunctionWithArgsAndResult("f", 'i', &result, "i", 41));
        EXPECT_EQ(result, 42);
    }

    std::vector<uint8_t> chunk;
    std::string error;
    EXPECT_FALSE(CompileScript("function (", chunk, error));
    // Syntax errors carry the name "CoreScript" and the line, as the errors of a running script
    // do.
    EXPECT_NE(error.find("CoreScript:1:"), std::string::npos) << error;
    std::vector<uint8_t> again;
    // Stripping has to read the chunk as well, so one that lacks its last three bytes must be
    // refused and not copied.
    EXPECT_FALSE(StripScriptChunk(std::vector<uint8_t>(stripped.begin(), stripped.end() - 3), again, error));
}

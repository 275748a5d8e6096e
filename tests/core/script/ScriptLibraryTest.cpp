/*
 * Runs the functions of the script library through small Lua expressions and compares their
 * results as text. Evaluate wraps an expression in a function, runs it in a fresh ScriptContext
 * and returns the value or the error message; Exact formats the expected C++ number in the same
 * way. The random tests also rely on a seed kept outside the script contexts, so their calls must
 * stay in order.
 */
#include "core/script/ScriptLibrary.h"

#include "base/math/Random.h"
#include "tests/support/ScriptTestSupport.h"

#include <bit>
#include <cstdio>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <string>

namespace
{
// 17 significant digits tell any two different doubles apart, so equal texts mean equal values. A
// float argument widens without loss: 0.1f appears as 0.10000000149011612.
std::string Exact(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Runs "return <expression>" in a fresh script state: the result as "%.17g" for a number, the text of a string, or
// "error: <message>".
std::string Evaluate(const std::string& expression)
{
    ScriptContext context;
    // Numbers are formatted inside Lua with the same "%.17g" as in Exact, before the value is
    // turned into text for the C++ side.
    std::string source = "function r() local v = " + expression +
                         " if type(v) == 'number' then return string.format('%.17g', v) end return v end";
    EXPECT_TRUE(LoadScriptSource(context, source)) << expression;
    const char* text = nullptr;
    if (!context.CallFunctionWithResult("r", 's', &text))
    {
        return "error: " + std::string(context.GetLastError().GetText());
    }
    // The text is copied into the returned string before the context, a local here, is destroyed.
    return text != nullptr ? text : "nil";
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(ScriptLibrary, SeventeenFunctionsInTheirOrder)
{
    const char* names[] = {"ceTrace", "write", "print", "DebugText", "abs", "ceil",   "floor",  "round", "mod",
                           "sqrt",    "min",   "max",   "deg",       "rad", "random", "length", "sub"};
    int count = 0;
    for (const luaL_Reg* entry = kScriptLibrary; entry->name != nullptr; ++entry, ++count)
    {
        // Stops the test before names is read past its 17 entries, should the table grow.
        ASSERT_LT(count, 17);
        EXPECT_STREQ(entry->name, names[count]);
    }
    EXPECT_EQ(count, 17);
}

TEST(ScriptLibrary, SilentFunctionsReturnNothing)
{
    for (const char* name : {"print", "write", "ceTrace", "DebugText"})
    {
        // select('#', ...) counts the returned values, so a function that returned an explicit nil
        // would give 1 and fail.
        EXPECT_EQ(Evaluate(std::string("select('#', ") + name + "('x', 1))"), "0") << name;
    }
}

TEST(ScriptLibrary, MathsInSinglePrecision)
{
    struct Case
    {
        const char* mExpression;
        float mExpected;
    };
    // Given bit for bit, because the comparison is exact: even the neighbouring float would print
    // different digits.
    const float degrees = std::bit_cast<float>(0x42652EE0u);
    const float radians = std::bit_cast<float>(0x3C8EFA36u);
    // abs(0.1) must return the float 0.1f and not the double 0.1. round takes halves away from
    // zero, so 2.5 gives 3 and -2.5 gives -3, and -0.4 keeps its sign as -0. mod takes the sign of
    // the dividend: mod(-7, 3) is -1, where Lua's % operator would give 2.
    const Case cases[] = {
        {"abs(-2.5)", 2.5f},
        {"abs(0.1)", 0.1f},
        {"ceil(1.2)", 2.0f},
        {"ceil(-1.2)", -1.0f},
        {"floor(-1.2)", -2.0f},
        {"floor(1.8)", 1.0f},
        {"round(-2.5)", -3.0f},
        {"round(2.4)", 2.0f},
        {"round(2.5)", 3.0f},
        {"round(-0.4)", -0.0f},
        {"mod(-7, 3)", -1.0f},
        {"mod(7, -3)", 1.0f},
        {"mod(7.5, 2)", 1.5f},
        {"sqrt(16)", 4.0f},
        {"sqrt(2)", 1.41421354f},
        {"min(3)", 3.0f},
        {"min(2, 1, 1)", 1.0f},
        {"min(5, -1, 3)", -1.0f},
        {"max(1, 5, 2)", 5.0f},
        {"max(-4)", -4.0f},
        {"deg(1)", degrees},
        {"deg(0.5)", 0.5f * degrees},
        {"rad(180)", 180.0f * radians},
        {"rad(1)", radians},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Evaluate(c.mExpression), Exact(c.mExpected)) << c.mExpression;
    }
}

TEST(ScriptLibrary, ArgumentsThatAreNoNumbersAreScriptErrors)
{
    for (const char* expression : {"abs()", "abs('x')", "min()", "mod(1)", "sqrt({})", "max(1, 'y')"})
    {
        std::string result = Evaluate(expression);
        // Both parts are needed: "error: " shows that the call failed, "bad argument #" that it
        // failed on an argument.
        EXPECT_TRUE(Contains(result, "error: ") && Contains(result, "bad argument #")) << expression << ": " << result;
    }
}

TEST(ScriptLibrary, RandomNumbers)
{
    SetRandomSeed(0);
    // From seed 0 the first value is 0.
    EXPECT_EQ(Evaluate("random()"), "0");
    // Equal bounds are accepted and return that bound, although the upper bound is otherwise
    // excluded.
    EXPECT_EQ(Evaluate("random(5, 5)"), "5");
    EXPECT_EQ(Evaluate("random(0)"), "0");

    SetRandomSeed(12345);
    // A local copy follows the library's generator: the first call uses the seed as set, the next
    // one the seed after one step, whose multiplication wraps at 32 bits.
    uint32_t seed = 12345;
    float expected = UnitFloat(seed);
    EXPECT_EQ(Evaluate("random()"), Exact(expected));
    seed = seed * 1664525u + 1013904223u;
    EXPECT_EQ(Evaluate("random(10)"), Exact(UnitFloat(seed) * 10.0f));

    // Whole steps from the lower bound, never the upper bound.
    EXPECT_EQ(Evaluate("(function() for i = 1, 2000 do if random(1, 2) ~= 1 then return 0 end end return 1 end)()"),
              "1");
    // -1 reports a value outside 1 to 9 or one that isn't whole, -2 a value that never came up in
    // 5000 draws.
    EXPECT_EQ(Evaluate(R"((function()
        local seen = {}
        for i = 1, 5000 do
            local v = random(1, 10)
            if v < 1 or v > 9 or v ~= floor(v) then return -1 end
            seen[v] = true
        end
        for v = 1, 9 do if not seen[v] then return -2 end end
        return 1 end)())"),
              "1");
}

TEST(ScriptLibrary, RandomRefusesEmptyIntervalsAndExtraArguments)
{
    // With one argument the fault lies with argument 1; with reversed bounds argument 2, the upper
    // one, is blamed.
    std::string negative = Evaluate("random(-1)");
    EXPECT_TRUE(Contains(negative, "bad argument #1") && Contains(negative, "interval is empty")) << negative;
    std::string reversed = Evaluate("random(3, 1)");
    EXPECT_TRUE(Contains(reversed, "bad argument #2") && Contains(reversed, "interval is empty")) << reversed;
    EXPECT_TRUE(Contains(Evaluate("random(1, 2, 3)"), "Wrong number of arguments for random()"));
}

TEST(ScriptLibrary, Strings)
{
    struct Case
    {
        const char* mExpression;
        const char* mExpected;
    };
    // Positions count from 1, negative ones from the end: sub('abcdef', -3) starts at d. Positions
    // outside the text are clamped, a start past the end position gives "", and the number 12345
    // is treated as text. The zero byte is measured with length inside Lua, since a C string would
    // stop at it.
    const Case cases[] = {
        {"sub('abcdef', -3)", "def"},
        {"sub('abc', 0)", "abc"},
        {"sub('abc', 3, 2)", ""},
        {"sub('abcdef', 2, 4)", "bcd"},
        {"sub('abc', -10, 10)", "abc"},
        {"sub('abcdef', 2, -2)", "bcde"},
        {"sub(12345, 2, 3)", "23"},
        {"sub('abc', 4)", ""},
        {"length(sub('a\\0bc', 2, 3))", "2"},
        {"length('abc')", "3"},
        {"length('')", "0"},
        {"length(1234)", "4"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Evaluate(c.mExpression), c.mExpected) << c.mExpression;
    }
    EXPECT_TRUE(Contains(Evaluate("length({})"), "bad argument #1"));
    EXPECT_TRUE(Contains(Evaluate("sub('abc')"), "bad argument #2"));
}

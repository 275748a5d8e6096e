/*
 * Gives scripts a small set of maths, random and string functions, each a Lua C function that
 * reads its arguments from the call's stack, pushes its result and returns the result count. The
 * maths functions narrow their arguments to float on the way in and work in float, so results
 * match single-precision arithmetic rather than Lua's own numbers. A name/function table lists
 * them, and one loop over that table makes them globals of a state. Nothing is kept here between
 * calls.
 */
#include "core/script/ScriptLibrary.h"

#include "base/math/Random.h"
#include "core/script/ScriptContext.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <lua.hpp>

namespace
{
// The degree and radian factors, as single-precision constants.
const float kDegreesPerRadian = std::bit_cast<float>(0x42652EE0u);
const float kRadiansPerDegree = std::bit_cast<float>(0x3C8EFA36u);

float NumberArgument(lua_State* state, int position)
{
    // On a bad argument luaL_checknumber raises a script error and does not return, so callers
    // need no check of their own.
    return ScriptNumberToFloat(luaL_checknumber(state, position));
}

int PushFloat(lua_State* state, float value)
{
    lua_pushnumber(state, value);
    return 1;
}

int Silent(lua_State*)
{
    // Zero results: arguments of any kind and count are ignored, and a script that uses the call
    // as a value gets nil.
    return 0;
}

int Abs(lua_State* state)
{
    return PushFloat(state, std::fabs(NumberArgument(state, 1)));
}

int Ceil(lua_State* state)
{
    return PushFloat(state, std::ceil(NumberArgument(state, 1)));
}

int Floor(lua_State* state)
{
    return PushFloat(state, std::floor(NumberArgument(state, 1)));
}

int Round(lua_State* state)
{
    float value = NumberArgument(state, 1);
    // Halves go away from zero: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0 and gives -3.
    return PushFloat(state, std::trunc(value < 0.0f ? value - 0.5f : value + 0.5f));
}

int Mod(lua_State* state)
{
    float dividend = NumberArgument(state, 1);
    float divisor = NumberArgument(state, 2);
    // Unlike Lua's % operator, mod(-7, 3) is -1, not 2. A zero divisor gives NaN, not an error.
    return PushFloat(state, std::fmod(dividend, divisor));
}

int Sqrt(lua_State* state)
{
    return PushFloat(state, std::sqrt(NumberArgument(state, 1)));
}

int Min(lua_State* state)
{
    int count = lua_gettop(state);
    // Read before the loop, so a call without arguments fails here with an error naming argument
    // 1.
    float best = NumberArgument(state, 1);
    for (int i = 2; i <= count; ++i)
    {
        float value = NumberArgument(state, i);
        if (value < best)
        {
            best = value;
        }
    }
    return PushFloat(state, best);
}

int Max(lua_State* state)
{
    int count = lua_gettop(state);
    float best = NumberArgument(state, 1);
    for (int i = 2; i <= count; ++i)
    {
        float value = NumberArgument(state, i);
        if (value > best)
        {
            best = value;
        }
    }
    return PushFloat(state, best);
}

int Deg(lua_State* state)
{
    return PushFloat(state, NumberArgument(state, 1) * kDegreesPerRadian);
}

int Rad(lua_State* state)
{
    return PushFloat(state, NumberArgument(state, 1) * kRadiansPerDegree);
}

int RandomNumber(lua_State* state)
{
    // The generator steps first, whatever the arguments turn out to be.
    float r = RandomFloat();
    switch (lua_gettop(state))
    {
        case 0:
            return PushFloat(state, r);
        case 1:
        {
            float upper = NumberArgument(state, 1);
            if (upper < 0.0f)
            {
                return luaL_argerror(state, 1, "interval is empty");
            }
            return PushFloat(state, r * upper);
        }
        case 2:
        {
            float lower = NumberArgument(state, 1);
            float upper = NumberArgument(state, 2);
            if (upper < lower)
            {
                return luaL_argerror(state, 2, "interval is empty");
            }
            // The upper bound is not a result unless both are equal: for (1, 4) and r = 0.9, 0.9 *
            // 3 = 2.7 truncates to 2 and gives 3.
            return PushFloat(state, lower + std::trunc(r * (upper - lower)));
        }
        default:
            return luaL_error(state, "Wrong number of arguments for random()");
    }
}

int Length(lua_State* state)
{
    size_t length = 0;
    luaL_checklstring(state, 1, &length);
    lua_pushnumber(state, static_cast<lua_Number>(length));
    return 1;
}

int Sub(lua_State* state)
{
    size_t size = 0;
    const char* text = luaL_checklstring(state, 1, &size);
    int64_t length = static_cast<int64_t>(size);
    int64_t first = ScriptNumberToInt(luaL_checknumber(state, 2));
    int64_t last = ScriptNumberToInt(luaL_optnumber(state, 3, -1));
    if (first < 0)
    {
        // Negative positions are resolved before clamping: for "hello" and -3, 5 - 3 + 1 = 3, and
        // with the default end -1 becoming 5 the result is "llo".
        first = length + first + 1;
    }
    if (last < 0)
    {
        last = length + last + 1;
    }
    if (first < 1)
    {
        first = 1;
    }
    if (last > length)
    {
        last = length;
    }
    if (first <= last)
    {
        lua_pushlstring(state, text + first - 1, static_cast<size_t>(last - first + 1));
    }
    else
    {
        lua_pushliteral(state, "");
    }
    return 1;
}
} // namespace

// The header's extern declaration gives this const array external linkage; without it the array
// would be local to this source.
const luaL_Reg kScriptLibrary[] = {
    {"ceTrace", Silent}, {"write", Silent}, {"print", Silent}, {"DebugText", Silent}, {"abs", Abs},
    {"ceil", Ceil},      {"floor", Floor},  {"round", Round},  {"mod", Mod},          {"sqrt", Sqrt},
    {"min", Min},        {"max", Max},      {"deg", Deg},      {"rad", Rad},          {"random", RandomNumber},
    {"length", Length},  {"sub", Sub},      {nullptr, nullptr}};

void OpenScriptLibrary(lua_State* state)
{
    for (const luaL_Reg* entry = kScriptLibrary; entry->name != nullptr; ++entry)
    {
        // lua_setfield pops the function again, so the stack ends each pass at its former height.
        lua_pushcfunction(state, entry->func);
        lua_setfield(state, LUA_GLOBALSINDEX, entry->name);
    }
}

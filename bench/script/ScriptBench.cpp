// Calls between scripts and the engine: a script calling an engine method, and the engine calling a script function,
// 1,000,000 times each per iteration. The rates are the items per second. Each is run beside its floor in bare Lua (the
// script calling the method through a lua_CFunction written by hand, and a plain lua_call loop), and the binding's
// rate over the floor's is printed at the end: the machine's load moves both alike, so the ratio holds where the rates
// drift.

#include "base/containers/Counted.h"
#include "base/files/MemoryBufferStream.h"
#include "core/object/CoreObject.h"
#include "core/script/CoreScript.h"
#include "tools/scriptc/ScriptCompiler.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kCalls = 1000000;

class BenchTarget : public CoreObject
{
    DROVMARK_DECLARE_CLASS(BenchTarget)

public:
    int Add(int value)
    {
        mTotal += value;
        return mTotal;
    }

    int mTotal = 0;
};

void AppendWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes.push_back(uint8_t(word >> (8 * i)));
    }
}

void AppendText(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendWord(bytes, uint32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
    {
        bytes.push_back(0);
    }
}

// A script object running the source, with the target published as "target".
bool LoadScript(CoreScript& script, const std::string& source, BenchTarget* target)
{
    std::vector<uint8_t> chunk;
    std::string error;
    if (!CompileScript(source, chunk, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> block;
    AppendWord(block, 2);
    AppendText(block, "Bench");
    AppendText(block, source);
    block.insert(block.end(), chunk.begin(), chunk.end());
    MemoryBufferStream stream(false, block.data(), uint32_t(block.size()));
    if (!script.GetContext().Load(stream))
    {
        return false;
    }
    script.SetGlobalObject("target", target);
    return script.GetContext().Run();
}

const char* const kSource = R"(
function callEngine(n)
    local t = target
    for i = 1, n do t:Add(1) end
end
function increment(x) return x + 1 end
)";

// The floor of a call from a script: the same loop calling the same method through a lua_CFunction written by hand
// against bare Lua, as a binding without the engine's machinery would be: the object comes from key 0 of the table
// the method is called on, the argument is taken as a number, the result pushed back. It checks nothing (the
// engine's binding checks that the table holds an object, that the object still exists and is of the method's
// class).
const char* const kBareSource = R"(
function callEngine(n)
    local t = target
    for i = 1, n do t:Add(1) end
end
function increment(x) return x + 1 end
)";

int BareAdd(lua_State* state)
{
    lua_rawgeti(state, 1, 0);
    auto* target = static_cast<BenchTarget*>(lua_touserdata(state, -1));
    lua_pushnumber(state, target->Add(static_cast<int>(lua_tonumber(state, 2))));
    return 1;
}

// A bare Lua state running the source, with a table holding the target at key 0 and BareAdd as "Add" published as
// "target".
lua_State* OpenBareState(BenchTarget* target)
{
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    if (luaL_loadbuffer(state, kBareSource, std::strlen(kBareSource), "Bare") != 0 || lua_pcall(state, 0, 0, 0) != 0)
    {
        std::fprintf(stderr, "%s\n", lua_tostring(state, -1));
        lua_close(state);
        return nullptr;
    }
    lua_newtable(state);
    lua_pushlightuserdata(state, target);
    lua_rawseti(state, -2, 0);
    lua_pushcfunction(state, BareAdd);
    lua_setfield(state, -2, "Add");
    lua_setglobal(state, "target");
    return state;
}
} // namespace

DROVMARK_DEFINE_CLASS(BenchTarget, CoreObject)
{
    DROVMARK_SCRIPT_METHOD(Add, "i", "i");
}

static void ScriptCallsEngineMethod(benchmark::State& state)
{
    Counted<BenchTarget> target(new BenchTarget());
    {
        CoreScript script;
        if (!LoadScript(script, kSource, target.Get()))
        {
            state.SkipWithError("the script does not load");
        }
        for (auto _ : state)
        {
            script.GetContext().CallFunctionWithArgs("callEngine", "i", kCalls);
        }
        if (target->mTotal != int(state.iterations()) * kCalls)
        {
            state.SkipWithError("the method was not called every time");
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}
BENCHMARK(ScriptCallsEngineMethod)->Unit(benchmark::kMillisecond);

static void BareLuaCallsCFunction(benchmark::State& state)
{
    Counted<BenchTarget> target(new BenchTarget());
    lua_State* lua = OpenBareState(target.Get());
    if (lua == nullptr)
    {
        state.SkipWithError("the bare script does not load");
        return;
    }
    for (auto _ : state)
    {
        lua_getglobal(lua, "callEngine");
        lua_pushnumber(lua, kCalls);
        lua_call(lua, 1, 0);
    }
    if (target->mTotal != int(state.iterations()) * kCalls)
    {
        state.SkipWithError("the function was not called every time");
    }
    lua_close(lua);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}
BENCHMARK(BareLuaCallsCFunction)->Unit(benchmark::kMillisecond);

static void EngineCallsScriptFunction(benchmark::State& state)
{
    Counted<BenchTarget> target(new BenchTarget());
    {
        CoreScript script;
        if (!LoadScript(script, kSource, target.Get()))
        {
            state.SkipWithError("the script does not load");
        }
        int32_t sum = 0;
        for (auto _ : state)
        {
            for (int i = 0; i < kCalls; ++i)
            {
                int32_t result = 0;
                script.GetContext().CallFunctionWithArgsAndResult("increment", 'i', &result, "i", i);
                sum += result - i;
            }
        }
        if (sum != int(state.iterations()) * kCalls)
        {
            state.SkipWithError("the function did not answer every time");
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}
BENCHMARK(EngineCallsScriptFunction)->Unit(benchmark::kMillisecond);

static void BareLuaCall(benchmark::State& state)
{
    lua_State* lua = OpenBareState(nullptr);
    if (lua == nullptr)
    {
        state.SkipWithError("the bare script does not load");
        return;
    }
    int32_t sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            lua_getglobal(lua, "increment");
            lua_pushnumber(lua, i);
            lua_call(lua, 1, 1);
            sum += static_cast<int32_t>(lua_tonumber(lua, -1)) - i;
            lua_pop(lua, 1);
        }
    }
    if (sum != int(state.iterations()) * kCalls)
    {
        state.SkipWithError("the function did not answer every time");
    }
    lua_close(lua);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}
BENCHMARK(BareLuaCall)->Unit(benchmark::kMillisecond);

namespace
{
// Keeps each run's rate beside the console's report, for the ratios.
class RateKeeper : public benchmark::ConsoleReporter
{
public:
    // Plain text: the report is read in logs as often as on a terminal.
    RateKeeper() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions, the best run of each: the one the machine's load disturbed least.
        for (const Run& run : runs)
        {
            auto rate = run.counters.find("items_per_second");
            if (!run.error_occurred && run.run_type == Run::RT_Iteration && rate != run.counters.end())
            {
                double& best = mRates[run.run_name.function_name];
                best = std::max(best, rate->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const char* what, const std::string& binding, const std::string& bare) const
    {
        auto bindingRate = mRates.find(binding);
        auto bareRate = mRates.find(bare);
        if (bindingRate != mRates.end() && bareRate != mRates.end() && bareRate->second > 0.0)
        {
            std::printf("%s: %.2fx of bare Lua (%s / %s)\n", what, bindingRate->second / bareRate->second,
                        binding.c_str(), bare.c_str());
        }
    }

private:
    std::map<std::string, double> mRates;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    RateKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("Script to engine", "ScriptCallsEngineMethod", "BareLuaCallsCFunction");
    reporter.PrintRatio("Engine to script", "EngineCallsScriptFunction", "BareLuaCall");
    benchmark::Shutdown();
    return 0;
}

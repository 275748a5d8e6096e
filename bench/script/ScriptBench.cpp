// Calls between scripts and the engine: a script calling an engine method, and the engine calling a script function,
// 1,000,000 times each per iteration. The rates are the items per second.

#include "base/files/MemoryBufferStream.h"
#include "core/object/CoreObject.h"
#include "core/script/CoreScript.h"
#include "tools/scriptc/ScriptCompiler.h"

#include <benchmark/benchmark.h>
#include <cstdio>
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
} // namespace

DROVMARK_DEFINE_CLASS(BenchTarget, CoreObject)
{
    DROVMARK_SCRIPT_METHOD(Add, "i", "i");
}

static void ScriptCallsEngineMethod(benchmark::State& state)
{
    auto* target = new BenchTarget();
    target->AddRef();
    {
        CoreScript script;
        if (!LoadScript(script, kSource, target))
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
    target->Release();
}
BENCHMARK(ScriptCallsEngineMethod)->Unit(benchmark::kMillisecond);

static void EngineCallsScriptFunction(benchmark::State& state)
{
    auto* target = new BenchTarget();
    target->AddRef();
    {
        CoreScript script;
        if (!LoadScript(script, kSource, target))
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
    target->Release();
}
BENCHMARK(EngineCallsScriptFunction)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

#include "lighting/LightingManager.h"

#include <benchmark/benchmark.h>

static void BM_AssignAndLight(benchmark::State& state)
{
    LightingManager manager;
    for (auto _ : state)
    {
        manager.AssignLights(nullptr);
    }
}
BENCHMARK(BM_AssignAndLight);

#pragma once

#include "tests/support/HeapLeakCheck.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Runs one input's work and aborts, so that libFuzzer keeps the input, when the work leaked blocks of the engine's
// heap: the sanitizer's leak checker never sees inside the heap's arena (tests/support/HeapLeakCheck.h). The work must
// be over when it returns, its locals gone: what it still holds counts as leaked.
template <typename Work>
int RunCheckingHeapLeaks(Work&& work)
{
    HeapLeakMark mark;
    int answer = work();
    std::vector<Heap::BlockRecord> leaks = mark.FindLeaks();
    if (!leaks.empty())
    {
        std::fprintf(stderr, "The input leaked %zu blocks of the heap:%s\n", leaks.size(),
                     HeapLeakMark::Describe(leaks).c_str());
        std::abort();
    }
    return answer;
}

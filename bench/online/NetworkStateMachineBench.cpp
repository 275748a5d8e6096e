// The lobby state machine's frame with 100 queued requests that wait for their answers (the kit not run), against
// the target of 20 us a frame.

#include "online/lobby/NetworkStateMachine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

class WaitingState : public NetworkState
{
public:
    void Start() override { mStatus = RequestPending; }
};

void BM_UpdateWithAHundredWaitingRequests(benchmark::State& state)
{
    NetworkStateMachine::SetClock([] { return 1.0f; });
    NetworkStateMachine machine;
    for (int i = 0; i < 100; ++i)
    {
        machine.AddState(std::make_unique<WaitingState>());
    }
    for (auto _ : state)
    {
        machine.Update(false, false);
    }
    state.counters["requests"] = machine.GetStateCount();
    machine.Shutdown();
    NetworkStateMachine::SetClock(nullptr);
}
BENCHMARK(BM_UpdateWithAHundredWaitingRequests)->Unit(benchmark::kMicrosecond);

} // namespace

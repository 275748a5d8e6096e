// The threat knowledge's cost. One iteration of "ThreatUpdate/32" is one think's update of a perceiver among 32
// hostile soldiers of the other faction, each posting its sight and its sound as soldiers do, all within the direct
// cone and four of them already tracked (the records full, so every other sighting is weighed against the lowest
// ranked); "ThreatUpdate/1" is the same perceiver with one hostile, the one-candidate figure beside it. The counter
// "us_per_update" is the time of one update (the target is under 5 us on one thread for 32).

#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "ai/squads/perception/AIViewThreats.h"
#include "bench/ai/HostileFan.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

using perception_test::EyeBody;
using perception_test::Thing;
using perception_test::Things;
using Clock = std::chrono::steady_clock;

class Perceiver
{
public:
    explicit Perceiver(int hostiles) : mFan(hostiles)
    {
        mConfiguration = mFan.Make<AIIndividualConfig>("AIIndividualConfig");
        mPerception = MakeDefaultPerception();

        mOwner.mFaction = mFan.Blue();
        mOwner.mEye = mBody.mEye;
        mBody.mOwner = Things::Ref(mOwner);
        mKnowledge.Init(mPerception.Get(), Things::Ref(mOwner), &mBody);
        // The nearest four are tracked already.
        for (int i = 0; i < hostiles && i < AIThreatKnowledge::kMaxThreats; ++i)
        {
            mKnowledge.ConfirmThreat(Things::Ref(mFan.Hostile(i)));
        }
        Update();
    }
    ~Perceiver()
    {
        mConfiguration.Reset();
        mPerception.Reset();
    }

    void Update() { mKnowledge.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f); }
    const AIThreatKnowledge& Knowledge() const { return mKnowledge; }

private:
    HostileFan mFan;
    Counted<AIIndividualConfig> mConfiguration;
    Counted<AIPerception> mPerception;
    Thing mOwner;
    EyeBody mBody;
    AIThreatKnowledge mKnowledge;
};

void ThreatUpdate(benchmark::State& state)
{
    Perceiver perceiver(static_cast<int>(state.range(0)));
    double seconds = 0.0;
    int64_t updates = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        perceiver.Update();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++updates;
    }
    state.counters["us_per_update"] = seconds * 1e6 / static_cast<double>(updates);
    int tracked = 0;
    for (int32_t i = 0; i < AIThreatKnowledge::kMaxThreats; ++i)
    {
        tracked += perceiver.Knowledge().GetThreat(i).IsInUse() ? 1 : 0;
    }
    state.counters["tracked"] = tracked;
}

BENCHMARK(ThreatUpdate)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace

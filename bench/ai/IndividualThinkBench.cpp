// The individual's think. One iteration of "IndividualThink/32" is one think of an individual in combat among 32
// hostile soldiers of the other faction, each posting its sight and its sound, four of them confirmed threats that
// have seen it (its configuration chosen, the perception pass, the threat events and lines, the speech step and the
// command housekeeping); "IndividualThink/1" is the same individual with one hostile, the one-individual figure
// beside it. The counter "us_per_think" is the time of one think (the target is under 40 us on one thread). The goals
// of the sample behaviours are not among the individual's here.

#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/individual/AIIndividual.h"
#include "bench/ai/HostileFan.h"
#include "core/object/CountedLists.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

using perception_test::EyeBody;
using perception_test::Thing;
using perception_test::Things;
using Clock = std::chrono::steady_clock;

class Fighter
{
public:
    explicit Fighter(int hostiles) : mFan(hostiles)
    {
        mFan.Manager().ResetClocks(0.0f);
        mResource = mFan.Make<AIIndividualResource>("AIIndividualResource");
        mResource->mIsWaypointBased = false;
        mConfiguration = mFan.Make<AIIndividualConfig>("AIIndividualConfig");
        AddCounted(mResource->mConfigurations, mConfiguration.Get());
        mResource->mConfigurationCondition.Add(AIConditional::kResult, 0, 0.0f);

        mOwner.mFaction = mFan.Blue();
        mOwner.mEye = Vector3(0.0f, 0.0f, 1.6f);
        mBody.Reset(new EyeBody());
        mBody->mOwner = Things::Ref(mOwner);
        for (int i = 0; i < hostiles; ++i)
        {
            // Each has seen the individual and sees it now.
            Thing& thing = mFan.Hostile(i);
            thing.mAware = true;
            thing.mHasSeen = true;
            thing.mPerceives = true;
            thing.mName = "hostile";
        }
        mIndividual.Reset(new AIIndividual());
        mResource->ApplyTo(*mIndividual);
        mIndividual->Attach(mBody.Get(), Things::Ref(mOwner), true);
        mFan.Manager().AddAgent(mIndividual.Get());
        // The nearest four are confirmed, and the individual is in combat with them.
        for (int i = 0; i < hostiles && i < AIThreatKnowledge::kMaxThreats; ++i)
        {
            mIndividual->ConfirmThreatFrom(Things::Ref(mFan.Hostile(i)));
        }
        mIndividual->ForceAlertLevel(String("combat"));
        Think();
    }
    ~Fighter()
    {
        mFan.Manager().RemoveAllAgents();
        mIndividual.Reset();
        mBody.Reset();
        mResource.Reset();
        mConfiguration.Reset();
    }

    void Think()
    {
        AITimeSlice slice;
        slice.mTime = mFan.Manager().GetGameTime();
        slice.mPeriod = 0.2f;
        mIndividual->Update(slice);
    }
    bool InCombat() const { return mIndividual->IsInCombat(); }

private:
    HostileFan mFan;
    Counted<AIIndividualResource> mResource;
    Counted<AIIndividualConfig> mConfiguration;
    Thing mOwner;
    Counted<EyeBody> mBody;
    Counted<AIIndividual> mIndividual;
};

void IndividualThink(benchmark::State& state)
{
    Fighter fighter(static_cast<int>(state.range(0)));
    double seconds = 0.0;
    int64_t thinks = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        fighter.Think();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++thinks;
    }
    state.counters["us_per_think"] = seconds * 1e6 / static_cast<double>(thinks);
    state.counters["in_combat"] = fighter.InCombat() ? 1 : 0;
}

BENCHMARK(IndividualThink)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace

// The aim skills' rate rule. One iteration of "ComputeAimRates" is 1,024 calls of ComputeAimRates on a soldier's real
// humanoid body (its actor's aim limited to a half turn each way of +-100 degrees, so that the forbidden-sector rule
// runs), at targets spread round the circle and up and down. The counter "rates_per_second" is the calls per second
// on one thread (the target is at least 5 million); "trig_per_second" is a bare loop in the same run over the same
// targets that makes only the trigonometry a rate needs (two wraps, one clamp), and "ratio" the first over the second.

#include "ai/AILibrary.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyHumanoidZor.h"
#include "ai/bodies/skills/AISkillAimRates.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kTargets = 1024;

struct Target
{
    float heading;
    float pitch;
};

class AimingSoldier
{
public:
    AimingSoldier() : mSaved(gGlobalContext)
    {
        RegisterAI();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        AddToDatabaseCallback added(mDatabase);
        auto* actor = RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, added));
        actor->SetAimHeadingRangeDegrees(FloatRange(-100.0f, 100.0f));
        actor->SetAimPitchRangeDegrees(FloatRange(-60.0f, 60.0f));
        actor->SetMaxAimHeadingSpeedDegrees(180.0f);
        actor->SetMaxAimPitchSpeedDegrees(90.0f);
        actor->SetMinAimSpeedDegrees(5.0f);
        actor->SetAim(1.2f, 0.1f);
        mBody.Reset(new AIBodyHumanoidZor);
        mBody->SetActor(actor);
        mContainer.SetBody(mBody.Get());
        mContainer.SetContext(3);
        for (int i = 0; i < kTargets; ++i)
        {
            const float t = static_cast<float>(i) / static_cast<float>(kTargets);
            mTargets.push_back({t * AIAngles::kTwoPi, std::sin(t * 37.0f) * 1.2f});
        }
    }
    ~AimingSoldier()
    {
        mContainer.SetBody(nullptr);
        mBody.Reset();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
    }

    float Rates(const AIFrameTime& frame) const
    {
        float sum = 0.0f;
        for (const Target& target : mTargets)
        {
            const AIAimRates rates = ComputeAimRates(frame, mContainer, target.heading, target.pitch);
            sum += rates.mHeading + rates.mPitch;
        }
        return sum;
    }
    float BareTrig(const AIFrameTime& frame) const
    {
        float sum = 0.0f;
        const float aim = 1.2f;
        for (const Target& target : mTargets)
        {
            const float heading = AIAngles::WrapDifference(target.heading - aim);
            const float pitch = AIAngles::WrapDifference(target.pitch - 0.1f);
            sum += std::clamp(heading / frame.mStep, -1.0f, 1.0f) + pitch;
        }
        return sum;
    }

private:
    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    Counted<AIBodyHumanoidZor> mBody;
    AIBodyGoalContainer mContainer;
    std::vector<Target> mTargets;
};

void ComputeAimRatesBench(benchmark::State& state)
{
    AimingSoldier soldier;
    const AIFrameTime frame;
    double rateSeconds = 0.0;
    double trigSeconds = 0.0;
    int64_t rounds = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(soldier.Rates(frame));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(soldier.BareTrig(frame));
        const auto end = Clock::now();
        rateSeconds += std::chrono::duration<double>(middle - start).count();
        trigSeconds += std::chrono::duration<double>(end - middle).count();
        ++rounds;
    }
    const double calls = static_cast<double>(rounds) * kTargets;
    const double rates = rateSeconds > 0.0 ? calls / rateSeconds : 0.0;
    const double trig = trigSeconds > 0.0 ? calls / trigSeconds : 0.0;
    state.counters["rates_per_second"] = rates;
    state.counters["trig_per_second"] = trig;
    state.counters["ratio"] = trig > 0.0 ? rates / trig : 0.0;
}

BENCHMARK(ComputeAimRatesBench)->Name("ComputeAimRates")->Unit(benchmark::kMicrosecond);

} // namespace

// The individual's think. One iteration of "IndividualThink/32" is one think of an individual in combat among 32
// hostile soldiers of the other faction, each posting its sight and its sound, four of them confirmed threats that
// have seen it (its configuration chosen, the perception pass, the threat events and lines, the speech step and the
// command housekeeping); "IndividualThink/1" is the same individual with one hostile, the one-individual figure
// beside it. The counter "us_per_think" is the time of one think (the target is under 40 us on one thread). The goals
// of the sample behaviours are not among the individual's here.

#include "ai/AILibrary.h"
#include "ai/agents/AIIndividual.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/squads/perception/AIFaction.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "tests/ai/squads/perception/ScriptedPerceiver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>

namespace
{

using perception_test::EyeBody;
using perception_test::Thing;
using perception_test::Things;
using Clock = std::chrono::steady_clock;

template <typename T>
Counted<T> Make(ObjectDatabase* database, const char* name)
{
    SendCreateCallback created(database);
    Counted<T> object(RttiCast<T>(ClassRegistry::CreateObjectByName(String(name), created)));
    if (!object)
    {
        std::abort();
    }
    return object;
}

class Fighter
{
public:
    explicit Fighter(int hostiles)
    {
        static const bool registered = []
        {
            RegisterAI();
            ObjectReferenceTracker::Create();
            return true;
        }();
        (void)registered;
        mSaved.Assign(gGlobalContext);
        mDatabase = new ObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mManager = Make<AIManager>(mDatabase, "AIManagerZor");
        AIManager::SetCurrent(mManager.Get());
        MsgInit init(nullptr, mDatabase);
        mManager->OnInit(init);
        mManager->ResetClocks(0.0f);
        mPrevious = AIManagerService::Install(mManager.Get());
        mBlue = Make<AIFaction>(mDatabase, "AIFaction");
        mRed = Make<AIFaction>(mDatabase, "AIFaction");
        mBlue->mEnemies.Add(mRed.Get());
        mRed->mEnemies.Add(mBlue.Get());
        mResource = Make<AIIndividualResource>(mDatabase, "AIIndividualResource");
        mResource->mIsWaypointBased = false;
        mConfiguration = Make<AIIndividualConfig>(mDatabase, "AIIndividualConfig");
        // The resource's list holds its configurations with references of its own.
        mConfiguration->AddRef();
        mResource->mConfigurations.Add(mConfiguration.Get());
        mResource->mConfigurationCondition.Add(AIConditional::kResult, 0, 0.0f);

        mOwner.mFaction = mBlue.Get();
        mOwner.mEye = Vector3(0.0f, 0.0f, 1.6f);
        mBody.Reset(new EyeBody());
        mBody->mOwner = Things::Ref(mOwner);
        for (int i = 0; i < hostiles; ++i)
        {
            Thing& thing = mThings.emplace_back();
            thing.mFaction = mRed.Get();
            // A fan within the direct cone, 10 to 41 m out.
            const float angle = (static_cast<float>(i % 9) - 4.0f) * 0.08f;
            const float distance = 10.0f + static_cast<float>(i);
            thing.mPosition = Vector3(-std::sin(angle) * distance, std::cos(angle) * distance, 0.0f);
            thing.mEye = thing.mPosition + Vector3(0.0f, 0.0f, 1.6f);
            thing.mVelocity = Vector3(1.0f, 0.0f, 0.0f);
            thing.mTargetPoints = {thing.mPosition + Vector3(0.0f, 0.0f, 1.0f), thing.mEye};
            thing.mRangeMax = 60.0f;
            thing.mDanger = 0.5f;
            thing.mAware = true;
            thing.mHasSeen = true;
            thing.mPerceives = true;
            thing.mName = "hostile";
            const AIObjectRef ref = Things::Ref(thing);
            (void)mManager->GetStimuli().PostSight(thing.mPosition, thing.mVelocity, ref, 0, 0,
                                                   AIStimulus::kFlagSecond | AIStimulus::kFlagThird, -1.0f, 1.0f, 1.0f,
                                                   0.0f);
            (void)mManager->GetStimuli().PostSound(thing.mPosition, ref, 0, 0, AIStimulus::kFlagSecond, -1.0f, 0.1f,
                                                   0.0f, 60.0f, 0.0f);
        }
        mIndividual.Reset(new AIIndividual());
        mResource->ApplyTo(*mIndividual);
        mIndividual->Attach(mBody.Get(), Things::Ref(mOwner), true);
        mManager->AddAgent(mIndividual.Get());
        // The nearest four are confirmed, and the individual is in combat with them.
        for (int i = 0; i < hostiles && i < AIThreatKnowledge::kMaxThreats; ++i)
        {
            mIndividual->ConfirmThreatFrom(Things::Ref(mThings[size_t(i)]));
        }
        mIndividual->ForceAlertLevel(String("combat"));
        Think();
    }
    ~Fighter()
    {
        mManager->RemoveAllAgents();
        mIndividual.Reset();
        mBody.Reset();
        AIManagerService::Install(mPrevious);
        AIManager::SetCurrent(nullptr);
        mManager.Reset();
        mResource.Reset();
        mConfiguration.Reset();
        mBlue.Reset();
        mRed.Reset();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
    }

    void Think()
    {
        AITimeSlice slice;
        slice.mTime = mManager->GetGameTime();
        slice.mPeriod = 0.2f;
        mIndividual->Update(slice);
    }
    bool InCombat() const { return mIndividual->IsInCombat(); }

private:
    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    Counted<AIManager> mManager;
    AIManagerService* mPrevious = nullptr;
    Counted<AIFaction> mBlue;
    Counted<AIFaction> mRed;
    Counted<AIIndividualResource> mResource;
    Counted<AIIndividualConfig> mConfiguration;
    std::deque<Thing> mThings;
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

// The threat knowledge's cost. One iteration of "ThreatUpdate/32" is one think's update of a perceiver among 32
// hostile soldiers of the other faction, each posting its sight and its sound as soldiers do, all within the direct
// cone and four of them already tracked (the records full, so every other sighting is weighed against the lowest
// ranked); "ThreatUpdate/1" is the same perceiver with one hostile, the one-candidate figure beside it. The counter
// "us_per_update" is the time of one update (the target is under 5 us on one thread for 32).

#include "ai/AILibrary.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "ai/squads/perception/AIViewThreats.h"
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

class Perceiver
{
public:
    explicit Perceiver(int hostiles)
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
        mPrevious = AIManagerService::Install(mManager.Get());
        mBlue = Make<AIFaction>(mDatabase, "AIFaction");
        mRed = Make<AIFaction>(mDatabase, "AIFaction");
        mBlue->mEnemies.Add(mRed.Get());
        mRed->mEnemies.Add(mBlue.Get());
        mConfiguration = Make<AIIndividualConfig>(mDatabase, "AIIndividualConfig");
        mPerception = MakeDefaultPerception();

        mOwner.mFaction = mBlue.Get();
        mOwner.mEye = mBody.mEye;
        mBody.mOwner = Things::Ref(mOwner);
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
            const AIObjectRef ref = Things::Ref(thing);
            (void)mManager->GetStimuli().PostSight(thing.mPosition, thing.mVelocity, ref, 0, 0,
                                                   AIStimulus::kFlagSecond | AIStimulus::kFlagThird, -1.0f, 1.0f, 1.0f,
                                                   0.0f);
            (void)mManager->GetStimuli().PostSound(thing.mPosition, ref, 0, 0, AIStimulus::kFlagSecond, -1.0f, 0.1f,
                                                   0.0f, 60.0f, 0.0f);
        }
        mKnowledge.Init(mPerception.Get(), Things::Ref(mOwner), &mBody);
        // The nearest four are tracked already.
        for (int i = 0; i < hostiles && i < AIThreatKnowledge::kMaxThreats; ++i)
        {
            mKnowledge.ConfirmThreat(Things::Ref(mThings[size_t(i)]));
        }
        Update();
    }
    ~Perceiver()
    {
        AIManagerService::Install(mPrevious);
        AIManager::SetCurrent(nullptr);
        mManager.Reset();
        mBlue.Reset();
        mRed.Reset();
        mConfiguration.Reset();
        mPerception.Reset();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
    }

    void Update() { mKnowledge.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f); }
    const AIThreatKnowledge& Knowledge() const { return mKnowledge; }

private:
    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    Counted<AIManager> mManager;
    AIManagerService* mPrevious = nullptr;
    Counted<AIFaction> mBlue;
    Counted<AIFaction> mRed;
    Counted<AIIndividualConfig> mConfiguration;
    Counted<AIPerception> mPerception;
    std::deque<Thing> mThings;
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

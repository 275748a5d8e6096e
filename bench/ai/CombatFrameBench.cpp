// The AI's work per frame in a fight. One iteration of "CombatFrame/32" is ten seconds of a level at 60 Hz with 32
// individuals of two factions, 16 a side in two lines 8 m apart (in their rifles' reach) on the generated
// 2,000-waypoint level, each on the sample soldiers' behaviours, in combat with the four nearest of the other side
// confirmed and in view: a frame is the manager's world update (the thinks its time slices hand out) and the 32 body
// updates. "CombatFrame/1" is the one-individual figure beside it: one individual facing one hostile soldier. The
// counters "median_us" and "p99_us" are the frame's time over every frame run (the targets are under 400 us and 1,200
// us on one thread). Each body holds a rifle whose line is never blocked, whose gun ends a burst every 0.2 s.

#include "ai/agents/AIBehaviourResource.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/config/AIWeaponPreference.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "bench/ai/GeneratedNavLevel.h"
#include "bench/ai/HostileFan.h"
#include "core/object/CountedLists.h"
#include "tests/ai/agents/AISoldierBody.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <vector>

namespace
{

using individual_test::SoldierBody;
using perception_test::Thing;
using Clock = std::chrono::steady_clock;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kFramesPerIteration = 600;

class CombatScene
{
public:
    explicit CombatScene(int individuals) : mFan(0)
    {
        mTerrain = MakeGeneratedTerrain();
        mFan.Manager().ResetClocks(0.0f);
        mResource = mFan.Make<AIIndividualResource>("AIIndividualResource");
        mConfiguration = mFan.Make<AIIndividualConfig>("AIIndividualConfig");
        AddCounted(mResource->mConfigurations, mConfiguration.Get());
        mResource->mConfigurationCondition.Add(AIConditional::kResult, 0, 0.0f);
        AddBehaviour("EliminateThreats", {"SelectTarget", "SelectBestWeapon", "AttackTarget"});
        AddBehaviour("KeepWeaponReady", {"SelectReloadWeapon"});
        AddBehaviour("Idle", {"SelectNullWeapon"});
        Counted<AIWeaponPreference> rifle = mFan.Make<AIWeaponPreference>("AIWeaponPreference");
        rifle->mWeaponId = String("Test");
        rifle->mPreference.Add(AIConditional::kResult, 0, 1.0f);
        rifle->mAimTime = 0.4f;
        AddCounted(mResource->mPreferences, rifle.Get());

        // The two lines face each other across a waypoint of the level.
        const AIWaypoint& centre = mTerrain->GetGrid()->Get(0);
        const int perSide = std::max(1, individuals / 2);
        for (int i = 0; i < 2 * perSide; ++i)
        {
            const bool blue = i % 2 == 0;
            Thing& thing = mThings.emplace_back();
            thing.mFaction = blue ? mFan.Blue() : mFan.Red();
            thing.mPosition =
                Vector3(centre.x + (static_cast<float>(i / 2) - static_cast<float>(perSide) * 0.5f) * 1.5f,
                        centre.y + (blue ? -4.0f : 4.0f), centre.z);
            thing.mEye = thing.mPosition + Vector3(0.0f, 0.0f, 1.6f);
            thing.mTargetPoints = {thing.mPosition + Vector3(0.0f, 0.0f, 1.0f), thing.mEye};
            thing.mRangeMax = 60.0f;
            thing.mDanger = 0.5f;
            thing.mAware = true;
            thing.mHasSeen = true;
            thing.mPerceives = true;
            thing.mName = "soldier";
            const AIObjectRef ref = individual_test::Ref(thing);
            (void)mFan.Manager().GetStimuli().PostSight(thing.mPosition, Vector3(), ref, 0, 0,
                                                        AIStimulus::kFlagSecond | AIStimulus::kFlagThird, -1.0f, 1.0f,
                                                        1.0f, 0.0f);
            (void)mFan.Manager().GetStimuli().PostSound(thing.mPosition, ref, 0, 0, AIStimulus::kFlagSecond, -1.0f,
                                                        0.1f, 0.0f, 60.0f, 0.0f);
            if (individuals == 1 && !blue)
            {
                continue;
            }
            Counted<SoldierBody>& body = mBodies.emplace_back(new SoldierBody());
            body->mThing = &thing;
            body->mLookDirection = Vector3(0.0f, blue ? 1.0f : -1.0f, 0.0f);
            TestAIWeapon& weapon = body->AddWeapon();
            weapon.mRay.mOrigin = thing.mPosition + Vector3(0.0f, 0.0f, 1.2f);
            weapon.mRay.mDirection = body->mLookDirection;
            Counted<AIIndividual>& individual = mIndividuals.emplace_back(new AIIndividual());
            mResource->ApplyTo(*individual);
            individual->Attach(body.Get(), ref, true);
            AIBodyGoalContainer& goals = individual->GetBody();
            goals.AddGoal(new AIBodyGoalSelectWeapon());
            goals.AddGoal(new AIBodyGoalAimAt());
            goals.AddGoal(new AIBodyGoalAttack());
            goals.AddGoal(new AIBodyGoalWeaponLoad());
            goals.SetBody(body.Get());
            mFan.Manager().AddAgent(individual.Get());
            mSides.push_back(i);
        }
        // Each has the four nearest of the other side confirmed, and is in combat with them.
        for (size_t k = 0; k < mIndividuals.size(); ++k)
        {
            const Thing& self = mThings[size_t(mSides[k])];
            std::vector<Thing*> enemies;
            for (Thing& other : mThings)
            {
                if (other.mFaction != self.mFaction)
                {
                    enemies.push_back(&other);
                }
            }
            std::sort(enemies.begin(), enemies.end(),
                      [&self](const Thing* a, const Thing* b) {
                          return (a->mPosition - self.mPosition).LengthSquared() <
                                 (b->mPosition - self.mPosition).LengthSquared();
                      });
            for (size_t e = 0; e < enemies.size() && e < size_t(AIThreatKnowledge::kMaxThreats); ++e)
            {
                mIndividuals[k]->ConfirmThreatFrom(individual_test::Ref(*enemies[e]));
            }
            mIndividuals[k]->ForceAlertLevel(String("combat"));
        }
    }
    ~CombatScene()
    {
        mFan.Manager().RemoveAllAgents();
        mIndividuals.clear();
        mBodies.clear();
        mResource.Reset();
        mConfiguration.Reset();
        mTerrain.Reset();
    }
    CombatScene(const CombatScene&) = delete;
    CombatScene& operator=(const CombatScene&) = delete;

    // One frame: the world update and every body's; its time in microseconds.
    double Frame()
    {
        mNow += kStep;
        if (++mFrames % 12 == 0)
        {
            for (const Counted<SoldierBody>& body : mBodies)
            {
                ++body->mWeapons[0]->mBursts;
            }
        }
        const auto start = Clock::now();
        mFan.Manager().UpdateWorld(mNow);
        AITimeSlice slice;
        slice.mTime = mNow;
        slice.mPeriod = kStep;
        for (const Counted<AIIndividual>& individual : mIndividuals)
        {
            individual->UpdateBody(slice);
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    int InCombat() const
    {
        int count = 0;
        for (const Counted<AIIndividual>& individual : mIndividuals)
        {
            count += individual->IsInCombat() ? 1 : 0;
        }
        return count;
    }
    // How many are on the goal of that class now.
    int OnGoal(const char* className) const
    {
        int count = 0;
        for (const Counted<AIIndividual>& individual : mIndividuals)
        {
            const AIGoal* goal = individual->GetCurrentGoal();
            count += goal != nullptr && goal->GetClassDescriptor()->GetName() == String(className) ? 1 : 0;
        }
        return count;
    }

private:
    void AddBehaviour(const char* goal, std::initializer_list<const char*> plan)
    {
        Counted<AIBehaviourResource> behaviour = mFan.Make<AIBehaviourResource>("AIBehaviourResource");
        behaviour->mGoalName = String(goal);
        for (const char* step : plan)
        {
            behaviour->mPlanNames.Add(String(step));
        }
        MsgInit init(nullptr, gGlobalContext.mDatabase);
        behaviour->OnInit(init);
        AddCounted(mResource->mBehaviours, behaviour.Get());
    }

    HostileFan mFan;
    Counted<AITerrainManager> mTerrain;
    Counted<AIIndividualResource> mResource;
    Counted<AIIndividualConfig> mConfiguration;
    std::deque<Thing> mThings;
    std::vector<Counted<SoldierBody>> mBodies;
    std::vector<Counted<AIIndividual>> mIndividuals;
    std::vector<int> mSides;
    float mNow = 0.0f;
    int mFrames = 0;
};

double Percentile(std::vector<double>& values, double fraction)
{
    if (values.empty())
    {
        return 0.0;
    }
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

void CombatFrame(benchmark::State& state)
{
    CombatScene scene(static_cast<int>(state.range(0)));
    std::vector<double> frames;
    for (auto _ : state)
    {
        for (int i = 0; i < kFramesPerIteration; ++i)
        {
            frames.push_back(scene.Frame());
        }
    }
    state.counters["in_combat"] = scene.InCombat();
    state.counters["eliminating"] = scene.OnGoal("AIGoalEliminateThreats");
    state.counters["median_us"] = Percentile(frames, 0.5);
    state.counters["p99_us"] = Percentile(frames, 0.99);
}

BENCHMARK(CombatFrame)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

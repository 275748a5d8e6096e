// The move step's path planning on the generated 2,000-waypoint level (tools/navbuild --generate 2000 --seed 7, built
// in memory): "PlanPathCover" plans an individual's move between the level's 4,096 random pairs in turn, as the step
// does at its start and at a replan (the cover cost with its claim and exposure penalties, hiding from four
// confirmed threats' waypoints under a "cover" context, the area constraint, the start corrected for the position,
// the corridor and the target point at its end); each item also sets the move target, as the picking step before it
// would. "FindPathShortest" is the peer in the same run: the plain shortest-path search between the same pairs,
// without the corridor. Items are plans; one thread.

#include "ai/AILibrary.h"
#include "ai/agents/AIContextResource.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/moves/AIActionMoveToPosition.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/squads/navigation/AIAStarConstraint.h"
#include "ai/squads/navigation/AIAStarCostFn.h"
#include "ai/squads/navigation/AIAStarSearch.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/perception/AIConditional.h"
#include "base/containers/Counted.h"
#include "bench/ai/GeneratedNavLevel.h"
#include "core/object/CountedLists.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{

// A point in the level that answers the AI as an object: where it is and its waypoint.
struct Spot
{
    Vector3 mPosition;
    uint16_t mWaypoint = 65535;
};

class SpotAnswers : public AIObjectInterface
{
public:
    static SpotAnswers& Instance()
    {
        static SpotAnswers answers;
        return answers;
    }
    static AIObjectRef Ref(Spot& spot) { return AIObjectRef(&Instance(), reinterpret_cast<CoreObject*>(&spot)); }

    bool IsValid(CoreObject* object) const override { return object != nullptr; }
    int GetKind(CoreObject*) const override { return 2; }
    Vector3 GetPosition(CoreObject* object) const override { return Of(object).mPosition; }
    uint16_t GetWaypoint(CoreObject* object) const override { return Of(object).mWaypoint; }
    float GetRadius(CoreObject*) const override { return 0.4f; }

private:
    static Spot& Of(CoreObject* object) { return *reinterpret_cast<Spot*>(object); }
};

// A body standing on its spot.
class SpotBody : public AIBodyInterface, public AIBodyMoveFacet
{
public:
    Vector3 GetPosition() const override { return mSpot.mPosition; }
    float GetHeading() const override { return 0.0f; }
    float GetPitch() const override { return 0.0f; }
    AIObjectRef GetObjectRef() const override { return SpotAnswers::Ref(const_cast<Spot&>(mSpot)); }
    AIBodyMoveFacet* GetMoveFacet() override { return this; }
    const AIBodyMoveFacet* GetMoveFacet() const override { return this; }
    AIBodyInterface* GetBody() const override { return const_cast<SpotBody*>(this); }
    Vector3 GetVelocity() const override { return {}; }
    float GetMaxSpeed() const override { return 3.0f; }
    float GetTurnRate() const override { return 0.0f; }
    float GetMaxTurnSpeed() const override { return 3.0f; }
    bool MovesOnGround() const override { return true; }

    Spot mSpot;
};

struct Planner
{
    Planner()
    {
        RegisterAI();
        mTerrain = generated_level::MakeGeneratedTerrain();
        const AIWaypointGrid& grid = *mTerrain->GetGrid();
        const uint32_t n = static_cast<uint32_t>(grid.GetCount());
        uint32_t state = 12345;
        auto next = [&state](uint32_t range)
        {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % range;
        };
        for (int i = 0; i < 4096; ++i)
        {
            mPairs.emplace_back(static_cast<uint16_t>(next(n)), static_cast<uint16_t>(next(n)));
        }
        // A "cover" context in every alert level, chosen by the configuration the resource always picks.
        mContext.Reset(new AIContextResource());
        mContext->mPath = AIContextResource::kPathCover;
        auto* config = new AIIndividualConfig();
        config->mNoThreatsContext = mContext;
        config->mThreatsSuspectedContext = mContext;
        config->mThreatsConfirmedContext = mContext;
        config->mCombatContext = mContext;
        config->mUnderAttackContext = mContext;
        config->mGettingHitContext = mContext;
        mResource.Reset(new AIIndividualResource());
        AddCounted(mResource->mConfigurations, config);
        mResource->mConfigurationCondition.Add(AIConditional::kResult, 0, 0.0f);
        mResource->mIsWaypointBased = false;

        mIndividual->Attach(mBody.Get(), mBody->GetObjectRef(), true);
        mIndividual->GetThreats().Init(nullptr, mBody->GetObjectRef(), nullptr);
        mResource->ApplyTo(*mIndividual);
        mIndividual->GetBody().AddGoal(new AIBodyGoalMove());
        mIndividual->GetBody().SetBody(mBody.Get());
        for (int i = 0; i < 4; ++i)
        {
            Spot& threat = mThreats[i];
            threat.mWaypoint = static_cast<uint16_t>(next(n));
            threat.mPosition = grid.Get(threat.mWaypoint).GetPosition();
            AIThreat* record = mIndividual->GetThreats().AddThreat(SpotAnswers::Ref(threat));
            record->mConfirmation = 1.0f;
        }
        AITimeSlice slice;
        mIndividual->Update(slice);
        if (mIndividual->GetCurrentContext() != mContext.Get())
        {
            std::abort();
        }
    }

    Counted<AITerrainManager> mTerrain;
    std::vector<std::pair<uint16_t, uint16_t>> mPairs;
    Counted<AIContextResource> mContext;
    Counted<AIIndividualResource> mResource;
    Counted<SpotBody> mBody{new SpotBody()};
    Counted<AIIndividual> mIndividual{new AIIndividual()};
    Spot mThreats[4];
};

Planner& ThePlanner()
{
    static Planner planner;
    return planner;
}

void PlanPathCover(benchmark::State& state)
{
    Planner& planner = ThePlanner();
    const AIWaypointGrid& grid = *planner.mTerrain->GetGrid();
    AIActionMoveToPosition action;
    size_t i = 0;
    int64_t waypoints = 0;
    for (auto _ : state)
    {
        const auto [from, to] = planner.mPairs[i];
        planner.mBody->mSpot.mWaypoint = from;
        planner.mBody->mSpot.mPosition = grid.Get(from).GetPosition() + Vector3(0.3f, 0.2f, 0.0f);
        planner.mIndividual->SetMovePosition(grid.Get(to).GetPosition() + Vector3(0.4f, 0.0f, 0.0f), to,
                                             AIPosture::Any());
        benchmark::DoNotOptimize(action.PlanPath(*planner.mIndividual));
        waypoints += action.GetWaypoints().GetCount();
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["waypoints_per_plan"] =
        state.iterations() > 0 ? static_cast<double>(waypoints) / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(PlanPathCover);

void FindPathShortest(benchmark::State& state)
{
    Planner& planner = ThePlanner();
    AITerrainManager& terrain = *planner.mTerrain;
    AIAStarSearch& search = *terrain.GetSearch();
    AIAStarShortestPathCostFn cost(terrain);
    AIAStarConstraint free;
    std::vector<uint16_t> path(static_cast<size_t>(terrain.GetWaypointCount()) + 1);
    size_t i = 0;
    for (auto _ : state)
    {
        const auto [from, to] = planner.mPairs[i];
        benchmark::DoNotOptimize(search.FindPath(from, to, cost, free, *terrain.GetNeighbors(), path.data()));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FindPathShortest);

} // namespace

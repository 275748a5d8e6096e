// The cover pick on the generated 2,000-waypoint level: "CoverPick" is one AIActionPickCoverPosition::Init of an
// individual in combat with two confirmed threats, whose area of operation holds more waypoints than the 192 the
// evaluator scores against a target (the target is under 60 us on one thread). "CoverPickEvaluateOnly" is its floor in
// the same run: the evaluator's scoring of the same question alone, without the question being asked, the candidate
// chosen, the posture found or the move target stored. The counter "candidates" is the evaluator's answer count.

#include "ai/agents/actions/picks/AIActionPickCoverPosition.h"
#include "ai/agents/actions/picks/AIPickHelpers.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/squads/navigation/AIPositionEvaluator.h"
#include "ai/squads/navigation/AIWaypointBuffer.h"
#include "bench/ai/GeneratedNavLevel.h"
#include "bench/ai/HostileFan.h"
#include "core/object/CountedLists.h"
#include "tests/ai/agents/AISoldierBody.h"

#include <benchmark/benchmark.h>

#include <deque>

namespace
{

using individual_test::SoldierBody;
using perception_test::Thing;

// Each bench builds its own scene from the same fixed waypoints, so the full pick and its floor
// work on the same question. The constructor runs in dependency order: terrain, resource and
// configuration, the individual with its body, then the threats, and last the combat alert.
class CoverScene
{
public:
    CoverScene() : mFan(0)
    {
        // The terrain has to exist before the first AddThing, which reads positions from its grid.
        mTerrain = generated_level::MakeGeneratedTerrain();
        mFan.Manager().ResetClocks(0.0f);
        mResource = mFan.Make<AIIndividualResource>("AIIndividualResource");
        mConfiguration = mFan.Make<AIIndividualConfig>("AIIndividualConfig");
        AddCounted(mResource->mConfigurations, mConfiguration.Get());
        mResource->mConfigurationCondition.Add(AIConditional::kResult, 0, 0.0f);
        mConfiguration->mFightingDistance = FloatRange{5.0f, 20.0f};

        const uint16_t centre = 0;
        const AIWaypointGrid& grid = *mTerrain->GetGrid();
        Thing& self = AddThing(mFan.Blue(), centre);
        mBody = Counted<SoldierBody>(new SoldierBody());
        mBody->mThing = &self;
        mIndividual = Counted<AIIndividual>(new AIIndividual());
        mResource->ApplyTo(*mIndividual);
        mIndividual->Attach(mBody.Get(), individual_test::Ref(self), true);
        // The area is fetched into a local, widened and handed back through the setter, since
        // changing the local alone is not relied on to reach the individual.
        AIWaypointRef area = mIndividual->GetAreaOfOperation();
        area.SetRange(600);
        mIndividual->SetAreaOfOperation(area);
        for (const uint16_t at : {uint16_t(17), uint16_t(60)})
        {
            // The remainder keeps the index inside the grid, which must not be empty: with 2,000
            // waypoints 60 stays 60, with 50 it would become 10.
            Thing& enemy = AddThing(mFan.Red(), static_cast<uint16_t>(at % grid.GetCount()));
            mIndividual->ConfirmThreatFrom(individual_test::Ref(enemy));
            AIThreatKnowledge& threats = mIndividual->GetThreats();
            // The record is looked up by the enemy's reference, so the threat must be confirmed
            // first. No stimulus is posted in this scene, so the estimate is set by hand, with
            // position and waypoint both taken from the enemy so that they agree.
            AIThreat& record = threats.EditThreat(threats.FindThreat(individual_test::Ref(enemy)));
            record.mEstimatedPosition = enemy.mPosition;
            record.mEstimatedWaypoint = enemy.mWaypoint;
        }
        mIndividual->ForceAlertLevel(String("combat"));
    }
    // The individual goes before the body it is attached to, and the terrain goes last. The things
    // and the fan are still alive throughout, because members are destroyed only after this body
    // has run.
    ~CoverScene()
    {
        mIndividual.Reset();
        mBody.Reset();
        mResource.Reset();
        mConfiguration.Reset();
        mTerrain.Reset();
    }
    CoverScene(const CoverScene&) = delete;
    CoverScene& operator=(const CoverScene&) = delete;

    AIIndividual& Individual() { return *mIndividual; }

private:
    // The waypoint must be a valid grid index. The returned reference stays good for the scene's
    // life, and the body keeps its address.
    Thing& AddThing(AIFaction* faction, uint16_t waypoint)
    {
        Thing& thing = mThings.emplace_back();
        thing.mFaction = faction;
        thing.mWaypoint = waypoint;
        thing.mPosition = mTerrain->GetGrid()->Get(waypoint).GetPosition();
        thing.mEye = thing.mPosition + Vector3(0.0f, 0.0f, 1.6f);
        return thing;
    }

    HostileFan mFan;
    Counted<AITerrainManager> mTerrain;
    Counted<AIIndividualResource> mResource;
    Counted<AIIndividualConfig> mConfiguration;
    // A deque, because adding at the end leaves existing elements where they are; a vector could
    // move them when the enemies are added and leave the body's mThing dangling.
    std::deque<Thing> mThings;
    Counted<SoldierBody> mBody;
    Counted<AIIndividual> mIndividual;
};

// Scene and step are built once outside the timed loop, and the same step object is initialised
// again in each iteration.
void CoverPick(benchmark::State& state)
{
    CoverScene scene;
    AIActionPickCoverPosition step;
    int64_t done = 0;
    for (auto _ : state)
    {
        done += step.Init(scene.Individual(), 0.0f) == AIAction::kDone ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
    // The share of picks that returned kDone: 750 out of 1,000 gives 0.75. Below 1, the time also
    // includes picks that ended otherwise.
    state.counters["done"] = static_cast<double>(done) / static_cast<double>(state.iterations());
}
BENCHMARK(CoverPick)->Unit(benchmark::kMicrosecond);

void CoverPickEvaluateOnly(benchmark::State& state)
{
    CoverScene scene;
    AIPositionQuery query;
    AIPositionWeights weights;
    // Query, weights and buffer are prepared before the loop, so only the scoring is timed.
    MakeCoverQuery(scene.Individual(), scene.Individual().GetAreaOfOperation(), false, query, weights);
    AIWaypointBuffer buffer;
    int64_t candidates = 0;
    for (auto _ : state)
    {
        // Summing the answers both feeds the average below and keeps the call's result in use.
        candidates += AIPositionEvaluator::Evaluate(query, weights, buffer.GetScores());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["candidates"] = static_cast<double>(candidates) / static_cast<double>(state.iterations());
}
BENCHMARK(CoverPickEvaluateOnly)->Unit(benchmark::kMicrosecond);

} // namespace

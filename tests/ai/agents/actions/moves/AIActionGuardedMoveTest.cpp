#include "ai/agents/actions/moves/AIActionGuardedMove.h"

#include "ai/squads/AICapsule.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "tests/ai/agents/actions/StepTestRig.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"

#include <gtest/gtest.h>

#include <functional>

using action_test::Thing;
using action_test::Things;
using step_test::CurrentManager;
using step_test::StepRig;

namespace
{

// The plain move, standing in: it only counts its calls and keeps running.
class StandInMove : public AIIndividualAction
{
public:
    int32_t Init(AIAgent&, float) override
    {
        ++mInits;
        return kRunning;
    }
    int32_t Update(AIAgent&, const AITimeSlice&) override
    {
        ++mUpdates;
        return kRunning;
    }
    int mInits = 0;
    int mUpdates = 0;
};

// The stand-in the last guarded move made.
StandInMove* gMadeMove = nullptr;

template <class Move>
class Guarded : public Move
{
protected:
    AIAction* CreateMove() override { return gMadeMove = new StandInMove(); }
};

// An individual with a move target on the second of three waypoints of a level.
struct GuardRig : StepRig
{
    GuardRig()
    {
        EXPECT_TRUE(level.LoadText(PointsNavText({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, std::string())));
        Ready();
        destination = level.WaypointAt(10.0f, 0.0f);
        individual->SetMoveWaypoint(destination, AIPosture::Any());
    }

    NavigationTestLevel level;
    CurrentManager current;
    uint16_t destination = 0;
};

} // namespace

// Each guard answers restart as soon as its rule fails, and otherwise hands on to the plain move.
TEST(AIActionGuardedMoves, ReturnRestartWhenTheDestinationNoLongerServes)
{
    struct Case
    {
        const char* name;
        std::function<AIAction*()> make;
        std::function<void(GuardRig&)> beforeInit;
        std::function<void(GuardRig&)> afterInit;
        int32_t status;
    };
    static Thing target;
    static Thing other;
    target.mPosition = Vector3(30.0f, 0.0f, 0.0f);
    const auto nothing = [](GuardRig&) {};
    const auto dangerOnDestination = [](GuardRig& rig)
    {
        rig.current.manager->CreateDangerArea(Vector3(10.0f, 0.0f, 0.0f), 3.0f, -1.0f);
        rig.individual->GetThreats().Update(rig.body.Get(), nullptr, 0.2f, 1.0f, 1.0f);
    };
    const auto claimedByAnother = [](GuardRig& rig)
    {
        rig.individual->ReleaseClaims();
        ASSERT_TRUE(rig.level.Terrain().GetClaims()->ClaimWaypoint(Things::Ref(other), rig.destination, 0.0f));
    };
    const auto setTarget = [](GuardRig& rig) { rig.individual->SetCurrentTarget(Things::Ref(target)); };
    const auto dropTarget = [](GuardRig& rig) { rig.individual->SetCurrentTarget(AIObjectRef()); };
    const auto safe = [] { return new Guarded<AIActionMoveToSafePosition>(); };
    const Case cases[] = {
        {"safe, nothing changed", safe, nothing, nothing, AIAction::kRunning},
        {"safe, danger arrives", safe, nothing, dangerOnDestination, AIAction::kRestart},
        {"safe, unsafe from the start", safe, dangerOnDestination, nothing, AIAction::kRunning},
        {"safe, taken by the group", safe, nothing, claimedByAnother, AIAction::kRestart},
        {"attack, target kept", [] { return new Guarded<AIActionMoveToAttack>(); }, setTarget, nothing,
         AIAction::kRunning},
        {"attack, target gone", [] { return new Guarded<AIActionMoveToAttack>(); }, setTarget, dropTarget,
         AIAction::kRestart},
        {"cover, taken by the group", [] { return new Guarded<AIActionMoveToCover>(); }, nothing, claimedByAnother,
         AIAction::kRestart},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GuardRig rig;
        c.beforeInit(rig);
        gMadeMove = nullptr;
        Counted<AIAction> step(c.make());
        ASSERT_EQ(step->Init(*rig.individual, 0.0f), AIAction::kRunning);
        c.afterInit(rig);
        EXPECT_EQ(step->Update(*rig.individual, AITimeSlice{0.2f, 0.2f}), c.status);
        ASSERT_NE(gMadeMove, nullptr);
        EXPECT_EQ(gMadeMove->mInits, 1);
        EXPECT_EQ(gMadeMove->mUpdates, c.status == AIAction::kRunning ? 1 : 0);
    }
}

// The individual's own claim on the destination, which setting the move target made, is no reason to give up.
TEST(AIActionGuardedMoves, TheOwnClaimKeepsTheMove)
{
    GuardRig rig;
    Guarded<AIActionMoveToSafePosition> step;
    ASSERT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kRunning);
    ASSERT_TRUE(rig.level.Terrain().GetClaims()->IsClaimed(rig.destination));
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.2f, 0.2f}), AIAction::kRunning);
}

// The line of attack from an escort at A towards the threats at B: a destination inside the zone, or across its axis
// from the individual, fails; one on the individual's side passes.
TEST(AIActionGuardedMoves, TheFriendlyLineOfAttack)
{
    const AICapsule zone(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 10.0f, 0.0f), 1.5f, 1.5f);
    const Vector3 own(5.0f, 5.0f, 0.0f);
    struct Case
    {
        const char* name;
        Vector3 destination;
        bool passes;
    };
    const Case cases[] = {
        {"same side", {6.0f, 2.0f, 0.0f}, true},
        {"across the line", {-5.0f, 5.0f, 0.0f}, false},
        {"inside the zone", {0.5f, 5.0f, 0.0f}, false},
        {"on the zone's surface", {1.5f, 5.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AIActionMoveToSafePosition::IsOnOwnSideOfLine(zone, own, c.destination), c.passes);
    }
}

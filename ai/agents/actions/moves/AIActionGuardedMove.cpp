/*
 * Wraps a plain move in rules that are tested again at every update, and stops it with kRestart
 * once a rule is broken. Init notes which conditions hold at the start, and the updates enforce
 * only those, so a destination that was poor from the beginning does not restart the plan over and
 * over. The attack and cover moves test their own rules first and then go through UpdateSafeMove,
 * which adds the rules on claims and danger areas before it updates the inner move. Restart, abort
 * and finish are all passed on to that inner move.
 */
#include "ai/agents/actions/moves/AIActionGuardedMove.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIActionScan.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/squads/AICapsule.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/perception/AIFaction.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "core/object/ClassRegistry.h"

DROVMARK_DEFINE_CLASS(AIActionMoveToSafePosition, AIIndividualAction) {}
DROVMARK_DEFINE_CLASS(AIActionMoveToAttack, AIActionMoveToSafePosition) {}
DROVMARK_DEFINE_CLASS(AIActionMoveToCover, AIActionMoveToSafePosition) {}

namespace
{

// A step made by name reads no attributes and enters no database.
class MakeOnly : public ObjectCreationCallback
{
public:
    MakeOnly() : ObjectCreationCallback(nullptr) {}
    void OnCreated(CoreObject*) override {}
};

constexpr uint16_t kNoWaypoint = AIActionScan::kNoWaypoint;

uint16_t DestinationWaypoint(AIAgent& agent)
{
    auto* individual = RttiCast<AIIndividual>(&agent);
    return individual != nullptr ? individual->GetMoveTargetWaypoint() : kNoWaypoint;
}

Vector3 DestinationPosition(AIAgent& agent)
{
    auto* individual = RttiCast<AIIndividual>(&agent);
    return individual != nullptr ? individual->GetMoveTargetPosition() : Vector3();
}

// Another member of the individual's claim group holds the destination: the group's mark is on it, but not through
// the individual's own claim.
bool IsDestinationTakenByGroup(AIAgent& agent)
{
    auto* individual = RttiCast<AIIndividual>(&agent);
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointClaims* claims = terrain != nullptr ? terrain->GetClaims() : nullptr;
    const uint16_t destination = DestinationWaypoint(agent);
    if (individual == nullptr || claims == nullptr || destination == kNoWaypoint)
    {
        return false;
    }
    const AIObjectRef& own = individual->GetObjectRef();
    const AIFaction* faction = RttiCast<AIFaction>(own.Answers().GetFaction(own.mObject));
    // The mark to look for is built from the faction's claim group; an individual whose object has
    // no such faction is treated as group 0.
    const uint16_t mask = AIWaypointClaims::MakeClaimMask(faction != nullptr ? faction->mClaimGroup : 0, 1);
    if (!claims->IsClaimedWith(destination, mask))
    {
        return false;
    }
    const AIWaypointClaimEntry* entry = claims->FindClaim(own);
    // The group's mark is there but this individual holds no claim at all, so the mark must come
    // from someone else.
    if (entry == nullptr)
    {
        return true;
    }
    // The mark does not say who set it, so the individual's own list decides. With own claims on
    // 12 and 40, a marked destination 40 is free to use, while a marked 41 is taken.
    for (const uint16_t waypoint : entry->mWaypoints)
    {
        if (waypoint == destination)
        {
            return false;
        }
    }
    return true;
}

// The waypoint of the current target's record, when the target is set and its record knows one.
uint16_t TargetWaypoint(AIAgent& agent)
{
    const AIObjectRef target = GetCurrentTarget(agent);
    // The kind is tested first, so the threat record is looked up only for a target that is set.
    const AIThreat* record = target.Answers().GetKind(target.mObject) != 0 ? FindCurrentTargetThreat(agent) : nullptr;
    return record != nullptr ? record->mLastSeenWaypoint : kNoWaypoint;
}

bool IsTargetSet(AIAgent& agent)
{
    const AIObjectRef target = GetCurrentTarget(agent);
    return target.Answers().GetKind(target.mObject) != 0;
}

// The escort's threat zone of the individual's squad: a capsule from the escorted object to the threats. Squads keep
// no escort yet, so there is none.
bool FindEscortThreatZone(AIAgent& agent, AICapsule& zone)
{
    (void)agent;
    (void)zone;
    return false;
}

} // namespace

bool AIActionMoveToSafePosition::IsInKnownDangerArea(AIAgent& agent, const Vector3& point)
{
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    if (threats == nullptr)
    {
        return false;
    }
    for (const Counted<AIDangerArea>& area : threats->GetKnownDangerAreas())
    {
        // Compares squares and so needs no root. The rim counts as outside: with a radius of 5, a
        // point offset by (3, 4, 0) gives 25 < 25, which is false.
        if ((point - area->mPosition).LengthSquared() < area->mRadius * area->mRadius)
        {
            return true;
        }
    }
    return false;
}

// Needs both halves: the order at the front of the queue and the goal that carries it out. An
// order still waiting while another goal runs does not count, so the rules it would lift stay in
// force.
bool AIActionMoveToSafePosition::IsUnderMoveOrder(AIAgent& agent)
{
    const AICommand* order = GetFrontCommand(agent);
    const AIGoal* goal = agent.GetCurrentGoal();
    return order != nullptr && order->mType == AICommand::kMoveTo && goal != nullptr &&
           goal->GetClassDescriptor()->GetName() == String("AIGoalMoveToPosition");
}

bool AIActionMoveToSafePosition::IsOnOwnSideOfLine(const AICapsule& zone, const Vector3& position,
                                                   const Vector3& destination)
{
    if (zone.Contains(destination))
    {
        return false;
    }
    // The sign tells the side: with exit direction (1, 0, 0) and start (10, 0, 0), a destination
    // at (14, 3, 0) gives 4 and passes, while (7, 3, 0) gives -3 and fails. Exactly 0 passes.
    return Vector3::Dot(zone.GetExitDirection(position), destination - zone.mStart) >= 0.0f;
}

bool AIActionMoveToSafePosition::FriendlyLineTest(AIAgent& agent)
{
    const AIConfigurationInForce configuration(agent);
    AICapsule zone;
    if (!configuration.Get().AvoidsFriendlyLineOfAttack(agent) || !IsIndividualInSquad(agent) ||
        !FindEscortThreatZone(agent, zone))
    {
        return true;
    }
    return IsOnOwnSideOfLine(zone, GetIndividualPosition(agent), DestinationPosition(agent));
}

AIAction* AIActionMoveToSafePosition::CreateMove()
{
    MakeOnly none;
    CoreObject* made = ClassRegistry::CreateObjectByName(String(kMoveClassName), none);
    auto* move = made != nullptr ? RttiCast<AIAction>(made) : nullptr;
    // An object was made but it is no action. Holding it in a Counted for this one scope releases
    // it instead of leaking it.
    if (move == nullptr && made != nullptr)
    {
        Counted<CoreObject> discard(made);
    }
    return move;
}

int32_t AIActionMoveToSafePosition::Init(AIAgent& agent, float time)
{
    // Taken anew at every Init, since the same step can be started again for another destination.
    mDestinationWasUnsafe = IsInKnownDangerArea(agent, DestinationPosition(agent));
    // The inner move is made once and kept; a later Init starts the same object again.
    if (mMove == nullptr)
    {
        mMove = Counted<AIAction>(CreateMove());
    }
    // A program built without the plain move runs its plans as if this step were not in them, as it does for every
    // step it lacks.
    return mMove != nullptr ? mMove->Init(agent, time) : kDone;
}

int32_t AIActionMoveToSafePosition::Restart(AIAgent& agent, float time)
{
    // A restarting plan ends no step, so the move stops here: its goals must not carry the body on towards a
    // destination given up.
    OnAbort(agent, time);
    return kRestart;
}

int32_t AIActionMoveToSafePosition::UpdateSafeMove(AIAgent& agent, const AITimeSlice& slice)
{
    // A destination taken by the group ends the move even under a move order. The danger rule
    // applies only without such an order and only if the start was safe: an area that appears over
    // the destination later stops the move, one that was there at Init does not.
    if (IsDestinationTakenByGroup(agent) ||
        (!IsUnderMoveOrder(agent) && !mDestinationWasUnsafe && IsInKnownDangerArea(agent, DestinationPosition(agent))))
    {
        return Restart(agent, slice.mTime);
    }
    // Reached without an inner move only if the step is updated although Init had answered kDone.
    return mMove != nullptr ? mMove->Update(agent, slice) : kFailed;
}

int32_t AIActionMoveToSafePosition::Update(AIAgent& agent, const AITimeSlice& slice)
{
    return UpdateSafeMove(agent, slice);
}

// The inner move is aborted before this step's own base handling. Restart comes through here as
// well, so cleanup added here also runs when a rule is broken.
void AIActionMoveToSafePosition::OnAbort(AIAgent& agent, float time)
{
    if (mMove != nullptr)
    {
        mMove->OnAbort(agent, time);
    }
    AIIndividualAction::OnAbort(agent, time);
}

void AIActionMoveToSafePosition::OnFinish(AIAgent& agent, float time)
{
    if (mMove != nullptr)
    {
        mMove->OnFinish(agent, time);
    }
    AIIndividualAction::OnFinish(agent, time);
}

bool AIActionMoveToAttack::DestinationSeesTarget(AIAgent& agent)
{
    const uint16_t target = TargetWaypoint(agent);
    if (target == kNoWaypoint)
    {
        return false;
    }
    auto* individual = RttiCast<AIIndividual>(&agent);
    const bool strict = individual != nullptr && individual->IsWeaponShortRange();
    // Grade 3 alone counts as not seeing; 0, 1 and 2 all pass. A short range weapon asks for the
    // strict grading.
    return AIActionScan::GetWaypointGrade(target, DestinationWaypoint(agent), strict) != 3;
}

int32_t AIActionMoveToAttack::Init(AIAgent& agent, float time)
{
    // Sight is enforced later only if it exists now, so an individual may set out for a place that
    // does not see the target yet.
    mCheckDestination = IsTargetSet(agent) && DestinationSeesTarget(agent);
    mCheckFriendlyLine = FriendlyLineTest(agent);
    return AIActionMoveToSafePosition::Init(agent, time);
}

int32_t AIActionMoveToAttack::Update(AIAgent& agent, const AITimeSlice& slice)
{
    // Losing the target ends the move whatever was noted at Init. It is tested first, which spares
    // the other two tests. A move order lifts none of these rules, unlike in AIActionMoveToCover.
    if (!IsTargetSet(agent) || (mCheckDestination && !DestinationSeesTarget(agent)) ||
        (mCheckFriendlyLine && !FriendlyLineTest(agent)))
    {
        return Restart(agent, slice.mTime);
    }
    return UpdateSafeMove(agent, slice);
}

bool AIActionMoveToCover::CoverTest(AIAgent& agent)
{
    uint16_t threat = TargetWaypoint(agent);
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    // When the current target gives no waypoint, the first threat in the knowledge's own order
    // that has one stands in for it. Only that one threat is tested, not all of them.
    if (threat == kNoWaypoint && threats != nullptr)
    {
        for (const AIThreat* record = threats->NextThreat(nullptr); record != nullptr;
             record = threats->NextThreat(record))
        {
            if (record->mLastSeenWaypoint != kNoWaypoint)
            {
                threat = record->mLastSeenWaypoint;
                break;
            }
        }
    }
    // Without a located threat there is nothing to hide from, and the answer is false. At Init
    // this switches the cover check off, but in a move that began with cover it counts as cover
    // lost and leads to a restart.
    if (threat == kNoWaypoint)
    {
        return false;
    }
    // Grade 2 is enough for cover, so grades 2 and 3 pass while 0 and 1 fail.
    return AIActionScan::GetWaypointGrade(DestinationWaypoint(agent), threat, false) >= 2;
}

int32_t AIActionMoveToCover::Init(AIAgent& agent, float time)
{
    // Both notes are taken before the base Init starts the inner move, so they describe the
    // destination as it was at the start.
    mCheckDestination = CoverTest(agent);
    mCheckFriendlyLine = FriendlyLineTest(agent);
    return AIActionMoveToSafePosition::Init(agent, time);
}

int32_t AIActionMoveToCover::Update(AIAgent& agent, const AITimeSlice& slice)
{
    // A move order lifts the cover and line rules together. UpdateSafeMove still runs after them,
    // so a destination claimed by the group can end even an ordered move.
    if (!IsUnderMoveOrder(agent) &&
        ((mCheckDestination && !CoverTest(agent)) || (mCheckFriendlyLine && !FriendlyLineTest(agent))))
    {
        return Restart(agent, slice.mTime);
    }
    return UpdateSafeMove(agent, slice);
}

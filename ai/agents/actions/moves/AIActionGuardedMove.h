#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

class AICapsule;
struct Vector3;

// The moves that give up as soon as their destination no longer serves: each runs the plain move to the move target
// ("AIActionMoveToPosition", made by name) and checks its own rules first at every update; a failed rule answers
// kRestart, so that the plan picks a new destination. They never fail by themselves.
//
// The safe move gives up when another member of the claim group took the destination, or when a destination that was
// safe at the start now lies in a known danger area (except under a move order, which goes where it was told).
class AIActionMoveToSafePosition : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionMoveToSafePosition)

public:
    static constexpr const char* kMoveClassName = "AIActionMoveToPosition";

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
    void OnAbort(AIAgent& agent, float time) override;
    void OnFinish(AIAgent& agent, float time) override;

    // Whether the point lies inside a danger area the individual knows of.
    static bool IsInKnownDangerArea(AIAgent& agent, const Vector3& point);
    // Whether the individual carries out a move order under the goal that follows it.
    static bool IsUnderMoveOrder(AIAgent& agent);
    // True unless the individual avoids friendly lines of attack, escorts in a squad, and its destination lies in the
    // escort's threat zone or across the line of attack from where the individual stands.
    static bool FriendlyLineTest(AIAgent& agent);
    // The line of attack part: the destination is outside the zone and on the individual's side of its axis.
    static bool IsOnOwnSideOfLine(const AICapsule& zone, const Vector3& position, const Vector3& destination);

    bool mDestinationWasUnsafe = false;

protected:
    // The plain move this one guards; null when it cannot be made.
    virtual AIAction* CreateMove();
    // Stops the move and answers kRestart.
    int32_t Restart(AIAgent& agent, float time);
    // The safe move's rules, then the plain move's update.
    int32_t UpdateSafeMove(AIAgent& agent, const AITimeSlice& slice);

    Counted<AIAction> mMove;
};

// Moves to a position to attack from; gives up when the target is gone, when the destination stops seeing the
// target's waypoint, or when the destination crosses a friendly line of attack.
class AIActionMoveToAttack : public AIActionMoveToSafePosition
{
    DROVMARK_DECLARE_CLASS(AIActionMoveToAttack)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    // Whether the destination sees the target's last known waypoint.
    static bool DestinationSeesTarget(AIAgent& agent);

    bool mCheckDestination = false;
    bool mCheckFriendlyLine = false;
};

// Moves to cover; gives up when the destination stops hiding the threat or crosses a friendly line of attack (except
// under a move order).
class AIActionMoveToCover : public AIActionMoveToSafePosition
{
    DROVMARK_DECLARE_CLASS(AIActionMoveToCover)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    // Whether the threat's waypoint is seen from the destination with grade 2 or 3, the grades that hide it.
    static bool CoverTest(AIAgent& agent);

    bool mCheckDestination = false;
    bool mCheckFriendlyLine = false;
};

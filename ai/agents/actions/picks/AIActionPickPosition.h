#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

// The base of the steps that decide where the individual goes next: all the work is done in Init, which stores the
// individual's move target for the movement step that follows (kDone) or fails the plan (kFailed) and leaves the move
// target as it was. No pick stays running, so an Update is never reached in a plan; if it is, it fails. An agent that
// is no individual has nowhere to go: every pick fails for it.
class AIActionPickPosition : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionPickPosition)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
};

// Goes near the waypoint the owning goal names before the plan runs; fails while none is named.
class AIActionPickNamedPosition : public AIActionPickPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickNamedPosition)

public:
    int32_t Init(AIAgent& agent, float time) override;

    uint16_t mNamedWaypoint = 65535;
};

// The next marker of the patrol order: the individual's watch index moves on once the current marker is reached and
// wraps to the first, or, when the order completes at its end, ends the step without a new target. A patrol of fewer
// than two markers fails.
class AIActionPickPatrolPosition : public AIActionPickPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickPatrolPosition)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

// Wanders: stays with the current wander marker until it is reached, then goes to another one chosen at random.
class AIActionPickWanderPosition : public AIActionPickPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickWanderPosition)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
};

#pragma once

#include "ai/agents/actions/picks/AIActionPickPosition.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

class AIIndividual;
struct AIPosture;
struct AIThreat;

// Where to fight the current target from: the present spot when the target is seen, in the fighting band and the
// individual not exposed, else the best spot from which it can fire; after standing still under fire for longer than
// its "Sidestep Time" it first looks for a spot to the side.
class AIActionPickAttackPosition : public AIActionPickPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickAttackPosition)

public:
    // A threat counts as seen above this visual perception.
    static constexpr float kSeenLevel = 0.2f;

    int32_t Init(AIAgent& agent, float time) override;

    // The first evaluated waypoint from which the individual can fire at its target through clear enough air, and
    // the posture to fire in; false when there is none.
    static bool FindAttackPosition(AIIndividual& individual, bool sidestep, uint16_t& waypoint,
                                   const AIPosture*& posture);
    // "Standing" or "Crouched" for a spot from which the weapon can fire at the threat, null when it cannot. A known
    // waypoint is first checked against the threat's view of it.
    static const AIPosture* CanFireFrom(AIIndividual& individual, const Vector3& position, uint16_t waypoint,
                                        const AIThreat& threat);
};

// Closes in on the target to the fighting distance (5 to 15 m when none is set), standing.
class AIActionPickPursuitPosition : public AIActionPickPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickPursuitPosition)

public:
    static constexpr float kDefaultNear = 5.0f;
    static constexpr float kDefaultFar = 15.0f;

    int32_t Init(AIAgent& agent, float time) override;
};

// Right up to the target: 1 m short of it on the line from the individual, standing; done without a move target when
// there is no target.
class AIActionPickCloseCombatPosition : public AIActionPickPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickCloseCombatPosition)

public:
    static constexpr float kShortOfTarget = 1.0f;

    int32_t Init(AIAgent& agent, float time) override;
};

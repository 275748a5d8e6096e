#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/AIObjectRef.h"

struct AIThreat;

// Fires one burst at the current target: aims through the aim-at body goal in slot 3 until it has been on target for
// the weapon preference's aim time with a clear shot in range, then fires through the attack goal. Aiming that does
// not come on target in 3 s, or 0.3 s on target without a usable shot, fails the step so that the plan can move or
// change weapons; a finished burst, a lost target or a target it may no longer fire at ends it done.
class AIActionAttackTarget : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionAttackTarget)

public:
    static constexpr int32_t kAiming = 0;
    static constexpr int32_t kOnTarget = 1;
    static constexpr int32_t kFiring = 2;
    static constexpr int32_t kEnded = 3;
    static constexpr float kAimLimit = 3.0f;
    static constexpr float kNoShotLimit = 0.3f;

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
    // Whether the individual may fire at the threat in this step's attack mode.
    virtual bool CanAttack(AIAgent& agent, const AIThreat& target, bool checkRange);

    int32_t mState = kEnded;
    float mAimTimer = 0.0f;
    float mNoShotTimer = 0.0f;
    float mAimTime = 0.0f;
    int32_t mAimPointIndex = 0;
};

// The attack at arm's length: the close-combat fire test, checked once more before it starts.
class AIActionCloseCombatAttack : public AIActionAttackTarget
{
    DROVMARK_DECLARE_CLASS(AIActionCloseCombatAttack)

public:
    int32_t Init(AIAgent& agent, float time) override;
    bool CanAttack(AIAgent& agent, const AIThreat& target, bool checkRange) override;
};

// Fires one burst at the marker of the attack order, loading the weapon first when its clip is empty.
class AIActionAttackMarker : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionAttackMarker)

public:
    static constexpr int32_t kCheckClip = 0;
    static constexpr int32_t kLoading = 1;
    static constexpr int32_t kAiming = 2;
    static constexpr int32_t kOnTarget = 3;
    static constexpr int32_t kFiring = 4;
    static constexpr int32_t kDoneState = 5;
    static constexpr float kMarkerTolerance = 0.5f;

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    int32_t mState = kDoneState;
    float mAimTime = 0.0f;
    float mAimStart = 0.0f;
};

#pragma once

#include "ai/agents/actions/AIActionScan.h"
#include "core/object/ClassRegistration.h"

struct AIPosture;

// Holds a cover position: takes the posture the cover asks for, stays for the configuration's cover time (for ever
// when it is negative), reloads when the weapon runs low and otherwise looks around as a scan does. After its first
// second it gives up on being hit or on seeing a threat.
class AIActionStayInCover : public AIActionScan
{
    DROVMARK_DECLARE_CLASS(AIActionStayInCover)

public:
    // The first second in cover is not given up, whatever happens.
    static constexpr float kSettleTime = 1.0f;

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    // The posture to hold: a take-cover order's text ("prone", "crouch", anything else standing, in any case), else
    // the move target's wish, else the body's posture, else crouched.
    static const AIPosture& ChooseCoverPosture(AIAgent& agent);

    float mStayTime = 0.0f;
    bool mPostureDone = false;
    float mElapsed = -1.0f;
    bool mReloading = false;
};

#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

class AIIndividual;
struct AIPosture;
struct AIThreat;
struct AITimeSlice;

// Walks the individual to its move target: plans a waypoint path that keeps off claimed and watched waypoints,
// hands its corridor to the body as the move goal in slot 3, steers along it each update, stands or crouches on the
// way as the context and the threats ask and arrives in the wanted posture, and meanwhile watches, aims at and fires
// on the threat that matters most. The other movement steps build on it. Main thread only.
class AIActionMoveToPosition : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionMoveToPosition)

public:
    // A planned waypoint: its id and flag bit 0 for one that lay inside the escort threat zone when planned.
    struct PathEntry
    {
        uint16_t mWaypoint = 65535;
        uint16_t mFlags = 0;
    };

    static constexpr uint16_t kClaimMaskFirst = 5851;
    static constexpr uint16_t kClaimMaskSecond = 8191;
    static constexpr int32_t kReplanBudget = 15;
    // The last stretch walked in the destination posture.
    static constexpr float kArrivalStretch = 1.0f;
    static constexpr float kImmediateSpeed = 1000.0f;
    static constexpr float kLookAhead = 4.0f;

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
    void OnAbort(AIAgent& agent, float time) override;

    bool PlanPath(AIAgent& agent);
    bool NeedsReplan(AIAgent& agent);
    const AIPosture& ChooseMovePosture(AIAgent& agent);
    AIThreat* ChooseWatchedThreat(AIAgent& agent);
    void UpdateAimingWhileMoving(AIAgent& agent, const AITimeSlice& slice);

    const Array<PathEntry>& GetWaypoints() const { return mWaypoints; }

    bool mFiring = false;
    float mAimTimer = 0.0f;
    float mAimTime = -1.0f;
    int32_t mAimPointIndex = 0;

protected:
    // Slots 5 and 6: the reload and the look or aim that go with it.
    void LookAt(AIIndividual& individual, const AIThreat* threat);
    void FireWhileMoving(AIIndividual& individual, AIThreat& threat, const AITimeSlice& slice);
    void ResetBurst();

    Array<PathEntry> mWaypoints;
};

// Moves towards contact with the current target and stops once it is seen near enough, with a clear shot and no
// friend in the way, after a short delay from the step's start when it was out of sight as the move began.
class AIActionMoveToContact : public AIActionMoveToPosition
{
    DROVMARK_DECLARE_CLASS(AIActionMoveToContact)

public:
    static constexpr float kShortDelay = 0.3f;
    static constexpr float kLongDelay = 0.7f;
    static constexpr float kShortPath = 2.0f;
    static constexpr float kContactRange = 30.0f;

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    float mStopDelay = -1.0f;
    float mStartTime = 0.0f;
};

// Whether a point at the offset q from a friend stands in that friend's line of fire along the facing: ahead within
// 15 m and either within 2 m or within the cone of that half angle.
bool IsInLineOfFire(const Vector3& q, const Vector3& facing, float halfAngleCosine);

#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "ai/bodies/AIPosture.h"
#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

struct AIWaypointScore;

// Sweeps suppressive fire over the places an unseen threat may hide: waypoints near the threat that the individual
// sees and that offer the threat cover, ordered from one side of the line to the threat to the other. It aims at one
// point, fires a half-second burst when nothing is in the way, and moves on along the sweep, turning at its ends; a
// point with level geometry in the way is dropped, one with a friend in the way is passed over. Spent magazines end
// the step; losing every point fails it.
class AIActionSuppressThreats : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionSuppressThreats)

public:
    // A threat neither confirmed nor seen for longer than this is not suppressed.
    static constexpr float kForgetTime = 30.0f;
    static constexpr int32_t kRegionRange = 15;
    static constexpr float kBurstTime = 0.5f;
    static constexpr float kAimTolerance = 0.25f;
    // Points are raised to where a standing or, behind low cover, crouching threat's body would be.
    static constexpr float kRaise = 0.75f;
    static constexpr float kRaiseLowCover = 1.2f;
    // A waypoint flag that keeps its point on the ground, and one that lets it be suppressed however near.
    static constexpr uint8_t kFlagGroundPoint = 0x01;
    static constexpr uint8_t kFlagSuppressNear = 0x10;
    static constexpr int32_t kAimSlot = 4;

    // One waypoint that survived the evaluator's cuts: where it is, its flag byte, and the visibility grade from it to
    // the individual's own waypoint.
    struct Candidate
    {
        Vector3 mPosition;
        uint8_t mFlags = 0;
        int32_t mGrade = 0;
    };

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    // The threat to suppress, the current target or else the most threatening threat: where it was last known and on
    // which waypoint. False without one, and for one neither confirmed nor seen for more than 30 s.
    static bool FindSuppressedThreat(AIAgent& agent, Vector3& position, uint16_t& waypoint);
    // The points for the individual's current target, or its most threatening threat, in sweep order.
    static void CollectSuppressionPoints(AIAgent& agent, Array<Vector3>& points);
    // The count of the best-first candidates that pass the score cut: 320, or 518 once the best reaches it.
    static int32_t CutByScore(const AIWaypointScore* candidates, int32_t count);
    // The candidates' points, in sweep order, as seen from the individual at `own` facing the threat at `threat`:
    // those out of view dropped, raised to body height, too near ones dropped, those behind dropped, the rest sorted
    // from one side to the other.
    static void OrderPoints(const Array<Candidate>& candidates, const Vector3& own, const Vector3& threat,
                            Array<Vector3>& points);
    // Moves the index 2n steps along the sweep of n points, turning at the ends; false only for no points.
    static bool Advance(int32_t count, int32_t& index, int32_t& direction);
    // The posture from which the line to the point is clear, tried from the current one; "Any" when none is or the
    // body cannot change its posture.
    static const AIPosture& ChooseFirePosture(AIAgent& agent, const Vector3& point);

    Array<Vector3> mPoints;
    float mStartTime = -1.0f;
    float mFireUntil = -1.0f;
    int32_t mIndex = 0;
    int32_t mDirection = 1;
    bool mFiring = false;
    AIPosture mPosture = AIPosture::Any();

private:
    // Aims at the point at the index from the posture to fire from.
    void Aim(AIAgent& agent);
    // The status while points are left: done once the magazine is spent.
    int32_t Continue(AIAgent& agent) const;
};

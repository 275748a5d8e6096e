#pragma once

#include "ai/bodies/skills/AISkillBase.h"
#include "core/object/FloatRange.h"

class AIBodyGoalMove;
class AIBodyGoalTarget;

// Carries out a move goal along its corridor: a speed and a turn rate that suit the skill context, braking before the
// end of the path, and a score that lets the way of moving win which faces the direction of travel and keeps the
// subordinate look, aim or attack target within its ranges. Each way of moving (walking, stepping, sprinting,
// driving) answers the six locomotion questions and applies the speed and turn to its body. Main thread only.
class AISkillMove : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillMove)

public:
    // The grace during which a gait that lost its target keeps the in-range bonus, within its first seconds.
    static constexpr float kInRangeGrace = 1.0f;
    static constexpr float kGraceWindow = 2.5f;
    static constexpr int32_t kFacingPoints = 5;
    static constexpr int32_t kInRangePoints = 20;

    void SetBody(AIBodyInterface* body) override { mBody = body; }
    bool CanExecute(const AIBodyGoal* goal) const override;
    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

    // The locomotion questions, radians and metres per second.
    virtual float GetHeadingOffset() const = 0;
    virtual void GetSpeedRange(int32_t context, float& minimum, float& maximum) const = 0;
    virtual float GetTurnRate(int32_t context) const = 0;
    virtual float GetDeceleration() const = 0;
    virtual float GetStopDistance() const = 0;
    // A range of equal ends places no limit.
    virtual void GetAimRanges(FloatRange& heading, FloatRange& pitch) const = 0;

    // The active look, aim or attack goal in a lower slot than the move goal that ranks highest; null for none.
    const AIBodyGoalTarget* FindTargetGoal(const AIBodyGoal* move, const AIBodyGoalContainer& container) const;
    bool IsTargetOutOfRange(const AIBodyGoal* move, const AIBodyGoalContainer& container) const;

    // The yaw of the goal's direction of travel: (x, y) normalised, or left as it is when nearly zero.
    static float TravelYaw(const Vector3& moveVector);

    AIBodyInterface* GetBodyInterface() const { return mBody; }
    float GetDistanceToGo() const { return mDistanceToGo; }
    float GetSpeed() const { return mSpeed; }
    float GetTurnRateNow() const { return mTurnRate; }
    bool IsAligned() const { return mAligned; }
    float GetLastInRangeTime() const { return mLastInRangeTime; }

protected:
    AISkillMove() = default;

    // The body's heading as the AI sees its owner.
    float GetBodyHeading() const;

    AIBodyInterface* mBody = nullptr;
    float mDistanceToGo = 0.0f;
    float mSpeed = 0.0f;
    float mTurnRate = 0.0f;
    bool mAligned = false;
    // Written by the score, which the container asks through a const skill.
    mutable float mLastInRangeTime = -1000.0f;
};

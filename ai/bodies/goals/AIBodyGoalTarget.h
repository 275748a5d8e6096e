#pragma once

#include "ai/bodies/goals/AIBodyGoal.h"

// The goals that point the body at something: a target point with its velocity (to lead it), the radius within
// which the body counts as pointing at it, and the game time it was set. Bound to the body it drives.
class AIBodyGoalTarget : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalTarget)

public:
    void SetBody(AIBodyInterface* body) override;
    // Clears active without a body.
    void Activate() override;
    // The target at a heading and pitch from the goal's origin (the weapon's aim origin or the eye), its radius the
    // cone's at that distance; nothing happens without the origin.
    virtual void SetDirection(float heading, float pitch, float distance, float coneAngle) = 0;

    // Stamps the AI manager's game time. A target at the body's own view point moves 0.01 along its view direction,
    // so that no direction is ever taken from a zero vector. Values that are not finite numbers are refused with a
    // report and the last target stays.
    void SetTarget(const Vector3& position, const Vector3& velocity, float radius);
    // The angle under which the target radius is seen from the origin.
    float GetAngleTolerance(const Vector3& origin) const;

    AIBodyInterface* mBody = nullptr;
    Vector3 mTargetPosition;
    Vector3 mTargetVelocity;
    float mTargetRadius = 0.0f;
    float mTargetTime = -1.0f;

protected:
    AIBodyGoalTarget() = default;
    void SetFromOrigin(const Vector3& origin, float heading, float pitch, float distance, float coneAngle);
};

// Never done: aiming lasts until the action clears the slot. Inactive on a body without a weapon facet.
class AIBodyGoalAimAt : public AIBodyGoalTarget
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalAimAt)

public:
    void Activate() override;
    bool IsDone() const override;
    void SetDirection(float heading, float pitch, float distance, float coneAngle) override;
    // The current weapon points at the target within the angle tolerance seen from its aim origin.
    bool IsOnTarget() const;
};

// Done once the current weapon has counted a shot since the goal became active (a re-post keeps the count).
class AIBodyGoalAttack : public AIBodyGoalTarget
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalAttack)

public:
    void Activate() override;
    bool IsDone() const override;
    void SetDirection(float heading, float pitch, float distance, float coneAngle) override;

    int32_t mShotCount = 0;
};

// Never done; inactive on a body without a look facet.
class AIBodyGoalLookAt : public AIBodyGoalTarget
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalLookAt)

public:
    void Activate() override;
    bool IsDone() const override;
    void SetDirection(float heading, float pitch, float distance, float coneAngle) override;
    // The head points at the target within the angle tolerance seen from the eye.
    bool IsLookingAt() const;
};

class AIBodyGoalListen : public AIBodyGoalLookAt
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalListen)
};

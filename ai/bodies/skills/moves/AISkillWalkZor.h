#pragma once

#include "ai/bodies/skills/moves/AISkillMove.h"

class AIBodyZor;
class ThirdPersonHumanoidActor;
struct ControlState;

// The game's ways of moving a soldier along a move goal, which write the move skill's speed and turn into the body's
// control state: the forward axis in metres per second, the turn axis as a share of the body's fastest turn. They
// all take the same goal; the goal container keeps the one that scores best, so the skill context, the facing and
// the subordinate target decide between walking, stepping and sprinting. Main thread only.
class AISkillWalkZor : public AISkillMove
{
    DROVMARK_DECLARE_CLASS(AISkillWalkZor)

public:
    // Any control change of the humanoid's speed when there is no humanoid to ask.
    static constexpr float kDefaultDeceleration = 6.0f;

    void SetBody(AIBodyInterface* body) override;
    uint32_t GetBodyParts() const override { return AIBodyParts::kLocomotion; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }

    float GetTurnRate(int32_t context) const override;
    float GetDeceleration() const override;
    float GetStopDistance() const override { return 0.0f; }

    // The fastest turn of the body's movement; 0 without one.
    float GetMaxTurnSpeed() const;
    // The forward speeds {slow, normal, fast} of the present stance and readiness, and the normal standing speed.
    void GetForwardSpeeds(float& slow, float& normal, float& fast) const;
    float GetNormalStandingSpeed() const;
    // Whether the actor's readiness is idle (without a humanoid: the control state's mode word).
    bool IsIdle() const;

protected:
    AISkillWalkZor() = default;

    ThirdPersonHumanoidActor* GetHumanoid() const;
    // The walking update after the move skill's: sharp turns on the spot, else speed and turn as computed. The sharp
    // turn's forward speed is the caller's.
    void ApplyWalk(const AIFrameTime& frameTime, AIBodyGoalContainer& container, float sharpSpeed, bool pressMove);
    // The mode word alert unless the actor already is.
    void MakeAlert(ControlState& control) const;

    AIBodyZor* mGameBody = nullptr;
};

// Walking or running forward at the stance's slow to normal speed.
class AISkillWalkForwardZor : public AISkillWalkZor
{
    DROVMARK_DECLARE_CLASS(AISkillWalkForwardZor)

public:
    AISkillWalkForwardZor() = default;

    bool AcceptsContext(int32_t context) const override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;
    float GetHeadingOffset() const override { return 0.0f; }
    void GetSpeedRange(int32_t context, float& minimum, float& maximum) const override;
    void GetAimRanges(FloatRange& heading, FloatRange& pitch) const override;
};

// Sprinting: it holds arms and head too, pulls the aim back to straight ahead and never fires.
class AISkillSprintZor : public AISkillWalkForwardZor
{
    DROVMARK_DECLARE_CLASS(AISkillSprintZor)

public:
    static constexpr int32_t kFastBonus = 50;

    AISkillSprintZor() = default;

    uint32_t GetBodyParts() const override { return AIBodyParts::kSprint; }
    bool AcceptsContext(int32_t context) const override;
    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;
    void GetSpeedRange(int32_t context, float& minimum, float& maximum) const override;
};

// Driving a vehicle: the vehicle's speeds by context, its full turn, and the move button only above a crawl.
class AISkillDriveZor : public AISkillWalkZor
{
    DROVMARK_DECLARE_CLASS(AISkillDriveZor)

public:
    static constexpr float kMinimumSpeed = 0.1f;
    static constexpr float kMoveButtonSpeed = 0.2f;

    AISkillDriveZor() = default;

    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;
    float GetHeadingOffset() const override { return 0.0f; }
    void GetSpeedRange(int32_t context, float& minimum, float& maximum) const override;
    float GetTurnRate(int32_t context) const override;
    float GetDeceleration() const override { return 1.0f; }
    float GetStopDistance() const override { return 0.1f; }
    void GetAimRanges(FloatRange& heading, FloatRange& pitch) const override;
};

// The share of the full turn a walking gait allows in a skill context.
float WalkTurnFactor(int32_t context);

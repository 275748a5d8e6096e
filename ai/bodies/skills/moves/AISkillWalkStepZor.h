#pragma once

#include "ai/bodies/skills/moves/AISkillWalkZor.h"

// Stepping backward or sideways while facing on: only while standing, at the sideways (or backward) speeds, keeping
// the target within 90 degrees either side. The step button is held and the sideways axis tells the direction.
class AISkillWalkStepZor : public AISkillWalkZor
{
    DROVMARK_DECLARE_CLASS(AISkillWalkStepZor)

public:
    // Beyond this the sideways steps give way to walking.
    static constexpr float kLongestSideStep = 4.0f;

    bool CanRun(const AIBodyGoalContainer& container) const override;
    bool AcceptsContext(int32_t context) const override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;
    void GetSpeedRange(int32_t context, float& minimum, float& maximum) const override;
    void GetAimRanges(FloatRange& heading, FloatRange& pitch) const override;

protected:
    AISkillWalkStepZor() = default;

    // Sideways steps score nothing for long paths.
    int32_t ScoreSideStep(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const;
};

class AISkillWalkBackwardZor : public AISkillWalkStepZor
{
    DROVMARK_DECLARE_CLASS(AISkillWalkBackwardZor)

public:
    AISkillWalkBackwardZor() = default;

    float GetHeadingOffset() const override;
    void GetSpeedRange(int32_t context, float& minimum, float& maximum) const override;
};

class AISkillWalkLeftZor : public AISkillWalkStepZor
{
    DROVMARK_DECLARE_CLASS(AISkillWalkLeftZor)

public:
    AISkillWalkLeftZor() = default;

    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override
    {
        return ScoreSideStep(goal, container);
    }
    float GetHeadingOffset() const override;
};

class AISkillWalkRightZor : public AISkillWalkStepZor
{
    DROVMARK_DECLARE_CLASS(AISkillWalkRightZor)

public:
    AISkillWalkRightZor() = default;

    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override
    {
        return ScoreSideStep(goal, container);
    }
    float GetHeadingOffset() const override;
};

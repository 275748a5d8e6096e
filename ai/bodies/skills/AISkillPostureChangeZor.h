#pragma once

#include "ai/bodies/skills/AISkillBase.h"

// Brings a humanoid to the posture a posture goal asks for, one step at a time (standing, crouched, prone): each
// update it requests the next stance towards the goal's posture, alert while it gets down from idle, and stops once
// the posture is reached or any posture will do. Main thread only.
class AISkillPostureChangeZor : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillPostureChangeZor)

public:
    AISkillPostureChangeZor() = default;

    void SetBody(AIBodyInterface* body) override { mBody = body; }
    uint32_t GetBodyParts() const override { return AIBodyParts::kPosture; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanExecute(const AIBodyGoal* goal) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

private:
    AIBodyInterface* mBody = nullptr;
};

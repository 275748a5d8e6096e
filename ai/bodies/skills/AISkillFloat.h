#pragma once

#include "ai/bodies/skills/AISkillBase.h"

class AIBodyZor;

// Flies a floating body along the move goal's move vector: the vector in the body's own axes (forward along its
// heading, up the world's z) goes into the control state's forward, sideways and vertical move axes. Claims the legs.
// Main thread only.
class AISkillFloat : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillFloat)

public:
    void SetBody(AIBodyInterface* body) override;
    uint32_t GetBodyParts() const override { return AIBodyParts::kLocomotion; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanExecute(const AIBodyGoal* goal) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

private:
    AIBodyZor* mBody = nullptr;
};

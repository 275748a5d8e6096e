#pragma once

#include "ai/bodies/skills/AISkillBase.h"

class AIBodyZor;

// Collects the collect goal's object by holding the body's action button while the goal names one, and completes the
// goal once it names none (the object was taken or is gone). Claims no body part. Main thread only.
class AISkillCollectObjectZor : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillCollectObjectZor)

public:
    void SetBody(AIBodyInterface* body) override;
    uint32_t GetBodyParts() const override { return AIBodyParts::kNone; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanExecute(const AIBodyGoal* goal) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

private:
    AIBodyZor* mBody = nullptr;
};

#pragma once

#include "ai/bodies/skills/AISkillBase.h"

// Holds an idle goal and does nothing with it: it claims no body part, so the goal is served while every other slot
// keeps the body. The game's idle skill derives from it and does the idling. Main thread only.
class AISkillIdle : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillIdle)

public:
    AISkillIdle() = default;

    void SetBody(AIBodyInterface*) override {}
    uint32_t GetBodyParts() const override { return AIBodyParts::kNone; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanExecute(const AIBodyGoal* goal) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void Update(const AIFrameTime&, AIBodyGoalContainer&) override {}
};

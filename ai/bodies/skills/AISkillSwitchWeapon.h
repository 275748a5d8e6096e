#pragma once

#include "ai/bodies/skills/AISkillBase.h"

// Takes the goals that ask for another weapon; how the switch is made, which parts it holds and when it may stop are
// the game's: the game's weapon-switch skill derives from it. Main thread only.
class AISkillSwitchWeapon : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillSwitchWeapon)

public:
    void SetBody(AIBodyInterface* body) override { mBody = body; }
    bool CanExecute(const AIBodyGoal* goal) const override;

protected:
    AISkillSwitchWeapon() = default;

    AIBodyInterface* mBody = nullptr;
};

#pragma once

#include "ai/bodies/skills/AISkillSwitchWeapon.h"

// Makes the weapon a select-weapon goal names the body's current one, through the game's weapon facet, and stops
// once it is. Main thread only.
class AISkillSwitchWeaponZor : public AISkillSwitchWeapon
{
    DROVMARK_DECLARE_CLASS(AISkillSwitchWeaponZor)

public:
    AISkillSwitchWeaponZor() = default;

    uint32_t GetBodyParts() const override { return AIBodyParts::kWeaponArmsAndHead; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;
};

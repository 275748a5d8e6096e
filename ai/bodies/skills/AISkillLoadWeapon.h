#pragma once

#include "ai/bodies/skills/AISkillBase.h"

// The reload skills' common ground: they take the weapon-load goal. Main thread only.
class AISkillLoadWeapon : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillLoadWeapon)

public:
    bool CanExecute(const AIBodyGoal* goal) const override;

protected:
    AISkillLoadWeapon() = default;
};

// Reloads the game body's current weapon by pressing the reload button of its fire button, follows the reload and
// stops itself when it ends, when the clip is full, or after 6 s in which it never started or never ended. Once
// started it cannot be stopped: the reload keeps the weapon arms to its end, with or without its goal. The goal
// completes by its own test.
class AISkillLoadWeaponZor : public AISkillLoadWeapon
{
    DROVMARK_DECLARE_CLASS(AISkillLoadWeaponZor)

public:
    static constexpr int32_t kRequest = 0;
    static constexpr int32_t kReloading = 1;
    static constexpr int32_t kFinished = 2;
    static constexpr float kGiveUpSeconds = 6.0f;

    void SetBody(AIBodyInterface* body) override { mBody = body; }
    uint32_t GetBodyParts() const override { return AIBodyParts::kWeaponArms; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanStop(const AIBodyGoalContainer&) const override { return false; }
    void OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal) override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

    int32_t GetPhase() const { return mPhase; }

private:
    void Finish();

    AIBodyInterface* mBody = nullptr;
    int32_t mPhase = kRequest;
};

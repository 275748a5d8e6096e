#pragma once

#include "ai/bodies/skills/AISkillBase.h"
#include "base/math/Vector.h"

class AIBodyGoalTarget;
class AIBodyWeaponFacet;

// The aim skills' common ground: they take the aim goal, claim the weapon arms, can run only while the current weapon
// can point at the goal's target, and score 20 more for a target the weapon reaches without the feet moving. The
// game skills do the aiming itself. Main thread only.
class AISkillAimAt : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillAimAt)

public:
    static constexpr uint32_t kBodyParts = AIBodyParts::kWeaponArmsAndHead;
    static constexpr int32_t kReachBonus = 20;

    void SetBody(AIBodyInterface* body) override { mBody = body; }
    uint32_t GetBodyParts() const override { return kBodyParts; }
    bool CanRun(const AIBodyGoalContainer& container) const override;
    bool CanExecute(const AIBodyGoal* goal) const override;
    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }

    // The container's aim goal's target led by its velocity up to the next frame, as the current weapon of the facet
    // points at it: where it fires from and the heading and pitch; false without a weapon, a goal or an aim.
    static bool ComputeAim(const AIFrameTime& frameTime, const AIBodyGoalContainer& container,
                           const AIBodyWeaponFacet& weapons, Vector3& origin, float& heading, float& pitch);
    // Where a target goal's target will be one frame on: its position moved by its velocity over the time since it
    // was set (AI manager's game time) plus the frame's step.
    static Vector3 PredictTarget(const AIFrameTime& frameTime, const AIBodyGoalTarget& goal);

protected:
    AISkillAimAt() = default;

    AIBodyInterface* mBody = nullptr;
};

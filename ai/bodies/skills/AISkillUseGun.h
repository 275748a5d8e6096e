#pragma once

#include "ai/bodies/skills/AISkillBase.h"
#include "base/math/Vector.h"

class AIBodyGoalAttack;
class AIBodyWeaponFacet;

// One shot's progress: aiming, trigger held, trigger released, done; where the target will be, and the weapon's
// burst count when the shot began.
struct AIFireState
{
    enum Phase : int32_t
    {
        kAiming = 0,
        kTriggerHeld = 1,
        kTriggerReleased = 2,
        kDone = 3,
    };

    int32_t mPhase = kAiming;
    Vector3 mAimPoint;
    Vector3 mTargetVelocity;
    int32_t mShotCount = 0;
    int32_t mSpare = 0;
};

// Fires at the target of an attack goal: it runs only while the current weapon has rounds in its clip and can aim at
// the target within the body's aim range, scores above the other skills for the goal, and cannot be stopped between
// pulling and releasing the trigger, so a shot once started always completes. FireControl is the firing sequence the
// game's gun skills run each update: aim, pull the trigger once both errors lie within the goal's angle tolerance and
// the weapon is ready, release it once the weapon fires, done once the shot is counted. Applying the trigger and the
// aim to the body is the game's: the game's gun skills derive from it. Main thread only.
class AISkillUseGun : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillUseGun)

public:
    static constexpr int32_t kScoreBonus = 20;

    void SetBody(AIBodyInterface* body) override { mBody = body; }
    bool CanRun(const AIBodyGoalContainer& container) const override;
    bool CanExecute(const AIBodyGoal* goal) const override;
    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override;
    bool CanStop(const AIBodyGoalContainer& container) const override;
    void OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal) override;

    // A new shot: aiming, counted from the current weapon's bursts (the count is kept without a facet or weapon).
    void ResetFire(const AIBodyWeaponFacet* weapons);
    // Leads the goal's target by its velocity up to the end of this frame.
    void PredictTarget(const AIBodyGoalAttack& goal, const AIFrameTime& frameTime);
    // The current weapon has counted a burst since the shot began; true without a facet or weapon.
    bool HasFired(const AIBodyWeaponFacet* weapons) const;
    // One step of the firing sequence: false when there is nothing to do (no goal, no weapon, out of reach or
    // finished); done is set when the shot completed or the target cannot be aimed at; trigger, yaw and pitch are what
    // to apply to the body.
    bool FireControl(AIBodyGoalContainer& container, const AIFrameTime& frameTime, const AIBodyWeaponFacet* weapons,
                     bool& done, bool& trigger, float& yaw, float& pitch);

    const AIFireState& GetFireState() const { return mFire; }

protected:
    AISkillUseGun() = default;

    AIBodyInterface* mBody = nullptr;
    AIFireState mFire;
};

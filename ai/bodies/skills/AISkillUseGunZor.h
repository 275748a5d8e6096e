#pragma once

#include "ai/bodies/game/AITurnOnSpot.h"
#include "ai/bodies/skills/AISkillUseGun.h"

class AIBodyZor;
class AIWeaponInterfaceZor;

// The game's gun skill on a humanoid's weapon arms and head: each update it aims the current weapon at the attack
// goal's target as rates of the actor's aim speeds (turning the whole body for a weapon that aims by turning), and
// holds the trigger through a burst of the weapon, pressing the control-state button the weapon fires with. The
// container can never stop it: it stops itself once the shot is done, its goal is withdrawn or the actor may not
// fire, ending a burst still held. Main thread only.
class AISkillUseGunZor : public AISkillUseGun
{
    DROVMARK_DECLARE_CLASS(AISkillUseGunZor)

public:
    // A 45 degree error asks for full speed.
    static constexpr float kFullSpeedError = 0.7853982f;

    AISkillUseGunZor() = default;

    uint32_t GetBodyParts() const override { return AIBodyParts::kWeaponArmsAndHead; }
    bool CanStop(const AIBodyGoalContainer&) const override { return false; }
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

    // The heading and pitch rates, fractions of the maximum aim speeds, that bring the aim to the wanted heading and
    // pitch: both clamped into the aim ranges first, the heading turning the long way round a forbidden sector, each
    // rate at least the minimum aim speed and never overshooting in one step (a zero error gives a zero rate). A
    // weapon aimed by turning measures the heading from the body and turns at the body's turn speed.
    static void ComputeAimRates(const AIFrameTime& frameTime, const AIBodyInterface& body, float heading, float pitch,
                                bool bodyAimed, float& headingRate, float& pitchRate);

    bool IsTriggerHeld() const { return mTriggerHeld; }

protected:
    // One update of the gun: aim, trigger and the stop rule; the on-the-spot skill turns the feet in between.
    void RunGun(const AIFrameTime& frameTime, AIBodyGoalContainer& container, AITurnOnSpot* turn);

private:
    // The aim written into the control state; the heading wanted comes out.
    float Aim(const AIFrameTime& frameTime, AIBodyZor& body, bool hasTarget, float yaw, float pitch);
    // The burst held while wanted and the weapon goes on firing, copied into the weapon's fire button.
    void Trigger(AIBodyZor& body, bool wanted);

    bool mTriggerHeld = false;
};

// The gun skill of the whole body: it also turns the actor on the spot to a target out of its aim range, and outscores
// the plain gun skill by 25 whenever no other skill holds a body part.
class AISkillUseGunOnSpotZor : public AISkillUseGunZor
{
    DROVMARK_DECLARE_CLASS(AISkillUseGunOnSpotZor)

public:
    static constexpr int32_t kOnSpotBonus = 25;

    AISkillUseGunOnSpotZor() = default;

    uint32_t GetBodyParts() const override { return AIBodyParts::kWholeBody; }
    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override;
    void OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal) override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

    const AITurnOnSpot& GetTurn() const { return mTurn; }

private:
    AITurnOnSpot mTurn;
};

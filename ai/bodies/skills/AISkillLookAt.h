#pragma once

#include "ai/bodies/game/AITurnOnSpot.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "base/math/Vector.h"

class AIBodyGoalTarget;
class AIBodyLookFacet;
class AIBodyZor;

// The look skills' common ground: they take the look and listen goals, claim the head, and score 20 more for a
// target within the body's look limits. Main thread only.
class AISkillLookAt : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillLookAt)

public:
    static constexpr int32_t kReachBonus = 20;

    void SetBody(AIBodyInterface* body) override { mBody = body; }
    uint32_t GetBodyParts() const override { return AIBodyParts::kHead; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanExecute(const AIBodyGoal* goal) const override;
    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }

    // The heading, pitch and unit direction from the look facet's eye to the goal's target led to the next frame.
    static bool ComputeLook(const AIFrameTime& frameTime, const AIBodyGoalTarget& goal, const AIBodyLookFacet& look,
                            float& heading, float& pitch, Vector3& direction);

protected:
    AISkillLookAt() = default;

    AIBodyInterface* mBody = nullptr;
};

// Turns the game body's head (its weapon's aim: the view of these bodies is the weapon's direction) to the goal's
// target, within the look limits, as aim inputs in its control state; an emplaced gun that aims by turning takes the
// heading input on its turn axis. Alert unless relaxed.
class AISkillLookAtZor : public AISkillLookAt
{
    DROVMARK_DECLARE_CLASS(AISkillLookAtZor)

public:
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

protected:
    // The look written; the heading it wanted before the look limits, false when there was nothing to look with.
    bool UpdateLook(const AIFrameTime& frameTime, AIBodyGoalContainer& container, float& wantedHeading);
};

// Looks as the plain skill does and turns the whole actor on the spot when the target leaves the range the weapon
// reaches; it claims the legs for that, and scores 25 more so that it wins whenever they are free.
class AISkillLookOnSpotZor : public AISkillLookAtZor
{
    DROVMARK_DECLARE_CLASS(AISkillLookOnSpotZor)

public:
    uint32_t GetBodyParts() const override { return AIBodyParts::kHeadAndLocomotion; }
    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override;
    void OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal) override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

    const AITurnOnSpot& GetTurn() const { return mTurn; }

private:
    AITurnOnSpot mTurn;
};

#pragma once

#include "ai/bodies/game/AITurnOnSpot.h"
#include "ai/bodies/skills/AISkillAimAt.h"

// Points the game body's weapon at the aim goal's led target by aim rates in its control state, in aimed mode; an
// emplaced gun that aims by turning takes the heading rate on its turn axis. Main thread only.
class AISkillAimAtZor : public AISkillAimAt
{
    DROVMARK_DECLARE_CLASS(AISkillAimAtZor)

public:
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

protected:
    // The aim written; the heading it wanted (the weapon's own without an aim) and whether it had an aim.
    bool UpdateAim(const AIFrameTime& frameTime, AIBodyGoalContainer& container, float& wantedHeading);
};

// Aims as the plain skill does and turns the whole actor on the spot when the target leaves the weapon's aim range;
// it claims the whole body for that, and scores 25 more.
class AISkillAimOnSpotZor : public AISkillAimAtZor
{
    DROVMARK_DECLARE_CLASS(AISkillAimOnSpotZor)

public:
    uint32_t GetBodyParts() const override { return AIBodyParts::kWholeBody; }
    int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const override;
    void OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal) override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

    const AITurnOnSpot& GetTurn() const { return mTurn; }

private:
    AITurnOnSpot mTurn;
};

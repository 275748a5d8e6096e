#pragma once

#include "ai/bodies/skills/AISkillIdle.h"

class AIBodyZor;

// Holds the idle goal: the actor stands relaxed and looks around at random, and now and then plays a gesture or an
// idle blend. It cycles standing (10 to 25 s), blend (10 to 20 s) and gesture (5 to 15 s, or the current weapon's
// duration of the gesture), choosing the next state one time in ten a gesture and two in ten a blend; every start
// stands first. Its timers, choices and look speeds draw from the AI manager's generator and its look targets from
// the engine's global one, in a fixed order. Claims the whole body. Main thread only.
class AISkillIdleZor : public AISkillIdle
{
    DROVMARK_DECLARE_CLASS(AISkillIdleZor)

public:
    static constexpr int32_t kStanding = 0;
    static constexpr int32_t kBlend = 1;
    static constexpr int32_t kGesture = 2;
    static constexpr int32_t kIdleGesture = 6;

    void SetBody(AIBodyInterface* body) override;
    uint32_t GetBodyParts() const override { return AIBodyParts::kWholeBody; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanExecute(const AIBodyGoal* goal) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal) override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

    int32_t GetIdleState() const { return mIdleState; }
    float GetStateTimer() const { return mStateTimer; }
    float GetLookTimer() const { return mLookTimer; }
    float GetLookHeadingTarget() const { return mLookHeadingTarget; }
    float GetLookPitchTarget() const { return mLookPitchTarget; }
    float GetLookSpeed() const { return mLookSpeed; }
    float GetBlend() const { return mBlend; }

private:
    void StartStanding();
    void ChooseNext();
    void LookAround(float step);
    // The current weapon's duration of the idle gesture, or a negative value when it has none.
    float GestureDuration() const;

    AIBodyZor* mBody = nullptr;
    int32_t mIdleState = kStanding;
    float mStateTimer = 0.0f;
    float mLookTimer = 0.0f;
    float mLookHeadingTarget = 0.0f;
    float mLookPitchTarget = 0.0f;
    float mLookSpeed = 1.0f;
    float mBlend = 0.0f;
    int32_t mGesture = 0;
};

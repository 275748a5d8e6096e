#pragma once

#include "ai/bodies/skills/AISkillBase.h"
#include "base/containers/String.h"

struct AIObjectRef;
struct AISignal;

// Says the radio line of a talk goal about someone, turning to face them first: it holds the head and the legs while
// it turns, starts the line once it faces the listener (at once when the line is about no object), then waits, as the
// plain talk skill does, up to 0.3 s from its own start for the speech to begin and then for it to end. A line without
// a sound completes its goal as it starts; another line written into the goal lets go without completing it. Turning
// and speaking are the game's: the game's look-talk skill derives from it. Main thread only.
class AISkillLookTalk : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillLookTalk)

public:
    static constexpr float kSpeechStartTimeout = 0.3f;

    // Turning towards the listener, waiting for the speech to begin, speaking.
    enum Phase : int32_t
    {
        kFacing = 0,
        kStarting = 1,
        kSpeaking = 2,
    };

    void SetBody(AIBodyInterface* body) override { mBody = body; }
    uint32_t GetBodyParts() const override { return AIBodyParts::kHeadAndLocomotion; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    // A talk goal about an object, while no line is held or the goal still carries the held one (exact case).
    bool CanExecute(const AIBodyGoal* goal) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal) override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

    virtual void StartLine(const AISignal& signal) = 0;
    virtual bool IsSpeaking() const = 0;
    // Turns towards the target; true once facing it.
    virtual bool FaceTarget(const AIFrameTime& frameTime, AIBodyGoalContainer& container,
                            const AIObjectRef& target) = 0;

    int32_t GetPhase() const { return mPhase; }
    const String& GetLineName() const { return mLineName; }

protected:
    AISkillLookTalk() = default;

    int32_t mPhase = kFacing;
    String mLineName;
    AIBodyInterface* mBody = nullptr;

private:
    void Finish();
};

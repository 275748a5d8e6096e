#pragma once

#include "ai/bodies/skills/AISkillBase.h"
#include "base/containers/String.h"

class AIBodyGoalTalk;
struct AISignal;

// Says the radio line of a talk goal. A line without a sound completes its goal as it starts; otherwise the skill
// waits up to 0.3 s for the speech to begin (so a line that never plays cannot hang the goal), then until it ends,
// and completes the goal. The line is known by its signal type's name: when the action writes another line into the
// goal while this one runs, the skill lets go without completing either, and the new line can start at once. How a
// line is started and heard is the game's: the game's talk skill derives from it. Main thread only.
class AISkillTalk : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillTalk)

public:
    static constexpr float kSpeechStartTimeout = 0.3f;

    void SetBody(AIBodyInterface* body) override { mBody = body; }
    uint32_t GetBodyParts() const override { return AIBodyParts::kNone; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    // A talk goal, while no line is held or while the goal still carries the held line (exact case).
    bool CanExecute(const AIBodyGoal* goal) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal) override;
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override;

    // The game's contact with the body: start the signal's line, and whether the body's line is playing.
    virtual void StartLine(const AISignal& signal) = 0;
    virtual bool IsSpeaking() const = 0;

    int32_t GetPhase() const { return mPhase; }
    const String& GetLineName() const { return mLineName; }

protected:
    AISkillTalk() = default;

    int32_t mPhase = 0;
    String mLineName;
    AIBodyInterface* mBody = nullptr;
};

// What the two talk skills share: the line a talk goal carries and the way they let go of it.
namespace AITalkLine
{

// The name of the goal's signal type; empty when the signal has none.
String NameOf(const AIBodyGoalTalk& goal);
// The acceptance test: a talk goal, and no held line or the same one, compared exactly.
bool Accepts(const AIBodyGoal* goal, const String& heldLine);
// The skill's goal as a talk goal, or null.
AIBodyGoalTalk* GoalOf(const AISkillBase& skill);
// Whether the goal still carries the held line (any case); a skill without a talk goal has lost it.
bool StillCarries(const AISkillBase& skill, const String& heldLine);

} // namespace AITalkLine

/*
 * Carries a talk goal from its start to its completion, with mLineName as the record of the line
 * held. OnStart stores the name and starts the line, and Update follows it through phase 0
 * (waiting for speech) and phase 1 (speech heard). Each way out clears the name, which lets
 * Accepts take any talk goal again. The AITalkLine functions get the held name as an argument and
 * keep no state.
 */
#include "ai/bodies/skills/AISkillTalk.h"

#include "ai/agents/AISignalType.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillClassTest.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillTalk, AISkillBase) {}

String AITalkLine::NameOf(const AIBodyGoalTalk& goal)
{
    return goal.mSignal.mType != nullptr ? goal.mSignal.mType->GetName() : String();
}

bool AITalkLine::Accepts(const AIBodyGoal* goal, const String& heldLine)
{
    if (!IsExactClass(goal, AIBodyGoalTalk::StaticClassDescriptor))
    {
        return false;
    }
    return heldLine.GetLength() == 0 || heldLine == NameOf(*static_cast<const AIBodyGoalTalk*>(goal));
}

AIBodyGoalTalk* AITalkLine::GoalOf(const AISkillBase& skill)
{
    AIBodyGoal* goal = skill.GetGoal();
    return IsExactClass(goal, AIBodyGoalTalk::StaticClassDescriptor) ? static_cast<AIBodyGoalTalk*>(goal) : nullptr;
}

bool AITalkLine::StillCarries(const AISkillBase& skill, const String& heldLine)
{
    const AIBodyGoalTalk* goal = GoalOf(skill);
    return goal != nullptr && NameOf(*goal).EqualsNoCase(heldLine);
}

bool AISkillTalk::CanExecute(const AIBodyGoal* goal) const
{
    return AITalkLine::Accepts(goal, mLineName);
}

void AISkillTalk::OnStart(AIBodyGoalContainer&, AIBodyGoal*)
{
    AIBodyGoalTalk* goal = AITalkLine::GoalOf(*this);
    if (goal != nullptr && goal->mSignal.GetSoundName().GetLength() > 0)
    {
        mLineName = AITalkLine::NameOf(*goal);
        StartLine(goal->mSignal);
        mPhase = 0;
        return;
    }
    // Nothing to say: the goal is done as it starts.
    mLineName = String();
    CompleteGoal();
    Reset();
}

void AISkillTalk::Update(const AIFrameTime& frameTime, AIBodyGoalContainer&)
{
    // Tested before the speech, so that the end of the old line cannot complete a goal that now
    // carries another.
    if (!AITalkLine::StillCarries(*this, mLineName))
    {
        mLineName = String();
        Reset();
        return;
    }
    const bool speaking = IsSpeaking();
    if (mPhase == 0 && speaking)
    {
        mPhase = 1;
        return;
    }
    // A line started at 10.0 and still silent is given up on the first update past 10.3; in phase
    // 1 silence alone ends it.
    if (mPhase == 0 ? frameTime.mTime - mStartTime > kSpeechStartTimeout : !speaking)
    {
        mLineName = String();
        CompleteGoal();
        Reset();
    }
}

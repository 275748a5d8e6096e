/*
 * Takes a talk goal through facing, starting and speaking, one phase change at most per update.
 * The held line name ties the skill to one line: it is set on start, checked at the head of each
 * update and cleared whenever the skill lets go.
 */
#include "ai/bodies/skills/AISkillLookTalk.h"

#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillTalk.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillLookTalk, AISkillBase) {}

bool AISkillLookTalk::CanExecute(const AIBodyGoal* goal) const
{
    // The cast is reached only after the line test has accepted the goal.
    return AITalkLine::Accepts(goal, mLineName) && static_cast<const AIBodyGoalTalk*>(goal)->HasSignalTarget();
}

void AISkillLookTalk::OnStart(AIBodyGoalContainer&, AIBodyGoal*)
{
    const AIBodyGoalTalk* goal = AITalkLine::GoalOf(*this);
    if (goal != nullptr && goal->mSignal.GetSoundName().GetLength() > 0)
    {
        // The line waits until the speaker faces the listener.
        mLineName = AITalkLine::NameOf(*goal);
        mPhase = kFacing;
        return;
    }
    Finish();
}

void AISkillLookTalk::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    // Must come first, as the facing phase uses the goal without a null test. The goal is not
    // completed here, so its new line can still be said.
    if (!AITalkLine::StillCarries(*this, mLineName))
    {
        mLineName = String();
        Reset();
        return;
    }
    const AIBodyGoalTalk* goal = AITalkLine::GoalOf(*this);
    switch (mPhase)
    {
        case kFacing:
        {
            const AIObjectRef& listener = goal->mSignal.mAbout1;
            // A listener that is no object cannot be faced: the line starts where the speaker stands.
            if (listener.Answers().GetKind(listener.mObject) == 0 || FaceTarget(frameTime, container, listener))
            {
                // The phase moves on at once, so the line is started only once.
                StartLine(goal->mSignal);
                mPhase = kStarting;
            }
            break;
        }
        case kStarting:
            if (IsSpeaking())
            {
                mPhase = kSpeaking;
            }
            else if (frameTime.mTime - mStartTime > kSpeechStartTimeout)
            {
                Finish();
            }
            break;
        default:
            if (!IsSpeaking())
            {
                Finish();
            }
            break;
    }
}

void AISkillLookTalk::Finish()
{
    // Clearing the name lets the skill take a different line next.
    mLineName = String();
    CompleteGoal();
    Reset();
}

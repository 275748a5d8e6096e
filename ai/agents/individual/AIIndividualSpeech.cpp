// The individual's radio lines: at most one pending and one current line, a more important line replacing a less
// important one, and the three body goals that carry a line out (the gesture in slot 0, the talk in slot 1 and the
// look at the one spoken to in slot 2).
#include "ai/agents/individual/AIIndividual.h"

#include "ai/agents/AIManager.h"
#include "ai/agents/AISignalManager.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"

namespace
{

constexpr float kListenRadius = 0.5f;

// Fetched afresh on each use and null while there is no manager, so callers must test the result.
AISignalManager* Signals()
{
    AIManager* manager = AIManager::Get();
    return manager != nullptr ? manager->GetSignalManager() : nullptr;
}

// A line without a type stands for "no line". Assigning AISignal() is how the pending and current
// lines are emptied.
bool HasLine(const AISignal& line)
{
    return line.mType != nullptr;
}

bool Exists(const AIObjectRef& object)
{
    return object.Answers().GetKind(object.mObject) != 0;
}

} // namespace

// Looks for the name in the individual's own voice first and in the fallback voice only if that
// fails; -1 means there is no fallback. When neither has it, the line carries a null type and Say
// drops it.
AISignal AIIndividual::MakeLine(const String& name, const AIObjectRef& addressee, const AIObjectRef& subject) const
{
    const AISignalManager* signals = Signals();
    AISignalType* type = signals != nullptr ? signals->FindType(name, mVoiceId) : nullptr;
    if (type == nullptr && signals != nullptr && mFallbackVoiceId != -1)
    {
        type = signals->FindType(name, mFallbackVoiceId);
    }
    return AISignal(type, const_cast<AIIndividual*>(this), addressee, subject, GetGameTime());
}

void AIIndividual::Say(const String& name, const AIObjectRef& addressee, const AIObjectRef& subject)
{
    Say(MakeLine(name, addressee, subject));
}

// Only queues the line; UpdateSpeech starts it later. A line that may not be said at this moment
// is dropped rather than kept for a better one.
void AIIndividual::Say(const AISignal& line)
{
    if (!HasLine(line))
    {
        return;
    }
    const AISignalManager* signals = Signals();
    if (signals == nullptr || !signals->MayBeSaid(line, mObjectRef))
    {
        return;
    }
    // On equal priority the earlier line stays: with 5 pending, another 5 is dropped and a 6
    // replaces it.
    if (HasLine(mPendingLine) && !(mPendingLine.GetPriority() < line.GetPriority()))
    {
        return;
    }
    mPendingLine = line;
}

void AIIndividual::UpdateSpeech()
{
    const float now = GetGameTime();
    // Expiry comes first, so a stale line can neither start nor interrupt. A line timed 10 with a
    // lifetime of 2 is dropped once the clock passes 12.
    if (HasLine(mPendingLine) && mPendingLine.mTime + mPendingLine.GetLifetime() < now)
    {
        mPendingLine = AISignal();
    }
    if (!HasLine(mPendingLine))
    {
        return;
    }
    // The pending line is kept here, not dropped: it waits until the current line ends or its own
    // lifetime runs out.
    if (HasLine(mCurrentLine) && !(mCurrentLine.GetPriority() < mPendingLine.GetPriority()))
    {
        return;
    }
    const AISignalManager* signals = Signals();
    // Asked again although Say asked already, because the answer may have changed while the line
    // waited. A refusal now discards the line.
    if (signals != nullptr && signals->MayBeSaid(mPendingLine, mObjectRef))
    {
        // The copy lets the pending place be emptied before the line starts, and its time is reset
        // from when it was made to when it is spoken.
        AISignal line = mPendingLine;
        mPendingLine = AISignal();
        line.mTime = now;
        // A talk state's line replaced here does not finish its talk state.
        StartSaying(line);
        return;
    }
    mPendingLine = AISignal();
}

void AIIndividual::StartSaying(const AISignal& line)
{
    const float now = GetGameTime();
    mCurrentLine = line;
    auto* talk = mBody.FindGoal<AIBodyGoalTalk>();
    auto* gesture = mBody.FindGoal<AIBodyGoalGesture>();
    if (talk == nullptr && gesture == nullptr && line.GetSoundName().GetLength() != 0 && line.GetGestureId() != -1)
    {
        // Nothing can say it: the line ends at once, unrecorded. Finishing a talk state's line comes with the talk
        // states.
        mSpeechState = kSpeechIdle;
        mSpeechStateTime = now;
        mCurrentLine = AISignal();
        return;
    }
    if (AISignalManager* signals = Signals())
    {
        // Recorded at the start, before any turning or talking, so a line that is later cut short
        // still counts as said.
        signals->Record(line, now);
    }
    if (mLookAtTalkPartners && Exists(line.mAbout1))
    {
        mSpeechState = kSpeechFacing;
        mSpeechStateTime = now;
        // Stops the gesture and sound of a line being replaced while the individual turns to the
        // new addressee.
        mBody.ClearGoal(kGestureSlot);
        mBody.ClearGoal(kTalkSlot);
        // Without a listen goal there is nothing to turn with; control falls through to
        // BeginSpeaking, which overwrites the facing state just set.
        if (mBody.FindGoal<AIBodyGoalListen>() != nullptr)
        {
            AimListenAt(line.mAbout1, true);
            mBody.SetGoal<AIBodyGoalListen>(kListenSlot);
            return;
        }
    }
    BeginSpeaking();
}

// Gesture and sound are independent, and a line may have just one. The slot of the missing one is
// cleared so that a replaced line's goal does not run on beside the new line.
void AIIndividual::BeginSpeaking()
{
    if (auto* gesture = mBody.FindGoal<AIBodyGoalGesture>(); gesture != nullptr && mCurrentLine.GetGestureId() != -1)
    {
        gesture->SetSignal(mCurrentLine);
        mBody.SetGoal<AIBodyGoalGesture>(kGestureSlot);
    }
    else
    {
        mBody.ClearGoal(kGestureSlot);
    }
    if (auto* talk = mBody.FindGoal<AIBodyGoalTalk>(); talk != nullptr && mCurrentLine.GetSoundName().GetLength() != 0)
    {
        talk->SetSignal(mCurrentLine);
        mBody.SetGoal<AIBodyGoalTalk>(kTalkSlot);
    }
    else
    {
        mBody.ClearGoal(kTalkSlot);
    }
    mSpeechState = kSpeechSpeaking;
    // Restarts the clock, so time spent facing does not count against kSpeakingLimit.
    mSpeechStateTime = GetGameTime();
}

// The target is a snapshot of the object's view position, which is why UpdateSpeechBody calls this
// again on each step while a line is under way.
void AIIndividual::AimListenAt(const AIObjectRef& object, bool withVelocity)
{
    auto* listen = mBody.FindGoal<AIBodyGoalListen>();
    if (listen == nullptr)
    {
        return;
    }
    const AIObjectInterface& answers = object.Answers();
    const Vector3 velocity = withVelocity ? answers.GetVelocity(object.mObject) : Vector3(0.0f, 0.0f, 0.0f);
    listen->SetTarget(answers.GetViewPosition(object.mObject), velocity, kListenRadius);
}

bool AIIndividual::IsTalkGoalActive() const
{
    const auto* talk = mBody.FindGoal<AIBodyGoalTalk>();
    const auto* gesture = mBody.FindGoal<AIBodyGoalGesture>();
    return (talk != nullptr && talk->IsActive()) || (gesture != nullptr && gesture->IsActive());
}

// Empties all three slots, the listen slot included, and returns to idle. The pending line is
// untouched and can start at the next UpdateSpeech.
void AIIndividual::EndCurrentLine()
{
    // Finishing a talk state's line comes with the talk states.
    mCurrentLine = AISignal();
    mBody.ClearGoal(kGestureSlot);
    mBody.ClearGoal(kTalkSlot);
    mBody.ClearGoal(kListenSlot);
    mSpeechState = kSpeechIdle;
    mSpeechStateTime = GetGameTime();
}

void AIIndividual::UpdateSpeechBody()
{
    // Each state change runs the step again in the new state; facing leads to speaking and speaking to idle, so the
    // loop ends within three rounds.
    for (int32_t round = 0; round < 3; ++round)
    {
        const float now = GetGameTime();
        const bool facesAddressee = mLookAtTalkPartners && Exists(mCurrentLine.mAbout1);
        if (mSpeechState == kSpeechSpeaking)
        {
            if (facesAddressee)
            {
                AimListenAt(mCurrentLine.mAbout1, true);
            }
            // Speaking lasts while either goal is active, but no longer than kSpeakingLimit, so a
            // goal that never finishes cannot block later lines.
            if (IsTalkGoalActive() && !(now - mSpeechStateTime > kSpeakingLimit))
            {
                return;
            }
            EndCurrentLine();
            continue;
        }
        if (mSpeechState == kSpeechFacing)
        {
            auto* listen = mBody.FindGoal<AIBodyGoalListen>();
            if (facesAddressee)
            {
                AimListenAt(mCurrentLine.mAbout1, true);
            }
            // Any one of these ends the wait: no goal to turn with, looking at partners switched
            // off, the addressee in view, or the time limit. The line is spoken even if the turn
            // never succeeds.
            if (listen == nullptr || !mLookAtTalkPartners || listen->IsLookingAt() ||
                now - mSpeechStateTime > kFacingLimit)
            {
                BeginSpeaking();
                continue;
            }
            return;
        }
        // Idle.
        if (mBody.FindGoal<AIBodyGoalListen>() != nullptr && mLookAtTalkPartners && !mTalkPartners.IsEmpty())
        {
            // With no line under way, the first talk partner is watched, and its velocity is
            // passed as zero.
            AimListenAt(mTalkPartners[0].mActor, false);
            mBody.SetGoal<AIBodyGoalListen>(kListenSlot);
        }
        else if (RttiCast<AIBodyGoalListen>(mBody.GetSlot(kListenSlot)) != nullptr)
        {
            // Reached only when the slot holds a listen goal, so a goal of another kind there is
            // left alone.
            mBody.ClearGoal(kListenSlot);
        }
        return;
    }
}

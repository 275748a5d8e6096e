#include "ai/bodies/skills/AISkillTalk.h"

#include "ai/AILibrary.h"
#include "ai/agents/AISignalType.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillLookTalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The talk skills are abstract: the game's subclasses start lines and hear speech. These test-local subclasses play
// a script instead (speaking on chosen updates, facing after a number of turns); they are made directly, never by
// name, and registered nowhere.

namespace
{

// A listener whose kind the test sets (0 is no object).
class Listener : public AIObjectInterface
{
public:
    bool IsValid(CoreObject*) const override { return true; }
    int GetKind(CoreObject*) const override { return mKind; }

    int mKind = 2;
};

// Speaks on the updates the script marks, counting from the skill's first update; logs every line started.
template <class Base>
class ScriptedTalk : public Base
{
public:
    void StartLine(const AISignal& signal) override { mStarted.push_back(signal.mType->GetName().GetText()); }
    bool IsSpeaking() const override { return mUpdate < static_cast<int>(mSpeaking.size()) && mSpeaking[mUpdate]; }
    void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) override
    {
        Base::Update(frameTime, container);
        ++mUpdate;
    }

    std::vector<bool> mSpeaking;
    std::vector<std::string> mStarted;
    int mUpdate = 0;
};

class TestTalkSkill : public ScriptedTalk<AISkillTalk>
{
};

class TestLookTalkSkill : public ScriptedTalk<AISkillLookTalk>
{
public:
    bool FaceTarget(const AIFrameTime&, AIBodyGoalContainer&, const AIObjectRef&) override
    {
        ++mTurns;
        return mTurns > mTurnsNeeded;
    }

    int mTurnsNeeded = 0;
    int mTurns = 0;
};

Counted<AISignalType> MakeLine(const char* name, const char* sound)
{
    Counted<AISignalType> type(new AISignalType());
    (void)type->SetName(String(name));
    type->mSoundName = String(sound);
    return type;
}

class TalkSkills : public testing::Test
{
protected:
    TalkSkills()
    {
        RegisterAI();
        mGoal = new AIBodyGoalTalk();
        mContainer.AddGoal(mGoal);
    }

    void Say(AISignalType* type)
    {
        mGoal->SetSignal(AISignal(type, nullptr, AIObjectRef(&mListener, nullptr), AIObjectRef(), 0.0f));
    }

    // One container update, each a step after the one before (the times computed, not summed, so that the 0.3 s
    // bounds fall where the table says).
    void Step()
    {
        mTime.mTime = static_cast<float>(10.0 + mUpdates * static_cast<double>(mTime.mStep));
        ++mUpdates;
        mContainer.Update(mTime);
    }

    Listener mListener;
    AIBodyGoalTalk* mGoal = nullptr;
    AIBodyGoalContainer mContainer;
    AIFrameTime mTime;
    int mUpdates = 0;
};

} // namespace

// Each script: when the speech plays, and the update (counting from the first, which starts the skill) at which the
// goal is done; -1 for never within the steps run.
TEST_F(TalkSkills, TheTalkSkillWaitsForSpeechThenForItsEndAndNeverHangs)
{
    struct Case
    {
        const char* title;
        const char* sound;
        std::vector<bool> speaking;
        int doneAt;
        int linesStarted;
    };
    const Case cases[] = {
        // A type without a sound: done in the update that starts the skill, and nothing is said.
        {"no sound", "", {}, 0, 0},
        // No speech: steps of 0.04 s, so 0.28 s after the start is within the wait and 0.32 s is past it.
        {"never speaks", "snd", {}, 8, 1},
        {"speaks at once for three updates", "snd", {true, true, true}, 3, 1},
        // Speech that begins late but within 0.3 s holds the goal until it ends.
        {"speaks from the fifth update",
         "snd",
         {false, false, false, false, true, true, true, true, true, true, true, true, true, true},
         14,
         1},
    };
    mTime.mStep = 0.04f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        Counted<AISignalType> line = MakeLine("msg_contact", c.sound);
        Counted<TestTalkSkill> skill(new TestTalkSkill());
        skill->mSpeaking = c.speaking;
        mContainer.ClearSkills();
        mContainer.AddSkill(skill.Get());
        Say(line.Get());
        mContainer.SetGoal<AIBodyGoalTalk>(4);
        int doneAt = -1;
        for (int update = 0; update < 20 && doneAt < 0; ++update)
        {
            Step();
            if (mGoal->GetDone())
            {
                doneAt = update;
            }
        }
        EXPECT_EQ(doneAt, c.doneAt);
        EXPECT_EQ(static_cast<int>(skill->mStarted.size()), c.linesStarted);
        EXPECT_FALSE(skill->IsBusy());
        EXPECT_TRUE(skill->GetLineName().GetLength() == 0);
        mContainer.ClearGoal(4);
        Step();
    }
}

// The action writes another line into the goal it keeps posted: the running skill lets go without completing it,
// and takes the new line up at the next update.
TEST_F(TalkSkills, AnotherLineInTheSameGoalStopsTheSkillWithoutCompletingIt)
{
    Counted<AISignalType> first = MakeLine("msg_contact", "snd");
    Counted<AISignalType> second = MakeLine("msg_reloading", "snd");
    Counted<AISignalType> sameInOtherCase = MakeLine("MSG_CONTACT", "snd");
    Counted<TestTalkSkill> skill(new TestTalkSkill());
    skill->mSpeaking.assign(100, true);
    mContainer.AddSkill(skill.Get());
    Say(first.Get());
    mContainer.SetGoal<AIBodyGoalTalk>(2);
    Step();
    Step();
    ASSERT_EQ(skill->GetPhase(), 1);

    // The name is compared ignoring case while the line runs.
    Say(sameInOtherCase.Get());
    Step();
    EXPECT_TRUE(skill->IsBusy());
    EXPECT_EQ(skill->GetLineName(), String("msg_contact"));

    Say(second.Get());
    mContainer.SetGoal<AIBodyGoalTalk>(2);
    Step();
    EXPECT_FALSE(skill->IsBusy());
    EXPECT_FALSE(mGoal->GetDone());
    EXPECT_TRUE(mGoal->IsActive());
    EXPECT_TRUE(skill->GetLineName().GetLength() == 0);

    Step();
    EXPECT_TRUE(skill->IsBusy());
    EXPECT_EQ(skill->mStarted, (std::vector<std::string>{"msg_contact", "msg_reloading"}));
    EXPECT_FALSE(mGoal->GetDone());
}

// While a line is held, only a goal carrying exactly that line is accepted; a held line of another case is not.
TEST_F(TalkSkills, AcceptanceHoldsToTheLineExactly)
{
    Counted<AISignalType> line = MakeLine("msg_contact", "snd");
    Counted<AISignalType> upper = MakeLine("MSG_CONTACT", "snd");
    Counted<TestTalkSkill> skill(new TestTalkSkill());
    skill->mSpeaking.assign(100, true);
    mContainer.AddSkill(skill.Get());
    Counted<AIBodyGoalTalk> other(new AIBodyGoalTalk());
    Counted<AIBodyGoalGesture> gesture(new AIBodyGoalGesture());
    other->SetSignal(AISignal(upper.Get(), nullptr, AIObjectRef(), AIObjectRef(), 0.0f));
    EXPECT_TRUE(skill->CanExecute(other.Get()));
    EXPECT_FALSE(skill->CanExecute(gesture.Get()));

    Say(line.Get());
    mContainer.SetGoal<AIBodyGoalTalk>(0);
    Step();
    EXPECT_TRUE(skill->CanExecute(mGoal));
    EXPECT_FALSE(skill->CanExecute(other.Get()));
    other->SetSignal(AISignal(line.Get(), nullptr, AIObjectRef(), AIObjectRef(), 0.0f));
    EXPECT_TRUE(skill->CanExecute(other.Get()));
}

// The look-talk skill turns first and holds head and legs while it does; its 0.3 s wait for speech counts from its
// own start, turning included.
TEST_F(TalkSkills, TheLookTalkSkillFacesTheListenerBeforeItSpeaks)
{
    struct Case
    {
        const char* title;
        int turnsNeeded;
        int listenerKindAfterFirstUpdate;
        std::vector<bool> speaking;
        int lineStartedAt; // the update at which the line was started, -1 for never
        int doneAt;
    };
    const Case cases[] = {
        {"turns three times, then speaks two updates", 3, 2, {false, false, false, false, true, true}, 3, 6},
        // Nobody to face any more: the line starts at once.
        {"the listener went", 50, 0, {false, false, true}, 1, 3},
        // The line starts after 0.4 s of turning and is not heard at once: the wait is already over.
        {"turned too long", 12, 2, {}, 12, 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        Counted<AISignalType> line = MakeLine("msg_follow_me", "snd");
        Counted<TestLookTalkSkill> skill(new TestLookTalkSkill());
        skill->mTurnsNeeded = c.turnsNeeded;
        skill->mSpeaking = c.speaking;
        mContainer.ClearSkills();
        mContainer.AddSkill(skill.Get());
        mListener.mKind = 2;
        Say(line.Get());
        mContainer.SetGoal<AIBodyGoalTalk>(1);
        int startedAt = -1;
        int doneAt = -1;
        for (int update = 0; update < 30 && doneAt < 0; ++update)
        {
            Step();
            mListener.mKind = c.listenerKindAfterFirstUpdate;
            if (startedAt < 0 && !skill->mStarted.empty())
            {
                startedAt = update;
            }
            if (mGoal->GetDone())
            {
                doneAt = update;
            }
        }
        EXPECT_EQ(startedAt, c.lineStartedAt);
        EXPECT_EQ(doneAt, c.doneAt);
        EXPECT_FALSE(skill->IsBusy());
        mContainer.ClearGoal(1);
        Step();
    }
}

TEST_F(TalkSkills, TheLookTalkSkillTakesOnlyLinesAboutSomeoneAndCompletesSoundlessOnes)
{
    Counted<TestLookTalkSkill> skill(new TestLookTalkSkill());
    EXPECT_EQ(skill->GetBodyParts(), 17u);
    Counted<AISignalType> silent = MakeLine("msg_silent", "");
    mListener.mKind = 0;
    Say(silent.Get());
    EXPECT_FALSE(skill->CanExecute(mGoal));
    mListener.mKind = 2;
    EXPECT_TRUE(skill->CanExecute(mGoal));

    mContainer.AddSkill(skill.Get());
    mContainer.SetGoal<AIBodyGoalTalk>(0);
    Step();
    EXPECT_TRUE(mGoal->GetDone());
    EXPECT_TRUE(skill->mStarted.empty());
    EXPECT_EQ(skill->mTurns, 0);
}

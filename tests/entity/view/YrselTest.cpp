/*
 * Tests Yrsel's timed ability by the stimulus and danger area it posts in the recording AI
 * manager. The fixture ties an actor, the character object and a view together; each test then
 * calls Activate, Update, Deactivate or the checkpoint methods itself and compares the timer with
 * the posted records. A run starts at 4 seconds, and its saved state is one active byte followed
 * by a four-byte float timer.
 */
#include "entity/view/Yrsel.h"

#include "core/object/CheckpointStream.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIStimulus.h"
#include "entity/view/FirstPerson.h"
#include "tests/entity/view/ViewTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

Quaternion NoTurn()
{
    return Quaternion::Identity;
}

// Yrsel's player in a world with the recording AI manager.
class YrselAbility : public ViewWorld
{
protected:
    // The character object exists before the view is made and initialised, and the first test
    // checks that the view then reports it as its playable character. The placement is off the
    // origin, so a record left at a zero position would fail the position checks.
    YrselAbility()
    {
        mActor = MakePlayerActor("player", kEntityYrsel);
        mYrsel = RttiCast<Yrsel>(MakeCharacter("Yrsel"));
        mView = MakeView(mActor);
        mActor->SetPlacement(Vector3(3.0f, 4.0f, 0.5f), NoTurn());
    }

    // The manager's list can hold entries that are not in use, so the flag is counted and not the
    // size of the list.
    int StimuliInUse() const
    {
        int count = 0;
        for (const AIStimulus& stimulus : mServices.mAIManager.mStimuli)
        {
            count += stimulus.mInUse ? 1 : 0;
        }
        return count;
    }

    view_test::CharacterActor* mActor = nullptr;
    Yrsel* mYrsel = nullptr;
    FirstPerson* mView = nullptr;
};

TEST_F(YrselAbility, ActivatingPostsAStimulusAndADangerAreaAtTheActor)
{
    ASSERT_NE(mYrsel, nullptr);
    ASSERT_EQ(mView->GetPlayableCharacter(), mYrsel);
    mYrsel->Activate();
    EXPECT_TRUE(mYrsel->IsActive());
    EXPECT_EQ(mYrsel->GetTimeLeft(), 4.0f);
    AIStimulus* stimulus = mYrsel->GetStimulus();
    ASSERT_NE(stimulus, nullptr);
    EXPECT_EQ(stimulus->mKind, 2);
    EXPECT_EQ(stimulus->mPosition, Vector3(3.0f, 4.0f, 0.5f));
    EXPECT_EQ(stimulus->mFlags, AIStimulus::kFlagSecond | AIStimulus::kFlagThird);
    // The lifetime is -1 for as long as the ability runs; ending the ability changes it to 1.
    EXPECT_EQ(stimulus->mLifetime, -1.0f);
    EXPECT_EQ(stimulus->mInnerRadius, 30.0f);
    EXPECT_EQ(stimulus->mOuterRadius, 60.0f);
    ASSERT_EQ(mServices.mAIManager.mDangerAreas.size(), 1u);
    const AIDangerArea* area = mYrsel->GetDangerArea();
    ASSERT_EQ(area, mServices.mAIManager.mDangerAreas[0].Get());
    EXPECT_EQ(area->mName.GetLength(), 0);
    EXPECT_EQ(area->mPosition, Vector3(3.0f, 4.0f, 0.5f));
    EXPECT_EQ(area->mRadius, 10.0f);
    EXPECT_EQ(area->mSource.mObject, mActor->GetAIObjectRef().mObject);
    uint8_t active = 0;
    int32_t count = 0;
    mYrsel->GetAbilityState(active, count);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(count, 1);
    // Activating again while it runs keeps the records and starts the time again.
    mYrsel->Update(1.0f);
    mYrsel->Activate();
    EXPECT_EQ(mYrsel->GetStimulus(), stimulus);
    EXPECT_EQ(mServices.mAIManager.mDangerAreas.size(), 1u);
    EXPECT_EQ(StimuliInUse(), 1);
    EXPECT_EQ(mYrsel->GetTimeLeft(), 4.0f);
}

// The ability lasts four seconds whatever the frame rate; a step longer than what is left ends it in that step.
TEST_F(YrselAbility, TheAbilityLastsFourSecondsAndEndsInTheStepThatRunsPastThem)
{
    struct Case
    {
        float mDt;
        int mSteps;
    };
    // 200 steps of 0.02 and 8 steps of 0.5 both make 4 seconds. With 3.0 the first step leaves 1
    // second and the second runs past it; with 10.0 the first step already does.
    const Case cases[] = {{0.02f, 200}, {0.5f, 8}, {3.0f, 2}, {10.0f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDt);
        mYrsel->Activate();
        int steps = 0;
        // The cap ends the loop if the ability never does; the longest case needs about 200 steps.
        while (mYrsel->IsActive() && steps < 1000)
        {
            mYrsel->Update(c.mDt);
            ++steps;
        }
        // Taking 0.02 away again and again gathers float rounding, which can move the end by a
        // step, so one step either way is accepted.
        EXPECT_NEAR(float(steps), float(c.mSteps), 1.0f);
        EXPECT_EQ(mYrsel->GetStimulus(), nullptr);
        EXPECT_EQ(mYrsel->GetDangerArea(), nullptr);
        EXPECT_TRUE(mServices.mAIManager.mDangerAreas.empty());
    }
}

TEST_F(YrselAbility, TheRecordsFollowTheActorAndASecondDeactivateDoesNothing)
{
    mYrsel->Activate();
    AIStimulus* stimulus = mYrsel->GetStimulus();
    ASSERT_NE(stimulus, nullptr);
    mActor->SetPlacement(Vector3(-2.0f, 7.0f, 1.0f), NoTurn());
    mYrsel->Update(0.5f);
    EXPECT_EQ(stimulus->mPosition, Vector3(-2.0f, 7.0f, 1.0f));
    EXPECT_EQ(mYrsel->GetDangerArea()->mPosition, Vector3(-2.0f, 7.0f, 1.0f));
    EXPECT_FLOAT_EQ(mYrsel->GetTimeLeft(), 3.5f);

    mYrsel->Deactivate();
    EXPECT_FALSE(mYrsel->IsActive());
    // The stimulus is left to expire in a second; the area is out of the AI manager.
    EXPECT_EQ(stimulus->mLifetime, 1.0f);
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("AIManager.RemoveDangerArea"),
              std::vector<std::string>{"AIManager.RemoveDangerArea"});
    // Deactivate writes 1.0 here, so a different value put in by hand shows whether the second
    // call touches the stimulus again.
    stimulus->mLifetime = 0.25f;
    mYrsel->Deactivate();
    mYrsel->Update(1.0f);
    EXPECT_EQ(stimulus->mLifetime, 0.25f);
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("AIManager.RemoveDangerArea").size(), 1u);
}

TEST_F(YrselAbility, WithoutAnAIManagerTheAbilityStillRunsItsTime)
{
    // Install returns the recording manager, which the last line puts back. The checks in between
    // are EXPECTs, which do not leave the test, so a failed one cannot skip that.
    AIManagerService* previous = AIManagerService::Install(nullptr);
    mYrsel->Activate();
    EXPECT_TRUE(mYrsel->IsActive());
    EXPECT_EQ(mYrsel->GetStimulus(), nullptr);
    // A step exactly as long as the time left ends the ability: a timer that reaches zero counts
    // as over.
    mYrsel->Update(4.0f);
    EXPECT_FALSE(mYrsel->IsActive());
    AIManagerService::Install(previous);
}

// A checkpoint saved while the ability runs brings it back with a stimulus and area of its own and the time that was
// left; one saved while it was off ends a running one.
TEST_F(YrselAbility, ACheckpointRestoresARunningAbilityAfreshWithTheSavedTimeLeft)
{
    mYrsel->Activate();
    mYrsel->Update(1.5f);
    CheckpointStream stream;
    mYrsel->SaveState(stream);
    // One byte for the active flag and four for the timer, the layout the two tests of bad records
    // write by hand.
    EXPECT_EQ(stream.GetSize(), 5);
    AIStimulus* before = mYrsel->GetStimulus();
    ASSERT_NE(before, nullptr);

    stream.StartReading();
    mYrsel->LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_TRUE(mYrsel->IsActive());
    // 4 seconds less the 1.5 that ran before the save.
    EXPECT_FLOAT_EQ(mYrsel->GetTimeLeft(), 2.5f);
    // The old stimulus was let go and a fresh one posted; the old area left, a new one came.
    EXPECT_EQ(before->mLifetime, 1.0f);
    ASSERT_NE(mYrsel->GetStimulus(), nullptr);
    EXPECT_EQ(mYrsel->GetStimulus()->mLifetime, -1.0f);
    EXPECT_EQ(mServices.mAIManager.mDangerAreas.size(), 1u);
    // One area comes from Activate and one from LoadState; only the second is still in the
    // manager.
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("AIManager.AddDangerArea").size(), 2u);
    mYrsel->Update(2.5f);
    EXPECT_FALSE(mYrsel->IsActive());

    // Saved off, loaded while on: it ends.
    CheckpointStream off;
    // The ability ran out in the update above, so this stream records it as off.
    mYrsel->SaveState(off);
    mYrsel->Activate();
    off.StartReading();
    mYrsel->LoadState(off);
    EXPECT_FALSE(mYrsel->IsActive());
    EXPECT_TRUE(mServices.mAIManager.mDangerAreas.empty());
}

TEST_F(YrselAbility, ATimerThatIsNoFiniteNumberIsRefusedAndChangesNothing)
{
    mYrsel->Activate();
    for (const float timer : {std::nanf(""), INFINITY, -INFINITY})
    {
        SCOPED_TRACE(timer);
        CheckpointStream stream;
        // A valid record with this flag at 0 would end the running ability. That it is still
        // active afterwards shows that the whole record was refused, not just its timer.
        const uint8_t active = 0;
        stream.WriteBytes(&active, 1);
        stream.WriteBytes(&timer, 4);
        stream.StartReading();
        SystemReportCapture reports;
        mYrsel->LoadState(stream);
        EXPECT_TRUE(stream.HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game, the ability timer of Yrsel"));
        EXPECT_TRUE(mYrsel->IsActive());
        EXPECT_EQ(mYrsel->GetTimeLeft(), 4.0f);
    }
}

TEST_F(YrselAbility, ATruncatedRecordChangesNothing)
{
    mYrsel->Activate();
    CheckpointStream stream;
    const uint8_t active = 1;
    stream.WriteBytes(&active, 1);
    // Three of the record's five bytes: the flag is complete, but the timer has only two of its
    // four.
    stream.WriteBytes("\0\0", 2);
    stream.StartReading();
    mYrsel->LoadState(stream);
    EXPECT_TRUE(stream.HasReadFailed());
    EXPECT_TRUE(mYrsel->IsActive());
    EXPECT_EQ(mYrsel->GetTimeLeft(), 4.0f);
    // The single line is from Activate. A load that restarted the ability before it noticed the
    // missing bytes would have added a second.
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("AIManager.AddDangerArea").size(), 1u);
}

} // namespace

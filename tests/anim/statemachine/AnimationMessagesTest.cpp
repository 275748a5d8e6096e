/*
 * Checks the animation messages as plain data holders: what a new one contains, what a copied
 * start record shares, and how a sound message counts its sound. Reference counts are compared as
 * exact numbers, and the test's own handle accounts for one of them. Inner scopes end the life of
 * a copy or a message, so the checks after them see what its destructor left behind.
 */
#include "anim/statemachine/AnimationMessages.h"

#include "core/streaming/Resource.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/anim/AnimationFakes.h"

#include <gtest/gtest.h>

TEST(AnimationMessages, FreshMessagesHoldTheirStartingValues)
{
    MsgDoExpression question;
    EXPECT_EQ(question.mSwitchIndex, -1);
    EXPECT_EQ(question.mNameIndex, -1);
    EXPECT_TRUE(question.mQuestionName.GetLength() == 0);
    EXPECT_FALSE(question.mAnswer);
    EXPECT_EQ(question.mSender, nullptr);

    MsgStopAnimation stop;
    EXPECT_EQ(stop.mState, nullptr);
    EXPECT_EQ(stop.mDelay, 0.0f);
    EXPECT_EQ(stop.mBlendTime, 0.0f);

    MsgStartSound sound;
    EXPECT_EQ(sound.GetSound(), nullptr);
    EXPECT_EQ(sound.mDelay, 0.0f);

    MsgGetAnimationInstance instance;
    EXPECT_EQ(instance.mAnimation, nullptr);
    EXPECT_EQ(instance.mState, nullptr);
    EXPECT_EQ(instance.mResult, nullptr);

    MsgStartAnimation start;
    const AnimationStartRecord& record = start.mStart;
    EXPECT_EQ(record.mAnimation, nullptr);
    EXPECT_EQ(record.mTrack, nullptr);
    EXPECT_EQ(record.mPreviousState, nullptr);
    EXPECT_EQ(record.mStartFlags, 0u);
    EXPECT_EQ(record.mBlendMode, 0);
    EXPECT_FALSE(record.mConcurrent);
    EXPECT_EQ(record.mTrackDescription.mValue, 0u);
    EXPECT_EQ(record.mParentAnimation, nullptr);
}

TEST(AnimationMessages, ACopiedStartRecordSharesItsTrackName)
{
    AnimationStartRecord record;
    record.mTrackDescription.mValue = 7;
    record.mTrackDescription.mName = String("upper body");
    record.mStartTime = 0.5f;
    record.mConcurrent = true;
    {
        AnimationStartRecord copy(record);
        EXPECT_EQ(copy.mTrackDescription.mValue, 7u);
        EXPECT_EQ(copy.mStartTime, 0.5f);
        EXPECT_TRUE(copy.mConcurrent);
        // Compares the two text pointers, not the characters: equal text in a buffer of its own
        // would fail here.
        EXPECT_EQ(copy.mTrackDescription.mName.GetText(), record.mTrackDescription.mName.GetText());
    }
    EXPECT_EQ(record.mTrackDescription.mName, "upper body");
}

TEST(AnimationMessages, TheSoundMessageHoldsOneReferenceUntilItGoes)
{
    Held<FakeSound> sound(new FakeSound());
    {
        MsgStartSound message;
        message.SetSound(sound.Get());
        EXPECT_EQ(sound->GetReferenceCount(), 2);
        // Setting the sound it already holds must not add a reference: the count stays 2, one for
        // the handle and one for the message.
        message.SetSound(sound.Get());
        EXPECT_EQ(sound->GetReferenceCount(), 2);
    }
    EXPECT_EQ(sound->GetReferenceCount(), 1);
    MsgStartSound cleared;
    cleared.SetSound(sound.Get());
    // Null gives the reference back while the message still lives, so the count is 1 before it is
    // destroyed.
    cleared.SetSound(nullptr);
    EXPECT_EQ(sound->GetReferenceCount(), 1);
}

/*
 * Checks tracks of timed keys and timed events that are both measured against one clock, the set's
 * own time. The tests write that time directly instead of advancing it, then ask for a track's
 * value or whether an event is due. Tracks and events are found by number, and asking for an
 * unknown one gives a neutral answer.
 */
#include "ui/screen/FadeTrackSet.h"

#include <gtest/gtest.h>

namespace
{

// Keys (0: 0) and (1: 10): a cosine ease between them, the end values held outside.
TEST(FadeTrackSetTest, ValuesEaseBetweenKeysAndHoldOutsideThem)
{
    struct Case
    {
        float mTime;
        float mValue;
    };
    // At 0.25 the ease gives 10 * (1 - cos(pi / 4)) / 2 = 1.4644661, where a straight line would
    // give 2.5.
    const Case cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.25f, 1.4644661f}, {0.5f, 5.0f}, {1.0f, 10.0f}, {2.0f, 10.0f}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mTime);
        FadeTrackSet set;
        set.AddKey(7, 0.0f, 0.0f);
        set.AddKey(7, 1.0f, 10.0f);
        set.mTime = test.mTime;
        EXPECT_NEAR(set.GetValue(7), test.mValue, 1e-5f);
    }
}

TEST(FadeTrackSetTest, FadeToStartsFromThePresentValue)
{
    FadeTrackSet set;
    set.AddKey(1, 0.0f, 0.3f);
    set.mTime = 5.0f;
    // The arguments are track, duration and target. The fade runs from 0.3 at 5.0 to 1.0 at 5.2,
    // so halfway, at 5.1, it is 0.3 + 0.7 / 2 = 0.65.
    set.FadeTo(1, 0.2f, 1.0f);
    EXPECT_NEAR(set.GetValue(1), 0.3f, 1e-6f);
    EXPECT_TRUE(set.IsRunning());
    set.mTime = 5.1f;
    EXPECT_NEAR(set.GetValue(1), 0.65f, 1e-5f);
    set.mTime = 5.2f;
    EXPECT_NEAR(set.GetValue(1), 1.0f, 1e-6f);
    set.mTime = 5.3f;
    EXPECT_FALSE(set.IsRunning());
    // A fade of no duration holds its value from now on, and one started mid-fade drops the keys ahead.
    set.FadeTo(1, 0.0f, 0.0f);
    EXPECT_EQ(set.GetValue(1), 0.0f);
    set.mTime = 6.0f;
    set.FadeTo(1, 1.0f, 1.0f);
    set.mTime = 6.5f;
    set.FadeTo(1, 0.0f, 0.25f);
    EXPECT_EQ(set.GetValue(1), 0.25f);
    // The dropped fade would have reached 1 here; a key left over from it would show.
    set.mTime = 7.0f;
    EXPECT_EQ(set.GetValue(1), 0.25f);
}

TEST(FadeTrackSetTest, AKeyAtTheSameTimeIsTheKeyThere)
{
    FadeTrackSet set;
    FadeTrackSet::FadeKey* first = set.GetKeyAt(2, true, 1.5f);
    first->mValue = 4.0f;
    // The same pointer comes back, so the value set through it is kept and the track does not gain
    // a second key.
    EXPECT_EQ(set.GetKeyAt(2, true, 1.5f), first);
    ASSERT_NE(set.FindTrack(2, false), nullptr);
    EXPECT_EQ(set.FindTrack(2, false)->mKeys.GetCount(), 1);
    // Without create nothing is made: no key, no track.
    EXPECT_EQ(set.GetKeyAt(2, false, 3.0f), nullptr);
    EXPECT_EQ(set.GetKeyAt(9, false, 0.0f), nullptr);
    EXPECT_FALSE(set.HasTrack(9));
    EXPECT_EQ(set.GetValue(9), 0.0f);
}

// Keys behind the present are dropped, all but the one the running segment starts from.
TEST(FadeTrackSetTest, PastKeysAreDroppedButTheRunningSegmentsStart)
{
    FadeTrackSet set;
    for (int key = 0; key < 5; ++key)
    {
        set.AddKey(0, float(key), float(key * 10));
    }
    set.mTime = 2.5f;
    (void)set.GetKeyAt(0, false, 0.0f);
    const FadeTrackSet::FadeTrack* track = set.FindTrack(0, false);
    // At 2.5 the keys at 0 and 1 are past. The key at 2 is past too but stays, since halfway from
    // its 20 to the next key's 30 gives the 25 below.
    ASSERT_EQ(track->mKeys.GetCount(), 3);
    EXPECT_EQ(track->mKeys[0].mTime, 2.0f);
    EXPECT_NEAR(set.GetValue(0), 25.0f, 1e-4f);
}

TEST(FadeTrackSetTest, EventsAreDueAtTheirTimeAndUnknownOnesNever)
{
    FadeTrackSet set;
    // The largest float stands for "never", so comparing it with any ordinary time says not due.
    EXPECT_EQ(set.GetEventTime(3), 3.4028235e38f);
    EXPECT_FALSE(set.IsEventDue(3));
    set.SetEvent(3, 0.5f);
    // Setting an event again moves it, so it is due at 1.0 and no longer at 0.5.
    set.SetEvent(3, 1.0f);
    EXPECT_EQ(set.mEvents.GetCount(), 1);
    set.mTime = 0.9f;
    EXPECT_FALSE(set.IsEventDue(3));
    set.mTime = 1.0f;
    EXPECT_TRUE(set.IsEventDue(3));
    set.RemoveEvent(3);
    EXPECT_FALSE(set.HasEvent(3));
    set.SetEvent(4, 0.0f);
    set.AddKey(1, 1.0f, 1.0f);
    // Clears the events alone; the track goes only with the full clear below.
    set.ClearEvents();
    EXPECT_FALSE(set.HasEvent(4));
    EXPECT_TRUE(set.HasTrack(1));
    set.Clear();
    EXPECT_FALSE(set.HasTrack(1));
}

} // namespace

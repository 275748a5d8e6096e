/*
 * Steps instances of a fake animation and checks where the position ends, which play state results
 * and what the owner is sent. Play makes an instance and keeps it alive for the test, Advance
 * moves it and reports to the owner in the context it is given, and TakeLog returns and empties
 * what the owner wrote down. Within one pass events come before sounds, and events come in the
 * order they were added, not by time. A step covers its lower end but not its upper one, except
 * that a step running past the end of an unlooped animation also takes what lies on that end.
 */
#include "anim/statemachine/AnimationInstance.h"

#include "anim/statemachine/AnimationSoundTable.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/anim/AnimationFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// A one-second animation played for an owner that writes down what it is sent, with the manager as the machine's
// sender and two sounds it knows by name.
class AnimationInstanceTest : public ::testing::Test
{
protected:
    AnimationInstanceTest()
    {
        // The owner receives the events and sounds, while the manager is the sender that events
        // are logged with. The names below let the log show words instead of addresses.
        mContext.mInterface = &mOwner;
        mContext.mManager = mManager.Get();
        mOwner.mNames[mManager.Get()] = "manager";
        mOwner.mNames[mStep.Get()] = "step";
        mOwner.mNames[mBell.Get()] = "bell";
    }

    // An instance at the position, playing at the speed in the mode.
    AnimationInstance* Play(int32_t mode, float speed = 1.0f, float start = 0.0f)
    {
        AnimationInstance* instance = mAnimation->CreateInstance(&mContext);
        mInstances.push_back(std::make_unique<Held<AnimationInstance>>(instance));
        // The order of these calls matters. The mode comes first because SetTime wraps or clamps
        // by it, and the speed comes last because under a negative speed SetTime counts from the
        // end. Thus start is a plain position for a backward instance too: 0.1 stays 0.1 and does
        // not become 0.9.
        instance->SetLoopMode(mode);
        instance->SetTime(start);
        instance->SetSpeed(speed);
        return instance;
    }

    Log TakeLog()
    {
        Log log;
        // The swap also empties the owner's log, so each check sees only what was sent since the
        // one before.
        log.swap(mOwner.mLog);
        return log;
    }

    AnimationSoundTableGuard mTable;
    RecordingOwner mOwner;
    FakeStateContext mContext;
    Held<FakeStateManager> mManager{new FakeStateManager()};
    Held<FakeSound> mStep{new FakeSound()};
    Held<FakeSound> mBell{new FakeSound()};
    Held<FakeAnimation> mAnimation{new FakeAnimation()};
    // Declared last and so destroyed first: the instances give their resource back while the
    // fixture still holds mAnimation, the owner and the context.
    std::vector<std::unique_ptr<Held<AnimationInstance>>> mInstances;
};
} // namespace

TEST_F(AnimationInstanceTest, AFreshInstancePlaysFromTheStartAndHoldsItsResource)
{
    EXPECT_EQ(mAnimation->GetReferenceCount(), 1);
    AnimationInstance* instance = new AnimationInstance(mAnimation.Get());
    EXPECT_EQ(instance->GetReferenceCount(), 0);
    EXPECT_EQ(instance->GetResource(), mAnimation.Get());
    // One reference is the fixture's and the other the instance's.
    EXPECT_EQ(mAnimation->GetReferenceCount(), 2);
    EXPECT_EQ(instance->GetPlayState(), AnimationInstance::kPlaying);
    EXPECT_EQ(instance->GetLoopMode(), kLoopModeHold);
    EXPECT_EQ(instance->GetSpeed(), 1.0f);
    EXPECT_EQ(instance->GetTime(), 0.0f);
    EXPECT_EQ(instance->GetRttiNode(), &AnimationInstance::StaticRttiNode);
    instance->AddRef();
    instance->AddRef();
    instance->Release();
    EXPECT_EQ(mAnimation->GetReferenceCount(), 2);
    // The last release destroys the instance, which gives the resource back.
    instance->Release();
    EXPECT_EQ(mAnimation->GetReferenceCount(), 1);
}

TEST_F(AnimationInstanceTest, TheResourceIsReplacedOnlyWhenItIsTheOldOne)
{
    Held<FakeAnimation> other(new FakeAnimation());
    Held<FakeAnimation> third(new FakeAnimation());
    AnimationInstance* instance = Play(kLoopModeHold);
    // The first argument is the resource to be replaced. It is not the current one here, so
    // nothing changes. In the second call it matches: the old resource drops back to the fixture's
    // reference, and the new one has its local holder and the instance.
    instance->ReplaceReference(third.Get(), other.Get());
    EXPECT_EQ(instance->GetResource(), mAnimation.Get());
    instance->ReplaceReference(mAnimation.Get(), other.Get());
    EXPECT_EQ(instance->GetResource(), other.Get());
    EXPECT_EQ(mAnimation->GetReferenceCount(), 1);
    EXPECT_EQ(other->GetReferenceCount(), 2);
}

TEST_F(AnimationInstanceTest, TheDurationDividesTheLengthByTheSpeedsMagnitude)
{
    mAnimation->mLength = 2.0f;
    // The duration is 2 / |-4| = 0.5. Positions run in played seconds from 0 to the duration, and
    // Rewind goes to the end from which playing starts: the duration at a negative speed, 0 at a
    // positive one.
    AnimationInstance* instance = Play(kLoopModeHold, -4.0f);
    EXPECT_EQ(instance->GetDuration(), 0.5f);
    instance->SetSpeed(-1.0f);
    EXPECT_EQ(instance->GetDuration(), 2.0f);
    instance->Rewind();
    EXPECT_EQ(instance->GetTime(), 2.0f);
    instance->SetSpeed(0.5f);
    instance->Rewind();
    EXPECT_EQ(instance->GetTime(), 0.0f);
}

TEST_F(AnimationInstanceTest, AdvancingMovesThePositionAsTheLoopModeSays)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        float speed;
        float start;
        float dt;
        float time;
        int32_t state;
        float lastStep;
    };
    // Speed shortens the duration instead of lengthening the step: at speed 2 the duration is 0.5,
    // so 0.4 + 0.2 = 0.6 is held at 0.5 with a last step of 0.1. A looping step wraps by whole
    // durations, 0.5 + 2.25 = 2.75 to 0.75, and keeps its full signed length as the last step. A
    // step cut off at an end counts only the distance covered, as a positive number. Reaching the
    // end exactly does not finish the animation; passing it does.
    const Case cases[] = {
        {"off inside", kLoopModeOff, 1, 0.2f, 0.3f, 0.5f, AnimationInstance::kPlaying, 0.3f},
        {"off past the end rewinds and stops", kLoopModeOff, 1, 0.9f, 0.2f, 0.0f, AnimationInstance::kStopped, 0.1f},
        {"off backward past the start", kLoopModeOff, -1, 0.1f, 0.2f, 1.0f, AnimationInstance::kStopped, 0.1f},
        {"on wraps", kLoopModeOn, 1, 0.9f, 0.2f, 0.1f, AnimationInstance::kPlaying, 0.2f},
        {"on wraps twice", kLoopModeOn, 1, 0.5f, 2.25f, 0.75f, AnimationInstance::kPlaying, 2.25f},
        {"on backward wraps", kLoopModeOn, -1, 0.1f, 0.2f, 0.9f, AnimationInstance::kPlaying, -0.2f},
        {"hold past the end", kLoopModeHold, 1, 0.9f, 0.2f, 1.0f, AnimationInstance::kFinished, 0.1f},
        {"hold exactly at the end", kLoopModeHold, 1, 0.9f, 0.1f, 1.0f, AnimationInstance::kPlaying, 0.1f},
        {"hold backward past the start", kLoopModeHold, -1, 0.1f, 0.2f, 0.0f, AnimationInstance::kFinished, 0.1f},
        {"hold at double speed", kLoopModeHold, 2, 0.4f, 0.2f, 0.5f, AnimationInstance::kFinished, 0.1f},
        {"ping-pong is not clamped", kLoopModePingPong, 1, 0.9f, 0.2f, 1.1f, AnimationInstance::kPlaying, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationInstance* instance = Play(c.mode, c.speed, c.start);
        instance->Advance(nullptr, c.dt);
        EXPECT_NEAR(instance->GetTime(), c.time, 1e-6f);
        EXPECT_EQ(instance->GetPlayState(), c.state);
        EXPECT_NEAR(instance->GetLastStep(), c.lastStep, 1e-6f);
    }

    // Only a playing instance moves; its last step is then 0.
    AnimationInstance* finished = Play(kLoopModeHold, 1, 0.9f);
    finished->Advance(nullptr, 0.2f);
    finished->Advance(nullptr, 0.2f);
    EXPECT_EQ(finished->GetTime(), 1.0f);
    EXPECT_EQ(finished->GetLastStep(), 0.0f);
    // A looping animation without length stays at the start.
    mAnimation->mLength = 0.0f;
    AnimationInstance* empty = Play(kLoopModeOn);
    empty->Advance(nullptr, 0.5f);
    EXPECT_EQ(empty->GetTime(), 0.0f);
}

TEST_F(AnimationInstanceTest, SettingTheTimeWrapsOrClampsIntoTheAnimation)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        float speed;
        float t;
        float time;
        int32_t state;
    };
    // Looping times wrap from either side, 2.25 to 0.25 and -0.25 to 0.75. In the other modes a
    // time outside the animation is clamped and finishes it. At a negative speed the time counts
    // from the end, so 0.3 becomes 1 - 0.3 = 0.7.
    const Case cases[] = {
        {"looping wraps", kLoopModeOn, 1, 2.25f, 0.25f, AnimationInstance::kPlaying},
        {"looping wraps negative times", kLoopModeOn, 1, -0.25f, 0.75f, AnimationInstance::kPlaying},
        {"inside", kLoopModeHold, 1, 0.3f, 0.3f, AnimationInstance::kPlaying},
        {"past the end finishes", kLoopModeHold, 1, 1.5f, 1.0f, AnimationInstance::kFinished},
        {"before the start finishes", kLoopModeOff, 1, -1.5f, 0.0f, AnimationInstance::kFinished},
        {"backward counts from the end", kLoopModeHold, -1, 0.3f, 0.7f, AnimationInstance::kPlaying},
        {"backward at the duration", kLoopModeHold, -1, 1.0f, 1.0f, AnimationInstance::kFinished},
        {"not a number goes to the start", kLoopModeHold, 1, NAN, 0.0f, AnimationInstance::kPlaying},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationInstance* instance = Play(c.mode, c.speed);
        instance->SetTime(c.t);
        EXPECT_NEAR(instance->GetTime(), c.time, 1e-6f);
        EXPECT_EQ(instance->GetPlayState(), c.state);
    }
    // Without a length a looping position has nowhere to go but the start.
    mAnimation->mLength = 0.0f;
    AnimationInstance* empty = Play(kLoopModeOn);
    empty->SetTime(0.5f);
    EXPECT_EQ(empty->GetTime(), 0.0f);
}

TEST_F(AnimationInstanceTest, AHoldEventAtTheDurationFiresOnceInTheStepThatEndsIt)
{
    // Added before the earlier event and therefore logged before it.
    mAnimation->AddEvent(1.0f, "end");
    mAnimation->AddEvent(0.95f, "late");
    AnimationInstance* instance = Play(kLoopModeHold, 1, 0.9f);
    // The position is held at 1.0, but the step runs past the end, so the event lying on the end
    // fires as well. The instance is then finished and the next step moves and fires nothing.
    instance->Advance(&mContext, 0.2f);
    EXPECT_EQ(TakeLog(), (Log{"Event end from manager", "Event late from manager"}));
    instance->Advance(&mContext, 0.2f);
    EXPECT_TRUE(TakeLog().empty());

    // A step that stops exactly on the end leaves the event to the step that finishes the animation.
    AnimationInstance* exact = Play(kLoopModeHold, 1, 0.75f);
    exact->Advance(&mContext, 0.25f);
    EXPECT_EQ(TakeLog(), Log{"Event late from manager"});
    exact->Advance(&mContext, 0.25f);
    EXPECT_EQ(TakeLog(), Log{"Event end from manager"});
    exact->Advance(&mContext, 0.25f);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(AnimationInstanceTest, ALoopingStepAcrossTheLoopPointFiresTheEventsOnBothSides)
{
    mAnimation->AddEvent(0.05f, "early");
    mAnimation->AddEvent(0.5f, "middle");
    mAnimation->AddEvent(0.95f, "late");
    mAnimation->AddEvent(0.0f, "start");
    mAnimation->AddSound(0.05f, mStep.Get());
    AnimationInstance* instance = Play(kLoopModeOn, 1, 0.9f);
    // The step runs from 0.9 to 1.0 and on from 0 to 0.1, so it passes 0.95, 0 and 0.05 but not
    // 0.5. The sound's delay counts from the start of the step: 0.1 to the loop point and 0.05
    // beyond it make 0.15.
    instance->Advance(&mContext, 0.2f);
    EXPECT_EQ(TakeLog(), (Log{"Event early from manager", "Event late from manager", "Event start from manager",
                              "Sound step at 0.1500 from none"}));
    // The events just after the loop point fired in the crossing step, and never again in this pass.
    instance->Advance(&mContext, 0.2f);
    EXPECT_TRUE(TakeLog().empty());
    // Runs from 0.3 to 0.6 and so meets the event at 0.5, which the step from 0.1 to 0.3 did not
    // reach.
    instance->Advance(&mContext, 0.3f);
    EXPECT_EQ(TakeLog(), Log{"Event middle from manager"});

    // Backward across the loop point the same stretch is passed.
    AnimationInstance* backward = Play(kLoopModeOn, 1, 0.1f);
    backward->SetSpeed(-1.0f);
    backward->Advance(&mContext, 0.2f);
    EXPECT_NEAR(backward->GetTime(), 0.9f, 1e-6f);
    EXPECT_EQ(TakeLog(), (Log{"Event early from manager", "Event late from manager", "Event start from manager",
                              "Sound step at 0.1500 from none"}));
}

TEST_F(AnimationInstanceTest, AStepOfSeveralLoopsFiresEachPassAndNoStepLoopsForEver)
{
    mAnimation->AddEvent(0.5f, "middle");
    mAnimation->AddSound(0.5f, mBell.Get());
    AnimationInstance* instance = Play(kLoopModeOn);
    // The passes are 0 to 1, 1 to 2 and 2 to 2.5. The third stops exactly on the event's place and
    // leaves it to the next step, so there are two firings and not three. Sound delays count from
    // the start of the whole step, hence 0.5 and then 1.5.
    instance->Advance(&mContext, 2.5f);
    EXPECT_EQ(TakeLog(), (Log{"Event middle from manager", "Sound bell at 0.5000 from none",
                              "Event middle from manager", "Sound bell at 1.5000 from none"}));
    EXPECT_NEAR(instance->GetTime(), 0.5f, 1e-6f);

    // A loop far shorter than the step fires no more than the pass limit allows.
    mAnimation->mLength = 1e-6f;
    mAnimation->GetEvents()[0].mTime = 0.0f;
    mAnimation->GetSounds().Clear(false);
    AnimationInstance* tiny = Play(kLoopModeOn);
    tiny->Advance(&mContext, 1.0f);
    EXPECT_EQ(TakeLog().size(), static_cast<size_t>(AnimationInstance::kMaxEventPasses));
}

TEST_F(AnimationInstanceTest, AnOffAnimationFiresWhatItPassedBeforeItRewinds)
{
    mAnimation->AddEvent(0.5f, "passed earlier");
    mAnimation->AddEvent(0.95f, "late");
    mAnimation->AddEvent(1.0f, "end");
    AnimationInstance* instance = Play(kLoopModeOff, 1, 0.9f);
    // Afterwards the position is 0 again, so the events have to be taken from the stretch that was
    // passed, 0.9 to 1.0, and not from the position the step ends with.
    instance->Advance(&mContext, 0.2f);
    EXPECT_EQ(TakeLog(), (Log{"Event late from manager", "Event end from manager"}));
    EXPECT_EQ(instance->GetPlayState(), AnimationInstance::kStopped);
    EXPECT_EQ(instance->GetTime(), 0.0f);

    AnimationInstance* backward = Play(kLoopModeOff, 1, 0.6f);
    backward->SetSpeed(-1.0f);
    // Covers 0.6 down to 0 and so passes only 0.5. The rewind then jumps to 1.0, where a backward
    // animation starts, and must not fire the events at 0.95 and 1.0.
    backward->Advance(&mContext, 0.7f);
    EXPECT_EQ(TakeLog(), Log{"Event passed earlier from manager"});
    EXPECT_EQ(backward->GetTime(), 1.0f);
}

TEST_F(AnimationInstanceTest, BackwardStepsFireEachPositionOnceUpToTheStart)
{
    mAnimation->AddEvent(0.0f, "start");
    mAnimation->AddEvent(0.4f, "fourth");
    mAnimation->AddEvent(0.7f, "seventh");
    AnimationInstance* instance = Play(kLoopModeHold, -1.0f);
    // Puts the backward instance at 1.0. Going down, a step still covers its lower end and not its
    // upper one: 0.7 fires in the step that arrives there and not in the one that leaves it. The
    // last step is cut off at 0 and fires the start event.
    instance->Rewind();
    instance->Advance(&mContext, 0.3f);
    EXPECT_EQ(TakeLog(), Log{"Event seventh from manager"});
    instance->Advance(&mContext, 0.3f);
    EXPECT_EQ(TakeLog(), Log{"Event fourth from manager"});
    instance->Advance(&mContext, 0.6f);
    EXPECT_EQ(instance->GetPlayState(), AnimationInstance::kFinished);
    EXPECT_EQ(TakeLog(), Log{"Event start from manager"});
}

TEST_F(AnimationInstanceTest, AConditionDecidesAloneAndItsOffsetPlacesTheSound)
{
    // The events' own times are ignored when they have conditions.
    mAnimation->AddEvent(0.9f, "at twelve", "at 12");
    // The condition holds in the step from 0.4 to 0.6 and gives a delay of 0.1, where the sound's
    // own time would have given 0.9 - 0.4 = 0.5.
    mAnimation->AddSound(0.9f, mBell.Get(), "at 12");
    // This one has no condition, so in spite of its name its own time of 0.45 decides.
    mAnimation->AddEvent(0.45f, "untimed");
    AnimationInstance* instance = Play(kLoopModeHold, 1, 0.4f);
    instance->Advance(&mContext, 0.2f);
    EXPECT_EQ(TakeLog(),
              (Log{"Event at twelve from manager", "Event untimed from manager", "Sound bell at 0.1000 from none"}));
    ASSERT_EQ(mOwner.mSoundDelays.size(), 1u);
    // The log shows four decimals only, so the delay itself is checked more closely here.
    EXPECT_NEAR(mOwner.mSoundDelays[0], 0.1f, 1e-6f);
    instance->Advance(&mContext, 0.2f);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(AnimationInstanceTest, ASoundWithoutItsOwnSoundStartsTheSoundOfItsSlot)
{
    int32_t slot = AnimationSoundTable::Acquire(mBell.Get());
    // An entry without its own sound takes the one in its slot, here the bell. This test puts
    // nothing into slot 7, and the owner is still told, with no sound. An entry's own sound wins
    // over the slot, so the third one starts step although its slot holds the bell.
    mAnimation->AddSound(0.1f, nullptr, "", slot);
    mAnimation->AddSound(0.2f, nullptr, "", 7);
    mAnimation->AddSound(0.3f, mStep.Get(), "", slot);
    AnimationInstance* instance = Play(kLoopModeHold);
    instance->Advance(&mContext, 0.5f);
    EXPECT_EQ(TakeLog(), (Log{"Sound bell at 0.1000 from none", "Sound none at 0.2000 from none",
                              "Sound step at 0.3000 from none"}));
}

TEST_F(AnimationInstanceTest, WithoutAnOwnerThePositionMovesAndNothingFires)
{
    mAnimation->AddEvent(0.1f, "first");
    AnimationInstance* instance = Play(kLoopModeHold);
    // Play made the instance with a context that has an owner, but the context given to Advance
    // decides, so null fires nothing here.
    instance->Advance(nullptr, 0.5f);
    FakeStateContext ownerless;
    // A sender alone is not enough: without mInterface there is nobody to receive the events.
    ownerless.mManager = mManager.Get();
    AnimationInstance* other = Play(kLoopModeHold);
    other->Advance(&ownerless, 0.5f);
    EXPECT_EQ(instance->GetTime(), 0.5f);
    EXPECT_EQ(other->GetTime(), 0.5f);
    EXPECT_TRUE(TakeLog().empty());
    // Neither does a step of nothing, nor one of an animation without length.
    AnimationInstance* still = Play(kLoopModeHold);
    still->Advance(&mContext, 0.0f);
    mAnimation->mLength = 0.0f;
    AnimationInstance* empty = Play(kLoopModeOn);
    empty->Advance(&mContext, 0.5f);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(AnimationInstanceTest, APingPongStepIsOnePassOfItsUnclampedWindow)
{
    mAnimation->AddEvent(0.05f, "early");
    mAnimation->AddEvent(0.95f, "late");
    mAnimation->AddEvent(1.0f, "end");
    AnimationInstance* instance = Play(kLoopModePingPong, 1, 0.9f);
    // The window stays 0.9 to 1.1 and is not wrapped, so 0.95 and 1.0 lie in it. The event at 0.05
    // is not met, as it would be in a loop, where it comes round again at 1.05.
    instance->Advance(&mContext, 0.2f);
    EXPECT_EQ(TakeLog(), (Log{"Event late from manager", "Event end from manager"}));
}

TEST_F(AnimationInstanceTest, AHandlerThatReplacesTheResourceLeavesTheEventsToTheEndOfTheStep)
{
    // The instance holds the only reference on its resource, which the owner's handler takes away.
    FakeAnimation* doomed = new FakeAnimation();
    doomed->AddEvent(0.1f, "first");
    doomed->AddEvent(0.2f, "second");
    AnimationInstance* instance = doomed->CreateInstance(&mContext);
    Held<AnimationInstance> hold(instance);
    // Runs while the events of doomed are being fired. The step has to keep that resource alive
    // until it ends, or the second event would be read from a destroyed object. At the second
    // event doomed is no longer the instance's resource, so the call changes nothing.
    mOwner.mOnEvent = [&] { instance->ReplaceReference(doomed, mAnimation.Get()); };
    instance->Advance(&mContext, 0.5f);
    EXPECT_EQ(TakeLog(), (Log{"Event first from manager", "Event second from manager"}));
    EXPECT_EQ(instance->GetResource(), mAnimation.Get());
}

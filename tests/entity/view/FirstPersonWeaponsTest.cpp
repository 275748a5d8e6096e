#include "entity/view/FirstPerson.h"

#include "core/object/ClassRegistry.h"
#include "entity/animated/ModelSet.h"
#include "entity/control/ControlState.h"
#include "render/texture/AnimatedTexture.h"
#include "sound/SoundResource.h"
#include "tests/entity/view/ViewHandsSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Frames of a quarter second: every time the tests count lands on a float exactly.
constexpr float kDt = 0.25f;

// The buttons a scripted pad holds in one frame.
enum Buttons : uint32_t
{
    kNone = 0,
    kFire = 1,
    kReload = 2,
    kGrenade = 4,
    kSprint = 8,
};

// One frame of a script: what the pad holds, and the hands animation's event of the frame (null for none).
struct PadRow
{
    uint32_t mButtons;
    const char* mEvent = nullptr;
};

class FirstPersonWeapons : public ViewHandsWorld
{
public:
    FirstPersonWeapons() { MakePlayer(false, false); }

    // A rifle of one fire mode held, and with grenades the hand grenades at index 0 (the rifle then at 1).
    void Arm(bool grenades)
    {
        ASSERT_NE(GiveWeapon("Rifle", 4), nullptr);
        if (grenades)
        {
            (void)GiveWeapon("Grenade", 13);
            ASSERT_EQ(mActor->GetCurrentWeaponIndex(), 1);
            mGrenade = Weapon(*mActor, 0)->Mode(0);
        }
        mRifle = Weapon(*mActor, grenades ? 1 : 0)->Mode(0);
        mRifle->mClip = 10;
        mRifle->mSpare = 20;
        // The pad asks for the weapon held.
        mView->GetControlState().mWeaponIndex = mActor->GetCurrentWeaponIndex();
    }

    // One frame in the game's order: the view's update, phase 0, the post-update with the frame's animation event
    // after it, phase 3; then the actor takes the weapon its controllers ask for.
    void Frame(const PadRow& row)
    {
        ControlState& state = mView->GetControlState();
        state.mPrimaryFire.Write((row.mButtons & kFire) != 0);
        state.mReload.Write((row.mButtons & kReload) != 0);
        state.mGrenadeThrow.Write((row.mButtons & kGrenade) != 0);
        state.mSprint.Write((row.mButtons & kSprint) != 0);
        state.mMoving.Write((row.mButtons & kSprint) != 0);
        state.mForward = (row.mButtons & kSprint) != 0 ? 1.0f : 0.0f;
        mView->Update(kDt);
        mView->UpdatePhase(0, kDt);
        mView->PostUpdate(kDt);
        if (row.mEvent != nullptr)
        {
            EXPECT_EQ(mView->OnAnimationEvent(nullptr, String(row.mEvent)), 1) << row.mEvent;
        }
        mView->UpdatePhase(3, kDt);
        mActor->SelectWeapon(mView->GetControlState().mWeaponIndex);
    }

    // Runs the rows, each repeated the count given, and answers the frame (from 0) at which the actor held the rifle
    // again after it first held the grenade; -1 when it never came back.
    int Run(const std::vector<std::pair<int, PadRow>>& script)
    {
        int frame = 0;
        int back = -1;
        bool raised = false;
        for (const auto& [count, row] : script)
        {
            for (int i = 0; i < count; ++i, ++frame)
            {
                Frame(row);
                raised = raised || mActor->GetCurrentWeaponIndex() == 0;
                if (raised && back < 0 && mActor->GetCurrentWeaponIndex() == 1)
                {
                    back = frame;
                }
            }
        }
        return back;
    }

    actor_test::TestFireMode* mRifle = nullptr;
    actor_test::TestFireMode* mGrenade = nullptr;
};

// The grenade's road from its button to the throw and back to the rifle, as the hands animation's events drive it:
// no "Start" returns after the 3 s of the raise; a fuse that runs out in the hand throws with fuse 0; "Release"
// throws with what is left of the fuse (at most 20 s) and returns 2 s later unless "System Switch" comes first.
TEST_F(FirstPersonWeapons, TheGrenadeSequenceFollowsTheHandsEventsAndTimesOut)
{
    struct Case
    {
        const char* mName;
        float mFuse;
        std::vector<std::pair<int, PadRow>> mScript;
        int mBackAt;      // the frame the rifle is held again
        int mThrown;      // grenades thrown, and shots queued on the grenade's fire mode
        float mThrowFuse; // -1: none handed over
    };
    const Case cases[] = {
        // Pressed in frame 0; the raise's 3 s run out in frame 12, the switch back is frame 13.
        {"no start", 2.0f, {{1, {kGrenade}}, {20, {kNone}}}, 13, 0, -1.0f},
        // "Start" in frame 1, cooking from frame 2, the 2 s fuse is gone in frame 10: thrown with nothing left.
        {"held past the fuse", 2.0f, {{1, {kGrenade}}, {1, {kGrenade, "Start"}}, {20, {kGrenade}}}, 11, 1, 0.0f},
        // Cooked for frames 3 to 6 (1 s of a 4 s fuse), released in frame 6 and thrown in 7; 2 s later it is over.
        {"released",
         4.0f,
         {{1, {kGrenade}}, {1, {kGrenade, "Start"}}, {4, {kGrenade}}, {1, {kNone, "Release"}}, {20, {kNone}}},
         16,
         1,
         3.0f},
        {"switched back",
         4.0f,
         {{1, {kGrenade}},
          {1, {kGrenade, "Start"}},
          {4, {kGrenade}},
          {1, {kNone, "Release"}},
          {1, {kNone}},
          {1, {kNone, "System Switch"}},
          {5, {kNone}}},
         9,
         1,
         3.0f},
        // Released as cooking begins: thrown with the longest fuse a throw takes.
        {"long fuse",
         30.0f,
         {{1, {kGrenade}}, {1, {kGrenade, "Start"}}, {1, {kNone, "Release"}}, {20, {kNone}}},
         12,
         1,
         20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        MakePlayer(false, false);
        Arm(true);
        mGrenade->mFuseTime = c.mFuse;
        EXPECT_EQ(Run(c.mScript), c.mBackAt);
        EXPECT_EQ(mView->GetGrenadesThrown(), c.mThrown);
        EXPECT_EQ(mGrenade->mQueuedShots, c.mThrown);
        EXPECT_EQ(mGrenade->mThrowFuse, c.mThrowFuse);
        EXPECT_EQ(mView->GetGrenadeState(), FirstPerson::kGrenadeIdle);
        EXPECT_EQ(mActor->GetCurrentWeaponIndex(), 1);
    }
}

// The fuse beeps every sixth of its length, ten times faster once less than one and a half beeps are left; while
// the grenade cooks the actor's body gets its variable and signal.
TEST_F(FirstPersonWeapons, ACookedFuseBeepsSixTimesItsLengthAndFasterAtItsEnd)
{
    Arm(true);
    AddToDatabaseCallback callback(mDatabase);
    Counted<SoundResource> beep(
        RttiCast<SoundResource>(ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, callback)));
    beep->SetName("Beep");
    mGrenade->mCountdownSound = beep.Get();
    // A fuse of 6 s beeps each second, then each 0.1 s: at frame steps of 0.25 s that is every frame at the end.
    mGrenade->mFuseTime = 6.0f;
    Frame({kGrenade});
    Frame({kGrenade, "Start"});
    Frame({kGrenade});
    EXPECT_EQ(mView->GetGrenadeState(), FirstPerson::kGrenadeCooking);
    EXPECT_NE(mActor->GetAnimationSignals() & 0x80000u, 0u);
    std::vector<int> beepFrames;
    for (int frame = 0; frame < 24 && mView->GetGrenadeState() == FirstPerson::kGrenadeCooking; ++frame)
    {
        const size_t before = mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance").size();
        Frame({kGrenade});
        if (mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance").size() > before)
        {
            beepFrames.push_back(frame);
        }
    }
    // Beeps after 1, 2, 3 and 4 s of cooking (frames 3, 7, 11, 15 of the loop); the one after 5 s finds less than
    // 1.5 s left, and from then on the next beep comes 0.1 s later: every frame beeps until the fuse is gone.
    const std::vector<int> expected = {3, 7, 11, 15, 19, 20, 21, 22, 23};
    EXPECT_EQ(beepFrames, expected);
    EXPECT_EQ(mView->GetGrenadesThrown(), 1);
    EXPECT_EQ(mGrenade->mThrowFuse, 0.0f);
}

// The grenade is raised only on a press of its button, with grenades left, and not while sprinting; a "Start" with
// another weapon in hand moves nothing.
TEST_F(FirstPersonWeapons, AGrenadeIsRefusedWhileSprintingWithoutGrenadesOrWithoutTheButtonPress)
{
    struct Case
    {
        const char* mName;
        bool mGrenades;
        int32_t mRounds;
        uint32_t mButtons;
    };
    const Case cases[] = {{"sprinting", true, 10, kGrenade | kSprint},
                          {"none left", true, 0, kGrenade},
                          {"no grenade weapon", false, 0, kGrenade},
                          {"no button", true, 10, kNone}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        MakePlayer(false, false);
        Arm(c.mGrenades);
        if (mGrenade != nullptr)
        {
            mGrenade->mClip = c.mRounds;
            mGrenade->mSpare = 0;
        }
        const int held = mActor->GetCurrentWeaponIndex();
        Frame({c.mButtons, "Start"});
        Frame({c.mButtons});
        EXPECT_EQ(mActor->GetCurrentWeaponIndex(), held);
        EXPECT_EQ(mView->GetGrenadeState(), FirstPerson::kGrenadeIdle);
        mGrenade = nullptr;
    }
}

// With the grenade in hand a held fire button is taken away before the fire modes see it.
TEST_F(FirstPersonWeapons, AHeldFireButtonNeverFiresTheGrenadeAsAGun)
{
    Arm(true);
    Frame({kGrenade});
    ASSERT_TRUE(mView->IsGrenadeInHand());
    Frame({kFire | kGrenade});
    EXPECT_FALSE(mGrenade->mTriggerPressed);
    EXPECT_EQ(mGrenade->mShotsLeft, 0);
    EXPECT_FALSE(mView->GetControlState().mPrimaryFire.IsHeld());
    EXPECT_FALSE(mView->CanFire(0));
}

// The trigger is held while the button is, but allowed only while the weapon is ready: a switch of the hands' set
// stops firing until the animation's "Allow Firing", and "Prevent Firing" stops it one frame (two phase updates)
// later.
TEST_F(FirstPersonWeapons, TheWeaponReadyFlagGatesTheFirstShotAfterASwitch)
{
    Arm(false);
    ModelSet set;
    set.mName = "Rifle4";
    mBody->GetModelSets().Add(set);
    // The body takes the rifle's set; the hands follow it in the next frame's update.
    bool kept = true;
    bool skeletonChanged = true;
    ASSERT_TRUE(mActor->GetBinding()->ActivateModelSetByName(String("Rifle4"), true, kept, skeletonChanged));
    struct Step
    {
        PadRow mRow;
        bool mAllowed; // the trigger was allowed in the frame
    };
    const Step steps[] = {{{kFire}, false},
                          {{kFire, "Allow Firing"}, false},
                          {{kFire}, true},
                          {{kFire, "Prevent Firing"}, true},
                          {{kFire}, false}};
    int frame = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(frame++);
        Frame(step.mRow);
        EXPECT_TRUE(mRifle->mTriggerPressed);
        EXPECT_EQ(mRifle->mTriggerAllowed, step.mAllowed);
    }
    // Held throughout, the trigger let a shot leave only in the frames it was allowed.
    EXPECT_EQ(mRifle->mShotsLeft, 2);
}

// Firing and reloading mirrored into the actor's own control state and the view's flags: a busy fire mode holds the
// actor's fire pair, a reloading one its reload pair.
TEST_F(FirstPersonWeapons, WhatTheFireModesDoIsMirroredIntoTheActorsControlState)
{
    Arm(false);
    ControlState& actorState = mActor->GetControllers().GetTop()->GetControlState();
    mRifle->mFiring = true;
    Frame({kFire});
    EXPECT_TRUE(actorState.mPrimaryFire.IsPressed());
    EXPECT_FALSE(actorState.mReload.IsHeld());
    EXPECT_NE(mView->GetFlags() & FirstPerson::kFlagFiringPrimary, 0u);
    mRifle->mFiring = false;
    mRifle->mReloading = true;
    // A reload with time left to run: one past its time would be completed in this very frame.
    Weapon(*mActor, 0)->SetReloadTimer(0, 5.0f);
    Frame({kNone});
    EXPECT_FALSE(actorState.mPrimaryFire.IsHeld());
    EXPECT_TRUE(actorState.mPrimaryFire.mWasDown != 0);
    EXPECT_TRUE(actorState.mReload.IsHeld());
    EXPECT_EQ(mView->GetFlags() & FirstPerson::kFlagFiringPrimary, 0u);
}

// Without an animated hands model a reload starts at once on the button, full clip or not, and completes by force
// when its time is up: 2.5 s for the first fire mode.
TEST_F(FirstPersonWeapons, WithoutAnimatedHandsAReloadStartsAtOnceAndEndsAtItsTimeout)
{
    Arm(false);
    mRifle->mClip = 10;
    Frame({kReload});
    EXPECT_TRUE(mRifle->mReloading);
    EXPECT_EQ(Weapon(*mActor, 0)->GetReloadTimer(0), 2.5f);
    int frames = 0;
    while (mRifle->mReloading && frames < 40)
    {
        Frame({kNone});
        ++frames;
    }
    // 2.5 s of quarter seconds bring the timer to 0, the next frame below it.
    EXPECT_EQ(frames, 11);
    EXPECT_GT(mRifle->mActivations, 0);
}

// The hands' ammunition variables and the one-by-one reload's stop event follow the first fire mode's clip.
TEST_F(FirstPersonWeapons, ARoundByRoundReloadMayStopWhenTheClipIsFullOrDryOrThePlayerFires)
{
    Arm(false);
    mRifle->mWholeClip = false;
    struct Case
    {
        int32_t mClip;
        int32_t mSpare;
        uint32_t mButtons;
        bool mMayStop;
    };
    const Case cases[] = {{5, 20, kNone, false}, {10, 20, kNone, true}, {5, 0, kNone, true}, {5, 20, kFire, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mClip << " in the clip, " << c.mSpare << " spare, buttons " << c.mButtons);
        mRifle->mClip = c.mClip;
        mRifle->mSpare = c.mSpare;
        mView->SetEventFlags(0);
        mView->PostUpdate(kDt);
        EXPECT_EQ((mView->GetEventFlags() & FirstPerson::kEventReloadMayStop) != 0, c.mMayStop && c.mButtons == 0);
        ControlState& state = mView->GetControlState();
        state.mPrimaryFire.Write((c.mButtons & kFire) != 0);
        mView->SetEventFlags(0);
        mView->PostUpdate(kDt);
        EXPECT_EQ((mView->GetEventFlags() & FirstPerson::kEventReloadMayStop) != 0, c.mMayStop);
        state.mPrimaryFire.Write(false);
    }
    mRifle->mWholeClip = true;
    mRifle->mClip = 10;
    mView->SetEventFlags(0);
    mView->PostUpdate(kDt);
    EXPECT_EQ(mView->GetEventFlags() & FirstPerson::kEventReloadMayStop, 0u);
}

TEST_F(FirstPersonWeapons, OwnerCarriesGrenadesAndCountsThemFromTheFirstWeapon)
{
    Arm(true);
    mGrenade->mClip = 1;
    mGrenade->mSpare = 3;
    EXPECT_TRUE(mView->OwnerCarriesGrenades());
    EXPECT_FALSE(mView->IsGrenadeInHand());
    EXPECT_EQ(mView->GetGrenadeCount(), 4);
    MakePlayer(false, false);
    Arm(false);
    EXPECT_FALSE(mView->OwnerCarriesGrenades());
    EXPECT_EQ(mView->GetGrenadeCount(), 0);
}

// The grenade's countdown display restarts over the fuse: a second of frames over a 4 s fuse runs at a quarter of its
// speed. A projectile without a fuse restarts it at the rate it had instead of dividing by nothing.
TEST(FirstPersonCountdown, TheCountdownRunsOverTheFuseAndAFuseOfNothingKeepsItsRate)
{
    Counted<AnimatedTexture> picture(new AnimatedTexture());
    Counted<AnimatedTexture> countdown(new AnimatedTexture());
    Array<AnimatedTexture::TextureInfo> frames;
    for (int i = 0; i < 2; ++i)
    {
        AnimatedTexture::TextureInfo frame;
        frame.SetTexture(picture.Get());
        frame.mDuration = 0.5f;
        frames.Add(frame);
    }
    const_cast<Array<AnimatedTexture::TextureInfo>&>(countdown->GetFrames()) = frames;
    ASSERT_TRUE(countdown->BuildFrameList(nullptr));
    ASSERT_EQ(countdown->GetTotalDuration(), 1.0f);
    struct Case
    {
        float mFuse;
        float mRate;
    };
    const Case cases[] = {{4.0f, 0.25f}, {0.0f, 0.25f}, {-1.0f, 0.25f}, {0.5f, 2.0f}, {0.0f, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFuse);
        countdown->SetClock(3.0f);
        FirstPerson::RestartCountdownTexture(*countdown, c.mFuse);
        EXPECT_TRUE(std::isfinite(countdown->mSpeed));
        EXPECT_EQ(countdown->mSpeed, c.mRate);
        EXPECT_EQ(countdown->GetClock(), 0.0f);
        EXPECT_EQ(countdown->GetCurrentFrame(), -1);
    }
}

} // namespace

/*
 * Drives an actor and its weapon through button presses, animation events and frame updates, then
 * reads back fire mode fields, animation states, signals and model sets. The fixture puts the
 * rifle in slot 0 before any test body runs, and a test that needs a model-set binding asks for
 * one afterwards, so the rifle exists before the binding does. Two calls move time: PostUpdate
 * acts on fire and reload buttons, aim and reload timers, while Update takes up the weapon the
 * control state selects. Because gtest builds a fresh fixture per test, changes to fire modes and
 * specs last only within one test, but they do carry over between the cases of a loop.
 */
#include "entity/actor/Actor.h"

#include "anim/statemachine/AnimationStateManager.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/GameSystemService.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "sound/SoundResource.h"
#include "tests/entity/ActorTestSupport.h"
#include "tests/support/RecordingServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using actor_test::FireModeSpec;
using actor_test::TestFireMode;

namespace
{

// An actor with a controller whose control state the tests press, and a rifle (a primary mode of 30 rounds and a
// secondary grenade launcher of 1) that it holds.
class ActorWeaponUse : public ActorWorld
{
protected:
    ActorWeaponUse()
    {
        // The second number is the clip size: 1 here, 30 for the rifle's first mode and 12 for the
        // pistol. The reload tests depend on the contrast between 30 and 1.
        FireModeSpec launcher{4, 1, 5, false};
        launcher.mPrimary = false;
        MakeWeaponResource("Rifle", {FireModeSpec{1, 30, 120, false}, launcher});
        MakeWeaponResource("Pistol", {FireModeSpec{2, 12, 48, false}});
        mActor = MakeActor("Soldier");
        mController = PutTestController(*mActor);
        // EXPECT rather than ASSERT, because the fatal gtest macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(mActor->AddWeapon(String("Rifle"), 30, 1));
        // A plain pointer to the instance now in slot 0. It does not follow later changes, so a
        // test that drops the weapons must fetch it again before calling Mode().
        mRifle = Weapon(*mActor, 0);
    }

    // A derived destructor body runs before the base one, so the buttons are released before
    // ActorWorld is torn down.
    ~ActorWeaponUse() override { Control().Reset(); }

    ControlState& Control() { return mController->GetControlState(); }
    // Index 0 is the primary mode and 1 the launcher. The result is dereferenced without a check,
    // so other indices must not be passed for the rifle. It reads the rifle even after the actor
    // has switched to another weapon.
    TestFireMode& Mode(int index) { return *mRifle->Mode(index); }

    // Gives the actor an entity resource with a bare model set per name, so that it has a model-set binding.
    void GiveBinding(std::initializer_list<const char*> setNames)
    {
        // The callback ties the new object to the test's database during creation, so it has to
        // exist before CreateObject is called.
        AddToDatabaseInitCallback callback(mDatabase);
        mResource.Reset(
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback)));
        // The first name becomes the current set, which is why tests list "Body" first and expect
        // the rifle's set only once the weapon has been taken up.
        for (const char* name : setNames)
        {
            ModelSet set;
            set.mName = name;
            mResource->GetModelSets().Add(set);
        }
        mActor->SetResource(mResource.Get());
        // A fatal assertion in a helper leaves only the helper. The calling test would still run
        // on after a failure here.
        ASSERT_NE(mActor->GetBinding(), nullptr);
    }

    // Runs only PostUpdate, so reload timers advance but no weapon switch takes place. Tests of
    // switching call Update themselves.
    void Frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
        {
            mActor->PostUpdate(dt);
        }
    }

    Actor* mActor = nullptr;
    actor_test::ActorTestController* mController = nullptr;
    actor_test::ActorWeaponInstance* mRifle = nullptr;
    // Kept in the fixture so that a test can add further model sets after the actor has been given
    // the resource.
    Counted<EntityResource> mResource;
};

} // namespace

TEST_F(ActorWeaponUse, AReloadWithoutAnimationTakesItsTimeAndRefillsTheClip)
{
    struct Case
    {
        int mIndex;
        float mSeconds;
    };
    for (const Case& c : {Case{0, 2.5f}, Case{1, 0.8f}})
    {
        SCOPED_TRACE(c.mIndex);
        TestFireMode& mode = Mode(c.mIndex);
        mode.mClip = 0;
        // Three spare rounds separate the two limits on a refill: the 30-round clip gets 3 because
        // the spares run out, the 1-round clip gets 1 because it is full.
        mode.mSpare = 3;
        // Held fire with an empty clip shows no firing.
        (c.mIndex == 0 ? Control().mPrimaryFire : Control().mSecondaryFire).mDown = 1;
        (c.mIndex == 0 ? Control().mReload : Control().mSecondaryReload).mDown = 1;
        mActor->PostUpdate(0.1f);
        // Primary fire shows as a lasting state bit and secondary fire as a signal bit, so the two
        // are read from different words.
        EXPECT_EQ(mActor->GetAnimationState() & Actor::kStateFirePrimary, 0u);
        EXPECT_EQ(mActor->GetAnimationSignals() & Actor::kSignalFireSecondary, 0u);
        EXPECT_TRUE(mode.mReloading);
        // The frame that starts the reload does not count against it: after a step of 0.1 the
        // timer still holds the full 2.5 or 0.8 seconds.
        EXPECT_FLOAT_EQ(mRifle->GetReloadTimer(c.mIndex), c.mSeconds);
        // Releases the buttons so that the frames below measure only the running timer.
        Control().Reset();
        // Steps of a quarter of the time leave it reloading until the timer has run below zero.
        Frames(4, c.mSeconds / 4.0f);
        EXPECT_TRUE(mode.mReloading);
        EXPECT_EQ(mode.mClip, 0);
        // Four quarter steps bring the timer to about zero, which is not yet the end. This small
        // extra step takes it below zero and completes the reload.
        Frames(1, 0.01f);
        EXPECT_FALSE(mode.mReloading);
        EXPECT_EQ(mode.mClip, std::min(3, mode.mSpec.mClipSize));
    }
}

TEST_F(ActorWeaponUse, NoReloadStartsWhileAShotIsInProgressTheClipIsFullOrNoRoundIsSpare)
{
    struct Case
    {
        const char* mName;
        int32_t mClip;
        int32_t mSpare;
        bool mFiring;
    };
    // Each row leaves one reason to refuse. With 5 of 30 rounds loaded and 10 spare, the last row
    // could reload if no shot were in progress.
    const Case cases[] = {
        {"clip full", 30, 10, false},
        {"no spare rounds", 5, 0, false},
        {"shot in progress", 5, 10, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Mode(0).mClip = c.mClip;
        Mode(0).mSpare = c.mSpare;
        Mode(0).mFiring = c.mFiring;
        Control().mReload.mDown = 1;
        mActor->PostUpdate(0.1f);
        EXPECT_FALSE(Mode(0).mReloading);
    }
}

TEST_F(ActorWeaponUse, WhatKeepsAFireModeFromFiring)
{
    // Without a model-set binding nothing does.
    Mode(0).mBlocked = true;
    // The mode was blocked just above, yet it may fire. The same flag gives false in the "blocked"
    // case below, once the binding exists.
    EXPECT_TRUE(mActor->CanFire(0));
    GiveBinding({"Body", "Rifle"});
    struct Case
    {
        const char* mName;
        // A plain function pointer is enough because the lambdas capture nothing. One that
        // captured would not convert to it.
        void (*mSetUp)(TestFireMode& first, TestFireMode& second);
        bool mFirstCanFire;
    };
    const Case cases[] = {
        {"ready", [](TestFireMode&, TestFireMode&) {}, true},
        {"reloading", [](TestFireMode& first, TestFireMode&) { first.mReloading = true; }, false},
        {"blocked", [](TestFireMode& first, TestFireMode&) { first.mBlocked = true; }, false},
        {"must be armed and is not",
         [](TestFireMode& first, TestFireMode&)
         {
             first.mSpec.mRequiresArming = true;
             first.mArmed = false;
         },
         false},
        {"armed as it must be", [](TestFireMode& first, TestFireMode&) { first.mSpec.mRequiresArming = true; }, true},
        {"the second, not primary, reloads", [](TestFireMode&, TestFireMode& second) { second.mReloading = true; },
         false},
        {"the second, primary too, reloads",
         [](TestFireMode&, TestFireMode& second)
         {
             second.mReloading = true;
             // A reloading second mode holds back the first only while it is not primary. With
             // this flag set, the same reload no longer matters.
             second.mSpec.mPrimary = true;
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Both modes ready, the second not primary.
        for (TestFireMode* mode : {&Mode(0), &Mode(1)})
        {
            mode->mReloading = false;
            mode->mBlocked = false;
            mode->mArmed = true;
            mode->mSpec.mRequiresArming = false;
        }
        Mode(1).mSpec.mPrimary = false;
        c.mSetUp(Mode(0), Mode(1));
        EXPECT_EQ(mActor->CanFire(0), c.mFirstCanFire);
    }
    // The rifle has modes 0 and 1, so 2 is out of range and is answered with false.
    EXPECT_FALSE(mActor->CanFire(2));
}

TEST_F(ActorWeaponUse, HeldFireWhileTheSecondModeReloadsPullsTheTriggerWithoutLettingAShotGo)
{
    GiveBinding({"Body", "Rifle"});
    Mode(1).mReloading = true;
    // Keeps the second mode reloading through the frame: 5.0 less 0.1 leaves 4.9, well above the
    // point where the timer would end the reload.
    mRifle->SetReloadTimer(1, 5.0f);
    Control().mPrimaryFire.mDown = 1;
    mActor->PostUpdate(0.1f);
    EXPECT_TRUE(Mode(0).mTriggerPressed);
    EXPECT_FALSE(Mode(0).mTriggerAllowed);
    EXPECT_EQ(Mode(0).mShotsLeft, 0);
    // Unlike the prevented firing in the next test, a mode that cannot fire does not show the
    // firing state either.
    EXPECT_EQ(mActor->GetAnimationState() & Actor::kStateFirePrimary, 0u);
    EXPECT_FALSE(mActor->WantsToFire());
}

TEST_F(ActorWeaponUse, PreventFiringHoldsTheTriggerBackUntilFiringIsAllowedAgain)
{
    // The odd capitals are deliberate input: event names are matched without regard to case.
    EXPECT_EQ(mActor->OnAnimationEvent(nullptr, String("PREVENT firing")), 1);
    Control().mPrimaryFire.mDown = 1;
    mActor->PostUpdate(0.1f);
    EXPECT_TRUE(Mode(0).mTriggerPressed);
    EXPECT_EQ(Mode(0).mShotsLeft, 0);
    // The actor still shows the held, loaded fire: only the shot is held back.
    EXPECT_NE(mActor->GetAnimationState() & Actor::kStateFirePrimary, 0u);
    EXPECT_EQ(mActor->OnAnimationEvent(nullptr, String("Allow Firing")), 1);
    // The button has stayed down since the first frame, so the held trigger lets its shot go
    // without being pressed again.
    mActor->PostUpdate(0.1f);
    EXPECT_EQ(Mode(0).mShotsLeft, 1);
    EXPECT_TRUE(mActor->WantsToFire());
}

TEST_F(ActorWeaponUse, FireEventsQueueAShotOnTheFireModeTheirDigitNames)
{
    struct Case
    {
        const char* mEvent;
        bool mTaken;
        int mFirstShots;
        int mSecondShots;
    };
    // The name must begin with "Fire" in any case and end in the digit of an existing mode. Text
    // between them is accepted, as in "FIRE_Launcher_1", while "Fire7" names no mode and "Fire" no
    // digit. "Reload Start" is taken as another kind of event and queues no shot.
    const Case cases[] = {
        {"Fire1", true, 0, 1}, {"fire0", true, 1, 0}, {"FIRE_Launcher_1", true, 0, 1}, {"Fire7", false, 0, 0},
        {"Fire", false, 0, 0}, {"Fir1", false, 0, 0}, {"Reload Start", true, 0, 0},    {"Footstep", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mEvent);
        Mode(0).mQueuedShots = 0;
        Mode(1).mQueuedShots = 0;
        EXPECT_EQ(mActor->OnAnimationEvent(nullptr, String(c.mEvent)) != 0, c.mTaken);
        EXPECT_EQ(Mode(0).mQueuedShots, c.mFirstShots);
        EXPECT_EQ(Mode(1).mQueuedShots, c.mSecondShots);
    }
    // A dead actor's animation queues nothing.
    mActor->ApplyDamage(true, 1);
    EXPECT_EQ(mActor->OnAnimationEvent(nullptr, String("Fire1")), 0);
    EXPECT_EQ(Mode(1).mQueuedShots, 0);
}

TEST_F(ActorWeaponUse, ReloadEventsStartAndEndTheReloadOfTheirFireMode)
{
    Mode(0).mClip = 0;
    Mode(0).mSpare = 50;
    Mode(1).mClip = 0;
    Mode(1).mSpare = 2;
    // No frame runs in this test, so the events alone start and end the reloads. Names without
    // "Secondary" address mode 0, the others mode 1.
    ASSERT_EQ(mActor->OnAnimationEvent(nullptr, String("reload start")), 1);
    EXPECT_TRUE(Mode(0).mReloading);
    EXPECT_FALSE(Mode(1).mReloading);
    ASSERT_EQ(mActor->OnAnimationEvent(nullptr, String("Reload Secondary Start")), 1);
    EXPECT_TRUE(Mode(1).mReloading);
    ASSERT_EQ(mActor->OnAnimationEvent(nullptr, String("Reload End")), 1);
    EXPECT_FALSE(Mode(0).mReloading);
    // 50 spare rounds fill the clip to its limit of 30. For the launcher below, 2 spares still
    // load only 1.
    EXPECT_EQ(Mode(0).mClip, 30);
    ASSERT_EQ(mActor->OnAnimationEvent(nullptr, String("Reload Secondary End")), 1);
    EXPECT_EQ(Mode(1).mClip, 1);
}

TEST_F(ActorWeaponUse, AReloadSignalAnswersEveryQuestionOfTheFrameAndLeavesAtTheNextPhaseZero)
{
    GiveBinding({"Body", "Rifle"});
    mActor->UpdatePhase(0, 0.0f);
    EXPECT_FALSE(mActor->TestCondition(nullptr, String("Reload Primary"), Actor::kConditionReloadPrimary));
    // The view's actor raises the signal straight from the reload button.
    mActor->SetFlags(mActor->GetFlags() | kEntityLocalPlayer);
    Control().mReload.mDown = 1;
    mActor->PostUpdate(0.1f);
    // With the button released, the answers below can come only from the raised signal.
    Control().Reset();
    // Asking twice shows that an answer does not use the signal up. One raised signal also
    // satisfies both the specific and the general reload condition.
    for (int question = 0; question < 2; ++question)
    {
        SCOPED_TRACE(question);
        EXPECT_TRUE(mActor->TestCondition(nullptr, String("Reload Primary"), Actor::kConditionReloadPrimary));
        EXPECT_TRUE(mActor->TestCondition(nullptr, String("Reload"), Actor::kConditionReload));
    }
    EXPECT_FALSE(mActor->TestCondition(nullptr, String("Fire Secondary"), Actor::kConditionFireSecondary));
    EXPECT_FALSE(mActor->TestCondition(nullptr, String("Reload Secondary"), Actor::kConditionReloadSecondary));
    mActor->UpdatePhase(0, 0.0f);
    EXPECT_FALSE(mActor->TestCondition(nullptr, String("Reload Primary"), Actor::kConditionReloadPrimary));
    EXPECT_EQ(mActor->GetAnimationSignals() & Actor::kSignalReloadPrimary, 0u);
    EXPECT_EQ(mActor->GetAnimationSignalsDone(), 0u);
}

TEST_F(ActorWeaponUse, AnAnimatedReloadWaitsForTheStateMachineToBeInAReloadingState)
{
    GiveBinding({"Body", "Rifle"});
    mRifle->mResource->mBodyRecord = std::make_unique<WeaponAnimationRecord>();
    mRifle->mResource->mBodyRecord->mReloadAnimated[0] = true;
    EXPECT_TRUE(mActor->ReloadIsAnimated(0));
    EXPECT_FALSE(mActor->ReloadIsAnimated(1));
    // 10 of 30 rounds leaves room in the clip, so a full clip is not what makes CanReload refuse.
    // The second mode has no animated reload and passes on its ammunition alone.
    Mode(0).mClip = 10;
    Mode(1).mClip = 0;
    Mode(1).mSpare = 2;
    // The model set has no state machine, so no reloading state is active.
    EXPECT_FALSE(mActor->CanReload(0));
    EXPECT_TRUE(mActor->CanReload(1));
    Control().mReload.mDown = 1;
    mActor->PostUpdate(0.1f);
    EXPECT_FALSE(Mode(0).mReloading);
    // The request is dropped altogether: neither the reload nor the signal that would ask the
    // animation for it is started.
    EXPECT_EQ(mActor->GetAnimationSignals() & Actor::kSignalReloadPrimary, 0u);
}

TEST_F(ActorWeaponUse, AnAnimatedReloadIsAskedOfTheAnimationAndEndsAfterEightSecondsWithoutItsEndEvent)
{
    // Only "Body" is created here, since the "Rifle" set is built by hand below with a model and a
    // state machine.
    GiveBinding({"Body"});
    // The rifle's set animates with a state machine that has a reloading state.
    Counted<AnimationStateManager> machine(new AnimationStateManager());
    Array<String> expressions;
    expressions.Add(String("Reload Primary"));
    machine->SetExpressionNames(expressions);
    ModelSet rifleSet;
    rifleSet.mName = "Rifle";
    rifleSet.mModel.Reset(new RegularSkinnedMeshResource());
    rifleSet.mAnimationManager = machine;
    mResource->GetModelSets().Add(rifleSet);
    mRifle->mResource->mBodyRecord = std::make_unique<WeaponAnimationRecord>();
    mRifle->mResource->mBodyRecord->mReloadAnimated[0] = true;
    // Takes up the rifle now that its set is in the resource, which moves the binding to that set.
    // Called before the set was added, it would find nothing to animate.
    mActor->UpdateWeapons(0);
    ASSERT_TRUE(mActor->GetBinding()->IsAnimating());
    Mode(0).mClip = 10;
    Mode(0).mSpare = 20;

    Control().mReload.mDown = 1;
    mActor->PostUpdate(0.1f);
    Control().Reset();
    // The animation is asked to reload; the fire mode waits for its events.
    EXPECT_FALSE(Mode(0).mReloading);
    EXPECT_FLOAT_EQ(mRifle->GetReloadTimer(0), 8.0f);
    EXPECT_TRUE(mActor->TestCondition(nullptr, String("Reload Primary"), Actor::kConditionReloadPrimary));
    ASSERT_EQ(mActor->OnAnimationEvent(nullptr, String("Reload Start")), 1);
    EXPECT_TRUE(Mode(0).mReloading);
    // "Reload End" never comes: the reload completes once the eight seconds have run out.
    Frames(79, 0.1f);
    EXPECT_TRUE(Mode(0).mReloading);
    Frames(2, 0.1f);
    EXPECT_FALSE(Mode(0).mReloading);
    // The 10 rounds in the clip and the 20 spare make exactly 30.
    EXPECT_EQ(Mode(0).mClip, 30);
}

TEST_F(ActorWeaponUse, TheActorAFirstPersonViewDrivesNeverPullsATriggerAndOnlyMirrorsTheSignals)
{
    mActor->SetFlags(mActor->GetFlags() | kEntityLocalPlayer);
    Mode(0).mClip = 0;
    Mode(0).mSpare = 30;
    Control().mPrimaryFire.mDown = 1;
    Control().mSecondaryFire.mDown = 1;
    Control().mReload.mDown = 1;
    Control().mSecondaryReload.mDown = 1;
    // Four seconds outlast both unanimated reload times, 2.5 and 0.8, so a reload wrongly started
    // would have had time to finish.
    Frames(40, 0.1f);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Mode(i).mTriggerPressed);
        EXPECT_FALSE(Mode(i).mReloading);
        EXPECT_EQ(Mode(i).mShotsLeft, 0);
    }
    // Rules out a reload that began and ended within those frames, which the mReloading check
    // alone would miss: with 30 spare rounds it would have filled the clip.
    EXPECT_EQ(Mode(0).mClip, 0);
    // Even an empty clip shows as firing: the view decides.
    EXPECT_NE(mActor->GetAnimationState() & Actor::kStateFirePrimary, 0u);
    const uint32_t raised = Actor::kSignalReloadPrimary | Actor::kSignalReloadSecondary | Actor::kSignalFireSecondary;
    // Comparing with the whole mask requires the three signals together. A test for non-zero would
    // pass with just one of them.
    EXPECT_EQ(mActor->GetAnimationSignals() & raised, raised);
}

TEST_F(ActorWeaponUse, ADeadActorUsesNoWeapon)
{
    mActor->ApplyDamage(true, 1);
    Control().mPrimaryFire.mDown = 1;
    mActor->PostUpdate(0.1f);
    EXPECT_FALSE(Mode(0).mTriggerPressed);
    // The weapon's own frame update is not reached either, so a dead actor no longer aims it.
    EXPECT_EQ(mRifle->mFrameUpdates, 0);
}

TEST_F(ActorWeaponUse, EachFrameTheWeaponIsAimedAndGivenTheActorsVelocity)
{
    *mActor->GetVelocity() = Vector3(1.0f, 2.0f, 0.0f);
    mActor->SetAim(0.25f, -0.5f);
    mActor->PostUpdate(0.1f);
    EXPECT_EQ(mRifle->mFrameUpdates, 1);
    // Yaw comes from the actor itself, followed by the two SetAim values in the order they were
    // given.
    EXPECT_EQ(mRifle->mFrameAngles, Vector3(mActor->GetYaw(), 0.25f, -0.5f));
    EXPECT_EQ(mRifle->mVelocity, Vector3(1.0f, 2.0f, 0.0f));
}

TEST_F(ActorWeaponUse, AFirstWeaponOnItsAnimationSetRaisesTheSignalOnce)
{
    // The fixture's rifle was added before there was a binding. Dropping it lets the same weapon
    // be taken up as the first one with its animation set available.
    mActor->DropAllWeapons();
    GiveBinding({"Body", "Rifle", "Pistol"});
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 30, 1));
    // The old pointer belongs to the dropped rifle, and Mode() below reads through this one.
    mRifle = Weapon(*mActor, 0);
    EXPECT_EQ(mActor->GetBinding()->GetCurrentSet().mName, String("Rifle"));
    EXPECT_NE(mActor->GetAnimationSignals() & Actor::kSignalWeaponCurrent, 0u);
    EXPECT_EQ(mRifle->mAttachments, 1);
    // Asking every frame for the weapon that is current changes nothing and raises or withdraws nothing.
    const uint32_t signals = mActor->GetAnimationSignals();
    for (int frame = 0; frame < 3; ++frame)
    {
        mActor->Update(0.1f);
    }
    EXPECT_EQ(mActor->GetAnimationSignals(), signals);
    EXPECT_EQ(mActor->GetAnimationSignalsDone(), 0u);
    EXPECT_EQ(mRifle->mAttachments, 1);
    // One reset belongs to taking the weapon up. The three repeated updates add none.
    EXPECT_EQ(Mode(0).mResets, 1);
}

TEST_F(ActorWeaponUse, AWeaponTakenUpWhileDeadWithdrawsTheSignal)
{
    mActor->DropAllWeapons();
    GiveBinding({"Body", "Rifle"});
    mActor->ApplyDamage(true, 1);
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 30, 1));
    EXPECT_EQ(mActor->GetAnimationSignals() & Actor::kSignalWeaponCurrent, 0u);
    // Withdrawn means both halves: the bit is missing from the raised signals and present among
    // the done ones.
    EXPECT_NE(mActor->GetAnimationSignalsDone() & Actor::kSignalWeaponCurrent, 0u);
}

TEST_F(ActorWeaponUse, SwitchingWeaponsFinishesTheOldReloadsAndBindsTheNewWeapon)
{
    GiveBinding({"Body", "Rifle", "Pistol"});
    // Brings the binding onto the rifle's set first, so that the later update is a real switch
    // from one weapon to another.
    mActor->Update(0.1f);
    ASSERT_TRUE(mActor->AddWeapon(String("Pistol"), 12, 0));
    Mode(0).mClip = 0;
    Mode(0).mSpare = 40;
    Mode(0).mReloading = true;
    Mode(1).mFiring = true;
    Control().mWeaponIndex = 1;
    mActor->Update(0.1f);
    EXPECT_EQ(mActor->GetBinding()->GetCurrentSet().mName, String("Pistol"));
    EXPECT_FALSE(Mode(0).mReloading);
    // The interrupted reload is completed, not abandoned: 30 of the 40 spare rounds go into the
    // empty clip, although no reload time has passed.
    EXPECT_EQ(Mode(0).mClip, 30);
    EXPECT_FALSE(Mode(1).mFiring);
    EXPECT_EQ(Weapon(*mActor, 1)->mAttachments, 1);
}

TEST_F(ActorWeaponUse, AWeaponWithoutAnAnimationSetOnTheBodyLeavesTheSetInPlace)
{
    GiveBinding({"Body"});
    mActor->Update(0.1f);
    EXPECT_EQ(mActor->GetBinding()->GetCurrentSet().mName, String("Body"));
    EXPECT_EQ(mActor->GetAnimationSignals() & Actor::kSignalWeaponCurrent, 0u);
    EXPECT_EQ(mRifle->mAttachments, 0);
}

TEST_F(ActorWeaponUse, SettingTheCurrentSetAgainAnswersFalseAndLeavesFiringAsItWas)
{
    GiveBinding({"Body", "Rifle"});
    mActor->SetFiringAllowed(false);
    bool kept = false;
    bool changed = false;
    // "BODY" matches the current set "Body" because case is ignored, so nothing changes and the
    // firing lock stays. The real change to "Rifle" below lifts it.
    EXPECT_FALSE(mActor->SetModelSet(String("BODY"), true, kept, changed));
    EXPECT_FALSE(mActor->IsFiringAllowed());
    EXPECT_TRUE(mActor->SetModelSet(String("Rifle"), true, kept, changed));
    EXPECT_TRUE(mActor->IsFiringAllowed());
}

TEST_F(ActorWeaponUse, WeaponSoundsPlayAtTheMuzzleOrUnplacedForTheViewsActor)
{
    // Has to exist before the first sound is triggered, since its player records the instances
    // counted below.
    RecordingServices services;
    Counted<SoundResource> cock = MakeCounted(new SoundResource());
    Mode(0).mCockGunSound = cock.Get();
    Mode(0).mMuzzlePoint = Vector3(0.0f, 0.5f, 1.25f);
    ASSERT_EQ(mActor->OnAnimationEvent(nullptr, String("CockGun")), 1);
    ASSERT_EQ(mActor->OnAnimationEvent(nullptr, String("Grab Start")), 1); // no grab sound: taken, nothing plays
    mActor->SetFlags(mActor->GetFlags() | kEntityLocalPlayer);
    mActor->PlaySound(cock.Get(), Actor::kSoundKindWeapon);
    // An empty clip does not cock.
    Mode(0).mClip = 0;
    ASSERT_EQ(mActor->OnAnimationEvent(nullptr, String("CockGun")), 1);
    // Handles count up from 0 in the fake.
    ASSERT_EQ(services.mSoundPlayer.CountInstances(), 2);
    const RecordingGameSoundPlayer::Instance* atMuzzle = services.mSoundPlayer.FindInstance(0);
    ASSERT_NE(atMuzzle, nullptr);
    EXPECT_EQ(atMuzzle->mOwner, mActor);
    // The muzzle point is passed on as an offset together with the actor as owner, whereas the
    // view's actor gets neither an owner nor an offset.
    EXPECT_EQ(atMuzzle->mOffset.GetTranslation(), Vector3(0.0f, 0.5f, 1.25f));
    EXPECT_EQ(atMuzzle->mGroup, Actor::kSoundKindCombat);
    const RecordingGameSoundPlayer::Instance* unplaced = services.mSoundPlayer.FindInstance(1);
    ASSERT_NE(unplaced, nullptr);
    EXPECT_EQ(unplaced->mOwner, nullptr);
    EXPECT_EQ(unplaced->mOffset.GetTranslation(), Vector3::Zero);
    EXPECT_EQ(unplaced->mGroup, Actor::kSoundKindWeapon);
}

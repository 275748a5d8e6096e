#include "entity/view/FirstPerson.h"

#include "entity/animated/ModelSet.h"
#include "entity/control/ControlState.h"
#include "tests/entity/view/ViewHandsSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

class FirstPersonEvents : public ViewHandsWorld
{
public:
    FirstPersonEvents() { MakePlayer(false, false); }

    // A rifle of one fire mode in hand, with a part of its clip and spare rounds.
    actor_test::TestFireMode* ArmRifle()
    {
        actor_test::TestFireMode* rifle = GiveWeapon("Rifle", 4);
        rifle->mClip = 4;
        rifle->mSpare = 20;
        mView->GetControlState().mWeaponIndex = 0;
        return rifle;
    }

    void AddHandsSet(const char* name)
    {
        ModelSet set;
        set.mName = name;
        mBody->GetModelSets().Add(set);
    }

    int Event(const char* name) { return mView->OnAnimationEvent(nullptr, String(name)); }
};

// An action that takes the events the hands send it, as a close-combat takedown takes its own.
class EventTakingAction : public view_test::GateAction
{
public:
    bool HandleAnimationEvent(const String& name, bool fromHands) override
    {
        mFromHands = fromHands;
        return name == String("Filter On");
    }

    bool mFromHands = false;
};

// The hands' numbered conditions answer from the view's held states and one-shot events; an event that answers is
// dropped at the next phase 0, except a stance change to prone or to standing, which stays raised until the stance
// is reached.
TEST_F(FirstPersonEvents, TheHandsConditionTableAnswersFromTheBitsAndConsumesItsEvents)
{
    struct Case
    {
        int mId;
        uint32_t mFlags;
        uint32_t mEvents;
        int32_t mStance;
        int32_t mTarget;
        bool mAnswer;
        bool mConsumed;
    };
    const Case cases[] = {
        {0, 0, 1, 4, 1, true, false},
        {0, 0, 1, 1, 1, true, true},
        {0, 0, 1, 4, 2, false, false},
        {1, 0, 1, 4, 2, true, true},
        {2, 0, 1, 2, 4, true, false},
        {2, 0, 1, 4, 4, true, true},
        {2, 0, 0, 2, 4, false, false},
        {8, 1, 0, 4, 4, true, false},
        {9, 4, 0, 4, 4, true, false},
        {14, 0, 2, 4, 4, true, true},
        {14, 0, 4, 4, 4, false, false},
        {15, 0, 4, 4, 4, true, true},
        {16, 0x40000, 0, 4, 4, true, false},
        {17, 128, 0, 4, 4, true, false},
        {18, 0, 64, 4, 4, true, true},
        {19, 512, 0, 4, 4, true, false},
        {20, 8, 0, 4, 4, true, false},
        {22, 64, 0, 4, 4, true, false},
        {23, 0, 8, 4, 4, true, true},
        {25, 0, 16, 4, 4, true, true},
        {26, 0, 0x1000, 4, 4, true, true},
        {27, 0, 0x800, 4, 4, true, true},
        {28, 0, 0x4000, 4, 4, true, true},
        {29, 0, 0x2000, 4, 4, true, true},
        {30, 1024, 0, 4, 4, true, false},
        {31, 2048, 0, 4, 4, true, false},
        {44, 0, 32, 4, 4, true, true},
        {45, 256, 0, 4, 4, true, false},
        {46, 0, 128, 4, 4, true, true},
        {48, 4096, 0, 4, 4, true, false},
        {21, 0xFFFFFFFFu, 0xFFFFFFFFu, 4, 4, false, false},
        {3, 0xFFFFFFFFu, 0xFFFFFFFFu, 4, 4, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "condition " << c.mId << " flags " << c.mFlags << " events " << c.mEvents);
        mView->UpdatePhase(0, 0.0f);
        mView->SetFlags(c.mFlags);
        mView->SetEventFlags(c.mEvents);
        mView->SetStancePair(c.mStance, c.mTarget);
        EXPECT_EQ(mView->TestCondition(nullptr, String(), c.mId), c.mAnswer);
        // Asked again before the next phase 0, the answer stands.
        EXPECT_EQ(mView->TestCondition(nullptr, String(), c.mId), c.mAnswer);
        mView->UpdatePhase(0, 0.0f);
        EXPECT_EQ(mView->GetFlags(), c.mFlags);
        EXPECT_EQ(mView->GetEventFlags() != c.mEvents, c.mConsumed);
    }
}

TEST_F(FirstPersonEvents, NoConditionHoldsWhileTheActorIsDeadAndNothingIsConsumed)
{
    mActor->Kill();
    ASSERT_FALSE(mActor->IsAlive());
    mView->SetFlags(0xFFFFFFFFu);
    mView->SetEventFlags(0xFFFFFFFFu);
    for (int id : {0, 1, 8, 14, 22, 48})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(mView->TestCondition(nullptr, String(), id));
    }
    mView->UpdatePhase(0, 0.0f);
    EXPECT_EQ(mView->GetEventFlags(), 0xFFFFFFFFu);
}

// The events of the hands' clips: reload stages and ammunition moves on the current weapon's fire mode, firing
// permission, the camera and the filter, compared without regard to case; a fire event goes on to the actor's weapon
// events; anything else is not handled.
TEST_F(FirstPersonEvents, TheEventTableMovesReloadsPermissionCameraAndFilter)
{
    actor_test::TestFireMode* rifle = ArmRifle();
    struct Case
    {
        const char* mEvent;
        bool mReloading; // the fire mode before the event
        int mHandled;
        int32_t mStage; // the reload stage after it, from 3 before
        bool mReloadingAfter;
        int mActivations; // asked by the event
        int32_t mInserted;
    };
    const Case cases[] = {
        {"Eject Clip", true, 1, 1, true, 0, 0},     {"Eject Clip", false, 1, 3, false, 0, 0},
        {"insert clip", true, 1, 2, true, 1, 0},    {"Insert Ammo", true, 1, 3, true, 0, 1},
        {"Load Chamber", true, 1, 0, true, 0, 0},   {"Abort Reload", true, 1, 0, false, 0, 0},
        {"Abort Reload", false, 1, 0, false, 0, 0}, {"Reload Start", false, 1, 3, true, 0, 0},
        {"RELOAD END", true, 1, 3, false, 1, 0},    {"Reload Secondary Start", false, 1, 3, false, 0, 0},
        {"Footstep", false, 0, 3, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mEvent << (c.mReloading ? " reloading" : ""));
        // The stage starts at 0, or at 1 for a reloading fire mode; a stage of 3 in the table is "left as it was".
        (void)Event("Load Chamber");
        rifle->mReloading = c.mReloading;
        if (c.mReloading)
        {
            (void)Event("Insert Clip");
            (void)Event("Eject Clip");
        }
        const int32_t stageBefore = mView->GetReloadStage();
        rifle->mReloading = c.mReloading;
        rifle->mActivations = 0;
        rifle->mInsertedRounds = 0;
        EXPECT_EQ(Event(c.mEvent), c.mHandled);
        const int32_t expectedStage = c.mStage == 3 ? stageBefore : c.mStage;
        EXPECT_EQ(mView->GetReloadStage(), expectedStage);
        EXPECT_EQ(rifle->mReloading, c.mReloadingAfter);
        EXPECT_EQ(rifle->mActivations, c.mActivations);
        EXPECT_EQ(rifle->mInsertedRounds, c.mInserted);
    }
    EXPECT_EQ(Event("Restrict camera orientation"), 1);
    EXPECT_TRUE(mView->IsCameraRestricted());
    EXPECT_EQ(Event("free CAMERA orientation"), 1);
    EXPECT_FALSE(mView->IsCameraRestricted());
    EXPECT_EQ(Event("filter on"), 1);
    EXPECT_TRUE(mView->IsFilterOn());
    EXPECT_EQ(Event("Filter Off"), 1);
    EXPECT_FALSE(mView->IsFilterOn());
    // "Prevent Firing" lets the frame's shot leave: two phase updates later firing stops; "Allow Firing" is at once.
    EXPECT_EQ(Event("Prevent Firing"), 1);
    mView->UpdatePhase(0, 0.0f);
    EXPECT_TRUE(mView->IsFiringAllowed());
    mView->UpdatePhase(3, 0.0f);
    EXPECT_FALSE(mView->IsFiringAllowed());
    EXPECT_EQ(Event("Allow Firing"), 1);
    EXPECT_TRUE(mView->IsFiringAllowed());
    // Not the view's: the actor's weapon events queue a shot on the fire mode the event names.
    const int queued = rifle->mQueuedShots;
    EXPECT_EQ(Event("Fire0"), 1);
    EXPECT_EQ(rifle->mQueuedShots, queued + 1);
}

// A running action sees the hands' events first, and one it takes is not the view's.
TEST_F(FirstPersonEvents, AnEventTheRunningActionTakesNeverReachesTheTable)
{
    auto action = std::make_unique<EventTakingAction>();
    EventTakingAction* running = action.get();
    mActor->SetAction(std::move(action));
    EXPECT_EQ(Event("Filter On"), 1);
    EXPECT_TRUE(running->mFromHands);
    EXPECT_FALSE(mView->IsFilterOn());
    mActor->SetAction(nullptr);
    EXPECT_EQ(Event("Filter On"), 1);
    EXPECT_TRUE(mView->IsFilterOn());
}

// A set named "Ladder.Hands" without any rope set gives the ladder bit alone; switching on to a set without climbing
// sets keeps it, and the peek bit goes on every switch.
TEST_F(FirstPersonEvents, LadderHandsAloneGiveTheLadderBitOnlyAndALaterSwitchKeepsIt)
{
    AddHandsSet("Ladder.Hands");
    AddHandsSet("Pistol2");
    mActor->SetCanUse(0x200u | 1u);
    bool keepState = true;
    bool findCameraBone = false;
    ASSERT_TRUE(mView->SetHandsModelSet(String("Ladder.Hands"), keepState, findCameraBone));
    EXPECT_EQ(mActor->GetCanUse(), 16u | 1u);
    mActor->SetCanUse(mActor->GetCanUse() | 0x200u);
    keepState = true;
    ASSERT_TRUE(mView->SetHandsModelSet(String("Pistol2"), keepState, findCameraBone));
    EXPECT_EQ(mActor->GetCanUse(), 16u | 1u);
}

// The set already shown, in any letter case, changes nothing: the state bits, the events and the weapon-ready flag
// stay.
TEST_F(FirstPersonEvents, ASwitchToTheSetAlreadyShownChangesNothing)
{
    mView->SetFlags(1 | 4);
    mView->SetEventFlags(2 | 16);
    mView->SetFiringAllowed(true, 0);
    mActor->SetCanUse(0x200u);
    bool keepState = false;
    bool findCameraBone = true;
    EXPECT_FALSE(mView->SetHandsModelSet(String("hANDS"), keepState, findCameraBone));
    EXPECT_EQ(mView->GetFlags(), 1u | 4u);
    mView->UpdatePhase(0, 0.0f);
    EXPECT_EQ(mView->GetEventFlags(), 2u | 16u);
    EXPECT_TRUE(mView->IsFiringAllowed());
    EXPECT_EQ(mActor->GetCanUse(), 0x200u);
}

// Ladders and ropes wait for the hands to show the current weapon's set (after the running action's prefix, or the
// prefix with "Hands" when the hands lack that) while the view wants the weapon the actor holds.
TEST_F(FirstPersonEvents, TheHandsSetIsCurrentWhenItNamesTheHeldWeaponAfterTheActionsPrefix)
{
    class LadderAction : public view_test::GateAction
    {
    public:
        String GetAnimationSetName() override { return String("Ladder."); }
    };
    ArmRifle();
    for (const char* name : {"Rifle4", "Ladder.Hands"})
    {
        AddHandsSet(name);
    }
    bool keepState = true;
    bool findCameraBone = false;
    EXPECT_FALSE(mView->IsHandsModelSetCurrent());
    ASSERT_TRUE(mView->SetHandsModelSet(String("Rifle4"), keepState, findCameraBone));
    EXPECT_TRUE(mView->IsHandsModelSetCurrent());
    mView->GetControlState().mWeaponIndex = 1;
    EXPECT_FALSE(mView->IsHandsModelSetCurrent());
    mView->GetControlState().mWeaponIndex = 0;
    mActor->SetAction(std::make_unique<LadderAction>());
    EXPECT_FALSE(mView->IsHandsModelSetCurrent());
    ASSERT_TRUE(mView->SetHandsModelSet(String("Ladder.Hands"), keepState, findCameraBone));
    EXPECT_TRUE(mView->IsHandsModelSetCurrent());
    mActor->SetAction(nullptr);
    mView->SetBinding(nullptr);
    EXPECT_FALSE(mView->IsHandsModelSetCurrent());
}

} // namespace

/*
 * Checks the per-frame HUD values, the shortest turn between two headings, and a player's view
 * from its binding to an actor through its updates. Characters and hands models that a view is
 * meant to find are created before MakeView, since the view gets the actor alone and looks up the
 * rest itself. The update tests write input into the view's control state, step Update by a chosen
 * frame time, and read stance, stamina, flags and offsets back. Their expected numbers are rates
 * multiplied by those frame times, so changing a step means recalculating the results.
 */
#include "entity/view/FirstPerson.h"

#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "entity/animated/EntityResource.h"
#include "entity/control/ControlState.h"
#include "entity/control/JoystickControllerPlayerImp.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/HudState.h"
#include "entity/view/PlayableCharacter.h"
#include "sound/SoundResource.h"
#include "tests/entity/view/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The held prompt acts as an upper bound: a new number is taken if it is strictly below it. With 3
// held, 5 is refused, and so is a second 3, so a false result does not mean that another prompt is
// showing.
TEST(HudState, APromptLowerThanTheHeldOneWinsUntilTheReset)
{
    HudState hud;
    EXPECT_EQ(hud.mActionPrompt, HudState::kNoPrompt);
    EXPECT_TRUE(hud.SetActionPrompt(3));
    EXPECT_FALSE(hud.SetActionPrompt(5));
    EXPECT_FALSE(hud.SetActionPrompt(3));
    EXPECT_EQ(hud.mActionPrompt, 3);
    hud.Reset();
    EXPECT_TRUE(hud.SetActionPrompt(6));
    EXPECT_EQ(hud.mActionPrompt, 6);
    // Without this second reset the 6 still held would be enough to refuse 7. After it, 7 is
    // refused by the empty state itself, while 6 was accepted from the same state, so 6 is the
    // highest number that can be set.
    hud.Reset();
    EXPECT_FALSE(hud.SetActionPrompt(7));
}

TEST(HudState, TheResetClearsTheFramesValuesAndKeepsWhatLastsOverFrames)
{
    HudState hud;
    // These values differ from what Reset leaves behind, so a field it skipped would show up. The
    // zoom goes back to 1 and not to 0.
    hud.mZoom = 3.0f;
    hud.mViewModeCode = 2;
    hud.mWeaponType = 6;
    hud.mReceivedHits.Add(HitInfo());
    hud.mStamina = 40.0f;
    hud.mMessageItem = 12;
    hud.mSelectButtonDown = 1;
    hud.mPickupNotice.mShown = 1;
    // One notice is split by the reset: its shown mark is cleared while its count of 5 stays.
    hud.mPickupNotice.mCount = 5;
    hud.mWeaponPickupNotices[1].mPresent = 1;
    HudState::Notification notification;
    notification.mText = String("Objective");
    hud.mNotifications.Add(notification);
    hud.Reset();
    EXPECT_EQ(hud.mZoom, 1.0f);
    EXPECT_EQ(hud.mViewModeCode, 0);
    EXPECT_TRUE(hud.mReceivedHits.IsEmpty());
    EXPECT_EQ(hud.mStamina, 0.0f);
    EXPECT_EQ(hud.mMessageItem, HudState::kNoMessage);
    EXPECT_EQ(hud.mPickupNotice.mShown, 0);
    EXPECT_EQ(hud.mWeaponPickupNotices[1].mPresent, 0);
    // Kept.
    EXPECT_EQ(hud.mWeaponType, 6);
    EXPECT_EQ(hud.mSelectButtonDown, 1);
    EXPECT_EQ(hud.mPickupNotice.mCount, 5);
    EXPECT_EQ(hud.mNotifications.GetCount(), 1);
}

TEST(FirstPersonAngles, TheShortestTurnTakesHalfATurnByTheOrderOfTheHeadings)
{
    struct Case
    {
        float mFrom;
        float mTo;
        float mTurn;
    };
    // The turn is the target minus the start, brought into half a turn either way: 10 - 350 = -340
    // becomes 20. At exactly half a turn the sign is the reverse of the plain difference: 0 to 180
    // gives -180 and 180 to 0 gives 180. 100 to 279 stays at 179, just below that limit.
    const Case cases[] = {
        {350.0f, 10.0f, 20.0f}, {10.0f, 350.0f, -20.0f}, {0.0f, 180.0f, -180.0f},
        {180.0f, 0.0f, 180.0f}, {90.0f, 90.0f, 0.0f},    {100.0f, 279.0f, 179.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(AngleDifference(c.mFrom, c.mTo), c.mTurn) << c.mFrom << " to " << c.mTo;
    }
}

using FirstPersonViews = ViewWorld;

TEST_F(FirstPersonViews, APlayerKnowsTheCharactersFromItsOwnOn)
{
    PlayableCharacter* corwell = MakeCharacter("Corwell");
    PlayableCharacter* kovra = MakeCharacter("Kovra");
    PlayableCharacter* velnir = MakeCharacter("Velnir");
    PlayableCharacter* yrsel = MakeCharacter("Yrsel");
    ASSERT_NE(corwell, nullptr);
    ASSERT_NE(kovra, nullptr);
    ASSERT_NE(velnir, nullptr);
    ASSERT_NE(yrsel, nullptr);
    struct Case
    {
        uint32_t mBit;
        PlayableCharacter* mSlots[FirstPerson::kCharacterSlots]; // Kovra, Corwell, Velnir, Yrsel
        PlayableCharacter* mCurrent;
    };
    // The order of knowledge is Corwell, Kovra, Velnir, Yrsel, which is not the slot order, where
    // Kovra comes first. Kovra's player therefore has a gap in the second slot, and Corwell's
    // player fills all four. An actor with none of the character bits gets empty slots even though
    // the four objects exist.
    const Case cases[] = {
        {kEntityCorwell, {kovra, corwell, velnir, yrsel}, corwell},
        {kEntityKovra, {kovra, nullptr, velnir, yrsel}, kovra},
        {kEntityVelnir, {nullptr, nullptr, velnir, yrsel}, velnir},
        {kEntityYrsel, {nullptr, nullptr, nullptr, yrsel}, yrsel},
        {0, {nullptr, nullptr, nullptr, nullptr}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mBit);
        // The four characters are shared by the cases, but the player list is emptied so that an
        // earlier case's player is not still in it when the next one is made.
        mServices.mGameSystem.mPlayers.clear();
        FirstPerson* view = MakeView(MakePlayerActor("player", c.mBit));
        for (int slot = 0; slot < FirstPerson::kCharacterSlots; ++slot)
        {
            EXPECT_EQ(view->GetCharacterSlot(FirstPerson::CharacterSlot(slot)), c.mSlots[slot]) << slot;
        }
        EXPECT_EQ(view->GetPlayableCharacter(), c.mCurrent);
        if (c.mCurrent != nullptr)
        {
            // The link runs both ways: the character being played points back to this view, even
            // if it already sat in a slot of an earlier case's view.
            EXPECT_EQ(c.mCurrent->GetView(), view);
        }
    }
}

TEST_F(FirstPersonViews, TheHandsAreTheActorsModelNamedFirstPerson)
{
    struct Case
    {
        const char* mActorModel;
        const char* mHands;
    };
    // The hands' name is the body's name with "3rd" replaced by "1st" wherever it occurs, as the
    // second case with two occurrences shows. A name without "3rd" stays the same, so the lookup
    // ends at the body model itself.
    const Case cases[] = {{"soldier_3rd", "soldier_1st"}, {"3rd_3rd_arms", "1st_1st_arms"}, {"plain", "plain"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mActorModel);
        AddToDatabaseInitCallback callback(mDatabase);
        auto* body =
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback));
        body->SetName(String(c.mActorModel));
        EntityResource* hands = body;
        // A second resource is made just when the names differ. Two resources called "plain" would
        // leave it open which of them the view should find.
        if (String(c.mHands) != String(c.mActorModel))
        {
            hands =
                RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback));
            hands->SetName(String(c.mHands));
        }
        Actor* actor = MakePlayerActor("player", 0);
        actor->SetResource(body);
        FirstPerson* view = MakeView(actor);
        EXPECT_EQ(view->GetHandsResource(), hands);
        EXPECT_NE(view->GetBinding(), nullptr);
    }
    // No model of that name: no hands.
    Actor* actor = MakePlayerActor("player", 0);
    // SetResource is not called for this actor. The view must still come up, with both the hands
    // and the binding null, so code that uses either has to check for null.
    FirstPerson* view = MakeView(actor);
    EXPECT_EQ(view->GetHandsResource(), nullptr);
    EXPECT_EQ(view->GetBinding(), nullptr);
}

// Binding sets up two controllers: the pad controller goes on the view and reads the input, while
// the actor itself gets a ghost controller. It also switches off the actor's animation events and
// starts the view standing.
TEST_F(FirstPersonViews, BindingTakesThePadForThePlayerAndTheGhostForTheActor)
{
    Actor* actor = MakePlayerActor("player", 0);
    FirstPerson* view = MakeView(actor);
    ASSERT_EQ(view->GetControllers().GetCount(), 1);
    auto* pad = RttiCast<JoystickControllerPlayerImp>(view->GetControllers().GetTop());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetView(), view);
    EXPECT_EQ(pad->GetPort(), 0);
    EXPECT_EQ(pad->GetPadDevice(), &mServices.mPadManager.mPads[0]);
    EXPECT_FALSE(actor->AreAnimationEventsEnabled());
    ASSERT_NE(actor->GetControllers().GetTop(), nullptr);
    EXPECT_EQ(actor->GetControllers().GetTop()->GetKind(), ActorControllerImp::kKindPlayerGhost);
    EXPECT_EQ(view->GetStance(), FirstPerson::kStanceStanding);
}

TEST_F(FirstPersonViews, BuddiesAreKeptOnceAndNotificationsAppend)
{
    FirstPerson* view = MakeView(MakePlayerActor("player", 0));
    Actor* a = MakeActor("a");
    Actor* b = MakeActor("b");
    Actor* c = MakeActor("c");
    // The result is the buddy's index, for a new entry and for a repeated one alike: adding a
    // again returns 0 and does not lengthen the list.
    EXPECT_EQ(view->AddBuddy(a), 0);
    EXPECT_EQ(view->AddBuddy(b), 1);
    EXPECT_EQ(view->AddBuddy(a), 0);
    EXPECT_EQ(view->AddBuddy(c), 2);
    view->RemoveBuddy(a);
    ASSERT_EQ(view->GetBuddies().GetCount(), 2);
    // Removal fills the gap with the last entry: a, b, c without a becomes c, b. Indices returned
    // by AddBuddy are therefore not stable across a removal, and the order of the list carries no
    // meaning.
    EXPECT_EQ(view->GetBuddies()[0], c);
    EXPECT_EQ(view->GetBuddies()[1], b);
    view->RemoveBuddy(a);
    EXPECT_EQ(view->GetBuddies().GetCount(), 2);

    view->AddNotification(String("Reach the bridge"), 1.0f, 2.0f, 3.0f);
    // The reset stands between adding and reading to show that a notification outlives the frame
    // in which it was added.
    view->GetHudState()->Reset();
    ASSERT_EQ(view->GetHudState()->mNotifications.GetCount(), 1);
    EXPECT_EQ(view->GetHudState()->mNotifications[0].mText, String("Reach the bridge"));
    EXPECT_EQ(view->GetHudState()->mNotifications[0].mValues[2], 3.0f);
}

// Two players with a view each are needed here: with one, a search that returned the first view it
// met would pass as well.
TEST_F(FirstPersonViews, APlayersActorFindsItsViewAndNoOtherActorDoes)
{
    Actor* player = MakePlayerActor("player", 0);
    FirstPerson* view = MakeView(player);
    Actor* second = MakePlayerActor("second", 0);
    FirstPerson* secondView = MakeView(second);
    EXPECT_EQ(FirstPerson::FindForActor(player), view);
    EXPECT_EQ(FirstPerson::FindForActor(second), secondView);
    // An actor without the player bit has no view, even one that a view holds.
    player->SetFlags(kEntityAI);
    EXPECT_EQ(FirstPerson::FindForActor(player), nullptr);
    EXPECT_EQ(FirstPerson::FindForActor(MakeActor("guard")), nullptr);
    EXPECT_EQ(FirstPerson::FindForActor(nullptr), nullptr);
}

TEST_F(FirstPersonViews, AViewTakesItsCharactersOutOfTheLevelWithIt)
{
    PlayableCharacter* yrsel = MakeCharacter("Yrsel");
    PlayableCharacter* velnir = MakeCharacter("Velnir");
    FirstPerson* view = MakeView(MakePlayerActor("player", kEntityVelnir));
    ASSERT_EQ(view->GetPlayableCharacter(), velnir);
    ASSERT_EQ(view->GetCharacterSlot(FirstPerson::kSlotYrsel), yrsel);
    // Velnir's player does not know Corwell, who comes before Velnir in the order of characters,
    // so this object must survive the view.
    MakeCharacter("Corwell");
    // The character pointers from above are not read after this point, as their objects may be
    // gone with the view. The check looks each class up in the database again.
    mDatabase->RemoveObject(view);
    // The level keeps no character of the player's, and those the player does not know stay.
    for (const char* name : {"Velnir", "Yrsel", "Corwell"})
    {
        const bool kept = String(name) == String("Corwell");
        EXPECT_EQ(mDatabase->FindFirstObjectOfClass(ClassRegistry::FindClass(String(name))) != nullptr, kept) << name;
    }
}

TEST_F(FirstPersonViews, ThePitchRangesReadBackInDegrees)
{
    FirstPerson* view = MakeView(MakePlayerActor("player", 0));
    EXPECT_FLOAT_EQ(view->GetPitchRangeCrouchedDegrees().mMinimum, -60.0f);
    view->SetPitchRangeProneDegrees(FloatRange(-20.0f, 20.0f));
    EXPECT_FLOAT_EQ(view->GetPitchRangeProneDegrees().mMinimum, -20.0f);
    EXPECT_FLOAT_EQ(view->GetPitchRangeProneDegrees().mMaximum, 20.0f);
}

// The view answers for itself through its animation-handler and state parts, and an unnamed view is named after its
// class.
TEST_F(FirstPersonViews, TheViewIsCastWholeThroughItsPartsAndNamedAfterItsClassUntilNamed)
{
    FirstPerson* view = MakeView(MakePlayerActor("player", 0));
    EXPECT_EQ(view->GetName(), String("FirstPerson"));
    // This already holds while the name is the class name, so HasOwnName cannot be used to tell a
    // default name from one that was set.
    EXPECT_TRUE(view->HasOwnName());
    EXPECT_TRUE(view->SetName(String("Player One")));
    EXPECT_EQ(view->GetName(), String("Player One"));
    // A pointer to a base part may hold a different address from the pointer to the whole view.
    // RttiCast has to find the way back from either part, and in the last check to go from the
    // CoreObject base across to the StateObject part.
    AnimationMsgHandler* handler = view;
    StateObject* state = view;
    EXPECT_EQ(RttiCast<FirstPerson>(handler), view);
    EXPECT_EQ(RttiCast<FirstPerson>(state), view);
    EXPECT_EQ(RttiCast<StateObject>(static_cast<CoreObject*>(view)), state);
}

TEST_F(FirstPersonViews, TheThreatUpdateRunsAtOnceThenOncePerIntervalWhateverTheFrameRate)
{
    FirstPerson* view = MakeView(MakePlayerActor("player", 0));
    EXPECT_TRUE(view->UpdateThreats(0.016f));
    int runs = 0;
    for (int i = 0; i < 100; ++i)
    {
        runs += view->UpdateThreats(0.01f) ? 1 : 0;
    }
    // 100 frames of 0.01 s make one second, so five runs mean an interval of about 0.2 s. The run
    // at the start is not among them, because it happened before the loop.
    EXPECT_EQ(runs, 5);
    // A long frame runs it once, not once per interval it covers.
    EXPECT_TRUE(view->UpdateThreats(1.0f));
    // The time a long frame covers beyond one interval is dropped. If it were carried over, this
    // short frame would run the update again.
    EXPECT_FALSE(view->UpdateThreats(0.01f));
}

// The view's stance changes, sprint and stamina, read from the control state of its pad controller.
class FirstPersonUpdates : public ViewWorld
{
protected:
    FirstPersonUpdates()
    {
        // The character must exist before the view is made so that the view can find it, and its
        // class must match the actor's character bit.
        mActor = MakePlayerActor("player", kEntityVelnir);
        mVelnir = MakeCharacter("Velnir");
        mView = MakeView(mActor);
    }

    // Returns a reference, so what a test writes here is what the next Update reads, and what
    // Update changes can be read back the same way.
    ControlState& State() { return mView->GetControlState(); }

    view_test::CharacterActor* mActor = nullptr;
    PlayableCharacter* mVelnir = nullptr;
    FirstPerson* mView = nullptr;
};

// The turn the update applied to the actor's root, about the up axis.
float RootTurn(const FirstPerson& view)
{
    // A turn t about the up axis has z = sin(t/2) and w = cos(t/2), so twice the arc tangent of
    // the two gives t back. This holds as long as the root is not tilted about another axis.
    const Quaternion& q = view.GetRootRotation();
    return 2.0f * std::atan2(q.z, q.w);
}

TEST_F(FirstPersonUpdates, ZoomedTheInnerHalfOfTheStickMovesTheAimPointAndTheOuterHalfTurns)
{
    mActor->SetViewMode(2);
    mActor->SetMaxTurnSpeedDegrees(90.0f);
    mView->SetCamera(nullptr, 60.0f, 1.0f);
    // Half of the 60 degree field of view in radians, about 0.5236. It is the unit of the offsets
    // below: half stick gives 0.5 * w, about 0.2618, which is also the limit.
    const float w = 30.0f * 0.017453292f;
    struct Case
    {
        float mStick;
        float mTurnInput; // what the view leaves in the control state
        float mOffset;    // the aim point's heading
    };
    // Up to half stick the input goes into the offset and the turn input becomes 0. Beyond that
    // the offset stays at its limit and the rest is stretched to the full range: 0.75 gives (0.75
    // - 0.5) / 0.5 = 0.5. At 90 degrees a second that turns the root by 0.5 * 1.5708 * 0.2, about
    // 0.157.
    const Case cases[] = {{0.25f, 0.0f, 0.25f * w},
                          {0.5f, 0.0f, 0.5f * w},
                          {0.75f, 0.5f, 0.5f * w},
                          {1.0f, 1.0f, 0.5f * w},
                          {-1.0f, -1.0f, -0.5f * w}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mStick);
        // Clears what the previous case left in the view. The root's turn is read afterwards and
        // subtracted below, so the check does not depend on where the root already points.
        mView->ResetState();
        const float before = RootTurn(*mView);
        // A step of 0.2 s or more takes the aim point to the stick's point at once.
        State().mTurn = c.mStick;
        mView->Update(0.2f);
        EXPECT_NEAR(State().mTurn, c.mTurnInput, 1e-6f);
        EXPECT_NEAR(mView->GetZoomAimOffset().x, c.mOffset, 1e-6f);
        EXPECT_NEAR(RootTurn(*mView) - before, c.mTurnInput * 1.5707964f * 0.2f, 1e-5f);
    }
    mActor->SetViewMode(0);
    // Leaving the zoom drops the offset at once and not gradually: this step is shorter than the
    // 0.2 s that would carry the aim point all the way.
    mView->Update(0.1f);
    EXPECT_EQ(mView->GetZoomAimOffset().x, 0.0f);
}

TEST_F(FirstPersonUpdates, ThePitchRangeFollowsTheHeightBetweenTheStanceRanges)
{
    mActor->SetAimPitchRangeDegrees(FloatRange(-80.0f, 80.0f));
    mView->SetPitchRangeCrouchedDegrees(FloatRange(-60.0f, 60.0f));
    mView->SetPitchRangeProneDegrees(FloatRange(-20.0f, 20.0f));
    // The view keeps the range the actor had when it bound, the attribute's default.
    struct Case
    {
        float mHeight;
        float mMaximumDegrees;
    };
    // The limit is interpolated between three heights: 0.6 with 20 degrees, 1.3 with 60 and 1.95
    // with 80. The other two rows are midpoints: 0.95 lies halfway between 0.6 and 1.3 and gives
    // 40, and 1.625 lies halfway between 1.3 and 1.95 and gives 70.
    const Case cases[] = {{0.6f, 20.0f}, {0.95f, 40.0f}, {1.3f, 60.0f}, {1.625f, 70.0f}, {1.95f, 80.0f}};
    // 1.5 radians is about 86 degrees, above the widest limit of 80, so the first case has to pull
    // the aim down. It is not set again, so later and wider cases start from the pitch already
    // held.
    mActor->SetAim(0.0f, 1.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mHeight);
        mActor->mHeight = c.mHeight;
        mView->UpdateOwnerPitchRange();
        float minimum = 0.0f;
        float maximum = 0.0f;
        mActor->GetOwnAimPitchRange(minimum, maximum);
        EXPECT_NEAR(maximum * 57.295776f, c.mMaximumDegrees, 1e-3f);
        EXPECT_NEAR(minimum, -maximum, 1e-6f);
        // The aim is held inside the range.
        EXPECT_LE(mActor->GetAimPitch(), maximum);
    }
}

TEST_F(FirstPersonUpdates, ARefusedStanceRequestWritesTheStanceBack)
{
    // A running action that allows no stance change.
    mActor->SetAction(std::make_unique<view_test::GateAction>());
    // Update takes its stance request from this field. If a refused request stayed in it, the next
    // update would ask for the same stance again, which is why the refusal puts the current stance
    // back.
    State().mWantedStance = FirstPerson::kStanceProne;
    EXPECT_FALSE(mView->RequestStance(FirstPerson::kStanceProne));
    EXPECT_EQ(State().mWantedStance, FirstPerson::kStanceStanding);
    EXPECT_EQ(mView->GetTargetStance(), FirstPerson::kStanceStanding);
    EXPECT_EQ(mView->GetEventFlags() & FirstPerson::kEventStanceChange, 0u);
    mActor->SetAction(nullptr);
    EXPECT_TRUE(mView->RequestStance(FirstPerson::kStanceProne));
}

TEST_F(FirstPersonUpdates, AnActorThatCannotSprintDoesNot)
{
    mActor->mCanSprint = false;
    ControlState& state = State();
    state.mMoving.Write(true);
    state.mSprint.Write(true);
    state.mForward = 1.0f;
    mView->Update(0.1f);
    EXPECT_EQ(mView->GetFlags() & FirstPerson::kFlagSprinting, 0u);
    // Moving is still reported, so the actor's refusal affects the sprint and not the movement
    // input as a whole.
    EXPECT_NE(mView->GetFlags() & FirstPerson::kFlagMoving, 0u);
}

TEST_F(FirstPersonUpdates, AStanceChangeTakesItsTimeAndRefusesASecondRequest)
{
    struct Case
    {
        int32_t mFrom;
        int32_t mTo;
        float mSeconds;
    };
    // A change to or from 2 takes 0.75 s, and the change between 4 and 1 takes twice that, in both
    // directions.
    const Case cases[] = {
        {4, 1, 1.5f}, {1, 4, 1.5f}, {4, 2, 0.75f}, {2, 1, 0.75f}, {1, 2, 0.75f}, {2, 4, 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mFrom << " to " << c.mTo);
        mView->SetStance(c.mFrom);
        State().mWantedStance = c.mTo;
        // The change starts in this update and runs from the next one.
        mView->Update(0.25f);
        EXPECT_EQ(mView->GetTargetStance(), c.mTo);
        // The timer still holds the full duration, because the update that starts the change takes
        // nothing off it.
        EXPECT_EQ(mView->GetStanceTimer(), c.mSeconds);
        EXPECT_NE(mView->GetEventFlags() & FirstPerson::kEventStanceChange, 0u);
        // A second request while it runs is refused and leaves what the first wrote.
        const int32_t other = c.mTo == 2 ? 4 : 2;
        // The other stance differs from the target in each case, though it can be the one being
        // left: for 4 to 2 it is 4. Unlike a refusal by a running action, this one must not write
        // the stance back, or the change under way would lose its target.
        EXPECT_FALSE(mView->RequestStance(other));
        EXPECT_EQ(State().mWantedStance, c.mTo);
        float elapsed = 0.0f;
        // The 3 s bound ends the loop if the change never completes. Steps of 0.25 add up without
        // rounding error, so the elapsed time can be compared exactly: 1.5 s is six steps and 0.75
        // s is three.
        while (mView->GetStance() != c.mTo && elapsed < 3.0f)
        {
            mView->Update(0.25f);
            elapsed += 0.25f;
        }
        EXPECT_EQ(elapsed, c.mSeconds);
    }
}

TEST_F(FirstPersonUpdates, SprintingNeedsForwardMovementAndStaminaStaysInItsRange)
{
    ControlState& state = State();
    state.mMoving.Write(true);
    state.mSprint.Write(true);
    state.mForward = -0.5f;
    mView->Update(0.1f);
    EXPECT_EQ(mView->GetFlags() & FirstPerson::kFlagSprinting, 0u);
    EXPECT_FLOAT_EQ(mView->GetStamina(), 100.0f);

    state.mForward = 1.0f;
    // Half a second of sprinting costs 5 stamina, which is 10 a second, and raises the blend by
    // 0.5, so the blend needs one second to fill.
    for (int i = 0; i < 5; ++i)
    {
        mView->Update(0.1f);
    }
    EXPECT_NE(mView->GetFlags() & FirstPerson::kFlagSprinting, 0u);
    EXPECT_FLOAT_EQ(mView->GetStamina(), 95.0f);
    EXPECT_FLOAT_EQ(mView->GetSprintBlend(), 0.5f);
    // 20 s is more than the 9.5 s that the remaining 95 stamina lasts, so both values must stop
    // exactly at their limits. The blend stays at 1 with the stamina spent, as long as the sprint
    // input is held.
    for (int i = 0; i < 200; ++i)
    {
        mView->Update(0.1f);
    }
    EXPECT_EQ(mView->GetStamina(), 0.0f);
    EXPECT_EQ(mView->GetSprintBlend(), 1.0f);
    state.mSprint.Write(false);
    // With the sprint input released, 20 s are enough to refill the stamina from 0 and to bring
    // the blend down, and neither may overshoot.
    for (int i = 0; i < 200; ++i)
    {
        mView->Update(0.1f);
    }
    EXPECT_EQ(mView->GetStamina(), 100.0f);
    EXPECT_EQ(mView->GetSprintBlend(), 0.0f);
}

TEST_F(FirstPersonUpdates, TheCharactersStaminaRatesApply)
{
    // The rate is changed after the view was made and still applies, so it is not fixed at
    // binding. At 20 a second, one second leaves 80, where the default rate would leave 90.
    mVelnir->ScriptSetAttribute("Stamina.Decrease", "20");
    ASSERT_EQ(mVelnir->GetStaminaDecrease(), 20.0f);
    ControlState& state = State();
    state.mMoving.Write(true);
    state.mSprint.Write(true);
    state.mForward = 1.0f;
    mView->Update(1.0f);
    EXPECT_FLOAT_EQ(mView->GetStamina(), 80.0f);
}

// A level without the character objects: the view runs on its defaults.
TEST_F(ViewWorld, AViewWithoutAPlayableCharacterRunsOnItsDefaults)
{
    // This test uses the plain world because the update fixture creates the Velnir object. The
    // actor carries the Velnir bit, but there is no character for the view to find.
    Actor* actor = MakePlayerActor("velnir_player", kEntityVelnir);
    FirstPerson* view = MakeView(actor);
    EXPECT_EQ(view->GetPlayableCharacter(), nullptr);
    ControlState& state = view->GetControlState();
    state.mMoving.Write(true);
    state.mSprint.Write(true);
    state.mForward = 1.0f;
    // A bullet passes as well, so the update reaches the fly-by sounds with no character to supply
    // one.
    mServices.mBulletTrails.mPassingPoints.Add(Vector3(1.0f, 0.0f, 0.0f));
    mServices.mBulletTrails.mPassingVelocities.Add(Vector3(0.0f, 300.0f, 0.0f));
    view->Update(1.0f);
    EXPECT_FLOAT_EQ(view->GetStamina(), 90.0f);
    EXPECT_EQ(view->GetFlyBySoundCount(), 0);
}

// Without a sound device no voice would ever play a fly-by: none is made, however many bullets pass.
TEST_F(FirstPersonUpdates, NoFlyBySoundIsMadeWithoutASoundDevice)
{
    AddToDatabaseInitCallback callback(mDatabase);
    auto* whizz = RttiCast<SoundResource>(ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, callback));
    ASSERT_NE(whizz, nullptr);
    // The name must be set before the attribute below, which refers to the sound by that name. The
    // check after it makes sure the sound was found, as the count would also be 0 without one.
    whizz->SetName(String("Whizz"));
    mVelnir->ScriptSetAttribute("Sounds.Bullet whizzes", "Whizz");
    ASSERT_EQ(mVelnir->GetBulletWhizzesSound(), whizz);
    mServices.mBulletTrails.mPassingPoints.Add(Vector3(1.0f, 0.0f, 0.0f));
    mServices.mBulletTrails.mPassingVelocities.Add(Vector3(0.0f, 300.0f, 0.0f));
    // A fixed seed makes the run repeatable. The 600 updates of 0.05 s cover 30 s, so a sound that
    // depended on chance or on a waiting time would have many occasions to appear.
    SetRandomSeed(1);
    for (int i = 0; i < 600; ++i)
    {
        mView->Update(0.05f);
    }
    EXPECT_EQ(mView->GetFlyBySoundCount(), 0);
}

} // namespace

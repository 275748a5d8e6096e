/*
 * Feeds hand-set replicated records to a remote actor's controller and checks the control state it
 * writes. The fixture installs a fake notifications service that maps actors to records, flags an
 * actor as remote and takes the controller on top after the default one is pushed. A test edits a
 * record or the control state, then calls Update, which sends one MsgUpdate and returns the
 * controller's state. Button results depend on the updates before, since press and release are
 * changes from one update to the next.
 */
#include "entity/control/NetworkControllerImp.h"

#include "core/object/MsgBase.h"
#include "entity/control/ControlState.h"
#include "entity/control/ReplicatedActorInput.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/InGameNotificationsService.h"
#include "tests/entity/ActorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace
{

// The online game's replicated records as a test sets them, by actor.
class FakeReplication : public InGameNotificationsService
{
public:
    void ForgetEntity(Entity*) override {}
    bool IsActive() override { return true; }
    bool IsApplyingRemoteEvent() override { return false; }
    void AddNotice(const char*, float, float, float) override {}
    void OnActorKilled(Entity*, Entity*, float, float) override {}
    // A miss returns false and leaves input untouched, which is how a test says that an actor has
    // no record. A hit copies the record out, so an edit to the map reaches the controller only
    // with its next lookup.
    bool FindReplicatedInput(Entity* actor, ReplicatedActorInput& input) override
    {
        auto found = mRecords.find(actor);
        if (found == mRecords.end())
        {
            return false;
        }
        input = found->second;
        return true;
    }

    std::map<Entity*, ReplicatedActorInput> mRecords;
};

class NetworkControllerTest : public ActorWorld
{
protected:
    // Install hands back the service that was there before, kept for the destructor. mReplication
    // is declared ahead of mPrevious, so it is already constructed when its address is installed.
    NetworkControllerTest() : mPrevious(InGameNotificationsService::Install(&mReplication))
    {
        mActor = MakeActor("Remote");
        // The flag is set before the default controller is pushed. The cast gives null if the
        // controller on top is of another kind, so the tests assert on mController first.
        mActor->SetFlags(mActor->GetFlags() | kEntityRemote);
        mActor->GetControllers().PushDefault(mActor->GetClassDescriptor()->GetName());
        mController = RttiCast<NetworkControllerImp>(mActor->GetControllers().GetTop());
    }
    // Runs before mReplication is destroyed, so the installed service never points at a dead
    // member, and the base class tears down with the earlier service back in place.
    ~NetworkControllerTest() override { InGameNotificationsService::Install(mPrevious); }

    // The result refers to the controller's live state: a reference kept from one call shows the
    // values of the next one too.
    const ControlState& Update()
    {
        MsgUpdate update;
        mController->SendMessage(update);
        return mController->GetConstControlState();
    }

    FakeReplication mReplication;
    InGameNotificationsService* mPrevious = nullptr;
    Actor* mActor = nullptr;
    NetworkControllerImp* mController = nullptr;
};

} // namespace

TEST_F(NetworkControllerTest, TheReplicatedInputDrivesTheRemoteActor)
{
    ASSERT_NE(mController, nullptr);
    ReplicatedActorInput& input = mReplication.mRecords[mActor];
    // Stance and posture are small codes packed into the button word: 2 in the stance field comes
    // out as crouched, 4 in the posture field as combat. The reload and grenade bits stay clear,
    // for the two checks that expect false.
    input.mButtons = ReplicatedActorInput::kPrimaryFire | ReplicatedActorInput::kMoving |
                     ReplicatedActorInput::kSprint | ReplicatedActorInput::kAbsoluteAim |
                     (2u << ReplicatedActorInput::kStanceShift) | (4u << ReplicatedActorInput::kPostureShift);
    input.mForward = 0.5f;
    input.mStrafe = -0.25f;
    input.mTurn = 0.125f;
    input.mYawInput = 0.75f;
    input.mPitchInput = -0.5f;
    input.mWeaponIndex = 3;
    const ControlState& state = Update();
    EXPECT_TRUE(state.mPrimaryFire.IsPressed());
    EXPECT_TRUE(state.mMoving.IsHeld());
    EXPECT_TRUE(state.mSprint.IsHeld());
    EXPECT_FALSE(state.mReload.IsHeld());
    EXPECT_FALSE(state.mGrenadeThrow.IsHeld());
    EXPECT_EQ(state.mAbsoluteAim, 1);
    EXPECT_EQ(state.mWantedStance, ControlState::kStanceCrouched);
    EXPECT_EQ(state.mPosture, ControlState::kPostureCombat);
    EXPECT_EQ(state.mForward, 0.5f);
    EXPECT_EQ(state.mStrafe, -0.25f);
    EXPECT_EQ(state.mTurn, 0.125f);
    EXPECT_EQ(state.mYawInput, 0.75f);
    EXPECT_EQ(state.mPitchInput, -0.5f);
    // The actor clamps the index when it selects.
    EXPECT_EQ(state.mWeaponIndex, 3);
    // Held in the next update, released after.
    EXPECT_TRUE(Update().mPrimaryFire.IsHeld());
    // Third update with the same bits: the press was reported once, in the first.
    EXPECT_FALSE(Update().mPrimaryFire.IsPressed());
    input.mButtons = 0;
    EXPECT_TRUE(Update().mPrimaryFire.IsReleased());
}

TEST_F(NetworkControllerTest, ReplicatedValuesOutsideTheirRangesAreHeldToThemAndNoNumberReachesTheMover)
{
    ASSERT_NE(mController, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Movement is held to -1..1. Aim is held to -1..1 as a rate and to plus or minus pi when
    // absolute, so 7 gives 1 for movement and 3.1415927 for absolute aim, while -2.5 as a rate
    // gives -1 for both. Infinity goes to the nearer limit and NaN to 0.
    const struct
    {
        float mValue;
        bool mAbsolute;
        float mMovement; // what forward, strafe, the further value and turn become
        float mAim;      // what the aim inputs become
    } cases[] = {
        {nan, false, 0.0f, 0.0f},       {inf, false, 1.0f, 1.0f},     {-inf, true, -1.0f, -3.1415927f},
        {7.0f, true, 1.0f, 3.1415927f}, {-2.5f, false, -1.0f, -1.0f}, {0.25f, true, 0.25f, 0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mValue << (c.mAbsolute ? " absolute" : " rate"));
        ReplicatedActorInput& input = mReplication.mRecords[mActor];
        input.mButtons = c.mAbsolute ? ReplicatedActorInput::kAbsoluteAim : 0;
        input.mForward = input.mStrafe = input.mMoveAux = input.mTurn = c.mValue;
        input.mYawInput = input.mPitchInput = c.mValue;
        const ControlState& state = Update();
        for (float value : {state.mForward, state.mStrafe, state.mMoveAux, state.mTurn})
        {
            // NaN compares unequal to everything, so one that slipped through would fail here as
            // well.
            EXPECT_EQ(value, c.mMovement);
        }
        EXPECT_EQ(state.mYawInput, c.mAim);
        EXPECT_EQ(state.mPitchInput, c.mAim);
    }
    // The aim an actor takes from it is a number too.
    mActor->SetAimHeadingRangeDegrees(FloatRange(-180.0f, 180.0f));
    // The record still holds the absolute flag and the 0.25 of the last case; only the yaw turns
    // into NaN. The controller is updated before the actor, so the new record is in its state when
    // the actor moves its aim.
    mReplication.mRecords[mActor].mYawInput = nan;
    Update();
    mActor->Update(0.1f);
    EXPECT_FALSE(std::isnan(mActor->GetAimHeading()));
}

TEST_F(NetworkControllerTest, AStanceOrPostureFieldThatNamesNoneLeavesTheStates)
{
    ASSERT_NE(mController, nullptr);
    // Values set by hand, so that a field left alone can be told from one written with a default.
    mController->GetControlState().mWantedStance = ControlState::kStanceProne;
    mController->GetControlState().mPosture = ControlState::kPostureTactical;
    // These are the values 0 to 7 without 1, 2 and 4. Both fields get the same value, and the
    // assignment clears the other buttons.
    for (uint32_t field : {0u, 3u, 5u, 6u, 7u})
    {
        SCOPED_TRACE(field);
        mReplication.mRecords[mActor].mButtons =
            (field << ReplicatedActorInput::kStanceShift) | (field << ReplicatedActorInput::kPostureShift);
        const ControlState& state = Update();
        EXPECT_EQ(state.mWantedStance, ControlState::kStanceProne);
        EXPECT_EQ(state.mPosture, ControlState::kPostureTactical);
    }
}

TEST_F(NetworkControllerTest, WithoutARecordNothingIsWritten)
{
    ASSERT_NE(mController, nullptr);
    mController->GetControlState().mForward = 0.5f;
    EXPECT_EQ(Update().mForward, 0.5f);
    // The other way to have no input: a record with 1.0 exists, but no service is installed to
    // ask, so the 0.5 stays.
    InGameNotificationsService::Install(nullptr);
    mReplication.mRecords[mActor].mForward = 1.0f;
    EXPECT_EQ(Update().mForward, 0.5f);
    InGameNotificationsService::Install(&mReplication);
}

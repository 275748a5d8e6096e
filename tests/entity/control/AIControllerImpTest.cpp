/*
 * Exercises AIControllerImp from three sides: how a body's prepared ControlState is filtered by
 * the running action of the soldier, how the agent made by Configure comes and goes, and what the
 * checkpoint record holds. The first fixture makes one controller per test, and MakeSoldier puts
 * under it an actor whose gates the test can close. Gates have to be set before the state is
 * handed over, since they are asked during the hand-over. The second fixture adds a service that
 * notes agent calls in order in mLines, so tests clear that list after set-up and then compare it
 * whole.
 */
#include "entity/control/AIControllerImp.h"

#include "base/containers/Counted.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/ActorAction.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "tests/entity/AIResourceStandIn.h"
#include "tests/entity/HumanoidTestSupport.h"
#include "tests/support/RecordingAgentService.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{

// An action whose input gates a test sets; it names weapon 2 to hold.
class InputGates : public ActorAction
{
public:
    bool Update(float) override { return true; }
    // Shares mButtons with AllowsButtons, so one flag refuses firing and buttons together and a
    // test cannot tell the two gates apart.
    bool AllowsFiring(int) override { return mButtons; }
    bool AllowsControl() override { return mControl; }
    bool AllowsMoveStick() override { return mMovement; }
    bool AllowsButtons() override { return mButtons; }
    // Driven by mReload: with this gate closed, both reload pairs of the state come out cleared
    // while the fire buttons stay.
    bool AllowsWeaponSelect() override { return mReload; }
    bool AllowsStanceChange() override { return mStance; }
    bool AllowsTurning() override { return mLooking; }
    // Differs from the 0 in BodyState, so a 2 in the controller's state can only have come from
    // the action.
    int GetWantedWeaponIndex() override { return 2; }
    void End() override {}

    // Every gate starts open, so a test closes just the ones it is about.
    bool mControl = true;
    bool mMovement = true;
    bool mButtons = true;
    bool mReload = true;
    bool mStance = true;
    bool mLooking = true;
};

// What an AI body prepares: a soldier crouching, moving and turning with every button down.
ControlState BodyState()
{
    ControlState state;
    state.mWantedStance = ControlState::kStanceCrouched;
    state.mMoving = ButtonPair{1, 1};
    // The fractions used here are exact in binary, so the tests can compare them with EXPECT_EQ
    // and need no tolerance.
    state.mForward = 0.75f;
    state.mTurn = 0.5f;
    state.mTurnToHeading = 1;
    state.mTargetHeading = 1.25f;
    // A pair of {1, 1} is a button down in this update and in the one before, so it reads as held
    // but not as freshly pressed. Both halves are set so that a test can see both being cleared.
    for (ButtonPair* pair : {&state.mPrimaryFire, &state.mSecondaryFire, &state.mGrenadeThrow, &state.mSpecialItem,
                             &state.mReload, &state.mSecondaryReload})
    {
        *pair = ButtonPair{1, 1};
    }
    state.mWeaponIndex = 0;
    return state;
}

class AIControllerTest : public HumanoidWorld
{
protected:
    // HumanoidWorld is constructed before this body runs, which MakeController relies on for
    // mDatabase.
    AIControllerTest() { mController = MakeController(); }

    Counted<AIControllerImp> MakeController()
    {
        SendCreateInitCallback callback(mDatabase);
        return Counted<AIControllerImp>(
            RttiCast<AIControllerImp>(ClassRegistry::CreateObject(&AIControllerImp::StaticClassDescriptor, callback)));
    }

    // A soldier of exactly the class the AI drives, running an action whose gates the test sets.
    InputGates* MakeSoldier()
    {
        SendCreateCallback create(mDatabase);
        auto* soldier = RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, create));
        // An EXPECT, because gtest's ASSERT macros compile only in functions that return void.
        EXPECT_NE(soldier, nullptr);
        // The create callback used here leaves initialising to this function, so MsgInit is sent
        // by hand, before the soldier joins the database and before it gets an action.
        MsgInit init(nullptr, mDatabase);
        soldier->SendMessage(init);
        mDatabase->AddObject(soldier);
        auto action = std::make_unique<InputGates>();
        // Taken before the move below, which empties the unique_ptr. The action is handed to the
        // soldier, so this pointer is good only as long as the soldier keeps that action.
        InputGates* gates = action.get();
        soldier->SetAction(std::move(action));
        mController->SetControlled(soldier);
        return gates;
    }

    Counted<AIControllerImp> mController;
};

} // namespace

// Handing over the same held buttons three times shows that the gate works on each hand-over and
// not just on the first. Reload stays held because its own gate is still open.
TEST_F(AIControllerTest, AnActionThatRefusesFiringClearsTheFireButtonsEveryUpdateWhileMovementStays)
{
    InputGates* gates = MakeSoldier();
    gates->mButtons = false;
    for (int update = 0; update < 3; ++update)
    {
        SCOPED_TRACE(update);
        mController->TakeBodyState(BodyState());
        const ControlState& state = mController->GetConstControlState();
        for (const ButtonPair* pair :
             {&state.mPrimaryFire, &state.mSecondaryFire, &state.mGrenadeThrow, &state.mSpecialItem})
        {
            EXPECT_EQ(pair->mDown, 0);
            // The earlier half has to go as well: a pair with mDown 0 and mWasDown 1 would read as
            // a button just released.
            EXPECT_EQ(pair->mWasDown, 0);
        }
        EXPECT_TRUE(state.mReload.IsHeld());
        EXPECT_TRUE(state.mMoving.IsHeld());
        EXPECT_EQ(state.mForward, 0.75f);
        EXPECT_EQ(state.mTurn, 0.5f);
        EXPECT_EQ(state.mWantedStance, ControlState::kStanceCrouched);
        EXPECT_EQ(state.mWeaponIndex, 2);
    }
}

TEST_F(AIControllerTest, EachRefusedGateClearsTheInputsItGuards)
{
    InputGates* gates = MakeSoldier();
    // Prone is neither the crouch in BodyState nor the standing stance, so finding it afterwards
    // shows that the earlier stance was carried over and not reset.
    mController->GetControlState().mWantedStance = ControlState::kStanceProne;
    gates->mReload = false;
    gates->mMovement = false;
    gates->mLooking = false;
    gates->mStance = false;
    mController->TakeBodyState(BodyState());
    const ControlState& state = mController->GetConstControlState();
    EXPECT_TRUE(state.mPrimaryFire.IsHeld());
    // With halves of 0 or 1, the sum is 0 only if both are clear.
    EXPECT_EQ(state.mReload.mDown + state.mReload.mWasDown, 0);
    EXPECT_EQ(state.mSecondaryReload.mDown + state.mSecondaryReload.mWasDown, 0);
    EXPECT_EQ(state.mMoving.mDown + state.mMoving.mWasDown, 0);
    // Refusing movement takes the mMoving pair but lets the forward amount through, so code that
    // reads mForward must not take a nonzero value as leave to move.
    EXPECT_EQ(state.mForward, 0.75f);
    // Turning has three parts, the turn amount, the heading flag and the target heading, and the
    // one gate clears them together.
    EXPECT_EQ(state.mTurn, 0.0f);
    EXPECT_EQ(state.mTurnToHeading, 0);
    EXPECT_EQ(state.mTargetHeading, 0.0f);
    // The stance of before the body's state.
    EXPECT_EQ(state.mWantedStance, ControlState::kStanceProne);
}

// Refused control outranks the single gates. They are all open here, yet fire, movement and turn
// are gone, and mForward drops to 0, which refusing movement alone leaves at 0.75.
TEST_F(AIControllerTest, AnActionThatRefusesControlLeavesAResetStateWithTheOldStanceAndItsWeapon)
{
    InputGates* gates = MakeSoldier();
    mController->GetControlState().mWantedStance = ControlState::kStanceProne;
    gates->mControl = false;
    mController->TakeBodyState(BodyState());
    // A new state already holds the reset values, so only the two exceptions are filled in: the
    // stance from before the hand-over and the weapon the action names.
    ControlState expected;
    expected.mWantedStance = ControlState::kStanceProne;
    expected.mWeaponIndex = 2;
    const ControlState& state = mController->GetConstControlState();
    // Compares both halves of the pair at once.
    EXPECT_EQ(std::memcmp(&state.mPrimaryFire, &expected.mPrimaryFire, sizeof(ButtonPair)), 0);
    EXPECT_EQ(state.mMoving.mDown, 0);
    EXPECT_EQ(state.mForward, 0.0f);
    EXPECT_EQ(state.mTurn, 0.0f);
    EXPECT_EQ(state.mPosture, expected.mPosture);
    EXPECT_EQ(state.mWantedStance, ControlState::kStanceProne);
    EXPECT_EQ(state.mWeaponIndex, 2);
}

TEST_F(AIControllerTest, OnlyAThirdPersonHumanoidsActionGatesTheBodysState)
{
    humanoid_test::TestHumanoid* other = MakeHumanoid("Other");
    auto action = std::make_unique<InputGates>();
    // Asked, this gate would reset the whole state. The fire button staying held and the weapon
    // staying 0 show that neither the gates nor the wanted weapon of this action were used.
    action->mControl = false;
    other->SetAction(std::move(action));
    mController->SetControlled(other);
    mController->TakeBodyState(BodyState());
    EXPECT_TRUE(mController->GetConstControlState().mPrimaryFire.IsHeld());
    EXPECT_EQ(mController->GetConstControlState().mWeaponIndex, 0);
}

TEST_F(AIControllerTest, WithoutAnAgentTheUpdateKeepsTheStateAndATemplateMakesNone)
{
    MakeSoldier();
    // The null answer says that no other controller takes this one's place. It says nothing about
    // the agent, which GetAgent answers on the next line.
    EXPECT_EQ(mController->Configure(ActorControllerImp::kKindAI, 0, String("Guard")), nullptr);
    EXPECT_EQ(mController->GetAgent(), nullptr);
    // 0.5 is neither the reset value nor the 0.75 of BodyState, so it shows that the update left
    // the state alone.
    mController->GetControlState().mForward = 0.5f;
    MsgUpdate update;
    update.mDelta = 0.1f;
    mController->SendMessage(update);
    EXPECT_EQ(mController->GetConstControlState().mForward, 0.5f);
    // A death resets it.
    mController->OnOwnerDied();
    EXPECT_EQ(mController->GetConstControlState().mForward, 0.0f);
}

TEST_F(AIControllerTest, TakingOverKeepsThePreviousStateWithTheActorsWeapon)
{
    humanoid_test::TestHumanoid* soldier = MakeHumanoid("Soldier");
    // AddWeapon names its weapon by resource, so the resources are made first.
    MakeWeaponResource("Rifle", {actor_test::FireModeSpec{}});
    MakeWeaponResource("Pistol", {actor_test::FireModeSpec{}});
    ASSERT_TRUE(soldier->AddWeapon(String("Rifle"), 0, 0));
    ASSERT_TRUE(soldier->AddWeapon(String("Pistol"), 0, 0));
    soldier->SelectWeapon(1);
    mController->SetControlled(soldier);
    ControlState previous = BodyState();
    // The previous state says 0 while the actor has weapon 1 selected. The result of 1 shows that
    // the actor's choice wins, and mForward shows that the rest of the state is kept.
    previous.mWeaponIndex = 0;
    mController->TakeOver(previous);
    EXPECT_EQ(mController->GetConstControlState().mForward, 0.75f);
    EXPECT_EQ(mController->GetConstControlState().mWeaponIndex, 1);
}

TEST_F(AIControllerTest, ASoldierWithoutAnAgentSavesAndLoadsTheFlagByteZero)
{
    MakeSoldier();
    (void)mController->Configure(ActorControllerImp::kKindAI, 4, String("Guard"));
    mController->GetControlState().mForward = 0.5f;
    CheckpointStream stream;
    mController->SaveState(stream);
    // Kind (2 bytes), index (4), the name's string index (4), then the flag.
    ASSERT_EQ(stream.GetSize(), 11);
    // Byte 10 follows the 2 + 4 + 4 bytes of the set-up. It says whether an agent's record comes
    // next.
    EXPECT_EQ(stream.GetBytes()[10], 0);

    Counted<AIControllerImp> loaded = MakeController();
    loaded->LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(stream.GetReadPosition(), 11);
    EXPECT_EQ(loaded->GetAgent(), nullptr);
    EXPECT_EQ(loaded->GetKind(), ActorControllerImp::kKindAI);
    EXPECT_EQ(loaded->GetIndex(), 4);
    EXPECT_STREQ(loaded->GetConfiguredName().GetText(), "Guard");

    // A record that holds an agent cannot be passed over while no agent can read it.
    std::unique_ptr<CheckpointStream> withAgent;
    {
        uint8_t bytes[11];
        std::memcpy(bytes, stream.GetBytes(), sizeof bytes);
        bytes[10] = 1;
        // The record holds the name as a string index, so the altered bytes alone could not give
        // the name back; the copy is made from the stream that wrote them.
        withAgent = stream.CopyWithBytes(bytes, sizeof bytes);
    }
    // In place before CheckState, so that the report raised there is captured.
    SystemReportCapture capture;
    loaded->CheckState(*withAgent);
    EXPECT_TRUE(withAgent->HasReadFailed());
    EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
    // CheckState moves the read position, so the stream is rewound before LoadState gets the same
    // record.
    withAgent->StartReading();
    loaded->LoadState(*withAgent);
    EXPECT_TRUE(withAgent->HasReadFailed());
    EXPECT_EQ(loaded->GetAgent(), nullptr);
}

namespace
{

// An agent that answers a few of the individual's script methods and notes their arguments.
class AnsweringAgent : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AnsweringAgent)

public:
    bool HasSpotted(const String& name)
    {
        mCalls.push_back(std::string("HasSpotted ") + name.GetText());
        return name == String("Player");
    }
    int32_t TestAlertLevel(const String& name)
    {
        mCalls.push_back(std::string("TestAlertLevel ") + name.GetText());
        // Not 0, which is what the actor answers when there is no agent.
        return 1;
    }
    // Notes no call, so it is missing from the list that the last test compares.
    String GetAlertLevel() { return String("combat"); }
    void OrderFlee(const String& marker, float seconds)
    {
        // std::to_string writes a float with six decimals, so 4.0f is noted as "4.000000".
        mCalls.push_back(std::string("OrderFlee ") + marker.GetText() + " " + std::to_string(seconds));
    }
    void SetVoiceID(int32_t voice) { mCalls.push_back("SetVoiceID " + std::to_string(voice)); }

    std::vector<std::string> mCalls;
};

DROVMARK_DEFINE_CLASS(AnsweringAgent, CoreObject)
{
    // The first text has one letter for each argument and the second one for the result. OrderFlee
    // takes a String and a float, "sf", and answers nothing. A method without an entry here, such
    // as OrderMoveTo, counts as one the agent lacks.
    DROVMARK_SCRIPT_METHOD(HasSpotted, "s", "b");
    DROVMARK_SCRIPT_METHOD(TestAlertLevel, "s", "i");
    DROVMARK_SCRIPT_METHOD(GetAlertLevel, "", "s");
    DROVMARK_SCRIPT_METHOD(OrderFlee, "sf", "");
    DROVMARK_SCRIPT_METHOD(SetVoiceID, "i", "");
}

// A soldier whose controller runs an agent through the recording service, made from the level's resource "Guard".
class AIControllerWithAgent : public AIControllerTest
{
protected:
    AIControllerWithAgent()
    {
        // Registered first, as the resource is then created through the registry.
        ClassRegistry::RegisterClass(&ai_test::AIIndividualResource::StaticClassDescriptor);
        AddToDatabaseInitCallback callback(mDatabase);
        mResource = ClassRegistry::CreateObject(&ai_test::AIIndividualResource::StaticClassDescriptor, callback);
        (void)mResource->SetName(String("Guard"));
    }

    RecordingAgentService mAgents;
    // Kept to compare with the resource that the service was given.
    CoreObject* mResource = nullptr;
};

} // namespace

TEST_F(AIControllerWithAgent, TheAgentIsMadeFromTheNamedResourceAndAttachedFresh)
{
    MakeSoldier();
    // No resource has this name, so Configure stops before it asks the service for an agent and
    // the list stays empty.
    EXPECT_EQ(mController->Configure(ActorControllerImp::kKindAI, 0, String("Nobody")), nullptr);
    EXPECT_EQ(mController->GetAgent(), nullptr);
    EXPECT_TRUE(mAgents.mLines.empty());

    (void)mController->Configure(ActorControllerImp::kKindAI, 0, String("Guard"));
    ASSERT_NE(mController->GetAgent(), nullptr);
    EXPECT_EQ(mAgents.mLastResource, mResource);
    EXPECT_EQ(mAgents.mLines, (std::vector<std::string>{"create", "attach fresh"}));
    // Both sides are brought to CoreObject pointers, so that the comparison is about the same
    // object and not about two views of it.
    EXPECT_EQ(static_cast<CoreObject*>(mAgents.mActor), RttiCast<CoreObject>(mController->GetActor()));

    // Configured again, the old agent leaves the AI first.
    mAgents.mLines.clear();
    (void)mController->Configure(ActorControllerImp::kKindAI, 0, String("Guard"));
    EXPECT_EQ(mAgents.mLines, (std::vector<std::string>{"remove", "create", "attach fresh"}));
}

// Each update drives the agent's body with the message's time and step and takes the state its body prepared,
// through the running action's gates.
TEST_F(AIControllerWithAgent, AnUpdateDrivesTheBodyAndTakesItsState)
{
    InputGates* gates = MakeSoldier();
    (void)mController->Configure(ActorControllerImp::kKindAI, 0, String("Guard"));
    mAgents.mBodyState = BodyState();
    gates->mButtons = false;
    // Drops the lines noted by Configure, so that the list below holds the update alone.
    mAgents.mLines.clear();
    MsgUpdate update;
    update.mTime = 2.5f;
    update.mDelta = 0.125f;
    mController->SendMessage(update);
    EXPECT_EQ(mAgents.mLines, (std::vector<std::string>{"update 2.500000 0.125000"}));
    EXPECT_EQ(mController->GetConstControlState().mForward, 0.75f);
    EXPECT_FALSE(mController->GetConstControlState().mPrimaryFire.IsHeld());

    // An agent whose body prepares no state leaves the controller's as it was.
    mAgents.mHasBody = false;
    // The service still has a body state with 0.75, so a 0.25 afterwards shows that this state was
    // not taken.
    mController->GetControlState().mForward = 0.25f;
    mController->SendMessage(update);
    EXPECT_EQ(mController->GetConstControlState().mForward, 0.25f);
}

// OnHit is called twice, but only the call after Configure reaches the service. The death then
// removes the agent, so "remove" is the last line.
TEST_F(AIControllerWithAgent, HitsReachTheAgentAndADeathLetsGoOfIt)
{
    MakeSoldier();
    HitInfo hit;
    mController->OnHit(hit);
    EXPECT_TRUE(mAgents.mLines.empty()) << "no agent, no notice";
    (void)mController->Configure(ActorControllerImp::kKindAI, 0, String("Guard"));
    mAgents.mLines.clear();
    mController->OnHit(hit);
    mController->OnOwnerDied();
    EXPECT_EQ(mAgents.mLines, (std::vector<std::string>{"hit", "remove"}));
    EXPECT_EQ(mController->GetAgent(), nullptr);
}

// The agent's record follows the flag byte; loading makes the agent again, reads its record and attaches it again
// (not fresh). A spoilt agent record leaves the soldier without an agent.
TEST_F(AIControllerWithAgent, TheAgentsRecordFollowsTheFlagAndASpoiltOneLeavesNoAgent)
{
    MakeSoldier();
    (void)mController->Configure(ActorControllerImp::kKindAI, 0, String("Guard"));
    CheckpointStream stream;
    mController->SaveState(stream);
    // The 11 bytes of a record without an agent, the flag being the last of them, and 4 bytes of
    // the agent's own record.
    ASSERT_EQ(stream.GetSize(), 15);
    EXPECT_EQ(stream.GetBytes()[10], 1);

    mAgents.mLines.clear();
    mController->CheckState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(stream.GetReadPosition(), 15);
    // CheckState has read to byte 15, so without this LoadState would start at the end of the
    // record.
    stream.StartReading();
    mController->LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    ASSERT_NE(mController->GetAgent(), nullptr);
    EXPECT_EQ(mAgents.mLines.back(), "attach again");

    uint8_t bytes[15];
    std::memcpy(bytes, stream.GetBytes(), sizeof bytes);
    // Byte 11 is the first one after the flag. Flipping all its bits is sure to change it,
    // whatever it held, while the set-up and the flag stay readable.
    bytes[11] ^= 0xff;
    std::unique_ptr<CheckpointStream> spoilt = stream.CopyWithBytes(bytes, sizeof bytes);
    SystemReportCapture capture;
    mController->LoadState(*spoilt);
    EXPECT_TRUE(spoilt->HasReadFailed());
    EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
    // The controller still had an agent from the load above, so a failed load does not fall back
    // to the old one either.
    EXPECT_EQ(mController->GetAgent(), nullptr);
}

// The actor's AI script methods reach the agent of its first controller with their arguments unchanged and answer
// its results; without an agent, or for a method the agent lacks, they answer false, 0 or no text.
TEST_F(AIControllerWithAgent, TheActorsAIMethodsReachTheAgentOfItsFirstController)
{
    ClassRegistry::RegisterClass(&AnsweringAgent::StaticClassDescriptor);
    // Set before UseAIController below, which is when the agent is made.
    mAgents.mAgentClass = &AnsweringAgent::StaticClassDescriptor;
    MakeSoldier();
    auto* soldier = RttiCast<Actor>(mController->GetActor());
    ASSERT_NE(soldier, nullptr);
    // Without an agent the three questions give their empty answers. The agent's own answers
    // differ from these, so the later checks show who answered.
    EXPECT_FALSE(soldier->HasSpotted("Player"));
    EXPECT_EQ(soldier->TestAlertLevel("combat"), 0);
    EXPECT_STREQ(soldier->GetAlertLevel().GetText(), "");

    // The actor's methods look in its own controller list, so a controller is pushed there.
    // UseAIController then sets it up with the named resource.
    soldier->GetControllers().Push(&AIControllerImp::StaticClassDescriptor);
    soldier->UseAIController(String("Guard"));
    auto* agent = RttiCast<AnsweringAgent>(soldier->FindAIAgent());
    ASSERT_NE(agent, nullptr);
    EXPECT_TRUE(soldier->HasSpotted("Player"));
    EXPECT_FALSE(soldier->HasSpotted("Nobody"));
    EXPECT_EQ(soldier->TestAlertLevel("combat"), 1);
    EXPECT_STREQ(soldier->GetAlertLevel().GetText(), "combat");
    soldier->OrderFlee("Exit", 4.0f);
    soldier->SetVoiceID(3);
    // The agent has no such method: nothing happens.
    soldier->OrderMoveTo("Gate");
    EXPECT_FALSE(soldier->IsPerceiving("Player"));
    // The list is in call order. OrderMoveTo and IsPerceiving are missing because the agent has no
    // such methods.
    EXPECT_EQ(agent->mCalls,
              (std::vector<std::string>{"HasSpotted Player", "HasSpotted Nobody", "TestAlertLevel combat",
                                        "OrderFlee Exit 4.000000", "SetVoiceID 3"}));
}

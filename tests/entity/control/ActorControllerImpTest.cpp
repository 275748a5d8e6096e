/*
 * Checks what the controller classes share through ActorControllerImp: their kind and index, where
 * their control state lives, what they drive, and how their set-up is saved. Controllers are made
 * by class name, so the tests go through the same registry path for each class. Configure stores
 * the set-up and may answer a new controller to take the old one's place, and the tests follow
 * that controller by counting the controllers in the level before and after. The checkpoint tests
 * write a record with one controller and read it with a new one, so nothing can survive except
 * through the stream.
 */
#include "entity/control/ActorControllerImp.h"

#include "base/containers/Counted.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "entity/control/AIControllerImp.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/control/JoystickControllerPlayerImp.h"
#include "entity/control/PlayerGhostControllerImp.h"
#include "entity/view/FirstPerson.h"
#include "tests/entity/ControllerTestClasses.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

namespace
{
class ActorControllerTest : public ControllerFixture
{
protected:
    // A new controller of the class, made by name as a checkpoint or a script would make it.
    Counted<ActorControllerImp> Make(const char* className)
    {
        SendCreateInitCallback callback(mDatabase);
        CoreObject* object = ClassRegistry::CreateObjectByName(String(className), callback);
        // A class that cannot be created gives null all the way through, so
        // Make("ActorControllerImp") ends as an empty Counted.
        return Counted<ActorControllerImp>(RttiCast<ActorControllerImp>(object));
    }
};
} // namespace

TEST_F(ActorControllerTest, EachClassAnswersItsKind)
{
    struct Case
    {
        const char* mClass;
        int32_t mKindNew;
        // The kind after Configure(3, 0, ...). It equals mKindNew for each class here but
        // NetworkControllerImp, which goes from 0 to 3.
        int32_t mKindSetUpAs3;
        // The controller that set up as a pad answers, to take its place: the AI controller puts a pad on its soldier.
        const char* mAnswered;
    };
    const Case cases[] = {
        {"DummyControllerImp", 1, 1, nullptr},
        {"AIControllerImp", 2, 2, "JoystickControllerAIActorImp"},
        {"JoystickControllerPlayerImp", 3, 3, nullptr},
        {"JoystickControllerAIActorImp", 3, 3, nullptr},
        {"JoystickControllerSpectatorImp", 3, 3, nullptr},
        {"PlayerGhostControllerImp", 6, 6, nullptr},
        // The network controller answers what it was set up with, as the base does.
        {"NetworkControllerImp", 0, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mClass);
        Counted<ActorControllerImp> controller = Make(c.mClass);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetKind(), c.mKindNew);
        // A new controller has index -1, which tells it from one that was set up with index 0.
        EXPECT_EQ(controller->GetIndex(), -1);
        ActorControllerImp* answered = controller->Configure(3, 0, String());
        if (c.mAnswered == nullptr)
        {
            EXPECT_EQ(answered, nullptr);
        }
        else
        {
            ASSERT_NE(answered, nullptr);
            EXPECT_STREQ(answered->GetClassDescriptor()->GetName().GetText(), c.mAnswered);
            // The answered controller was added to the level by Configure, so the test has to
            // dispose of it before the next class has its turn.
            ActorControllerImp::Dispose(answered);
        }
        // The controller that was set up stays what it is: the AI controller still answers 2 after
        // it has answered a pad.
        EXPECT_EQ(controller->GetKind(), c.mKindSetUpAs3);
        EXPECT_EQ(controller->GetIndex(), 0);
    }
    // The base class itself cannot be created by name.
    EXPECT_EQ(Make("ActorControllerImp"), nullptr);
}

// Because plain controllers share one state, a write through one of them is seen through the
// others. A class that needs input of its own has to bring its own state.
TEST_F(ActorControllerTest, ControllersWithoutAStateOfTheirOwnShareOne)
{
    Counted<ActorControllerImp> first = Make("FxPlainController");
    Counted<ActorControllerImp> second = Make("FxPlainController");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Addresses are compared and not contents, as two new states would hold equal values anyway.
    EXPECT_EQ(&first->GetControlState(), &second->GetControlState());
    EXPECT_EQ(&first->GetConstControlState(), &second->GetControlState());
    EXPECT_EQ(&first->GetControlState(), &ActorControllerImp::GetSharedControlState());

    for (const char* className : {"DummyControllerImp", "AIControllerImp", "JoystickControllerPlayerImp",
                                  "PlayerGhostControllerImp", "NetworkControllerImp"})
    {
        SCOPED_TRACE(className);
        Counted<ActorControllerImp> one = Make(className);
        Counted<ActorControllerImp> other = Make(className);
        EXPECT_NE(&one->GetControlState(), &other->GetControlState());
        EXPECT_NE(&one->GetControlState(), &first->GetControlState());
        // Both getters have to lead to the same object, or code that writes through one would not
        // be seen by code that reads through the other.
        EXPECT_EQ(&one->GetConstControlState(), &one->GetControlState());
    }
}

TEST_F(ActorControllerTest, TheDummyKeepsOnlyTheWeaponToHold)
{
    Counted<ActorControllerImp> dummy = Make("DummyControllerImp");
    ControlState previous;
    previous.mWeaponIndex = 3;
    previous.mForward = 1.0f;
    previous.mWantedStance = ControlState::kStanceCrouched;
    previous.mPrimaryFire.Write(true);
    dummy->TakeOver(previous);
    // This reference is used down to the end of the test. It stays good because the dummy resets
    // its state in place and does not replace it.
    const ControlState& state = dummy->GetConstControlState();
    EXPECT_EQ(state.mWeaponIndex, 3);
    EXPECT_EQ(state.mForward, 0.0f);
    EXPECT_EQ(state.mWantedStance, ControlState::kStanceStanding);
    EXPECT_FALSE(state.mPrimaryFire.IsHeld());

    dummy->GetControlState().mTurn = 0.5f;
    dummy->GetControlState().mSprint.Write(true);
    // The weapon index survives this reset, unlike ControlState::Reset, which sets it to 0.
    dummy->ResetControlState();
    EXPECT_EQ(state.mWeaponIndex, 3);
    EXPECT_EQ(state.mTurn, 0.0f);
    EXPECT_FALSE(state.mSprint.IsHeld());
    // An owner that dies leaves the dummy reset in the same way.
    dummy->GetControlState().mTurn = 0.5f;
    dummy->OnOwnerDied();
    EXPECT_EQ(state.mTurn, 0.0f);
    EXPECT_EQ(state.mWeaponIndex, 3);
}

// GetView answers the driven object only if it is a view. A plain object leaves it null although
// GetControlled still answers that object, so callers have to expect a pad without a view.
TEST_F(ActorControllerTest, APadControllerHasAViewOnlyWhenItDrivesOne)
{
    FxControlledObject actor;
    FirstPerson view;
    Counted<ActorControllerImp> made = Make("JoystickControllerPlayerImp");
    // The class was made by name just above, so the static_cast matches the real type.
    auto* pad = static_cast<JoystickControllerPlayerImp*>(made.Get());
    pad->SetControlled(&actor);
    EXPECT_EQ(pad->GetControlled(), &actor);
    EXPECT_EQ(pad->GetView(), nullptr);
    pad->SetControlled(&view);
    EXPECT_EQ(pad->GetView(), &view);
    // Letting go clears the view together with the controlled object.
    pad->SetControlled(nullptr);
    EXPECT_EQ(pad->GetView(), nullptr);
    EXPECT_EQ(pad->GetControlled(), nullptr);
}

TEST_F(ActorControllerTest, APadControllerSetUpAsADummyAnswersANewDummyInTheLevel)
{
    Counted<ActorControllerImp> made = Make("JoystickControllerPlayerImp");
    auto* pad = static_cast<JoystickControllerPlayerImp*>(made.Get());
    // Like the index, the port is -1 until the first Configure.
    EXPECT_EQ(pad->GetPort(), -1);
    const int before = CountControllersInLevel();
    Counted<ActorControllerImp> dummy(pad->Configure(1, 1, String()));
    ASSERT_NE(dummy, nullptr);
    EXPECT_NE(RttiCast<DummyControllerImp>(dummy.Get()), nullptr);
    EXPECT_TRUE(mDatabase->Contains(dummy.Get()));
    EXPECT_EQ(CountControllersInLevel(), before + 1);
    // The pad does not turn into a dummy: it keeps kind 3 and takes the port, while the new
    // controller is a separate object in the level.
    EXPECT_EQ(pad->GetKind(), 3);
    EXPECT_EQ(pad->GetPort(), 1);
    // Set up as a pad, it needs no other controller, so it answers null and the count stays at one
    // more than before.
    EXPECT_EQ(pad->Configure(3, 0, String()), nullptr);
    EXPECT_EQ(pad->GetPort(), 0);
    EXPECT_EQ(CountControllersInLevel(), before + 1);
}

TEST_F(ActorControllerTest, TheAIAndGhostControllersKeepTheActorTheyDrive)
{
    // The ghost controller still points to this actor when the test ends. Declared first, the
    // actor is destroyed after both controllers.
    FxControlledObject actor;
    Counted<ActorControllerImp> madeAI = Make("AIControllerImp");
    auto* ai = static_cast<AIControllerImp*>(madeAI.Get());
    ai->SetControlled(&actor);
    EXPECT_EQ(ai->GetActor(), &actor);
    EXPECT_EQ(ai->GetAgent(), nullptr);
    ai->GetControlState().mWeaponIndex = 2;
    ai->GetControlState().mUseButton.Write(true);
    // Letting go of the actor resets the AI controller's state, the weapon index included, so
    // nothing held for one actor reaches the next.
    ai->SetControlled(nullptr);
    EXPECT_EQ(ai->GetActor(), nullptr);
    EXPECT_EQ(ai->GetControlled(), nullptr);
    EXPECT_EQ(ai->GetConstControlState().mWeaponIndex, 0);
    EXPECT_FALSE(ai->GetConstControlState().mUseButton.IsHeld());

    Counted<ActorControllerImp> madeGhost = Make("PlayerGhostControllerImp");
    auto* ghost = static_cast<PlayerGhostControllerImp*>(madeGhost.Get());
    ghost->SetControlled(&actor);
    EXPECT_EQ(ghost->GetActor(), &actor);
    EXPECT_EQ(ghost->GetView(), nullptr);
    EXPECT_EQ(ghost->GetControlled(), &actor);
}

TEST_F(ActorControllerTest, TheSetUpGoesIntoACheckpointAndComesBack)
{
    // This class answers the kind it was set up with. A class with a fixed kind would hide what
    // came back from the stream.
    Counted<ActorControllerImp> saved = Make("NetworkControllerImp");
    // 0x12345 needs more than 16 bits, so a record that keeps the low 16 gives back 0x2345.
    EXPECT_EQ(saved->Configure(0x12345, 7, String("Alpha")), nullptr);
    CheckpointStream stream;
    saved->SaveState(stream);
    // The kind goes as its low 16 bits; the name as a string index.
    const uint8_t expected[] = {0x45, 0x23, 7, 0, 0, 0, 0, 0, 0, 0};
    // 2 bytes of kind, 4 of index and 4 for the name make 10. Numbers are stored low byte first,
    // so 0x2345 is written as 45 23.
    ASSERT_EQ(stream.GetSize(), int(sizeof expected));
    EXPECT_EQ(std::vector<uint8_t>(stream.GetBytes(), stream.GetBytes() + stream.GetSize()),
              std::vector<uint8_t>(expected, expected + sizeof expected));

    Counted<ActorControllerImp> loaded = Make("NetworkControllerImp");
    loaded->LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(loaded->GetKind(), 0x2345);
    EXPECT_EQ(loaded->GetIndex(), 7);
    EXPECT_STREQ(loaded->GetConfiguredName().GetText(), "Alpha");
}

// Configure with kind 1 makes a pad add a dummy to the level. Loading the same set-up must not
// leave another one there, or each load would add a controller.
TEST_F(ActorControllerTest, LoadingAPadSetUpAsADummyLeavesNoDummyBehind)
{
    Counted<ActorControllerImp> saved = Make("JoystickControllerPlayerImp");
    Counted<ActorControllerImp> dummy(saved->Configure(1, 0, String()));
    ASSERT_NE(dummy, nullptr);
    CheckpointStream stream;
    saved->SaveState(stream);

    Counted<ActorControllerImp> loaded = Make("JoystickControllerPlayerImp");
    // Taken after the loading pad is made, so that only what LoadState adds could change the
    // count.
    const int before = CountControllersInLevel();
    loaded->LoadState(stream);
    EXPECT_EQ(CountControllersInLevel(), before);
    EXPECT_EQ(loaded->GetIndex(), 0);
}

TEST_F(ActorControllerTest, ACutRecordSetsNothingUp)
{
    Counted<ActorControllerImp> saved = Make("NetworkControllerImp");
    EXPECT_EQ(saved->Configure(5, 9, String("Name")), nullptr);
    CheckpointStream full;
    saved->SaveState(full);
    // Runs from an empty record to one that lacks only its last byte, 0 to 9 bytes of 10.
    for (int size = 0; size < full.GetSize(); ++size)
    {
        SCOPED_TRACE(size);
        SystemReportCapture capture;
        // The string table holds the name, so only the cut can fail the record.
        CheckpointStream cut;
        cut.WriteString(String("Name"));
        // Steps over what WriteString put into the stream, so that LoadState starts at the cut
        // record.
        ASSERT_TRUE(cut.SetReadPosition(cut.GetSize()));
        cut.WriteBytes(full.GetBytes(), size);
        Counted<ActorControllerImp> loaded = Make("NetworkControllerImp");
        loaded->LoadState(cut);
        EXPECT_TRUE(cut.HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
        // 0 and -1 are the values of a new controller. From size 6 on, kind and index are complete
        // and only the name is cut, yet they are not taken over either: the record counts as a
        // whole or not at all.
        EXPECT_EQ(loaded->GetKind(), 0);
        EXPECT_EQ(loaded->GetIndex(), -1);
    }
}

// A refusal answers null, adds nothing to the level and makes one report. The three refused cases
// are a base class that cannot be created, a class that is no controller, and no class at all.
TEST_F(ActorControllerTest, OnlyCreatableControllerClassesAreMadeInTheLevel)
{
    struct Case
    {
        ClassDescriptor* mClass;
        bool mMade;
    };
    const Case cases[] = {
        {&DummyControllerImp::StaticClassDescriptor, true},
        {&JoystickControllerSpectatorImp::StaticClassDescriptor, true},
        {&ActorControllerImp::StaticClassDescriptor, false},
        {&FxControlledObject::StaticClassDescriptor, false},
        {nullptr, false},
    };
    for (const Case& c : cases)
    {
        // The last case has no class, so its name cannot be asked for.
        SCOPED_TRACE(c.mClass != nullptr ? c.mClass->GetName().GetText() : "none");
        // Made anew for each case, so the number of reports is that of this case alone.
        SystemReportCapture capture;
        const int before = CountControllersInLevel();
        ActorControllerImp* controller = ActorControllerImp::CreateInLevel(c.mClass);
        EXPECT_EQ(controller != nullptr, c.mMade);
        EXPECT_EQ(CountControllersInLevel(), before + (c.mMade ? 1 : 0));
        EXPECT_EQ(capture.Reports().size(), c.mMade ? 0u : 1u);
        // Also reached with null for the refused classes. For the others it takes the controller
        // out of the level again, as the count below shows.
        ActorControllerImp::Dispose(controller);
        EXPECT_EQ(CountControllersInLevel(), before);
    }
}

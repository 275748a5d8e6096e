/*
 * Exercises the stack of controllers that an entity or view owns, where index 0 is the top and the
 * top one supplies the input. The tests follow a controller through its life: Init picks a default
 * from the owner, SetController and RemoveController push, reorder or pop, and Save and Load carry
 * the stack through a stream. Stack records are also written by hand, both to build a wanted order
 * and to feed Load spoilt data. Two shared things are watched throughout: the number of
 * controllers in the level's database, and the log that the recording controller writes, which is
 * cleared before the step under test.
 */
#include "entity/control/ControllerStack.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "entity/actor/Actor.h"
#include "entity/control/AIControllerImp.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/control/JoystickControllerPlayerImp.h"
#include "entity/control/NetworkControllerImp.h"
#include "entity/control/PlayerGhostControllerImp.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/FirstPerson.h"
#include "tests/entity/ControllerTestClasses.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// An entity whose flag word decides its default controller.
class FxFlaggedEntity : public TestEntity
{
    DROVMARK_DECLARE_CLASS(FxFlaggedEntity)
};

DROVMARK_DEFINE_CLASS(FxFlaggedEntity, TestEntity) {}

// An object of the level that owns a stack, as an actor does.
class FxStackOwner : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FxStackOwner)

public:
    // A member and not a pointer, so the stack is destroyed as part of its owner, which the
    // teardown test depends on.
    ControllerStack mStack;
};

DROVMARK_DEFINE_CLASS(FxStackOwner, CoreObject) {}

namespace
{
// One controller of a handwritten record. Its class name is written in a first pass over the list,
// its kind and index in a second.
struct SavedController
{
    const char* mClass;
    int32_t mKind;
    int32_t mIndex;
};

// A stack record as ControllerStack::Save writes it.
void WriteStackRecord(CheckpointStream& stream, const std::vector<SavedController>& controllers)
{
    // The layout is a 32-bit count, the owner's name, the class names of all controllers, and then
    // one state per controller: a 16-bit kind, a 32-bit index and a string. Two controllers
    // therefore give name, name, state, state, not name and state in turn.
    const int32_t count = int32_t(controllers.size());
    stream.WriteBytes(&count, sizeof count);
    stream.WriteString(String("Owner"));
    for (const SavedController& controller : controllers)
    {
        stream.WriteString(String(controller.mClass));
    }
    for (const SavedController& controller : controllers)
    {
        // The kind takes two bytes in the record, so a test kind must lie within 0 to 65535; 65537
        // would be written as 1.
        const uint16_t kind = uint16_t(controller.mKind);
        stream.WriteBytes(&kind, sizeof kind);
        stream.WriteBytes(&controller.mIndex, sizeof controller.mIndex);
        stream.WriteString(String());
    }
}

// Takes a snapshot of the order, top first, as bare pointers. They keep nothing alive and serve to
// compare identity before and after a change.
std::vector<ActorControllerImp*> Controllers(const ControllerStack& stack)
{
    std::vector<ActorControllerImp*> controllers;
    for (int i = 0; i < stack.GetCount(); ++i)
    {
        controllers.push_back(stack.GetController(i));
    }
    return controllers;
}

class ControllerStackTest : public ControllerFixture
{
protected:
    // Runs before the body of each test, so the class is registered by the time a test makes such
    // an entity.
    ControllerStackTest() { ClassRegistry::RegisterClass(&FxFlaggedEntity::StaticClassDescriptor); }

    // Loads a stack of the controllers given, top first.
    void Build(ControllerStack& stack, const std::vector<SavedController>& controllers)
    {
        // Goes through Load, so it replaces what the stack held, though a controller whose class
        // the record names can be kept. A failed ASSERT leaves only this helper; the calling test
        // runs on.
        CheckpointStream stream;
        WriteStackRecord(stream, controllers);
        ASSERT_TRUE(stack.Load(stream));
        ASSERT_EQ(stack.GetCount(), int(controllers.size()));
    }

    // The owner used by most tests. As a fixture member it outlives the stacks, which are locals
    // of the test bodies.
    FirstPerson mView;
};
} // namespace

TEST_F(ControllerStackTest, TheOwnerDecidesTheDefaultController)
{
    struct Case
    {
        const char* mName;
        bool mActor;
        uint32_t mFlags;
        const ClassDescriptor* mExpected;
    };
    // Remote is decided first: a remote player gets the network controller and not the ghost one.
    // The player and AI flags count only on an actor, so the same flags on a plain entity give no
    // controller at all.
    const Case cases[] = {
        {"remote entity", false, kEntityRemote, &NetworkControllerImp::StaticClassDescriptor},
        {"remote player actor", true, kEntityRemote | kEntityPlayer, &NetworkControllerImp::StaticClassDescriptor},
        {"player actor", true, kEntityPlayer, &PlayerGhostControllerImp::StaticClassDescriptor},
        {"AI actor", true, kEntityAI, &AIControllerImp::StaticClassDescriptor},
        {"player entity that is no actor", false, kEntityPlayer, nullptr},
        {"AI entity that is no actor", false, kEntityAI, nullptr},
        {"actor of no kind", true, kEntityObject, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FxFlaggedEntity entity;
        Actor actor;
        // The cast gives both branches a common type; Actor and FxFlaggedEntity pointers do not
        // convert to each other.
        Entity* owner = c.mActor ? static_cast<Entity*>(&actor) : &entity;
        // The flags have to be in place before Init, which picks the controller from them.
        owner->SetFlags(c.mFlags);
        const int before = CountControllersInLevel();
        ControllerStack stack;
        stack.Init(owner);
        EXPECT_EQ(stack.GetOwner(), owner);
        if (c.mExpected == nullptr)
        {
            EXPECT_TRUE(stack.IsEmpty());
            EXPECT_EQ(CountControllersInLevel(), before);
            continue;
        }
        ASSERT_EQ(stack.GetCount(), 1);
        EXPECT_EQ(stack.GetTop()->GetClassDescriptor(), c.mExpected);
        EXPECT_EQ(stack.GetTop()->GetControlled(), owner);
        EXPECT_TRUE(mDatabase->Contains(stack.GetTop()));
        // Popping must also take the controller out of the level, so the count returns to what it
        // was before Init.
        stack.PopAll();
        EXPECT_EQ(CountControllersInLevel(), before);
    }
}

TEST_F(ControllerStackTest, AViewStartsWithAPadControllerThatKnowsIt)
{
    ControllerStack stack;
    stack.Init(&mView);
    ASSERT_EQ(stack.GetCount(), 1);
    auto* pad = RttiCast<JoystickControllerPlayerImp>(stack.GetTop());
    // RttiCast gives null for another class, so this stops the test before pad is used.
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetView(), &mView);
    // A stack that holds a controller already asks it for the default, and no controller makes one.
    stack.PushDefault(String("FirstPerson"));
    EXPECT_EQ(stack.GetCount(), 1);
}

TEST_F(ControllerStackTest, ACutSceneDummyIsPushedOnceAndRemovedAgain)
{
    ControllerStack stack;
    stack.Init(&mView);
    ActorControllerImp* pad = stack.GetTop();
    // Two marks for the handover: the weapon must reach the dummy, the forward input must not.
    // They are set before the push, as the state is taken over during it.
    pad->GetControlState().mWeaponIndex = 2;
    pad->GetControlState().mForward = 1.0f;
    const int before = CountControllersInLevel();

    // There is no controller of kind 1 yet, so one is made and pushed, and the call returns true.
    EXPECT_TRUE(stack.SetController(1, 0, String()));
    ASSERT_EQ(stack.GetCount(), 2);
    ActorControllerImp* dummy = stack.GetTop();
    EXPECT_NE(RttiCast<DummyControllerImp>(dummy), nullptr);
    EXPECT_EQ(stack.GetController(1), pad);
    EXPECT_EQ(dummy->GetControlled(), &mView);
    EXPECT_EQ(CountControllersInLevel(), before + 1);
    // The dummy froze the input but kept the weapon.
    EXPECT_EQ(dummy->GetConstControlState().mWeaponIndex, 2);
    EXPECT_EQ(dummy->GetConstControlState().mForward, 0.0f);

    // Asked again, the dummy on top only sets itself up again.
    EXPECT_FALSE(stack.SetController(1, 1, String()));
    ASSERT_EQ(stack.GetCount(), 2);
    EXPECT_EQ(stack.GetTop(), dummy);
    // False meant that the order of the stack did not change, not that the request was refused:
    // the index went from 0 to 1.
    EXPECT_EQ(dummy->GetIndex(), 1);
    EXPECT_EQ(CountControllersInLevel(), before + 1);

    EXPECT_TRUE(stack.RemoveController(1));
    ASSERT_EQ(stack.GetCount(), 1);
    EXPECT_EQ(stack.GetTop(), pad);
    EXPECT_EQ(CountControllersInLevel(), before);
    // With the dummy gone nothing of kind 1 is left, so a second removal reports false.
    EXPECT_FALSE(stack.RemoveController(1));
}

TEST_F(ControllerStackTest, AControllerRemovedFromBelowHandsItsStateToTheTop)
{
    ControllerStack stack;
    stack.Init(&mView);
    Build(stack,
          {{"FxRecordingController", 5, 0}, {"DummyControllerImp", 1, 0}, {"JoystickControllerPlayerImp", 3, 0}});
    ActorControllerImp* top = stack.GetTop();
    ActorControllerImp* pad = stack.GetController(2);
    // The 4 marks the state of the middle controller, so the log can show whose state was handed
    // on.
    stack.GetController(1)->GetControlState().mWeaponIndex = 4;
    // Building the stack may have logged calls of its own; from here the log holds just what the
    // removal causes.
    ControllerLog().clear();

    EXPECT_TRUE(stack.RemoveController(1));
    // The order goes from top, dummy, pad to dummy, top, pad, and after the pop to top, pad.
    EXPECT_EQ(Controllers(stack), (std::vector<ActorControllerImp*>{top, pad}));
    // The dummy was moved up and popped, so the controller on top took over its state.
    EXPECT_EQ(ControllerLog(), (std::vector<std::string>{"controller.TakeOver weapon 4"}));
    EXPECT_EQ(CountControllersInLevel(), 2);
}

TEST_F(ControllerStackTest, AControllerFoundBelowIsMovedUpAndTakesOver)
{
    ControllerStack stack;
    stack.Init(&mView);
    Build(stack,
          {{"DummyControllerImp", 1, 0}, {"FxRecordingController", 5, 0}, {"JoystickControllerPlayerImp", 3, 0}});
    ActorControllerImp* dummy = stack.GetTop();
    ActorControllerImp* recording = stack.GetController(1);
    ActorControllerImp* pad = stack.GetController(2);
    // The weapon of the present top, which the controller moved above it must receive.
    dummy->GetControlState().mWeaponIndex = 6;
    ControllerLog().clear();

    EXPECT_TRUE(stack.SetController(5, 8, String("Eight")));
    // Only the controller found is moved; the others keep their order, so dummy, recording, pad
    // becomes recording, dummy, pad.
    EXPECT_EQ(Controllers(stack), (std::vector<ActorControllerImp*>{recording, dummy, pad}));
    // The order of the calls matters: the controller is attached and configured first and takes
    // over the former top's state last, so its setup cannot wipe the weapon it received.
    EXPECT_EQ(ControllerLog(), (std::vector<std::string>{"controller.SetControlled", "controller.Configure 5 8 Eight",
                                                         "controller.TakeOver weapon 6"}));
    // Nothing of the kind and a top that answers nothing: no change.
    EXPECT_FALSE(stack.SetController(9, 0, String()));
    EXPECT_EQ(Controllers(stack), (std::vector<ActorControllerImp*>{recording, dummy, pad}));
}

TEST_F(ControllerStackTest, AnEmptyStackChangesNothingAndReadsAsNoInput)
{
    // This stack never had Init called, so it has no owner either.
    ControllerStack stack;
    EXPECT_FALSE(stack.SetController(1, 0, String()));
    EXPECT_FALSE(stack.RemoveController(1));
    stack.Pop();
    EXPECT_TRUE(stack.IsEmpty());
    // Writes into the state shared by all empty stacks. Asking for the top state must reset it, or
    // this leftover would read as a push forward.
    ActorControllerImp::GetSharedControlState().mForward = 1.0f;
    EXPECT_EQ(stack.GetTopControlState().mForward, 0.0f);
    EXPECT_EQ(&stack.GetTopControlState(), &ActorControllerImp::GetSharedControlState());
}

TEST_F(ControllerStackTest, LoadingKeepsTheControllersOfTheStackAndMakesTheRest)
{
    ControllerStack stack;
    stack.Init(&mView);
    // Index 3 marks the saved dummy, so the loaded one can be told from a freshly made one.
    ASSERT_TRUE(stack.SetController(1, 3, String()));
    ActorControllerImp* pad = stack.GetController(1);
    CheckpointStream stream;
    stack.Save(stream);
    // The dummy goes after the save, so Load has to make a new one while the pad controller can be
    // reused.
    ASSERT_TRUE(stack.RemoveController(1));
    // A controller the record does not name goes.
    Build(stack, {{"FxRecordingController", 5, 0}, {"JoystickControllerPlayerImp", 3, 0}});
    // Held here, to see it leave the level.
    Counted<ActorControllerImp> recording(stack.GetTop());
    // The pad controller is the same object as before: a load keeps a controller whose class it
    // finds in the stack.
    ASSERT_EQ(stack.GetController(1), pad);

    ASSERT_TRUE(stack.Load(stream));
    ASSERT_EQ(stack.GetCount(), 2);
    EXPECT_NE(RttiCast<DummyControllerImp>(stack.GetTop()), nullptr);
    // The counted reference keeps the old object alive, so its address cannot have been reused for
    // the new dummy.
    EXPECT_NE(stack.GetTop(), recording.Get());
    EXPECT_EQ(stack.GetTop()->GetControlled(), &mView);
    EXPECT_EQ(stack.GetTop()->GetIndex(), 3);
    EXPECT_EQ(stack.GetController(1), pad);
    EXPECT_FALSE(mDatabase->Contains(recording.Get()));
    EXPECT_EQ(CountControllersInLevel(), 2);
    EXPECT_FALSE(stream.HasReadFailed());
    // Load must stop exactly at the end of its record; a byte too few or too many would shift
    // whatever follows it in a save.
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());
}

TEST_F(ControllerStackTest, ASpoiltRecordIsRefusedWhole)
{
    struct Case
    {
        const char* mName;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*mWrite)(CheckpointStream& stream);
        const char* mReport;
    };
    const Case cases[] = {
        {"an unknown class",
         [](CheckpointStream& s) {
             // A valid name comes first, so a load that made controllers while still reading names
             // would already have changed something.
             WriteStackRecord(s, {{"DummyControllerImp", 1, 0}, {"NoSuchController", 1, 0}});
         },
         "is no controller"},
        {"a class that is no controller",
         [](CheckpointStream& s) {
             WriteStackRecord(s, {{"DummyControllerImp", 1, 0}, {"FxControlledObject", 1, 0}});
         },
         "is no controller"},
        {"the abstract controller class",
         [](CheckpointStream& s) {
             WriteStackRecord(s, {{"ActorControllerImp", 1, 0}});
         },
         "is no controller"},
        {"a negative count",
         [](CheckpointStream& s)
         {
             const int32_t count = -1;
             s.WriteBytes(&count, 4);
             s.WriteString(String("Owner"));
         },
         "Corrupt save game, -1 controllers"},
        {"more controllers than bytes",
         [](CheckpointStream& s)
         {
             // A count of 1000 is followed by a single class name. The bytes left cannot hold that
             // many, which is reason enough to refuse.
             const int32_t count = 1000;
             s.WriteBytes(&count, 4);
             s.WriteString(String("Owner"));
             s.WriteString(String("DummyControllerImp"));
         },
         "Corrupt save game, 1000 controllers"},
        {"a name outside the string table",
         [](CheckpointStream& s)
         {
             const int32_t count = 1;
             // A string is stored as a four-byte index into the stream's string table, so writing
             // 77 directly names an entry that does not exist.
             const int32_t badIndex = 77;
             s.WriteBytes(&count, 4);
             s.WriteString(String("Owner"));
             s.WriteBytes(&badIndex, 4);
         },
         "String does not exist"},
        {"a state cut short",
         [](CheckpointStream& s)
         {
             // Two controllers named, and the second one's state ends after its kind.
             const int32_t count = 2;
             const int32_t index = 0;
             const uint16_t kind = 7;
             s.WriteBytes(&count, 4);
             s.WriteString(String("Owner"));
             s.WriteString(String("DummyControllerImp"));
             s.WriteString(String("NetworkControllerImp"));
             // The first state is complete, so the error appears only after one controller was
             // read. That one must not take effect either.
             s.WriteBytes(&kind, 2);
             s.WriteBytes(&index, 4);
             s.WriteString(String());
             s.WriteBytes(&kind, 2);
         },
         "Corrupt save game, "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ControllerStack stack;
        stack.Init(&mView);
        // The indices 9 and 1 occur in none of the spoilt records, so a state applied by mistake
        // would show at the end.
        Build(stack, {{"FxRecordingController", 5, 9}, {"JoystickControllerPlayerImp", 3, 1}});
        const std::vector<ActorControllerImp*> before = Controllers(stack);
        const int inLevel = CountControllersInLevel();
        ControllerLog().clear();

        // The capture has to exist before Load makes its report, and it is a local so that each
        // case starts with its own.
        SystemReportCapture capture;
        CheckpointStream stream;
        c.mWrite(stream);
        EXPECT_FALSE(stack.Load(stream));
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReport))
            << (capture.Reports().empty() ? "" : capture.Reports()[0]);
        EXPECT_EQ(Controllers(stack), before);
        EXPECT_EQ(CountControllersInLevel(), inLevel);
        // An empty log means the recording controller was not set up again and took over nothing.
        EXPECT_TRUE(ControllerLog().empty());
        EXPECT_EQ(stack.GetTop()->GetIndex(), 9);
        EXPECT_EQ(stack.GetController(1)->GetIndex(), 1);
    }
}

TEST_F(ControllerStackTest, ALevelBeingTornDownPopsNothing)
{
    // Handed to the database on the next line, which from then on lets go of it; the test never
    // deletes it itself.
    auto* owner = new FxStackOwner();
    mDatabase->AddObject(owner);
    Build(owner->mStack, {{"FxRecordingController", 5, 0}, {"DummyControllerImp", 1, 0}});
    ControllerLog().clear();
    // The database lets go of the owner and the controllers itself: nobody takes over, nothing is deactivated.
    delete mDatabase;
    // Both pointers are cleared because the database is gone; cleanup that ran on a stale one
    // would use freed memory.
    mDatabase = nullptr;
    gGlobalContext.mDatabase = nullptr;
    EXPECT_TRUE(ControllerLog().empty());
}

/*
 * Runs the steps that pick, collect, mount, leave and use special objects against fakes, one think
 * at a time. A test gives the individual an object through an order or SetSpecialObject and calls
 * Init. Where the step keeps running, the test calls Update and, in place of the body, changes the
 * object's state or marks the body goal done by hand. The outcome shows in the step's result, in
 * slot 3 of the body's goals, and in who holds the object afterwards.
 */
#include "ai/agents/AICommand.h"
#include "ai/agents/actions/objects/AIActionCollectObject.h"
#include "ai/agents/actions/objects/AIActionMountSpecialObject.h"
#include "ai/agents/actions/objects/AIActionPickCollectableObject.h"
#include "ai/agents/actions/objects/AIActionPickOrderedObject.h"
#include "ai/agents/actions/objects/AIActionUseOrderedObject.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"
#include "tests/ai/agents/goals/SpecialObjectFakes.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using action_test::Rig;
using special_test::Collectable;
using special_test::Gun;
using special_test::Ordered;

namespace
{

// An individual with the object body goals pooled beside the combat ones, and a second individual to hold
// reservations.
struct StepRig : Rig
{
    // Ready runs first, then the four object goals join the pool, and SetBody comes last so that
    // it is called with all of them in place. The tests fetch these goals with FindGoal and
    // compare them with what stands in slot 3.
    StepRig()
    {
        Ready();
        AIBodyGoalContainer& goals = individual->GetBody();
        goals.AddGoal(new AIBodyGoalCollectObject());
        goals.AddGoal(new AIBodyGoalMountObject());
        goals.AddGoal(new AIBodyGoalUnmountObject());
        goals.AddGoal(new AIBodyGoalUseOrderedObject());
        goals.SetBody(body.Get());
    }
    CoreObject* Self() { return individual.Get(); }
    void Order(int32_t type, CoreObject* object)
    {
        // The command is only queued here; the picking step's Init, called afterwards, takes the
        // object from it.
        AICommand command;
        command.mType = type;
        command.mSpecialObject = object;
        individual->QueueCommand(command);
    }

    Counted<AIIndividual> other{new AIIndividual()};
};

} // namespace

// Collecting starts only with the individual inside the reserved collectable's box, its faces included.
TEST(AISpecialObjectSteps, CollectingNeedsTheReservedObjectAtHand)
{
    struct Case
    {
        const char* mName;
        // 0.25 and 1.75 are exact as floats, so the second case lies truly on two faces at once,
        // while 0.2501 misses the box by 0.0001 m.
        Vector3 mPosition;
        bool mOwnReservation;
        int32_t mInit;
    };
    // The box runs from (-0.25, 1.75, -0.25) to (0.25, 2.25, 0.25).
    const Case cases[] = {
        {"inside", Vector3(0.0f, 2.0f, 0.0f), true, AIAction::kRunning},
        {"on a face", Vector3(0.25f, 1.75f, 0.0f), true, AIAction::kRunning},
        {"just outside", Vector3(0.2501f, 2.0f, 0.0f), true, AIAction::kFailed},
        {"another holds it", Vector3(0.0f, 2.0f, 0.0f), false, AIAction::kFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        StepRig rig;
        rig.self.mPosition = c.mPosition;
        Collectable pickup(Vector3(0.0f, 2.0f, 0.0f), true, false);
        // In the last case the position is the same as in the first, so only the holder can be
        // what refuses the step.
        pickup.HoldFor(c.mOwnReservation ? rig.Self() : rig.other.Get());
        rig.individual->SetSpecialObject(&pickup, String(), 0);
        Counted<AIActionCollectObject> step(new AIActionCollectObject());
        EXPECT_EQ(step->Init(*rig.individual, 1.0f), c.mInit);
        auto* collect = rig.individual->GetBody().FindGoal<AIBodyGoalCollectObject>();
        // The goal stands in slot 3 exactly when Init reports running; a refused step must not
        // have posted it.
        EXPECT_EQ(rig.Slot(3) == collect, c.mInit == AIAction::kRunning);
        if (c.mInit != AIAction::kRunning)
        {
            continue;
        }
        EXPECT_EQ(collect->mObject, &pickup);
        EXPECT_EQ(step->Update(*rig.individual, AITimeSlice{1.2f, 0.2f}), AIAction::kRunning);
        // The test plays the body here: marking the goal done turns the next Update from running
        // to done. OnFinish is then called before the slot is expected to be empty.
        collect->SetDone(true);
        EXPECT_EQ(step->Update(*rig.individual, AITimeSlice{1.4f, 0.2f}), AIAction::kDone);
        step->OnFinish(*rig.individual, 1.4f);
        EXPECT_EQ(rig.Slot(3), nullptr);
    }
}

// A collect order names the object to fetch; picking reserves it and makes its middle the move target, and an object
// another individual holds fails the step and is not kept.
TEST(AISpecialObjectSteps, PickingACollectableReservesIt)
{
    for (const bool taken : {false, true})
    {
        SCOPED_TRACE(taken ? "taken" : "free");
        StepRig rig;
        Collectable pickup(Vector3(1.0f, 4.0f, 0.0f), true, false);
        if (taken)
        {
            pickup.HoldFor(rig.other.Get());
        }
        rig.Order(AICommand::kCollectObject, &pickup);
        Counted<AIActionPickCollectableObject> step(new AIActionPickCollectableObject());
        EXPECT_EQ(step->Init(*rig.individual, 1.0f), taken ? AIAction::kFailed : AIAction::kDone);
        EXPECT_EQ(rig.individual->GetSpecialObject(), taken ? nullptr : &pickup);
        // A failed pick leaves the reservation with its first holder; it does not take the object
        // over.
        EXPECT_EQ(pickup.Holder(), taken ? rig.other.Get() : rig.Self());
        if (!taken)
        {
            EXPECT_EQ(rig.individual->GetMoveTargetPosition(), Vector3(1.0f, 4.0f, 0.0f));
            EXPECT_EQ(rig.individual->GetMoveTargetWaypoint(), 7);
        }
    }
    // A new individual without any order: there is no object to pick, so Init fails.
    StepRig rig;
    Counted<AIActionPickCollectableObject> step(new AIActionPickCollectableObject());
    EXPECT_EQ(step->Init(*rig.individual, 1.0f), AIAction::kFailed);
    // An order naming an object of another kind is reported and fails.
    SystemReportCapture reports;
    // The capture has to exist before Init runs, or the report would be missed. The step that has
    // just failed is used again, so Init must also work on a step that failed before.
    Ordered lever;
    rig.Order(AICommand::kCollectObject, &lever);
    EXPECT_EQ(step->Init(*rig.individual, 1.0f), AIAction::kFailed);
    EXPECT_TRUE(SystemReportCapture::Contains("names no collectable object"));
}

// The ordered object of the order: reserved and taken with its use point, unless another holds it.
TEST(AISpecialObjectSteps, PickingTheOrderedObject)
{
    struct Case
    {
        const char* mName;
        int32_t mOrder;
        bool mTaken;
        int32_t mResult;
    };
    // The last two failures differ in what they leave behind: an order of another type fails
    // without a report, while the right order naming a gun fails with one.
    const Case cases[] = {
        {"free", AICommand::kUseOrderedObject, false, AIAction::kDone},
        {"another holds it", AICommand::kUseOrderedObject, true, AIAction::kFailed},
        {"no such order", AICommand::kUseIdleObject, false, AIAction::kFailed},
        {"an object of another kind", AICommand::kUseOrderedObject, false, AIAction::kFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        StepRig rig;
        SystemReportCapture reports;
        Ordered lever;
        Gun gun;
        // The case is recognised by its name, so the text here and in the table must change
        // together. Going through std::string compares the characters, not the pointers.
        const bool otherKind = std::string(c.mName) == "an object of another kind";
        lever.mHolder = c.mTaken ? rig.other.Get() : nullptr;
        // The cast gives both branches the type CoreObject*; the conditional could not find a
        // common type for Gun* and Ordered* by itself.
        rig.Order(c.mOrder, otherKind ? static_cast<CoreObject*>(&gun) : &lever);
        Counted<AIActionPickOrderedObject> step(new AIActionPickOrderedObject());
        EXPECT_EQ(step->Init(*rig.individual, 1.0f), c.mResult);
        EXPECT_EQ(SystemReportCapture::Contains("names no ordered object"), otherKind);
        const bool done = c.mResult == AIAction::kDone;
        EXPECT_EQ(rig.individual->GetSpecialObject() == &lever, done);
        // A failed pick must not leave the lever reserved for the individual, not even where it
        // was free, as under the wrong type of order.
        EXPECT_EQ(lever.mHolder == rig.Self(), done);
        if (done)
        {
            EXPECT_EQ(rig.individual->GetMoveTargetPosition(), Vector3(0.0f, 0.0f, 1.0f));
            EXPECT_EQ(rig.individual->GetMoveTargetWaypoint(), 5);
        }
    }
}

// Mounting: refused outside the box or without the claim; then the mount goal until the gun reports manned.
// Leaving: at once without an object or on a vacant one; else the unmount goal until the gun is free, then the claim
// goes.
TEST(AISpecialObjectSteps, MountingAndLeaving)
{
    {
        StepRig rig;
        Gun gun;
        rig.individual->SetSpecialObject(&gun, String("seat"), 0);
        AIActionMountSpecialObject mount;
        EXPECT_EQ(mount.Init(*rig.individual, 0.0f), AIAction::kFailed);
        // The Init before this had no claim to go on and failed. With the claim, the corner (1, 1,
        // 1) is near enough, so the faces belong to the box.
        gun.mHolder = rig.Self();
        rig.self.mPosition = Vector3(1.0f, 1.0f, 1.0f);
        EXPECT_EQ(mount.Init(*rig.individual, 0.0f), AIAction::kRunning);
        EXPECT_EQ(mount.Update(*rig.individual, AITimeSlice{0.2f, 0.2f}), AIAction::kRunning);
        auto* goal = rig.individual->GetBody().FindGoal<AIBodyGoalMountObject>();
        EXPECT_EQ(rig.Slot(3), goal);
        EXPECT_EQ(goal->mObject, &gun);
        EXPECT_STREQ(goal->mMountName.GetText(), "seat");
        EXPECT_EQ(mount.Update(*rig.individual, AITimeSlice{0.4f, 0.2f}), AIAction::kRunning);
        // The step watches the gun, not the goal: state 2 ends it although nobody marked the goal
        // done.
        gun.mState = 2;
        EXPECT_EQ(mount.Update(*rig.individual, AITimeSlice{0.6f, 0.2f}), AIAction::kDone);
        // One centimetre beyond x = 1, which was accepted above.
        rig.self.mPosition = Vector3(1.01f, 0.0f, 0.0f);
        EXPECT_EQ(mount.Init(*rig.individual, 0.0f), AIAction::kFailed);
    }
    {
        StepRig rig;
        AIActionUnmountSpecialObject leave;
        // Having nothing to leave counts as done, not as failed.
        EXPECT_EQ(leave.Init(*rig.individual, 0.0f), AIAction::kDone);
        Gun gun;
        gun.mHolder = rig.Self();
        gun.mState = 2;
        rig.individual->SetSpecialObject(&gun, String(), 0);
        EXPECT_EQ(leave.Init(*rig.individual, 0.0f), AIAction::kRunning);
        EXPECT_EQ(leave.Update(*rig.individual, AITimeSlice{0.2f, 0.2f}), AIAction::kRunning);
        EXPECT_EQ(rig.Slot(3), rig.individual->GetBody().FindGoal<AIBodyGoalUnmountObject>());
        // The claim is kept while the gun is still manned. The Update that sees state 0 gives up
        // the claim and forgets the object by itself; OnFinish is not called here.
        gun.mState = 0;
        EXPECT_EQ(leave.Update(*rig.individual, AITimeSlice{0.4f, 0.2f}), AIAction::kDone);
        EXPECT_EQ(gun.mHolder, nullptr);
        EXPECT_EQ(rig.individual->GetSpecialObject(), nullptr);
    }
    {
        StepRig rig;
        Gun gun;
        // The individual remembers a gun that another one holds. Leaving drops the memory but must
        // not release the other's claim.
        gun.mHolder = rig.other.Get();
        rig.individual->SetSpecialObject(&gun, String(), 0);
        AIActionUnmountSpecialObject leave;
        EXPECT_EQ(leave.Init(*rig.individual, 0.0f), AIAction::kDone);
        EXPECT_EQ(gun.mHolder, rig.other.Get());
        EXPECT_EQ(rig.individual->GetSpecialObject(), nullptr);
    }
}

// The ordered use posts the use goal with the object and ends when the body reports the use complete.
TEST(AISpecialObjectSteps, UsingTheOrderedObject)
{
    StepRig rig;
    AIActionUseOrderedObject use;
    EXPECT_EQ(use.Init(*rig.individual, 0.0f), AIAction::kFailed);
    Ordered lever;
    // No holder is set for the lever, and Init still runs; mounting, in contrast, is refused
    // without the claim.
    rig.individual->SetSpecialObject(&lever, String(), 0);
    EXPECT_EQ(use.Init(*rig.individual, 0.0f), AIAction::kRunning);
    auto* goal = rig.individual->GetBody().FindGoal<AIBodyGoalUseOrderedObject>();
    EXPECT_EQ(rig.Slot(3), goal);
    EXPECT_EQ(goal->mObject, &lever);
    EXPECT_EQ(use.Update(*rig.individual, AITimeSlice{0.2f, 0.2f}), AIAction::kRunning);
    // Unlike mounting, this step ends by the goal's done mark and not by a state of the object.
    goal->SetDone(true);
    EXPECT_EQ(use.Update(*rig.individual, AITimeSlice{0.4f, 0.2f}), AIAction::kDone);
}

/*
 * Builds plan steps by name and drives each through its life without a plan runner: Init, then
 * Update on a clock advancing 0.2 s at a time, then the hook that matches the last status. A fresh
 * rig is made for each combination of step, calm or fight, and update limit, so body goals left in
 * one run's slots cannot show up in the next. The slots are read only after the hook, because a
 * step that is still running may hold goals there.
 */
#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIActionClassList.h"
#include "core/object/ClassRegistry.h"
#include "tests/ai/agents/actions/StepTestRig.h"

#include <gtest/gtest.h>

using action_test::Thing;
using action_test::Things;
using step_test::CurrentManager;
using step_test::StepRig;

namespace
{

// Stands in where object creation requires a callback; it does nothing with the new object.
class MakeOnly : public ObjectCreationCallback
{
public:
    MakeOnly() : ObjectCreationCallback(nullptr) {}
    void OnCreated(CoreObject*) override {}
};

} // namespace

// Every built step of the list, run in a calm world and in a fight until it ends (or is cut short, as a goal switch
// does), leaves the four slots of plan steps empty once the plan runner has called the hook its ending calls.
TEST(AIIndividualSteps, EveryStepLeavesSlotsThreeToSixEmpty)
{
    for (const AIActionClassEntry& entry : GetIndividualActionClasses())
    {
        // An entry without a descriptor counts as not built and is passed over; it is covered as
        // soon as it gets one.
        if (entry.mDescriptor == nullptr)
        {
            continue;
        }
        for (const bool fight : {false, true})
        {
            // From 1.0 s, three updates end at 1.6 s and sixty at 13 s: the short limit stops a
            // step in mid-run, the long one gives it 12 s to end by itself.
            for (const int32_t limit : {3, 60})
            {
                SCOPED_TRACE(testing::Message()
                             << entry.mName << (fight ? " in a fight" : " calm") << ", " << limit << " updates");
                CurrentManager current(0x12345678u);
                StepRig rig;
                // Neither full nor empty, so firing and reloading both remain possible.
                rig.rifle->mClip = 0.4f;
                rig.Ready();
                AICommand order;
                order.mType = AICommand::kPlayAnimation;
                order.mText = String("wave");
                rig.individual->QueueCommand(order);
                Thing enemy;
                enemy.mPosition = Vector3(0.0f, 12.0f, 0.0f);
                enemy.mAimPoints = {Vector3(0.0f, 12.0f, 1.2f)};
                if (fight)
                {
                    rig.SetAlertLevel(4);
                    rig.AddThreat(enemy, 1.0f);
                    rig.individual->SetCurrentTarget(Things::Ref(enemy));
                    rig.body->AimAt(enemy.mAimPoints[0]);
                }
                MakeOnly none;
                // Holds the reference for the whole run; the step below is a bare pointer to the
                // same object.
                Counted<CoreObject> made(ClassRegistry::CreateObjectByName(String(entry.mName), none));
                auto* step = RttiCast<AIAction>(made.Get());
                // A failed ASSERT leaves the whole test, so the entries after this one are not
                // run.
                ASSERT_NE(step, nullptr);
                float time = 1.0f;
                int32_t status = step->Init(*rig.individual, time);
                for (int32_t i = 0; i < limit && status == AIAction::kRunning; ++i)
                {
                    time += 0.2f;
                    status = step->Update(*rig.individual, AITimeSlice{time, 0.2f});
                }
                // A step still running at the limit is aborted just like a failed one, while
                // kRestart gets neither hook and must have emptied its slots itself.
                if (status == AIAction::kDone)
                {
                    step->OnFinish(*rig.individual, time);
                }
                else if (status != AIAction::kRestart)
                {
                    step->OnAbort(*rig.individual, time);
                }
                for (int32_t slot = 3; slot <= 6; ++slot)
                {
                    EXPECT_EQ(rig.Slot(slot), nullptr) << "slot " << slot << ", status " << status;
                }
            }
        }
    }
}

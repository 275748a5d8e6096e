/*
 * Checks what a particle event function does with empty entries in its receiver list and with no
 * receivers at all. The receivers and input triggers are set first and Init is sent afterwards,
 * since that is the order the function expects.
 */
#include "weapons/triggers/ParticleEventFunction.h"

#include "effects/particles/ParticleSystemInstance.h"
#include "tests/weapons/triggers/TriggerFixture.h"

namespace
{

using ParticleEventFunctionTest = TriggerFixture;

TEST_F(ParticleEventFunctionTest, NullReceiversAreReplacedByTheLastAtInit)
{
    ParticleSystemInstance* a = Make<ParticleSystemInstance>("A");
    ParticleSystemInstance* b = Make<ParticleSystemInstance>("B");
    ParticleSystemInstance* c = Make<ParticleSystemInstance>("C");
    ParticleEventFunction* function = Make<ParticleEventFunction>("P");
    Array<ParticleSystemInstance*> receivers;
    receivers.Add(a);
    receivers.Add(nullptr);
    receivers.Add(b);
    receivers.Add(c);
    function->SetReceivers(receivers);
    Init(function);
    ASSERT_EQ(function->GetReceivers().GetCount(), 3);
    EXPECT_EQ(function->GetReceivers()[0].Get(), a);
    // The last entry fills the hole: A, null, B, C becomes A, C, B, so the order of the receivers
    // is not kept.
    EXPECT_EQ(function->GetReceivers()[1].Get(), c);
    EXPECT_EQ(function->GetReceivers()[2].Get(), b);
    EXPECT_EQ(function->mReceiverList.GetCount(), 3);
}

TEST_F(ParticleEventFunctionTest, FiringWithoutReceiversDoesNothing)
{
    InputTrigger* trigger = Make<InputTrigger>("T");
    Init(trigger);
    ParticleEventFunction* function = Make<ParticleEventFunction>("P");
    function->mInputTriggers.Add(trigger);
    Init(function);
    EXPECT_EQ(function->GetReceivers().GetCount(), 0);
    trigger->mInput = true;
    // The first update only reaches PreTrigger. The second fires, and the trigger must get through
    // that with an empty list.
    trigger->Update(0.02f);
    trigger->Update(0.02f);
    EXPECT_EQ(trigger->GetState(), Trigger::kTriggered);
}

} // namespace

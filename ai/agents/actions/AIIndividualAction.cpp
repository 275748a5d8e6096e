/*
 * Gives steps one shared clean-up: aborting and finishing both lead to ClearStepSlots, so a
 * derived step that overrides either one must still call it.
 */
#include "ai/agents/actions/AIIndividualAction.h"

#include "ai/agents/AIAgent.h"
#include "ai/bodies/AIBodyGoalContainer.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AIIndividualAction, AIAction) {}

void AIIndividualAction::OnAbort(AIAgent& agent, float time)
{
    (void)time;
    ClearStepSlots(agent);
}

void AIIndividualAction::OnFinish(AIAgent& agent, float time)
{
    (void)time;
    ClearStepSlots(agent);
}

void AIIndividualAction::ClearStepSlots(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    if (container == nullptr)
    {
        return;
    }
    // The bound is inclusive, and slots below the main one keep their goals.
    for (int32_t slot = kMainSlot; slot <= kLastStepSlot; ++slot)
    {
        container->ClearGoal(slot);
    }
}

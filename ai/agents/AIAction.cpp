/*
 * Supplies empty end hooks, so a step overrides just those it needs.
 */
#include "ai/agents/AIAction.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AIAction, CoreObject) {}

void AIAction::OnAbort(AIAgent& agent, float time)
{
    (void)agent;
    (void)time;
}

void AIAction::OnFinish(AIAgent& agent, float time)
{
    (void)agent;
    (void)time;
}

/*
 * Ties a move order to the individual's movement: Activate hands the marker's position on as the
 * move target, and OnPlanSucceeded reports the arrival and closes the order. Evaluate scales the
 * order's priority by the time since the last failure.
 */
#include "ai/agents/goals/AIGoalMoveToPosition.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/goals/AIGoalOrderCompletion.h"
#include "entity/services/AIMarker.h"

#include <algorithm>

DROVMARK_DEFINE_CLASS(AIGoalMoveToPosition, AIGoalCommandActivated) {}

void AIGoalMoveToPosition::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    // One second after a failure f is 0.2, or 0.3 if the last success is more than 3 s old; the
    // clamp stops it at 1.
    float f = (slice.mTime - mFailedTime) * 0.2f;
    if (slice.mTime - mSucceededTime > 3.0f)
    {
        f += 0.1f;
    }
    mPriority = EvaluateCommandPriority(agent) * std::clamp(f, 0.0f, 1.0f);
}

void AIGoalMoveToPosition::Activate(AIAgent& agent, float time)
{
    AIGoalCommandActivated::Activate(agent, time);
    const AICommand* order = GetFrontCommand(agent);
    if (order == nullptr || order->mObjectCount <= 0)
    {
        return;
    }
    // The order record keeps no region for a waypoint-based individual's area of operation: the marker serves both.
    if (auto* marker = order->mObjects[0] != nullptr ? RttiCast<AIMarker>(order->mObjects[0]) : nullptr)
    {
        SetIndividualMovePosition(agent, marker->GetWorldTransform().GetTranslation());
    }
}

void AIGoalMoveToPosition::OnPlanSucceeded(AIAgent& agent, float time)
{
    ReportInPosition(agent);
    // The report above goes out even if the order has changed meanwhile. The manager is told
    // before the completion, while the order is still the current one.
    if (AcceptsCurrentCommand(agent))
    {
        AIManager* manager = AIManager::Get();
        if (!IsIndividualInSquad(agent) && manager != nullptr)
        {
            manager->NotifyCommandComplete(&agent, this);
        }
        CompleteAcceptedCommand(*this, agent);
    }
    AIGoalCommandActivated::OnPlanSucceeded(agent, time);
}

int32_t AIGoalMoveToPosition::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kMoveTo || command.mType == AICommand::kMoveUp ? 1 : 0;
}

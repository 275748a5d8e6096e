/*
 * Gives goals their default behaviour and a shared priority scale. The activation and plan hooks
 * only record when the event happened, so a derived goal that overrides one must still call the
 * base version to keep that time current.
 */
#include "ai/agents/AIGoal.h"

#include <iterator>

DROVMARK_DEFINE_ABSTRACT_CLASS(AIGoal, CoreObject) {}

namespace
{

struct PriorityBand
{
    float mBase;
    float mWidth;
};

constexpr PriorityBand kBands[] = {
    {1.0f, 0.0f}, {0.95f, 0.05f}, {0.9f, 0.05f}, {0.8f, 0.1f},   {0.7f, 0.1f},  {0.6f, 0.05f}, {0.5f, 0.25f},
    {0.4f, 0.1f}, {0.2f, 0.2f},   {0.1f, 0.1f},  {0.05f, 0.05f}, {0.0f, 0.05f}, {-1.0f, 0.0f},
};

} // namespace

float AIGoal::GetPriorityBand(int32_t band, float position)
{
    if (band < 0 || band >= static_cast<int32_t>(std::size(kBands)))
    {
        return 0.0f;
    }
    // The 0.9 keeps position 1 short of the band's top: band 3 gives 0.8 + 1 x 0.1 x 0.9 = 0.89,
    // still under band 2's base of 0.9.
    return kBands[band].mBase + position * kBands[band].mWidth * 0.9f;
}

bool AIGoal::WantsReactivation()
{
    return false;
}

bool AIGoal::OnCommand(AICommand& command, AIAgent& agent)
{
    (void)command;
    (void)agent;
    return false;
}

void AIGoal::Activate(AIAgent& agent, float time)
{
    (void)agent;
    mActivatedTime = time;
}

void AIGoal::Deactivate(AIAgent& agent, float time)
{
    (void)agent;
    mDeactivatedTime = time;
}

void AIGoal::OnPlanSucceeded(AIAgent& agent, float time)
{
    (void)agent;
    mSucceededTime = time;
}

void AIGoal::OnPlanFailed(AIAgent& agent, float time)
{
    (void)agent;
    mFailedTime = time;
}

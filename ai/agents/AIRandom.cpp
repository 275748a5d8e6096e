/*
 * Turns one linear congruential state into several kinds of draw. Each draw goes through Step,
 * which reports to the hook, advances the state and hands back the old value for the draw to cut
 * its bits from.
 */
#include "ai/agents/AIRandom.h"

#include <bit>

namespace
{

AIRandom::DrawHook gDrawHook = nullptr;
void* gDrawHookContext = nullptr;

} // namespace

void AIRandom::SetDrawHook(DrawHook hook, void* context)
{
    gDrawHook = hook;
    gDrawHookContext = hook != nullptr ? context : nullptr;
}

uint32_t AIRandom::Step(const char* site)
{
    const uint32_t old = mState;
    if (gDrawHook != nullptr)
    {
        gDrawHook(gDrawHookContext, site, old);
    }
    mState = old * kMultiplier + kIncrement;
    return old;
}

float AIRandom::Float(const char* site)
{
    const uint32_t old = Step(site);
    // An old state of 0x80000000 gives the bits 0x3FC00000, which is 1.5, so the draw is 0.5.
    return std::bit_cast<float>((old >> 9) | 0x3F800000u) - 1.0f;
}

int32_t AIRandom::Below(const char* site, int32_t count)
{
    const uint32_t old = Step(site);
    return count > 0 ? static_cast<int32_t>((old >> 16) % static_cast<uint32_t>(count)) : 0;
}

uint32_t AIRandom::TopBit(const char* site)
{
    return Step(site) >> 31;
}

uint32_t AIRandom::Top8Mod10(const char* site)
{
    return (Step(site) >> 24) % 10u;
}

uint32_t AIRandom::Raw(const char* site)
{
    return Step(site);
}

#pragma once

#include "ai/bodies/AIFrameTime.h"
#include "core/object/FloatRange.h"

#include <cstdint>

class AIBodyGoalContainer;
class AIBodyZor;
struct AITurnOnSpot;
class AIBodyWeaponFacet;

// How the aim and look skills turn an error of heading and pitch into the control state's aim inputs, fractions of
// the body's maximum aim speeds: full speed at 45 degrees of error, at least the body's minimum aim speed, never more
// than closes the error within one step (so the aim does not overshoot), and no faster than the skill context allows
// (relaxed 0.3, cautious 0.5). A body that cannot aim (no positive speeds) gets no input.
struct AIAimRates
{
    float mHeading = 0.0f;
    float mPitch = 0.0f;
};

namespace AIAimRateMath
{

constexpr float kFullSpeedError = 0.7853982f;
constexpr float kRelaxedCap = 0.3f;
constexpr float kCautiousCap = 0.5f;

float ContextCap(int32_t context);
// A heading range limits when its ends differ and it does not cover the whole circle; a pitch range when its ends
// differ.
bool IsHeadingLimited(const FloatRange& range);
bool IsPitchLimited(const FloatRange& range);
// The absolute heading brought into a heading range relative to the body's heading, in [0, 2pi); unchanged when the
// range does not limit.
float ClampHeading(float heading, float bodyHeading, const FloatRange& range);
float ClampPitch(float pitch, const FloatRange& range);
// The inputs for the errors (each already in [-pi, pi]) with the speeds of the weapon facet.
AIAimRates RatesForError(float headingError, float pitchError, float cap, const AIBodyWeaponFacet& weapons, float step);

} // namespace AIAimRateMath

// The aim rates that bring the container's body's weapon to the absolute heading and pitch: the target clamped into
// the weapon's aim ranges, and, when the shorter way would cross the forbidden sector of a limited heading range, the
// turn made the long way round. Zero rates without a weapon facet.
AIAimRates ComputeAimRates(const AIFrameTime& frameTime, const AIBodyGoalContainer& container, float heading,
                           float pitch);

// The game body a container drives, null when it is none.
AIBodyZor* GameBodyOf(const AIBodyGoalContainer& container);
// The rates as the body's aim inputs, not absolute; an emplaced gun (exactly that class) that aims by turning takes
// the heading rate on its turn axis instead.
void WriteAimInputs(AIBodyZor& body, const AIAimRates& rates);

// What the on-the-spot aim and look skills score above their plain forms, for a goal they take at all.
constexpr int32_t kOnSpotBonus = 25;
inline int32_t AddOnSpotBonus(int32_t score)
{
    return score > 0 ? score + kOnSpotBonus : score;
}
// Asks the actor to turn on the spot to the heading when its weapon cannot reach it from where it stands, then follows
// the turn one frame.
void TurnOnSpotTowards(AITurnOnSpot& turn, AIBodyZor& body, float heading);

#pragma once

#include "ai/agents/actions/picks/AIActionPickPosition.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

// Cover in the area of operation, with the posture that keeps the individual out of its first threat's view. An
// individual that can neither see nor hear stays where it is, and so does one ordered to take cover lying or
// crouching.
class AIActionPickCoverPosition : public AIActionPickPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickCoverPosition)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

// The base of a squad's move-up order: cover at the fighting distance when threats are suspected, else a plain spot
// in the area of operation with the order's posture.
class AIActionPickBasePosition : public AIActionPickCoverPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickBasePosition)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

// Cover around a point along the way back to the rally waypoint.
class AIActionPickFallbackPosition : public AIActionPickCoverPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickFallbackPosition)

public:
    int32_t Init(AIAgent& agent, float time) override;

    float mFallbackDistance = 5.0f;
};

// Flees towards the flee marker of the order that its threats see least of, falling back 3 to 6 m along the way.
class AIActionPickFleePosition : public AIActionPickCoverPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickFleePosition)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

// Where to reload: any near spot while calm, cover otherwise; the own waypoint when nothing better is found.
class AIActionPickReloadPosition : public AIActionPickCoverPosition
{
    DROVMARK_DECLARE_CLASS(AIActionPickReloadPosition)

public:
    int32_t Init(AIAgent& agent, float time) override;
};

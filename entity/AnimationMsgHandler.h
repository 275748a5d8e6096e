#pragma once

#include "anim/statemachine/AnimationStateInterface.h"
#include "base/containers/RttiNode.h"

// The part through which the animation system talks to an animated entity (and to the first-person view): the
// animation-state interface, at the very start of the part, so that a handler and its interface share one address.
// An abstract type record without a class descriptor; the animated classes mix it in as a further base
// (DROVMARK_BASE(AnimationMsgHandler)) and answer the interface's operations.
class AnimationMsgHandler : public AnimationStateInterface
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AnimationMsgHandler)

public:
    AnimationMsgHandler() = default;
    AnimationMsgHandler(const AnimationMsgHandler&) = default;
    AnimationMsgHandler& operator=(const AnimationMsgHandler&) = default;
    ~AnimationMsgHandler() override;
};

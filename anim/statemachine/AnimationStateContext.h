#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

class AnimationStateInterface;
class CoreObject;

// What the animation events and the expression language see of one running track of an owner's animation state
// machine: the owner's interface, which receives the messages; the state manager, which sends them and whose name
// lists an expression's names bind to; and the machine's variables. The state machine's tracks implement it; an
// animation advanced without one moves but fires nothing. Main thread only.
class AnimationStateContext
{
public:
    AnimationStateContext() = default;
    AnimationStateContext(const AnimationStateContext&) = default;
    AnimationStateContext& operator=(const AnimationStateContext&) = default;
    virtual ~AnimationStateContext();

    // The owner's interface; null when the track has none, and then nothing is sent.
    virtual AnimationStateInterface* GetStateInterface() const = 0;
    // The state manager, sender of the machine's messages; null when the track has none.
    virtual CoreObject* GetStateManager() const = 0;
    // The manager's `Variable Names` (kept in strcmp order) and `Expression Names`; empty without a manager.
    virtual const Array<String>& GetVariableNames() const = 0;
    virtual const Array<String>& GetExpressionNames() const = 0;
    // The machine's value of variable index (one per variable name, in the same order); 0 for an index it lacks.
    virtual float GetVariable(int index) const = 0;
};

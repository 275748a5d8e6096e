/*
 * Keeps the context's defaulted destructor out of line, in one place.
 */
#include "anim/statemachine/AnimationStateContext.h"

AnimationStateContext::~AnimationStateContext() = default;

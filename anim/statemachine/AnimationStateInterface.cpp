/*
 * Defines the interface's type record and its out-of-line defaulted destructor.
 */
#include "anim/statemachine/AnimationStateInterface.h"

DROVMARK_DEFINE_TYPE_RECORD(AnimationStateInterface, true) {}

AnimationStateInterface::~AnimationStateInterface() = default;

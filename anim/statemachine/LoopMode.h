#pragma once

#include "base/containers/String.h"

#include <cstdint>

// How an animation's play position behaves at its ends: the `Loop Mode` of every animation resource and the mode its
// instances play in (AnimationInstance says what each does to the position). Stored as a 32-bit value; object files
// give the attribute as its text, which these two functions convert.
enum LoopMode : int32_t
{
    kLoopModeOff = 0,
    kLoopModeOn = 1,
    kLoopModeHold = 2,
    kLoopModePingPong = 3,
};

// "PingPong", "On" and "Hold", without regard to case; every other text is Off. Always succeeds.
[[nodiscard]] bool ParseLoopMode(const String& text, int32_t& value);
// "Off", "On", "Hold" or "PingPong"; a value without a name leaves the text as it was. Always succeeds.
bool PrintLoopMode(int32_t value, String& text);

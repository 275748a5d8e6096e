/*
 * Converts loop modes between their text in object files and their numeric values.
 */
#include "anim/statemachine/LoopMode.h"

namespace
{
// Indexed by the mode's value, so the order must follow the LoopMode enumerators: value 2 prints
// "Hold".
constexpr const char* kLoopModeNames[] = {"Off", "On", "Hold", "PingPong"};
} // namespace

bool ParseLoopMode(const String& text, int32_t& value)
{
    if (text.EqualsNoCase("PingPong"))
    {
        value = kLoopModePingPong;
    }
    else if (text.EqualsNoCase("On"))
    {
        value = kLoopModeOn;
    }
    else if (text.EqualsNoCase("Hold"))
    {
        value = kLoopModeHold;
    }
    else
    {
        value = kLoopModeOff;
    }
    return true;
}

bool PrintLoopMode(int32_t value, String& text)
{
    if (value >= kLoopModeOff && value <= kLoopModePingPong)
    {
        text = kLoopModeNames[value];
    }
    return true;
}

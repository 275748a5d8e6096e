/*
 * Holds the one TextState, constant-initialised so no start-up code runs for it.
 */
#include "render/text/TextState.h"

namespace
{
constinit TextState gTextState;
} // namespace

TextState& GetTextState()
{
    return gTextState;
}

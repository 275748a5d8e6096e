/*
 * Keeps the single ScreenState that GetScreenState hands out by reference.
 */
#include "render/screen/ScreenState.h"

namespace
{
ScreenState gScreenState;
} // namespace

ScreenState& GetScreenState()
{
    return gScreenState;
}

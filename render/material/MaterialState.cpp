/*
 * Hands out the shared state by reference, so changes persist between calls.
 */
#include "render/material/MaterialState.h"

namespace
{
MaterialState gMaterialState;
} // namespace

MaterialState& GetMaterialState()
{
    return gMaterialState;
}

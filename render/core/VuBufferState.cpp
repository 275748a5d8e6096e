/*
 * Manages the two buffer records in the renderer context: mCurrentVuBuffer, 0 or 1, selects the
 * current one, the other is the previous one, and Exchange swaps their roles without moving data.
 */
#include "render/core/VuBufferState.h"

#include "render/core/RendererContext.h"

void VuBufferState::Reset()
{
    mCoordinates = 0;
    mProjection = Matrix4x4::Identity;
    mState = 0;
}

VuBufferState& VuBufferState::Current()
{
    RendererContext& context = GetRendererContext();
    return context.mVuBuffers[context.mCurrentVuBuffer];
}

VuBufferState& VuBufferState::Previous()
{
    RendererContext& context = GetRendererContext();
    return context.mVuBuffers[1 - context.mCurrentVuBuffer];
}

void VuBufferState::Exchange()
{
    RendererContext& context = GetRendererContext();
    context.mCurrentVuBuffer = uint8_t(1 - context.mCurrentVuBuffer);
}

// Clears both records but leaves mCurrentVuBuffer as it is.
void VuBufferState::ResetBoth()
{
    GetRendererContext().mVuBuffers[0].Reset();
    GetRendererContext().mVuBuffers[1].Reset();
}

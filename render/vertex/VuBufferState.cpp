/*
 * Holds two static state records behind a current and a previous pointer; Exchange swaps only the
 * pointers, so a reference taken earlier keeps naming the same record, and ResetBoth leaves the
 * roles unchanged.
 */
#include "render/vertex/VuBufferState.h"

#include <utility>

namespace
{
VuBufferState gBuffers[2] = {{0, Matrix4x4::Identity, 0}, {0, Matrix4x4::Identity, 0}};
VuBufferState* gCurrent = &gBuffers[0];
VuBufferState* gPrevious = &gBuffers[1];
} // namespace

void VuBufferState::Reset()
{
    mCoordinates = 0;
    mProjection = Matrix4x4::Identity;
    mState = 0;
}

VuBufferState& VuBufferState::Current()
{
    return *gCurrent;
}

VuBufferState& VuBufferState::Previous()
{
    return *gPrevious;
}

void VuBufferState::Exchange()
{
    std::swap(gCurrent, gPrevious);
}

void VuBufferState::ResetBoth()
{
    gBuffers[0].Reset();
    gBuffers[1].Reset();
}

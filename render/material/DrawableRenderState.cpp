#include "render/material/DrawableRenderState.h"

const DrawableRenderState& DrawableRenderState::GetDefault()
{
    static constexpr DrawableRenderState kDefault;
    return kDefault;
}

bool DrawableRenderState::SetSortOrder(int32_t order)
{
    mFlags = (mFlags & ~kSortOrderMask) | ((static_cast<uint32_t>(order) << kSortOrderShift) & kSortOrderMask);
    return true;
}

bool DrawableRenderState::SetSortMode(int32_t mode)
{
    mFlags = (mFlags & ~kSortModeMask) | (static_cast<uint32_t>(mode) & kSortModeMask);
    return true;
}

bool DrawableRenderState::SetBit(uint32_t bit, bool on)
{
    mFlags = on ? (mFlags | bit) : (mFlags & ~bit);
    return true;
}

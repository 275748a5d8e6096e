#include "render/material/DrawableRenderState.h"

#include "base/containers/Array.h"

#include <algorithm>
#include <functional>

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

void DrawableRenderState::SetTextures(Texture* const* textures, int count, DrawableRenderState& state,
                                      TextureSizeFunction size)
{
    // Few entries (the layers of a few materials): a small copy on the stack for the common case.
    constexpr int kLocal = 16;
    Texture* local[kLocal];
    Array<Texture*> spill;
    Texture** list = local;
    if (count > kLocal)
    {
        spill.SetCount(count);
        list = spill.GetData();
    }
    count = std::max(count, 0);
    std::copy(textures, textures + count, list);

    // Repeats sit side by side once sorted by address; each is replaced by the last entry.
    std::sort(list, list + count, std::less<Texture*>());
    for (int i = count - 1; i > 0; --i)
    {
        if (list[i] == list[i - 1])
        {
            list[i] = list[count - 1];
            --count;
        }
    }
    std::sort(list, list + count,
              [size](Texture* a, Texture* b)
              {
                  uint32_t sizeA = size(a);
                  uint32_t sizeB = size(b);
                  return sizeA != sizeB ? sizeA > sizeB : std::greater<Texture*>()(a, b);
              });
    for (int slot = 0; slot < kTextureSlots; ++slot)
    {
        state.mTextures[slot] = slot < count ? list[slot] : nullptr;
    }
}

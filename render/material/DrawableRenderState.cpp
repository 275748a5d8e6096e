#include "render/material/DrawableRenderState.h"

#include "base/containers/Array.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"

#include <algorithm>

namespace
{
// The graphics memory the texture takes while resident: its texels (a third more with mip levels) and its palette.
uint32_t GraphicsMemorySize(const Texture* texture)
{
    return texture->GetPixelSize() + texture->GetPaletteSize();
}

// Appends the textures of the material's layers, in layer order.
void CollectTextures(const Material& material, Array<Texture*>& textures)
{
    for (const Material::Layer& layer : material.GetLayers())
    {
        if (layer.GetTexture() != nullptr)
        {
            textures.Add(layer.GetTexture());
        }
    }
}
} // namespace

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

    // Creation serials, not addresses, break ties of size: the slots, and with them the render queue's groups, must
    // not depend on where the allocator put the textures. Distinct textures never tie, so repeats end side by side.
    std::sort(list, list + count,
              [size](Texture* a, Texture* b)
              {
                  uint32_t sizeA = size(a);
                  uint32_t sizeB = size(b);
                  return sizeA != sizeB ? sizeA > sizeB : a->GetCreationSerial() > b->GetCreationSerial();
              });
    count = int(std::unique(list, list + count) - list);
    for (int slot = 0; slot < kTextureSlots; ++slot)
    {
        state.mTextures[slot] = slot < count ? list[slot] : nullptr;
    }
}

void DrawableRenderState::SetTextures(Texture* const* textures, int count, DrawableRenderState& state)
{
    SetTextures(textures, count, state, GraphicsMemorySize);
}

void DrawableRenderState::SetFromMaterial(Material* material, DrawableRenderState& state)
{
    Array<Texture*> textures;
    if (material != nullptr)
    {
        CollectTextures(*material, textures);
        material->UpdateLayerSummary();
        state.SetMaterialUnusable(material->mFirstLitLayer == Material::kNoLayer);
    }
    SetTextures(textures.GetData(), textures.GetCount(), state);
}

void DrawableRenderState::SetFromMaterials(Material* const* materials, int count, DrawableRenderState& state)
{
    Array<Texture*> textures;
    bool usable = false;
    for (int i = 0; i < count; ++i)
    {
        Material* material = materials[i];
        if (material == nullptr)
        {
            continue;
        }
        CollectTextures(*material, textures);
        // Once one material is found usable, the later ones keep their summaries as they are.
        if (!usable)
        {
            material->UpdateLayerSummary();
            usable = material->mFirstLitLayer != Material::kNoLayer;
        }
    }
    state.SetMaterialUnusable(!usable);
    SetTextures(textures.GetData(), textures.GetCount(), state);
}

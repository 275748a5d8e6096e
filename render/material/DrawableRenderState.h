#pragma once

#include <cstdint>

class Material;
class Texture;

// How a drawable takes part in drawing: its sort order and mode in the render queue, whether it is prelit, how it
// takes part in shadows, whether its material can be drawn at all, and up to four textures that must be resident when
// it draws (so that precaching can load them ahead). A plain record copied by value; drawables without a state of
// their own answer the process-wide default. The texture slots never own their textures. Main thread only.
struct DrawableRenderState
{
    // The fields of the flag word; bits 11-31 stay zero, and every setter keeps them as they are.
    static constexpr uint32_t kSortModeMask = 0x3;
    static constexpr uint32_t kSortOrderShift = 2;
    static constexpr uint32_t kSortOrderMask = 0xf << kSortOrderShift;
    static constexpr uint32_t kPrelit = 1u << 6;
    static constexpr uint32_t kCastDynamicShadows = 1u << 7;
    static constexpr uint32_t kCastStaticShadows = 1u << 8;
    static constexpr uint32_t kReceivesDynamicShadows = 1u << 9;
    // The material cannot be drawn, or there is none: the lighting gives the drawable no lights.
    static constexpr uint32_t kMaterialUnusable = 1u << 10;

    static constexpr int kTextureSlots = 4;
    static constexpr uint32_t kDefaultSortOrder = 7;

    // Sort modes of the render queue.
    static constexpr int32_t kSortOff = 0;
    static constexpr int32_t kSortFrontToBack = 1;
    static constexpr int32_t kSortBackToFront = 2;

    // Sort order 7, every other bit clear, no textures.
    static const DrawableRenderState& GetDefault();

    uint32_t GetSortOrder() const { return (mFlags & kSortOrderMask) >> kSortOrderShift; }
    uint32_t GetSortMode() const { return mFlags & kSortModeMask; }
    bool IsSet(uint32_t bit) const { return (mFlags & bit) != 0; }

    // Each changes its field in place and answers true (the attribute setters' form): the order and mode keep their
    // low 4 and 2 bits.
    bool SetSortOrder(int32_t order);
    bool SetSortMode(int32_t mode);
    bool SetPrelit(bool on) { return SetBit(kPrelit, on); }
    bool SetCastDynamicShadows(bool on) { return SetBit(kCastDynamicShadows, on); }
    bool SetCastStaticShadows(bool on) { return SetBit(kCastStaticShadows, on); }
    bool SetReceivesDynamicShadows(bool on) { return SetBit(kReceivesDynamicShadows, on); }
    bool SetMaterialUnusable(bool on) { return SetBit(kMaterialUnusable, on); }
    bool SetBit(uint32_t bit, bool on);

    // The texture slots from a list of textures (nulls are not expected; repeats are): at most four distinct ones,
    // the largest in graphics memory first, of two the same size the one made later (the higher creation serial)
    // first; null after them. The list itself is not changed.
    using TextureSizeFunction = uint32_t (*)(const Texture* texture);
    static void SetTextures(Texture* const* textures, int count, DrawableRenderState& state);
    static void SetTextures(Texture* const* textures, int count, DrawableRenderState& state, TextureSizeFunction size);
    // The slots from the textures of the material's layers, and the unusable bit set exactly when no layer has a mode
    // of 2 to 5; a null material empties the slots and leaves the bit.
    static void SetFromMaterial(Material* material, DrawableRenderState& state);
    // The slots from the textures of every material of the list; the unusable bit set when the list is empty or none
    // of its materials has a layer of mode 2 to 5.
    static void SetFromMaterials(Material* const* materials, int count, DrawableRenderState& state);

    uint32_t mFlags = kDefaultSortOrder << kSortOrderShift;
    Texture* mTextures[kTextureSlots] = {};
};

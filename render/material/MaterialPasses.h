#pragma once

#include "render/core/HwLayer.h"

#include <cstdint>

// The projected material passes: one primitive drawn with every active layer of a material, then one pass per
// projector slot of the drawable's lighting record, then, when fog asks for it, one closing pass, all as one composed
// vector-unit program. The programs are cached per material under a 64-bit key (MaterialProgramKey); the textures of
// all passes are made resident before the primitive is sent. The operations are members of Material
// (render/material/Material.h); this header holds what they share with their callers. Main thread only.

// The frame's projectors as the lighting manager keeps them: a projector slot of a lighting record is an index into
// this table. Each entry is the hardware layer of one projector (its blend state, projection and texture). The
// lighting subsystem owns the projectors and fills the table each frame; the passes only read it.
struct ProjectorTable
{
    int32_t mCount = 0;
    const HwLayer* const* mLayers = nullptr;

    // The projector's layer, or null for an index at or beyond the count.
    const HwLayer* Find(uint8_t slot) const { return slot < mCount ? mLayers[slot] : nullptr; }
};

// The key of a composed material program.
namespace MaterialProgramKey
{
// Bits 16-31: the flags.
constexpr uint64_t kFlagsShift = 16;
constexpr uint32_t kDynamicLights = 0x10;
constexpr uint32_t kNeedsClipping = 0x20;
constexpr uint32_t kClosingPass = 0x40;
constexpr uint32_t kVertexColour = 0x100;
// Bits 32-39: which projector slots composed a pass (bits 32-35) and which of those tested back faces (36-39). The
// projector passes change the program, so two draws that differ in them must not share one.
constexpr uint64_t kProjectorSlotsShift = 32;
constexpr uint64_t kProjectorBackTestShift = 36;

constexpr uint64_t Make(uint32_t layerMask, int32_t primitiveType, uint32_t flags, uint32_t projectorSlots,
                        uint32_t projectorBackTests)
{
    return uint64_t(layerMask & 0xffffu) | uint64_t((uint32_t(primitiveType + 2) | flags) & 0xffffu) << kFlagsShift |
           uint64_t(projectorSlots & 0xfu) << kProjectorSlotsShift |
           uint64_t(projectorBackTests & 0xfu) << kProjectorBackTestShift;
}
} // namespace MaterialProgramKey

// The program kind (the init kind of the program builder) and the pass kind (the module selection's selector) of a
// primitive type.
struct MaterialPassKinds
{
    uint32_t mProgramKind;
    int mPassKind;
};
MaterialPassKinds GetMaterialPassKinds(int32_t primitiveType);
// Line passes (the line-strip and line-list selectors) get no projector passes.
constexpr bool IsLinePassKind(int passKind)
{
    return passKind == 3 || passKind == 4;
}

// The texture coordinate source of a projector that also tests back faces.
constexpr int32_t kProjectionBackTestSource = 17;

struct Box;
class Material;
class MaterialPrimitiveInfo;
struct LightingRecord;

// Material::DrawPrimitive in the form of the material's layered-draw hook (Material::SetLayeredDraw), which passes the
// frame's projectors untyped: they are a ProjectorTable, or null for none.
int DrawMaterialPasses(Material& material, const MaterialPrimitiveInfo& primitive, const Box& bounds,
                       const void* projectors, const LightingRecord* lights);

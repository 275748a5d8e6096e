#pragma once

#include "base/containers/Array.h"
#include "render/core/LightingRecord.h"
#include "render/core/ModuleRef.h"
#include "render/core/TextureBinding.h"

#include <cstdint>

struct Box;
class Material;
class HwLayer;
struct ComposedProgram;
struct DisplayListBuilder;
struct DrawRecord;
struct LightingRecord;
struct ProjectorTable;

// What the console mesh draws (static and skinned) share before their packets: the display-list room check, the
// record's transform, clip flags and scissor, the object lights, the layers to draw, the material's program cache
// and the batch's textures, program residency and parameter quadwords. The packets themselves differ per mesh kind.
// Main thread only.

// Below this much room in the frame's display list a draw sends nothing.
constexpr uint32_t kConsoleDrawListReserve = 0xC800;
constexpr uint32_t kConsoleClipPlaneFlags = 0x3F3F;

// The frame's display-list builder when it has more than the reserve left, else null.
DisplayListBuilder* GetConsoleDrawBuilder();
// The record's world matrix, clip flags and scissor (the viewport when the record's rectangle is empty).
void SetConsoleDrawTransform(const DrawRecord& record);
// The object lights of a lit mesh; whether lights are on (directional lights asked for and the renderer has some).
// An unlit mesh sets nothing and has lights off.
bool SetConsoleDrawLights(const DrawRecord& record, const LightingRecord& lights, bool lit, bool directionalLights,
                          bool materialLightColors);
// The renderer's fog is on and not suppressed.
bool IsConsoleDrawFogOn();
// The record's lighting record, or one with no lights and no projectors.
const LightingRecord& GetConsoleDrawLights(const DrawRecord& record);
// The material's layers to draw for the bounds: the enabled layers when none fades, else the fading choice.
uint32_t GetConsoleDrawLayerMask(const Material& material, const Box& bounds);
// Every layer of the material.
uint32_t GetConsoleDrawAllLayers(const Material& material);

// The program key's flag bits (bits 16-31 of the 64-bit key; the layer mask is bits 0-15, the projector byte bits
// 32-39).
namespace ConsoleProgramKey
{
constexpr uint32_t kSkinned = 0x01;
constexpr uint32_t kDirectionalLights = 0x10;
constexpr uint32_t kClipping = 0x20;
constexpr uint32_t kFog = 0x40;
constexpr uint32_t kInstanced = 0x80;
constexpr uint32_t kBatchExtra = 0x100;
constexpr int kFlagsShift = 16;
constexpr int kProjectorShift = 32;
// A projector slot whose projector also tests back faces sets bit kProjectorKindShift + slot of the projector byte.
constexpr int kProjectorKindShift = 4;

constexpr uint64_t Make(uint32_t layerMask, uint32_t flags, uint32_t projectorByte)
{
    return uint64_t(layerMask & 0xFFFFu) | uint64_t(flags & 0xFFFFu) << kFlagsShift |
           uint64_t(projectorByte & 0xFFu) << kProjectorShift;
}
} // namespace ConsoleProgramKey

// The projectors of a draw's lighting record: per used slot its layer (null when the slot names no projector of the
// frame) and its quadword for the projector pass ({-1, -1, 2, clip request}: the request asks for every plane of the
// projector when its layer clips to its frustum); the key's projector byte (the used slot count, and bit 4 + slot for
// each projector that also tests back faces) and the requests ORed together.
struct ConsoleProjectors
{
    const HwLayer* mLayers[LightingRecord::kSlotCount] = {};
    ParameterQword mQwords[LightingRecord::kSlotCount] = {};
    int mCount = 0;
    uint32_t mKeyByte = 0;
    uint32_t mClipRequests = 0;
};
// Scans the record's projector slots up to the first empty one against the frame's projectors (null: none, and no
// slot is used).
ConsoleProjectors ScanConsoleProjectors(const LightingRecord& lights, const ProjectorTable* table);

// The module selectors the console meshes compose their programs with.
constexpr int kConsoleStaticMeshSelector = 1;
constexpr int kConsoleSkinnedMeshSelector = 2;
// The draw mode the console mesh programs are built for.
constexpr uint32_t kConsoleMeshDrawMode = 4;

// The program of the key from the material's program cache (its last use stamped), or composed for the selector,
// built and entered in the cache. An instanced key also composes the part the program's third entry runs. Null,
// reported by the program cache, when the program cannot be built.
ComposedProgram* FindConsoleMeshProgram(Material& material, uint64_t key, int selector, const LightingRecord& lights,
                                        const ProjectorTable* projectors);

// A batch's program made ready: textures resident, the program resident and its parameter quadwords written.
struct ConsoleBatchProgram
{
    static constexpr uint32_t kParameterCapacity = 42;
    ParameterQword mParameters[kParameterCapacity];
    uint32_t mParameterQwords = 0;
    // MSCAL with the program's resident address.
    uint32_t mProgramStart = 0;
    // The texture words, one per layer and then one per projector slot.
    Array<DrawPair> mTextures;
};
// False when a texture is not ready, the program cannot be made resident or its parameters do not fit: the batch is
// skipped.
[[nodiscard]] bool PrepareConsoleBatch(Material& material, uint32_t mask, ComposedProgram& program,
                                       const LightingRecord& lights, const ProjectorTable* projectors,
                                       ConsoleBatchProgram& out);

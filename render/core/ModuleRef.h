#pragma once

#include "base/containers/Array.h"
#include "render/core/VuModuleId.h"

#include <bit>
#include <cstdint>

// The vocabulary that the module composers, the microprogram cache and the primitive batches share: a module
// reference (a module of a composed program, with the vertex components it reads and the parameters it takes) and
// the parameter kinds that say how a draw fills a program's parameter area. Plain records; main thread only.

// One 128-bit parameter, as it goes to VU1 data memory.
struct alignas(16) ParameterQword
{
    uint32_t mWords[4];

    // Four floats, by their bits.
    static constexpr ParameterQword FromFloats(float x, float y, float z, float w)
    {
        return {{std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(z),
                 std::bit_cast<uint32_t>(w)}};
    }
};

constexpr uint32_t kModuleRefMaxComponents = 7;
constexpr uint32_t kModuleRefMaxParameters = 8;
// The link of a reference while a program is built: a plain copy, the first copy of a shared module, or (>= 0) the
// reference whose copy is called.
constexpr int16_t kModuleLinkPlain = -2;
constexpr int16_t kModuleLinkShared = -1;

// Parameter kinds: how ComposedProgram::WriteParameters fills a reference's share of the parameter area. A kind word
// is kind | record index << 16 | template quadwords << 24; a list of them ends with kParameterKindEnd.
constexpr uint8_t kParameterKindNone = 0;
constexpr uint8_t kParameterKindCopy = 1;             // the templates as they are
constexpr uint8_t kParameterKindAngular = 2;          // angular texture mapping, two quadwords
constexpr uint8_t kParameterKindReflection = 3;       // reflection from world-view, two quadwords
constexpr uint8_t kParameterKindTextureTransform = 4; // the layer's coordinate transform, two quadwords
constexpr uint8_t kParameterKindProjection = 5;       // the layer's texture matrix times world, four quadwords
constexpr uint8_t kParameterKindProjectorMarks = 6;   // static-mesh projector quadwords
constexpr uint8_t kParameterKindBacktestAlpha = 7;    // static-mesh projector back-test
constexpr uint8_t kParameterKindDirection = 8;        // a template direction turned by world
constexpr uint8_t kParameterKindFadeRange = 9;        // one quadword
constexpr uint8_t kParameterKindDoubleFadeRange = 10; // one quadword
constexpr uint8_t kParameterKindFogColour = 11;       // one quadword
constexpr uint8_t kParameterKindRenderState = 12;     // three quadwords
constexpr uint8_t kParameterKindDrawUntextured = 13;
constexpr uint8_t kParameterKindDrawTextured = 14;
constexpr uint8_t kParameterKindEnd = 15;

constexpr uint32_t kParameterKindMask = 0xFFFF;
constexpr uint32_t kParameterRecordShift = 16;
constexpr uint32_t kParameterRecordMask = 0xFF;
constexpr uint32_t kParameterTemplateShift = 24;

// One module of a module list: the components it reads, the module, its argument, its parameters.
struct alignas(16) ModuleRef
{
    uint8_t mComponents[kModuleRefMaxComponents];
    uint8_t mComponentCount;
    uint8_t mModule;
    uint8_t mArgument;
    uint8_t mParameterKind;
    uint8_t mParameterCount;
    uint8_t mReserved[4];
    ParameterQword mParameters[kModuleRefMaxParameters];
    int16_t mLink;

    // Clears the reference and names the module and its argument.
    static void Init(ModuleRef& reference, VuModuleId module, uint8_t argument);
    static ModuleRef Make(VuModuleId module, uint8_t argument = 0);
    // The header and the parameter quadwords in use.
    static void CopyTo(ModuleRef& destination, const ModuleRef& reference);
    // Appends each component of the source that the destination does not read yet (as many as fit).
    static void MergeComponents(ModuleRef& destination, const ModuleRef& source);
    // The source's kind (when it has one) and its parameter quadwords after the destination's (as many as fit; the
    // rest are reported and left out).
    static void AppendParameters(ModuleRef& destination, const ModuleRef& source);
    // Appends one component the reference reads (ignored when full).
    void AddComponent(uint8_t component);

    VuModuleId GetModule() const { return static_cast<VuModuleId>(mModule); }
};
static_assert(sizeof(ModuleRef) == 160, "a module reference is ten quadwords");

using ModuleList = Array<ModuleRef>;

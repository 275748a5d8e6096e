#pragma once

#include <cstdint>

// The VU1 code modules that microprograms are composed of, by id: the id is the module's index in the module table
// and the number its routine is reached by.
enum class VuModuleId : uint8_t
{
    Init = 0,
    InitDirect = 1,
    InitSkinned = 2,
    InitStatic = 3,
    InitLegacyLineStrip = 4,
    InitLegacyLineList = 5,
    InitLegacyTriangleStrip = 6,
    InitLegacyTriangleList = 7,
    InitLegacyQuadList = 8,
    InitProjectors = 9,
    InitMulti3Plus = 10,
    TransStatic = 11,
    CullMarkTristrip = 12,
    CullMarkLine = 13,
    CullMarkProjector = 14,
    CullMarkProjectorClear = 15,
    ClipMarkTristrip = 16,
    ClipMarkLine = 17,
    ClipMarkProjector = 18,
    ClipTristrip = 19,
    ClipLine = 20,
    CopyXyzw = 21,
    CopyStq = 22,
    CopyAlpha = 23,
    CopyRgb = 24,
    CopyRgba = 25,
    CopyCulling = 26,
    CopyFogging = 27,
    Stq0 = 28,
    Stq1 = 29,
    Stq2 = 30,
    Stq3 = 31,
    Stq0Deformation = 32,
    Stq1Deformation = 33,
    Stq2Deformation = 34,
    Stq3Deformation = 35,
    Stq0NonPerspective = 36,
    StqEnvy = 37,
    StqReflection = 38,
    StqAngular1D = 39,
    StqDirectional1D = 40,
    StqProjection = 41,
    StqProjectionBacktestAlpha = 42,
    AlphaNone = 43,
    AlphaFixed = 44,
    AlphaVtxColor = 45,
    AlphaAngular1D = 46,
    AlphaIntensity = 47,
    AlphaVtxAlpha0 = 48,
    AlphaVtxAlpha1 = 49,
    AlphaVtxAlpha2 = 50,
    AlphaVtxAlpha3 = 51,
    AlphaDiv2 = 52,
    AlphaMul2 = 53,
    AlphaModulate = 54,
    AlphaFadeRange = 55,
    AlphaFog = 56,
    LightUnlit = 57,
    LightPrelit = 58,
    LightFastOmniPrelit = 59,
    LightCubic = 60,
    LightCubicDs = 61,
    LightCubicDiffuse = 62,
    LightCubicDiffuseDs = 63,
    LightWithSingleColor = 64,
    LightJustSingleColor = 65,
    LightShadow = 66,
    RgbXAlpha = 67,
    CullCw = 68,
    CullCcw = 69,
    CullFlip = 70,
    CullClear = 71,
    FogDepthBased = 72,
    FogRangeBased = 73,
    FogLayerDepthBased = 74,
    FogLayerRangeBased = 75,
    RenderState = 76,
    Draw = 77,
    DirectKickToGs = 78,
    CombineInitLegacyTriangleStripLightPrelit = 79,
    CombineInitStaticStq0 = 80,
    CombineInitStaticStq2 = 81,
    CombineCopyXyzwStq1 = 82,
    CombineCopyXyzwStqReflection = 83,
    CombineCopyXyzwCopyStq = 84,
    CombineCopyRgbAlphaNone = 85,
    CombineCopyRgbAlphaIntensity = 86,
    CombineAlphaNoneAlphaDiv2 = 87,
    CombineAlphaNoneAlphaMul2AlphaFadeRangeRgbXAlpha = 88,
    CombineLightUnlitAlphaDiv2 = 89,
    CombineLightPrelitAlphaDiv2 = 90,
    CombineLightPrelitAlphaNoneAlphaDiv2 = 91,
    CombineLightCubicAlphaDiv2 = 92,
};

constexpr uint32_t kVuModuleCount = 93;

// The host-call numbers of the module routines: the module id above this base, so that the host path's own routines
// (below it) never collide with them. Entry points that are not a module's start (the second entry of
// INIT_PROJECTORS, the third of INIT_MULTI3PLUS, the screen-effect program) take numbers after the modules.
constexpr uint32_t kVuModuleHostCallBase = 0x100;
constexpr uint32_t kVuHostCallInitProjectorsSecondEntry = kVuModuleHostCallBase + kVuModuleCount;
constexpr uint32_t kVuHostCallScreenEffect = kVuModuleHostCallBase + kVuModuleCount + 1;

constexpr uint32_t VuModuleHostCall(VuModuleId id)
{
    return kVuModuleHostCallBase + static_cast<uint32_t>(id);
}

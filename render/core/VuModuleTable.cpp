/*
 * Holds the constant table of VU1 code modules and answers lookups in it by id. The arrays of
 * module ids come first because the table's rows point at them: a combined module carries the
 * sequence it stands in for, while a plain one carries null and a count of 0. A module id is the
 * index of its row, so the rows must stay in the order of the ids. GetVuModuleInfo asserts through
 * IsVuModule that the id lies in the table and then indexes it. Nothing here changes at run time,
 * so neither function needs a set-up call.
 */
#include "render/core/VuModuleTable.h"

#include "base/system/Assert.h"

#include <iterator>

namespace
{
// The sequences that combined modules replace.
constexpr VuModuleId kCopyRgbaReplaces[] = {VuModuleId::CopyRgb, VuModuleId::CopyAlpha};
// Each of these arrays is constant with static storage, so the pointer a row keeps to it stays
// valid for the whole run. Here the two plain modules take 27 + 15 = 42 instructions and the
// combined one 30, a saving of 12.
constexpr VuModuleId kCombineInitLegacyTriangleStripLightPrelitReplaces[] = {VuModuleId::InitLegacyTriangleStrip,
                                                                             VuModuleId::LightPrelit};
// The pair takes 37 + 23 = 60 instructions apart and 42 combined. Its row is a resident candidate,
// and the positions noted beside such rows follow from the sizes: the previous resident position
// plus that row's size plus 2. INIT at 0 with 13 instructions puts the next at 15, whose 34 put
// the one after at 51. A changed size or candidate flag therefore shifts the noted position of the
// resident rows after it.
constexpr VuModuleId kCombineInitStaticStq0Replaces[] = {VuModuleId::InitStatic, VuModuleId::Stq0};
// Differs from the sequence above only in its second module and is not a resident candidate, so
// its row notes no position. Combined it takes 44 instructions in place of 37 + 25 = 62.
constexpr VuModuleId kCombineInitStaticStq2Replaces[] = {VuModuleId::InitStatic, VuModuleId::Stq2};
// Takes 35 instructions against 21 + 32 = 53. The next two sequences also begin with CopyXyzw, so
// only the second id tells the three apart.
constexpr VuModuleId kCombineCopyXyzwStq1Replaces[] = {VuModuleId::CopyXyzw, VuModuleId::Stq1};
// The combined module has 44 instructions, as many as STQ_REFLECTION alone, so the 21 of COPY_XYZW
// are saved in full.
constexpr VuModuleId kCombineCopyXyzwStqReflectionReplaces[] = {VuModuleId::CopyXyzw, VuModuleId::StqReflection};
// At 21 instructions this is no longer than COPY_XYZW alone; the 13 of COPY_STQ are saved.
constexpr VuModuleId kCombineCopyXyzwCopyStqReplaces[] = {VuModuleId::CopyXyzw, VuModuleId::CopyStq};
// Takes 15 instructions against 13 + 10 = 23. CopyRgb also opens the CopyRgba sequence and the one
// below, so the first id alone does not identify a sequence.
constexpr VuModuleId kCombineCopyRgbAlphaNoneReplaces[] = {VuModuleId::CopyRgb, VuModuleId::AlphaNone};
// Its 24 instructions equal ALPHA_INTENSITY alone, which saves the 13 of COPY_RGB.
constexpr VuModuleId kCombineCopyRgbAlphaIntensityReplaces[] = {VuModuleId::CopyRgb, VuModuleId::AlphaIntensity};
// Needs 10 instructions, the size of ALPHA_NONE alone, instead of 10 + 22 = 32. The same pair is
// the tail of the LightPrelit, AlphaNone, AlphaDiv2 sequence below, so the two overlap wherever
// the longer one occurs.
constexpr VuModuleId kCombineAlphaNoneAlphaDiv2Replaces[] = {VuModuleId::AlphaNone, VuModuleId::AlphaDiv2};
// The longest sequence and the largest saving: 10 + 22 + 34 + 29 = 95 instructions become 35. The
// arrays have no end marker; a row takes the length from std::size, so adding or removing an id
// here needs no other change to the count.
constexpr VuModuleId kCombineAlphaNoneAlphaMul2AlphaFadeRangeRgbXAlphaReplaces[] = {
    VuModuleId::AlphaNone, VuModuleId::AlphaMul2, VuModuleId::AlphaFadeRange, VuModuleId::RgbXAlpha};
// Takes 11 instructions, as LIGHT_UNLIT does alone, against 11 + 22 = 33 for the pair.
constexpr VuModuleId kCombineLightUnlitAlphaDiv2Replaces[] = {VuModuleId::LightUnlit, VuModuleId::AlphaDiv2};
// Takes 25 instructions against 15 + 22 = 37.
constexpr VuModuleId kCombineLightPrelitAlphaDiv2Replaces[] = {VuModuleId::LightPrelit, VuModuleId::AlphaDiv2};
// Takes 20 instructions against 15 + 10 + 22 = 47, and so is shorter than the 25 of the pair
// above, although it stands for one module more. With AlphaNone in between, that pair is not a
// contiguous run of this sequence.
constexpr VuModuleId kCombineLightPrelitAlphaNoneAlphaDiv2Replaces[] = {VuModuleId::LightPrelit, VuModuleId::AlphaNone,
                                                                        VuModuleId::AlphaDiv2};
// Takes 42 instructions, as LIGHT_CUBIC does alone, against 42 + 22 = 64. Its row is the last
// resident one: noted at 955, its code ends before 955 + 42 = 997.
constexpr VuModuleId kCombineLightCubicAlphaDiv2Replaces[] = {VuModuleId::LightCubic, VuModuleId::AlphaDiv2};

// Name, size in instructions, resident candidate, the sequence replaced.
constexpr VuModuleInfo kModules[kVuModuleCount] = {
    {"INIT", 13, true, nullptr, 0},                                           // 0 resident at 0
    {"INIT_DIRECT", 2, false, nullptr, 0},                                    // 1
    {"INIT_SKINNED", 64, false, nullptr, 0},                                  // 2
    {"INIT_STATIC", 37, false, nullptr, 0},                                   // 3
    {"INIT_LEGACY_LINE_STRIP", 24, false, nullptr, 0},                        // 4
    {"INIT_LEGACY_LINE_LIST", 24, false, nullptr, 0},                         // 5
    {"INIT_LEGACY_TRIANGLE_STRIP", 27, false, nullptr, 0},                    // 6
    {"INIT_LEGACY_TRIANGLE_LIST", 38, false, nullptr, 0},                     // 7
    {"INIT_LEGACY_QUAD_LIST", 48, false, nullptr, 0},                         // 8
    {"INIT_PROJECTORS", 28, false, nullptr, 0},                               // 9
    {"INIT_MULTI3PLUS", 17, false, nullptr, 0},                               // 10
    {"TRANS_STATIC", 28, false, nullptr, 0},                                  // 11
    {"CULL_MARK_TRISTRIP", 34, true, nullptr, 0},                             // 12 resident at 15
    {"CULL_MARK_LINE", 40, false, nullptr, 0},                                // 13
    {"CULL_MARK_PROJECTOR", 62, false, nullptr, 0},                           // 14
    {"CULL_MARK_PROJECTOR_CLEAR", 22, false, nullptr, 0},                     // 15
    {"CLIP_MARK_TRISTRIP", 42, false, nullptr, 0},                            // 16
    {"CLIP_MARK_LINE", 42, false, nullptr, 0},                                // 17
    {"CLIP_MARK_PROJECTOR", 43, false, nullptr, 0},                           // 18
    {"CLIP_TRISTRIP", 394, true, nullptr, 0},                                 // 19 resident at 51
    {"CLIP_LINE", 300, false, nullptr, 0},                                    // 20
    {"COPY_XYZW", 21, true, nullptr, 0},                                      // 21 resident at 447
    {"COPY_STQ", 13, false, nullptr, 0},                                      // 22
    {"COPY_ALPHA", 13, false, nullptr, 0},                                    // 23
    {"COPY_RGB", 13, false, nullptr, 0},                                      // 24
    {"COPY_RGBA", 13, true, kCopyRgbaReplaces, std::size(kCopyRgbaReplaces)}, // 25 resident at 470
    {"COPY_CULLING", 16, false, nullptr, 0},                                  // 26
    {"COPY_FOGGING", 13, false, nullptr, 0},                                  // 27
    {"STQ0", 23, true, nullptr, 0},                                           // 28 resident at 485
    {"STQ1", 32, false, nullptr, 0},                                          // 29
    {"STQ2", 25, false, nullptr, 0},                                          // 30
    {"STQ3", 34, false, nullptr, 0},                                          // 31
    {"STQ0_DEFORMATION", 21, false, nullptr, 0},                              // 32
    {"STQ1_DEFORMATION", 21, false, nullptr, 0},                              // 33
    {"STQ2_DEFORMATION", 23, false, nullptr, 0},                              // 34
    {"STQ3_DEFORMATION", 23, false, nullptr, 0},                              // 35
    {"STQ0_NON_PERSPECTIVE", 19, false, nullptr, 0},                          // 36
    {"STQ_ENVY", 34, false, nullptr, 0},                                      // 37
    {"STQ_REFLECTION", 44, false, nullptr, 0},                                // 38
    {"STQ_ANGULAR_1D", 36, false, nullptr, 0},                                // 39
    {"STQ_DIRECTIONAL_1D", 30, false, nullptr, 0},                            // 40
    {"STQ_PROJECTION", 22, false, nullptr, 0},                                // 41
    {"STQ_PROJECTION_BACKTEST_ALPHA", 49, false, nullptr, 0},                 // 42
    {"ALPHA_NONE", 10, false, nullptr, 0},                                    // 43
    {"ALPHA_FIXED", 10, false, nullptr, 0},                                   // 44
    {"ALPHA_VTXCOLOR", 15, false, nullptr, 0},                                // 45
    {"ALPHA_ANGULAR1D", 40, false, nullptr, 0},                               // 46
    {"ALPHA_INTENSITY", 24, false, nullptr, 0},                               // 47
    {"ALPHA_VTXALPHA0", 16, false, nullptr, 0},                               // 48
    {"ALPHA_VTXALPHA1", 16, false, nullptr, 0},                               // 49
    {"ALPHA_VTXALPHA2", 16, false, nullptr, 0},                               // 50
    {"ALPHA_VTXALPHA3", 16, false, nullptr, 0},                               // 51
    {"ALPHA_DIV_2", 22, true, nullptr, 0},                                    // 52 resident at 510
    {"ALPHA_MUL_2", 22, false, nullptr, 0},                                   // 53
    {"ALPHA_MODULATE", 22, false, nullptr, 0},                                // 54
    {"ALPHA_FADE_RANGE", 34, true, nullptr, 0},                               // 55 resident at 534
    {"ALPHA_FOG", 38, false, nullptr, 0},                                     // 56
    {"LIGHT_UNLIT", 11, false, nullptr, 0},                                   // 57
    {"LIGHT_PRELIT", 15, true, nullptr, 0},                                   // 58 resident at 570
    {"LIGHT_FAST_OMNI_PRELIT", 92, false, nullptr, 0},                        // 59
    {"LIGHT_CUBIC", 42, false, nullptr, 0},                                   // 60
    {"LIGHT_CUBIC_DS", 35, false, nullptr, 0},                                // 61
    {"LIGHT_CUBIC_DIFFUSE", 50, false, nullptr, 0},                           // 62
    {"LIGHT_CUBIC_DIFFUSE_DS", 47, false, nullptr, 0},                        // 63
    {"LIGHT_WITH_SINGLE_COLOR", 52, false, nullptr, 0},                       // 64
    {"LIGHT_JUST_SINGLE_COLOR", 11, false, nullptr, 0},                       // 65
    {"LIGHT_SHADOW", 11, false, nullptr, 0},                                  // 66
    {"RGB_X_ALPHA", 29, false, nullptr, 0},                                   // 67
    {"CULL_CW", 46, false, nullptr, 0},                                       // 68
    {"CULL_CCW", 46, false, nullptr, 0},                                      // 69
    {"CULL_FLIP", 25, false, nullptr, 0},                                     // 70
    {"CULL_CLEAR", 21, false, nullptr, 0},                                    // 71
    {"FOG_DEPTH_BASED", 32, false, nullptr, 0},                               // 72
    {"FOG_RANGE_BASED", 30, true, nullptr, 0},                                // 73 resident at 587
    {"FOG_LAYER_DEPTH_BASED", 35, false, nullptr, 0},                         // 74
    {"FOG_LAYER_RANGE_BASED", 31, true, nullptr, 0},                          // 75 resident at 619
    {"RENDERSTATE", 42, true, nullptr, 0},                                    // 76 resident at 652
    {"DRAW", 15, true, nullptr, 0},                                           // 77 resident at 696
    {"DIRECT_KICK_TO_GS", 24, true, nullptr, 0},                              // 78 resident at 713
    {"COMBINE_INIT_LEGACY_TRIANGLE_STRIP_LIGHT_PRELIT", 30, false, kCombineInitLegacyTriangleStripLightPrelitReplaces,
     std::size(kCombineInitLegacyTriangleStripLightPrelitReplaces)}, // 79
    {"COMBINE_INIT_STATIC_STQ0", 42, true, kCombineInitStaticStq0Replaces,
     std::size(kCombineInitStaticStq0Replaces)}, // 80 resident at 739
    {"COMBINE_INIT_STATIC_STQ2", 44, false, kCombineInitStaticStq2Replaces,
     std::size(kCombineInitStaticStq2Replaces)}, // 81
    {"COMBINE_COPY_XYZW_STQ1", 35, true, kCombineCopyXyzwStq1Replaces,
     std::size(kCombineCopyXyzwStq1Replaces)}, // 82 resident at 783
    {"COMBINE_COPY_XYZW_STQ_REFLECTION", 44, true, kCombineCopyXyzwStqReflectionReplaces,
     std::size(kCombineCopyXyzwStqReflectionReplaces)}, // 83 resident at 820
    {"COMBINE_COPY_XYZW_COPY_STQ", 21, true, kCombineCopyXyzwCopyStqReplaces,
     std::size(kCombineCopyXyzwCopyStqReplaces)}, // 84 resident at 866
    {"COMBINE_COPY_RGB_ALPHA_NONE", 15, false, kCombineCopyRgbAlphaNoneReplaces,
     std::size(kCombineCopyRgbAlphaNoneReplaces)}, // 85
    {"COMBINE_COPY_RGB_ALPHA_INTENSITY", 24, true, kCombineCopyRgbAlphaIntensityReplaces,
     std::size(kCombineCopyRgbAlphaIntensityReplaces)}, // 86 resident at 889
    {"COMBINE_ALPHA_NONE_ALPHA_DIV_2", 10, false, kCombineAlphaNoneAlphaDiv2Replaces,
     std::size(kCombineAlphaNoneAlphaDiv2Replaces)}, // 87
    {"COMBINE_ALPHA_NONE_ALPHA_MUL_2_ALPHA_FADE_RANGE_RGB_X_ALPHA", 35, false,
     kCombineAlphaNoneAlphaMul2AlphaFadeRangeRgbXAlphaReplaces,
     std::size(kCombineAlphaNoneAlphaMul2AlphaFadeRangeRgbXAlphaReplaces)}, // 88
    {"COMBINE_LIGHT_UNLIT_ALPHA_DIV_2", 11, true, kCombineLightUnlitAlphaDiv2Replaces,
     std::size(kCombineLightUnlitAlphaDiv2Replaces)}, // 89 resident at 915
    {"COMBINE_LIGHT_PRELIT_ALPHA_DIV_2", 25, true, kCombineLightPrelitAlphaDiv2Replaces,
     std::size(kCombineLightPrelitAlphaDiv2Replaces)}, // 90 resident at 928
    {"COMBINE_LIGHT_PRELIT_ALPHA_NONE_ALPHA_DIV_2", 20, false, kCombineLightPrelitAlphaNoneAlphaDiv2Replaces,
     std::size(kCombineLightPrelitAlphaNoneAlphaDiv2Replaces)}, // 91
    {"COMBINE_LIGHT_CUBIC_ALPHA_DIV_2", 42, true, kCombineLightCubicAlphaDiv2Replaces,
     std::size(kCombineLightCubicAlphaDiv2Replaces)}, // 92 resident at 955
};
} // namespace

bool IsVuModule(uint32_t id)
{
    // One unsigned comparison covers both ends. With 93 modules 92 passes and 93 fails, and a
    // negative number converted to uint32_t becomes a huge value that fails too.
    return id < kVuModuleCount;
}

// Answers a reference into the constant table, not a copy, so the caller may keep it for the whole
// run. The table is a compile-time constant and can be read even while other static objects are
// being initialised.
const VuModuleInfo& GetVuModuleInfo(VuModuleId id)
{
    // Stands before the lookup because the array access itself checks no bounds.
    DROVMARK_ASSERT(IsVuModule(uint32_t(id)));
    // The link between id and row is position alone, and nothing in a row names its id. A row
    // inserted or moved without the same change to the ids would give the modules after it the
    // wrong name, size and sequence.
    return kModules[uint32_t(id)];
}

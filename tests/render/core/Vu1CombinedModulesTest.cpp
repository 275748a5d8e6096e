#include "render/core/Vu1CombinedModules.h"

#include "render/core/Vu1ModuleRoutines.h"
#include "tests/render/core/Vu1ModuleHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
using vu1test::Vu1ModuleHarness;

// Puts the fused-walk switch back as the test found it.
class FusedSwitchGuard
{
public:
    FusedSwitchGuard() : mSaved(AreVu1CombinedModulesFused()) {}
    ~FusedSwitchGuard() { SetVu1CombinedModulesFused(mSaved); }
    FusedSwitchGuard(const FusedSwitchGuard&) = delete;
    FusedSwitchGuard& operator=(const FusedSwitchGuard&) = delete;

private:
    bool mSaved;
};

constexpr uint32_t kPositions = 0x0B5; // static batches: 0x0B5 and 0x0B6 hold the quantisation
constexpr uint32_t kNormals = 0x0F5;
constexpr uint32_t kDiffuse = 0x135;
constexpr uint32_t kCoords = 0x175; // and the second pair n quadwords on

struct Combination
{
    VuModuleId id;
    std::vector<VuModuleId> sequence;
    // Walks to H0.y where part of the sequence walks to H0.z: the vertices past n may differ.
    bool single;
};

const Combination kCombinations[] = {
    {VuModuleId::CombineInitLegacyTriangleStripLightPrelit,
     {VuModuleId::InitLegacyTriangleStrip, VuModuleId::LightPrelit},
     true},
    {VuModuleId::CombineInitStaticStq0, {VuModuleId::InitStatic, VuModuleId::Stq0}, true},
    {VuModuleId::CombineInitStaticStq2, {VuModuleId::InitStatic, VuModuleId::Stq2}, true},
    {VuModuleId::CombineCopyXyzwStq1, {VuModuleId::CopyXyzw, VuModuleId::Stq1}, false},
    {VuModuleId::CombineCopyXyzwStqReflection, {VuModuleId::CopyXyzw, VuModuleId::StqReflection}, true},
    {VuModuleId::CombineCopyXyzwCopyStq, {VuModuleId::CopyXyzw, VuModuleId::CopyStq}, false},
    {VuModuleId::CombineCopyRgbAlphaNone, {VuModuleId::CopyRgb, VuModuleId::AlphaNone}, false},
    {VuModuleId::CombineCopyRgbAlphaIntensity, {VuModuleId::CopyRgb, VuModuleId::AlphaIntensity}, true},
    {VuModuleId::CombineAlphaNoneAlphaDiv2, {VuModuleId::AlphaNone, VuModuleId::AlphaDiv2}, false},
    {VuModuleId::CombineLightUnlitAlphaDiv2, {VuModuleId::LightUnlit, VuModuleId::AlphaDiv2}, false},
    {VuModuleId::CombineLightPrelitAlphaDiv2, {VuModuleId::LightPrelit, VuModuleId::AlphaDiv2}, false},
    {VuModuleId::CombineLightPrelitAlphaNoneAlphaDiv2,
     {VuModuleId::LightPrelit, VuModuleId::AlphaNone, VuModuleId::AlphaDiv2},
     false},
    {VuModuleId::CombineLightCubicAlphaDiv2, {VuModuleId::LightCubic, VuModuleId::AlphaDiv2}, true},
};

// A random batch in a random half: header, components (static-mesh integers where INIT_STATIC reads them, floats
// elsewhere), constants, two parameter quadwords, and both output buffers filled as earlier passes might leave them.
void FillRandomBatch(Vu1ModuleHarness& h, std::mt19937& random, bool quantised)
{
    std::uniform_int_distribution<uint32_t> count(1, kVu1MaxBatchVertices);
    std::uniform_real_distribution<float> real(-4.0f, 4.0f);
    std::uniform_int_distribution<int32_t> colour(0, 300);
    std::uniform_int_distribution<int32_t> coord(-40000, 40000);
    std::uniform_int_distribution<int32_t> normalInt(0, 248);
    auto vector = [&] { return VuVector{real(random), real(random), real(random), real(random)}; };

    uint32_t tops = random() % 2 ? 512 : 0;
    h.StartProgramIn(tops);
    h.SetOutputBase(random() % 2 ? 512 : 0);
    uint32_t n = count(random);
    h.SetHeader(n, 0, kPositions + 2, kNormals, kDiffuse, kCoords);
    for (uint32_t k = 0; k < kVu1ConstantQwords; ++k)
    {
        h.SetConstant(k, vector());
    }
    for (uint32_t k = kVuQAmbientCube; k < kVuQAmbientCube + 6; ++k)
    {
        h.SetConstant(k, {float(colour(random)), float(colour(random)), float(colour(random)), 0});
    }
    h.SetConstant(kVuQViewportSize, {0.1f, 0.1f, 256.0f, 224.0f});
    h.SetConstant(kVuQViewport, {2048.0f, 2048.0f, 16000.0f, -15000.0f});
    h.SetFloats(kPositions, vector());
    h.SetFloats(kPositions + 1, vector());
    for (uint32_t i = 0; i < 64; ++i)
    {
        if (quantised)
        {
            h.SetInts(kPositions + 2 + i, coord(random), coord(random), coord(random), 0);
            h.SetInts(kNormals + i, normalInt(random), normalInt(random), normalInt(random), random() % 2 ? 128 : 0);
        }
        else
        {
            h.SetFloats(kPositions + 2 + i, vector());
            h.SetFloats(kNormals + i, vector());
        }
        h.SetInts(kDiffuse + i, colour(random), colour(random), colour(random), colour(random));
        h.SetInts(kCoords + i, coord(random), coord(random), coord(random), coord(random));
    }
    h.SetFloats(kVu1Parameters, vector());
    h.SetFloats(kVu1Parameters + 1, vector());
    for (uint32_t base : {0u, 512u})
    {
        for (uint32_t q = 1; q < kVu1OutputBufferQwords; ++q)
        {
            uint32_t which = (q - 1) % 3 + 1;
            if (which == kVu1OutputRgba)
            {
                h.Vu().Data(base + q) = {{uint32_t(colour(random)), uint32_t(colour(random)), uint32_t(colour(random)),
                                          uint32_t(colour(random))}};
            }
            else
            {
                h.Vu().SetVector(base + q, vector());
            }
        }
    }
    // INIT builds the screen matrix the start modules project with.
    h.Run(VuModuleId::Init);
}

// The whole data memory and the registers the modules share, but the vertices past n of the buffer this pass writes
// when the combined module walks to H0.y and part of its sequence to H0.z.
void ExpectSameState(Vu1ModuleHarness& left, Vu1ModuleHarness& right, bool skipTail)
{
    uint32_t base = left.OutputBase();
    uint32_t n = left.At(kVu1Header0).w[0];
    for (uint32_t q = 0; q < kVu1DataQwords; ++q)
    {
        uint32_t offset = (q - base) & (kVu1DataQwords - 1);
        bool tail = offset > 3 * n && offset < kVu1OutputBufferQwords;
        if (skipTail && tail)
        {
            continue;
        }
        ASSERT_EQ(0, std::memcmp(&left.Vu().Data(q), &right.Vu().Data(q), sizeof(Qword))) << "quadword " << q;
    }
    EXPECT_EQ(left.Vu().GetVi(kVuRegParameters), right.Vu().GetVi(kVuRegParameters));
}

// The combined modules are fused forms of their sequences: on random batches the fused walk, the switch's general
// path and the sequence run module by module all leave the same memory.
TEST(Vu1CombinedModules, EachEqualsTheSequenceItReplaces)
{
    FusedSwitchGuard guard;
    RegisterVu1ModuleRoutines();
    for (const Combination& c : kCombinations)
    {
        SCOPED_TRACE(int(c.id));
        bool quantised = c.sequence[0] == VuModuleId::InitStatic;
        for (uint32_t seed = 1; seed <= 40; ++seed)
        {
            SCOPED_TRACE(seed);
            Vu1ModuleHarness fused;
            Vu1ModuleHarness general;
            Vu1ModuleHarness sequence;
            for (Vu1ModuleHarness* h : {&fused, &general, &sequence})
            {
                std::mt19937 random(seed);
                FillRandomBatch(*h, random, quantised);
            }
            SetVu1CombinedModulesFused(true);
            fused.Run(c.id);
            SetVu1CombinedModulesFused(false);
            general.Run(c.id);
            for (VuModuleId id : c.sequence)
            {
                sequence.Run(id);
            }
            ExpectSameState(fused, sequence, c.single);
            ExpectSameState(general, sequence, false);
            if (HasFatalFailure())
            {
                return;
            }
        }
    }
}

// Module 88 is not its sequence: the sequence doubles alpha 128 to 256 before the fade and scales the colour by the
// truncated alpha / 256; the module gives alpha 255 f and the colour times f.
TEST(Vu1CombinedModules, FadeColourModuleUses255WhereItsSequenceUses256)
{
    struct Case
    {
        float r; // distance from the camera; the fade rises from 0 at 12 to 1 at 20
        int32_t moduleAlpha;
        int32_t sequenceAlpha;
        int32_t moduleRed;
        int32_t sequenceRed;
    } cases[] = {{20, 255, 256, 200, 200}, {16, 127, 128, 100, 100}, {17, 159, 160, 125, 125}, {10, 0, 0, 0, 0}};
    RegisterVu1ModuleRoutines();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.r);
        int32_t alpha[2];
        int32_t red[2];
        for (int run = 0; run < 2; ++run)
        {
            Vu1ModuleHarness h;
            h.StartProgramIn(0);
            h.SetHeader(1, 0, kPositions, 0, 0, 0);
            h.SetFloats(kPositions, {0, 0, c.r, 0});
            h.SetConstant(kVuQRowLengths, {1, 1, 1, 0});
            h.SetFloats(kVu1Parameters, {0, 0.125f, 20, 1});
            h.Run(VuModuleId::Init);
            h.Vu().Data(kVu1OutputRgba) = {{200, 100, 50, 7}};
            if (run == 0)
            {
                h.Run(VuModuleId::CombineAlphaNoneAlphaMul2AlphaFadeRangeRgbXAlpha);
            }
            else
            {
                for (VuModuleId id :
                     {VuModuleId::AlphaNone, VuModuleId::AlphaMul2, VuModuleId::AlphaFadeRange, VuModuleId::RgbXAlpha})
                {
                    h.Run(id);
                }
            }
            alpha[run] = int32_t(h.OutputQword(0, 0, kVu1OutputRgba).w[3]);
            red[run] = int32_t(h.OutputQword(0, 0, kVu1OutputRgba).w[0]);
            EXPECT_EQ(h.Vu().GetVi(kVuRegParameters), kVu1Parameters + 1);
        }
        EXPECT_EQ(alpha[0], c.moduleAlpha);
        EXPECT_EQ(alpha[1], c.sequenceAlpha);
        EXPECT_EQ(red[0], c.moduleRed);
        EXPECT_EQ(red[1], c.sequenceRed);
    }
}
} // namespace

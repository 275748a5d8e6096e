/*
 * Runs the combined modules as single walks over a batch's output vertices. At each call every
 * routine but the fade one reads the renderer context's fuse flag: if set, a lambda does all the
 * replaced steps on one vertex before the next; if clear, RunSequence calls the replaced modules
 * one after another. Both ways work on the same VU1 memory and registers, so they must leave the
 * same output vertices and the same parameter pointer. The table at the end ties each module id to
 * its routine, and registration puts these behind the host calls that VU1 programs make.
 */
#include "render/core/Vu1CombinedModules.h"

#include "render/core/RendererContext.h"
#include "render/core/Vu1ModuleBatch.h"
#include "render/core/Vu1ShadeModules.h"
#include "render/core/Vu1StartModules.h"
#include "render/core/VuModuleId.h"

#include <algorithm>
#include <initializer_list>

namespace
{

// ALPHA_NONE then ALPHA_DIV_2: 128 halved.
constexpr int32_t kHalfAlpha = 64;
// Module 88's alpha scale: 255 where its sequence doubles 128 to 256.
constexpr float kFadeAlpha = 255.0f;

// The general path: the replaced modules' own routines, in order.
void RunSequence(Vu1& vu, std::initializer_list<VuModuleId> sequence)
{
    // Order matters: a later module works on the output words an earlier one left, and modules
    // that take parameters move vi02 on for the next.
    for (VuModuleId id : sequence)
    {
        // The routine is looked up at run time, so the single modules may be registered before or
        // after this table, as long as both are done before a program runs. A module without a
        // routine is passed over.
        if (Vu1HostCall routine = Vu1::GetHostCall(VuModuleHostCall(id)))
        {
            routine(vu);
        }
    }
}

void RunTriangleStripPrelit(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::InitLegacyTriangleStrip, VuModuleId::LightPrelit});
    }
    VuWalkVertices(vu, VuSteps::Single,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       VuProjectTriangleStripVertex(batch, i);
                       VuLightPrelitVertex(batch, i);
                   });
}

// kSet picks the texture-coordinate set in the fused walk, but the sequence only tells 0 from the
// rest, which all run Stq2. The two ways agree only for 0 and 2.
template <uint32_t kSet>
void RunInitStaticStq(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::InitStatic, kSet == 0 ? VuModuleId::Stq0 : VuModuleId::Stq2});
    }
    // Built once before the walk and captured by reference, so the same object serves all vertices
    // in ascending order.
    VuStaticDequantiser dequantiser{Vu1ModuleBatch(vu)};
    VuWalkVertices(vu, VuSteps::Single,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       dequantiser.Vertex(batch, i);
                       VuStqFromSetVertex(batch, i, kSet);
                   });
}

void RunCopyXyzwStq1(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::CopyXyzw, VuModuleId::Stq1});
    }
    // Four-step modules run to H0.z, which may lie past n: a bound of 36 walks 36 / 3 = 12
    // vertices even if n is 10.
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       VuCopyXyzwVertex(batch, i);
                       VuStqFromSetVertex(batch, i, 1);
                   });
}

void RunCopyXyzwStqReflection(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::CopyXyzw, VuModuleId::StqReflection});
    }
    Vu1ModuleBatch parameters(vu);
    // Both quadwords are taken before the walk, in two statements that fix their order. Each take
    // moves vi02 by one, so taking them per vertex would run into the parameters of later modules.
    VuVector p0 = parameters.TakeFloatParameter();
    VuVector p1 = parameters.TakeFloatParameter();
    VuWalkVertices(vu, VuSteps::Single,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       VuCopyXyzwVertex(batch, i);
                       VuStqReflectionVertex(batch, i, p0, p1);
                   });
}

void RunCopyXyzwCopyStq(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::CopyXyzw, VuModuleId::CopyStq});
    }
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       VuCopyXyzwVertex(batch, i);
                       VuCopyStqVertex(batch, i);
                   });
}

void RunCopyRgbAlphaNone(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::CopyRgb, VuModuleId::AlphaNone});
    }
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       VuCopyRgbVertex(batch, i);
                       VuSetAlpha(batch, i, kVuFullAlpha);
                   });
}

void RunCopyRgbAlphaIntensity(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::CopyRgb, VuModuleId::AlphaIntensity});
    }
    VuWalkVertices(vu, VuSteps::Single,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       VuCopyRgbVertex(batch, i);
                       VuAlphaIntensityVertex(batch, i);
                   });
}

void RunAlphaNoneAlphaDiv2(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::AlphaNone, VuModuleId::AlphaDiv2});
    }
    // The halved alpha is a constant, so one store does the work of both modules and the old alpha
    // is never read.
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i) { VuSetAlpha(batch, i, kHalfAlpha); });
}

// Module 88: RGBA = truncate(max(0, (R f, G f, B f, 255 f))) with f the distance fade.
void RunAlphaFadeColour(Vu1& vu)
{
    // A temporary batch is enough here, because the advanced pointer is kept in vi02 and not in
    // the object.
    VuVector parameter = Vu1ModuleBatch(vu).TakeFloatParameter();
    VuWalkVertices(vu, VuSteps::Single,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       float f = VuFadeFactor(batch, i, parameter);
                       Qword& rgba = batch.Output(i, kVu1OutputRgba);
                       for (uint32_t k = 0; k < 3; ++k)
                       {
                           // With f = 0.5 a red of 101 becomes 50.5 and is stored as 50. A
                           // negative product is raised to 0; a NaN passes through max, as the
                           // first argument, and the conversion makes it 0.
                           rgba.w[k] = VuIntWord(VuFtoi0(std::max(VuWordItof(rgba.w[k]) * f, 0.0f)));
                       }
                       // Replaces the old alpha without reading it: f = 1 gives 255, which still
                       // fits in eight bits, and f = 0.5 gives 127.
                       rgba.w[3] = VuIntWord(VuFtoi0(std::max(kFadeAlpha * f, 0.0f)));
                   });
}

void RunLightUnlitAlphaDiv2(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::LightUnlit, VuModuleId::AlphaDiv2});
    }
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i) {
                       // Writes the whole quadword, so nothing from an earlier module survives.
                       // The signed constants fit the unsigned words without a cast only because
                       // they are compile-time values and not negative.
                       batch.Output(i, kVu1OutputRgba) = {{kVuUnlitColour, kVuUnlitColour, kVuUnlitColour, kHalfAlpha}};
                   });
}

void RunLightPrelitAlphaDiv2(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::LightPrelit, VuModuleId::AlphaDiv2});
    }
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       VuLightPrelitVertex(batch, i);
                       Qword& rgba = batch.Output(i, kVu1OutputRgba);
                       // Must follow the prelit step, since it halves the alpha found in the
                       // output: 101 becomes 50.5 and is stored as 50.
                       rgba.w[3] = VuIntWord(VuFtoi0(VuWordItof(rgba.w[3]) * 0.5f));
                   });
}

void RunLightPrelitAlphaNoneAlphaDiv2(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::LightPrelit, VuModuleId::AlphaNone, VuModuleId::AlphaDiv2});
    }
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       VuLightPrelitVertex(batch, i);
                       // Unlike the routine above, the vertex's own alpha is lost, because
                       // ALPHA_NONE overwrites it before the halving. The store has to come after
                       // the prelit step.
                       VuSetAlpha(batch, i, kHalfAlpha);
                   });
}

void RunLightCubicAlphaDiv2(Vu1& vu)
{
    if (!GetRendererContext().mFusedModules)
    {
        return RunSequence(vu, {VuModuleId::LightCubic, VuModuleId::AlphaDiv2});
    }
    VuWalkVertices(vu, VuSteps::Single,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       Qword& rgba = batch.Output(i, kVu1OutputRgba);
                       VuSetRgb(rgba, VuCubicColour(batch, i));
                       rgba.w[3] = VuIntWord(kHalfAlpha);
                   });
}

// A new combined module needs an entry here to be reachable; the array's length is deduced at
// registration.
const Vu1ModuleRoutine kRoutines[] = {
    {VuModuleId::CombineInitLegacyTriangleStripLightPrelit, RunTriangleStripPrelit},
    {VuModuleId::CombineInitStaticStq0, RunInitStaticStq<0>},
    {VuModuleId::CombineInitStaticStq2, RunInitStaticStq<2>},
    {VuModuleId::CombineCopyXyzwStq1, RunCopyXyzwStq1},
    {VuModuleId::CombineCopyXyzwStqReflection, RunCopyXyzwStqReflection},
    {VuModuleId::CombineCopyXyzwCopyStq, RunCopyXyzwCopyStq},
    {VuModuleId::CombineCopyRgbAlphaNone, RunCopyRgbAlphaNone},
    {VuModuleId::CombineCopyRgbAlphaIntensity, RunCopyRgbAlphaIntensity},
    {VuModuleId::CombineAlphaNoneAlphaDiv2, RunAlphaNoneAlphaDiv2},
    {VuModuleId::CombineAlphaNoneAlphaMul2AlphaFadeRangeRgbXAlpha, RunAlphaFadeColour},
    {VuModuleId::CombineLightUnlitAlphaDiv2, RunLightUnlitAlphaDiv2},
    {VuModuleId::CombineLightPrelitAlphaDiv2, RunLightPrelitAlphaDiv2},
    {VuModuleId::CombineLightPrelitAlphaNoneAlphaDiv2, RunLightPrelitAlphaNoneAlphaDiv2},
    {VuModuleId::CombineLightCubicAlphaDiv2, RunLightCubicAlphaDiv2},
};
} // namespace

// Takes effect at the next routine call. The returned value lets a caller put the earlier setting
// back after a comparison.
bool SetVu1CombinedModulesFused(bool fused)
{
    bool previous = GetRendererContext().mFusedModules;
    GetRendererContext().mFusedModules = fused;
    return previous;
}

bool AreVu1CombinedModulesFused()
{
    return GetRendererContext().mFusedModules;
}

void RegisterVu1CombinedModuleRoutines()
{
    RegisterVu1Routines(kRoutines);
}

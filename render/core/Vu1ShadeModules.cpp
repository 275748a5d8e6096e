/*
 * Runs the shading steps of a VU1 batch: texture coordinates, vertex colour, alpha and fog, each
 * as a routine that rewrites one part of the batch's output in place. A routine first takes its
 * parameter quadwords, if it has any, and then walks the vertices with a per-vertex function. The
 * output is the shared state, so order matters: routines that scale alpha, multiply colour by
 * alpha or turn fog into alpha work on what earlier routines left there. The table kRoutines ties
 * module ids to routines, and RegisterVu1ShadeModuleRoutines hands it over. The functions after
 * the unnamed namespace are per-vertex steps that other files can call too.
 */
#include "render/core/Vu1ShadeModules.h"

#include "render/core/VuModuleId.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTexCoordScale = 1.0f / 4096.0f; // 4.12 fixed point
constexpr float kColourScale = 1.0f / 128.0f;    // 128 = full intensity
// Divides by 256, not 255 or 128: an alpha of 128 becomes 0.5 and a fog value of 255 stays just
// under 1.
constexpr float kByteScale = 1.0f / 256.0f;
constexpr float kMaxColour = 255.0f;
constexpr int32_t kShadowColour = 255;
constexpr float kFullAlphaFloat = 128.0f;
constexpr float kMaxFog = 255.0f;
constexpr uint32_t kLightSlots = 4;
constexpr uint32_t kVertexAlphaMask = 0xFFFF;
constexpr uint32_t kFogField = 0xFF;
// ALPHA_INTENSITY's weights of the colour gain; they sum to one half, as a colour's 128 is an alpha's 128.
constexpr float kIntensityRed = 0.1543f;
constexpr float kIntensityGreen = 0.3047f;
constexpr float kIntensityBlue = 0.041f;
// v / |v|; a zero vector stays zero.
VuVector Normalised(const VuVector& v)
{
    // For a zero vector VuDivide gives the largest float, not infinity, and zero times that is
    // zero; with a plain division the products would be NaN.
    float inverse = VuDivide(1.0f, VuLength3(v));
    return {v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
}

// Linear in the vector's three axes through two parameter quadwords, as the environment and reflection modules
// map a direction to (S, T): x (P0.x, P0.y) + y (P1.x, P1.y) + z (P0.z, P0.w) + (P1.z, P1.w).
void MapDirection(const VuVector& d, const VuVector& p0, const VuVector& p1, float& s, float& t)
{
    s = d.x * p0.x + d.y * p1.x + d.z * p0.z + p1.z;
    t = d.x * p0.y + d.y * p1.y + d.z * p0.w + p1.w;
}

VuVector Camera(const Vu1ModuleBatch& batch)
{
    return batch.Constant(kVuQCamera);
}

// The vertex's texture coordinates S, T times its q, and Q = q.
void WriteStq(const Vu1ModuleBatch& batch, uint32_t vertex, float s, float t)
{
    // The q is read from the fourth word of the STQ output, so it must be there before a
    // texture-coordinate routine runs. Multiplying by q lets the later division S / Q restore s:
    // with s = 0.25 and q = 0.5, S is 0.125 and Q is 0.5.
    Qword& stq = batch.Output(vertex, kVu1OutputStq);
    float q = VuQwordFloat(stq, 3);
    VuSetQwordXyz(stq, s * q, t * q, q);
}

// (u, v) of texture-coordinate set 0-3: sets 0 and 1 in the first pair's component, sets 2 and 3 in the second,
// which follows it directly (n quadwords on).
void SetCoords(const Vu1ModuleBatch& batch, uint32_t vertex, uint32_t set, float& u, float& v)
{
    // With n = 20 vertices, vertex 5 of set 3 lies 25 quadwords after the base, in words 2 and 3;
    // set 1 of the same vertex lies 5 after it, in the same words. A stored 6144 reads as 1.5.
    uint32_t address = batch.Header1(3) + (set >= 2 ? batch.Header0(0) : 0) + vertex;
    const Qword& coords = batch.At(address);
    uint32_t first = (set & 1) * 2;
    u = VuWordItof(coords.w[first]) * kTexCoordScale;
    v = VuWordItof(coords.w[first + 1]) * kTexCoordScale;
}

int32_t Alpha(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    // This reads the output, not the vertex's input colour, so a caller gets the alpha that the
    // last colour or alpha routine wrote.
    return VuWordInt(batch.Output(vertex, kVu1OutputRgba).w[3]);
}

void SetRgba(const Vu1ModuleBatch& batch, uint32_t vertex, int32_t r, int32_t g, int32_t b, int32_t a)
{
    batch.Output(vertex, kVu1OutputRgba) = {{VuIntWord(r), VuIntWord(g), VuIntWord(b), VuIntWord(a)}};
}

VuVector ClampedColour(const VuVector& c)
{
    // Only the upper end is limited. The w of 0 never reaches the output, because VuSetRgb writes
    // three words and the callers set alpha themselves.
    return {std::min(c.x, kMaxColour), std::min(c.y, kMaxColour), std::min(c.z, kMaxColour), 0.0f};
}

// The normal turned into world axes by the normalised world rows q17-q19.
VuVector WorldNormal(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    // The w of the three rows takes no part, as a direction must not be translated;
    // RunLightWithSingleColor reads those same w values as a position.
    VuVector n = batch.Normal(vertex);
    VuVector r0 = batch.Constant(kVuQWorldRows);
    VuVector r1 = batch.Constant(kVuQWorldRows + 1);
    VuVector r2 = batch.Constant(kVuQWorldRows + 2);
    return {n.x * r0.x + n.y * r1.x + n.z * r2.x, n.x * r0.y + n.y * r1.y + n.z * r2.y,
            n.x * r0.z + n.y * r1.z + n.z * r2.z, 0.0f};
}

// a x ka + b x kb + ... for the cube's rgb.
void AddScaled(VuVector& sum, const VuVector& colour, float scale)
{
    // The sum's w is left alone, so colours whose w carries other data, such as a light's squared
    // radius, can be added without spoiling it.
    sum.x += colour.x * scale;
    sum.y += colour.y * scale;
    sum.z += colour.z * scale;
}

// LIGHT_CUBIC_DS's colour before its clamp: each axis' two cube faces together, at most 128, by the squared axis.
VuVector TwoSidedCubicColour(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    VuVector nw = WorldNormal(batch, vertex);
    // Squaring drops the sign, so opposite normals get the same colour. For a unit normal the
    // three weights add up to 1: (0.6, 0, 0.8) gives 0.36, 0 and 0.64, a weighted mean of the face
    // colours.
    float axis[3] = {nw.x * nw.x, nw.y * nw.y, nw.z * nw.z};
    VuVector colour = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t k = 0; k < 3; ++k)
    {
        // The cube is stored as pairs per axis, the negative face first: quadwords 0 and 1 for x,
        // 2 and 3 for y, 4 and 5 for z. VuCubicColour relies on the same order.
        VuVector negative = batch.Constant(kVuQAmbientCube + 2 * k);
        VuVector positive = batch.Constant(kVuQAmbientCube + 2 * k + 1);
        VuVector face = {std::min(negative.x + positive.x, kFullAlphaFloat),
                         std::min(negative.y + positive.y, kFullAlphaFloat),
                         std::min(negative.z + positive.z, kFullAlphaFloat), 0.0f};
        AddScaled(colour, face, axis[k]);
    }
    return colour;
}

// The point lights' colour at a point: each slot's colour times 1 - min(d^2, R^2) / R^2 (q24+i.w holds 1 / R^2).
VuVector PointLights(const Vu1ModuleBatch& batch, const VuVector& at, uint32_t slots)
{
    // The point and the light positions have to be in the same space. RunLightFastOmniPrelit
    // passes the vertex position as stored, while RunLightWithSingleColor passes a point taken
    // from the world rows.
    VuVector sum = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < slots; ++i)
    {
        VuVector colour = batch.Constant(kVuQLightColours + i);
        VuVector position = batch.Constant(kVuQLightPositions + i);
        VuVector d = VuSub3(position, at);
        // The light's colour.w is R^2. With R^2 = 100 and d^2 = 25 the fade is 0.75; from the
        // radius outwards the minimum holds d^2 at 100 and the fade at 0, where it would otherwise
        // turn negative and darken the vertex.
        float fade = 1.0f - std::min(VuDot3(d, d), colour.w) * position.w;
        AddScaled(sum, colour, fade);
    }
    return sum;
}

// ViewDistance and ScreenDepth keep the same signature, because RunFogLayer takes either one as
// its template argument.
float ViewDistance(const Vu1ModuleBatch& batch, const VuVector& p)
{
    return VuViewDistance(p, Camera(batch), batch.Constant(kVuQRowLengths));
}

// The screen depth before the division.
float ScreenDepth(const Vu1ModuleBatch& batch, const VuVector& p)
{
    return VuTransformPoint(p.x, p.y, p.z, batch.ScreenMatrix()).z;
}

void SetFog(const Vu1ModuleBatch& batch, uint32_t vertex, float f)
{
    // The marks word is shared with the cull bits, which are kept; the old fog value is replaced,
    // not merged. Clamping to 0-255 before the shift keeps the fog within the eight bits that
    // RunAlphaFog reads back.
    uint32_t& marks = batch.Marks(vertex);
    uint32_t fog = static_cast<uint32_t>(VuFtoi0(VuClamp(f, 0.0f, kMaxFog)));
    marks = (marks & kVuMarkCullBits) | fog << kVuMarkFogShift;
}

// The set is a template argument because a routine receives nothing but the Vu1, so each set needs
// a function of its own in the table.
template <uint32_t kSet>
void RunStq(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i) { VuStqFromSetVertex(batch, i, kSet); });
}

template <uint32_t kSet>
void RunStqDeformation(Vu1& vu)
{
    // Parameters are taken once, ahead of the walk, since each take yields the next quadword;
    // taking them inside the per-vertex function would run past them. The order of the takes is
    // the order in which the parameters are laid out.
    Vu1ModuleBatch parameters(vu);
    VuVector ab = parameters.TakeFloatParameter();
    VuVector cdef = parameters.TakeFloatParameter();
    VuWalkVertices(vu, VuSteps::Single,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       float u;
                       float v;
                       SetCoords(batch, i, kSet, u, v);
                       // A 2x2 matrix and an offset: ab holds the factors of u, cdef.xy those of v
                       // and cdef.zw the offset. With ab = (2, 0), cdef = (0, 2, 0.5, 0) and (u,
                       // v) = (0.25, 0.5), both s and t come out as 1.
                       WriteStq(batch, i, cdef.z + ab.x * u + cdef.x * v, cdef.w + ab.y * u + cdef.y * v);
                   });
}

void RunStq0NonPerspective(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       float u;
                       float v;
                       SetCoords(batch, i, 0, u, v);
                       // With Q = 1 the division by Q changes nothing, so the coordinates are
                       // interpolated linearly on the screen; the vertex's q is not used.
                       VuSetQwordXyz(batch.Output(i, kVu1OutputStq), u, v, 1.0f);
                   });
}

void RunStqEnvy(Vu1& vu)
{
    Vu1ModuleBatch parameters(vu);
    VuVector p0 = parameters.TakeFloatParameter();
    VuVector p1 = parameters.TakeFloatParameter();
    VuWalkVertices(vu, VuSteps::Four,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       float s;
                       float t;
                       // The normal goes in as stored, without the world rows, so the two
                       // parameter quadwords must map from the mesh's own axes.
                       MapDirection(batch.Normal(i), p0, p1, s, t);
                       WriteStq(batch, i, s, t);
                   });
}

void RunStqReflection(Vu1& vu)
{
    Vu1ModuleBatch parameters(vu);
    VuVector p0 = parameters.TakeFloatParameter();
    VuVector p1 = parameters.TakeFloatParameter();
    VuWalkVertices(vu, VuSteps::Single,
                   [&](const Vu1ModuleBatch& batch, uint32_t i) { VuStqReflectionVertex(batch, i, p0, p1); });
}

// |v . N| / |v| with v from the vertex to the camera: the cosine of the viewing angle for a unit normal.
float ViewingCosine(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    // At the camera itself both dot product and length are 0 and VuDivide returns the largest
    // float rather than NaN. A caller that needs a value up to 1 has to cap it, as
    // RunAlphaAngular1D does.
    VuVector v = VuSub3(Camera(batch), batch.Position(vertex));
    return VuDivide(std::fabs(VuDot3(v, batch.Normal(vertex))), VuLength3(v));
}

void RunStqAngular1D(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Single,
                   [](const Vu1ModuleBatch& batch, uint32_t i) { WriteStq(batch, i, ViewingCosine(batch, i), 0.0f); });
}

void RunStqDirectional1D(Vu1& vu)
{
    // The cosine keeps its sign here, unlike in ViewingCosine: normals facing against d give a
    // negative S.
    VuVector d = Vu1ModuleBatch(vu).TakeFloatParameter();
    VuWalkVertices(vu, VuSteps::Four,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   { WriteStq(batch, i, VuDot3(d, batch.Normal(i)), 0.0f); });
}

// The projector matrix R' (R with its z column replaced by its w column) from four parameter quadwords.
void TakeProjection(const Vu1ModuleBatch& batch, VuVector rows[4])
{
    for (uint32_t k = 0; k < 4; ++k)
    {
        VuVector r = batch.TakeFloatParameter();
        // Putting w in the z column makes VuTransformPoint deliver the projector's w as z, which
        // ProjectCoords then writes as Q.
        rows[k] = {r.x, r.y, r.w, r.w};
    }
}

void ProjectCoords(const Vu1ModuleBatch& batch, uint32_t vertex, const VuVector rows[4])
{
    VuVector p = batch.Position(vertex);
    VuVector c = VuTransformPoint(p.x, p.y, p.z, rows);
    Qword& stq = batch.Output(vertex, kVu1OutputStq);
    float q = VuQwordFloat(stq, 3);
    // The division by Q does the projection and cancels q: (2, 1, 4) with q = 0.5 is written as
    // (1, 0.5, 2), and S / Q = 0.5 and T / Q = 0.25 are 2 / 4 and 1 / 4.
    VuSetQwordXyz(stq, c.x * q, c.y * q, c.z * q);
}

void RunStqProjection(Vu1& vu)
{
    VuVector rows[4];
    TakeProjection(Vu1ModuleBatch(vu), rows);
    VuWalkVertices(vu, VuSteps::Single,
                   [&](const Vu1ModuleBatch& batch, uint32_t i) { ProjectCoords(batch, i, rows); });
}

void RunStqProjectionBacktestAlpha(Vu1& vu)
{
    Vu1ModuleBatch parameters(vu);
    // The projector's quadword precedes the four matrix rows and must be taken first. Its xyz is
    // the projector's position, in the same space as the vertices, and its w is the overall
    // strength a.
    VuVector projector = parameters.TakeFloatParameter();
    VuVector rows[4];
    TakeProjection(parameters, rows);
    float a = projector.w;
    VuWalkVertices(vu, VuSteps::Single,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       ProjectCoords(batch, i, rows);
                       VuVector l = Normalised(VuSub3(projector, batch.Position(i)));
                       float c = VuDot3(batch.Normal(i), l);
                       // Faces turned from the projector fade out; those facing it within 75 degrees keep a x alpha.
                       float factor = std::min(4.0f * a * std::max(c, 0.0f), a);
                       // The factor applies to the alpha already in the output. With a = 1 and
                       // alpha 128, a cosine of 0.1 gives factor 0.4 and alpha 51, a cosine of
                       // 0.25 or more keeps 128, and a negative one gives 0.
                       VuSetAlpha(batch, i, VuFtoi0(static_cast<float>(Alpha(batch, i)) * factor));
                   });
}

void RunLightConstant(Vu1& vu, int32_t colour, int32_t alpha)
{
    VuWalkVertices(vu, VuSteps::Four,
                   [=](const Vu1ModuleBatch& batch, uint32_t i) { SetRgba(batch, i, colour, colour, colour, alpha); });
}

void RunLightUnlit(Vu1& vu)
{
    RunLightConstant(vu, kVuUnlitColour, kVuFullAlpha);
}

void RunLightShadow(Vu1& vu)
{
    RunLightConstant(vu, kShadowColour, kVuFullAlpha);
}

void RunLightPrelit(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Four, VuLightPrelitVertex);
}

void RunLightBatchColour(Vu1& vu, const VuVector& colour)
{
    VuWalkVertices(vu, VuSteps::Four,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       Qword& rgba = batch.Output(i, kVu1OutputRgba);
                       VuSetRgb(rgba, colour);
                       rgba.w[3] = VuIntWord(kVuFullAlpha);
                   });
}

void RunLightJustSingleColor(Vu1& vu)
{
    // Here the first quadword of the ambient cube is the whole light colour, not the negative x
    // face that the cubic routines read from the same place.
    RunLightBatchColour(vu, Vu1ModuleBatch(vu).Constant(kVuQAmbientCube));
}

void RunLightWithSingleColor(Vu1& vu)
{
    Vu1ModuleBatch batch(vu);
    // The w components of the three world rows form the translation, that is, where the object's
    // origin lies in the world. The lights are evaluated once at this point, so all vertices share
    // one colour.
    VuVector centre = {batch.Constant(kVuQWorldRows).w, batch.Constant(kVuQWorldRows + 1).w,
                       batch.Constant(kVuQWorldRows + 2).w, 0.0f};
    VuVector colour = batch.Constant(kVuQAmbientCube);
    VuVector lights = PointLights(batch, centre, kLightSlots);
    AddScaled(colour, lights, 1.0f);
    RunLightBatchColour(vu, ClampedColour(colour));
}

void RunLightFastOmniPrelit(Vu1& vu)
{
    // The light count is an integer in the fourth word of the row-lengths quadword, so it is read
    // as a raw word; VuViewDistance uses only the x, y and z of that quadword.
    Vu1ModuleBatch constants(vu);
    // One light evaluates slot 0 alone; any other count all four (empty slots add nothing).
    uint32_t slots = constants.ConstantQword(kVuQRowLengths).w[3] == 1 ? 1 : kLightSlots;
    VuWalkVertices(
        vu, VuSteps::Single,
        [=](const Vu1ModuleBatch& batch, uint32_t i)
        {
            const Qword& diffuse = batch.DiffuseQword(i);
            VuVector colour = {VuWordItof(diffuse.w[0]), VuWordItof(diffuse.w[1]), VuWordItof(diffuse.w[2]), 0.0f};
            // The lights add to the prelit colour and the sum is capped afterwards: a red of 200
            // plus a light of 100 at fade 0.75 makes 275, written as 255. The prelit alpha is
            // copied unchanged.
            AddScaled(colour, PointLights(batch, batch.Position(i), slots), 1.0f);
            Qword& rgba = batch.Output(i, kVu1OutputRgba);
            VuSetRgb(rgba, ClampedColour(colour));
            rgba.w[3] = diffuse.w[3];
        });
}

void SetLitColour(const Vu1ModuleBatch& batch, uint32_t vertex, const VuVector& colour)
{
    Qword& rgba = batch.Output(vertex, kVu1OutputRgba);
    VuSetRgb(rgba, colour);
    rgba.w[3] = VuIntWord(kVuFullAlpha);
}

// The colour times DIFFUSE / 128.
VuVector TimesDiffuse(const Vu1ModuleBatch& batch, uint32_t vertex, const VuVector& colour)
{
    // A diffuse value of 128 leaves the colour as it is, and 64 halves it: 200 becomes 100.
    const Qword& diffuse = batch.DiffuseQword(vertex);
    return {colour.x * VuWordItof(diffuse.w[0]) * kColourScale, colour.y * VuWordItof(diffuse.w[1]) * kColourScale,
            colour.z * VuWordItof(diffuse.w[2]) * kColourScale, 0.0f};
}

void RunLightCubic(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Single,
                   [](const Vu1ModuleBatch& batch, uint32_t i) { SetLitColour(batch, i, VuCubicColour(batch, i)); });
}

void RunLightCubicDs(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Single,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   { SetLitColour(batch, i, ClampedColour(TwoSidedCubicColour(batch, i))); });
}

void RunLightCubicDiffuse(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Single,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   { SetLitColour(batch, i, TimesDiffuse(batch, i, VuCubicColour(batch, i))); });
}

void RunLightCubicDiffuseDs(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Single,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   { SetLitColour(batch, i, TimesDiffuse(batch, i, TwoSidedCubicColour(batch, i))); });
}

void RunRgbXAlpha(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       Qword& rgba = batch.Output(i, kVu1OutputRgba);
                       // Colour and alpha must both be final by now, as a later alpha change would
                       // not reach the colour. An alpha of 128 halves the colour, 200 to 100; the
                       // alpha itself stays.
                       float alpha = VuWordItof(rgba.w[3]) * kByteScale;
                       for (uint32_t k = 0; k < 3; ++k)
                       {
                           rgba.w[k] = VuIntWord(VuFtoi0(VuWordItof(rgba.w[k]) * alpha));
                       }
                   });
}

void RunFogDepthBased(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Single,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       VuVector ramp = batch.Constant(kVuQFogRamp);
                       // The fog ramp quadword holds two ramps: z and w are slope and offset of
                       // the fog value, x and y those of the fog layer's alpha. With z = -2 and w
                       // = 300, a depth of 100 gives 100, and a depth of 10 gives 280, clamped to
                       // 255.
                       SetFog(batch, i, ramp.z * ScreenDepth(batch, batch.Position(i)) + ramp.w);
                   });
}

void RunFogRangeBased(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Single,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       VuVector ramp = batch.Constant(kVuQFogRamp);
                       SetFog(batch, i, ramp.z * ViewDistance(batch, batch.Position(i)) + ramp.w);
                   });
    // The state is set for the batch as a whole, after the walk. RunFogLayerRangeBased stores a
    // different value in the same place, and the depth-based routines leave it untouched.
    Vu1ModuleBatch(vu).FogState() = kVuFogStateRange;
}

// The fog layer: the fog colour of the parameter, alpha rising from 0 at the fog start to 128 at its end.
template <float (*kDistance)(const Vu1ModuleBatch&, const VuVector&)>
void RunFogLayer(Vu1& vu)
{
    // The colour words are copied to the output as they are, so the parameter must hold integers,
    // not floats.
    Qword colour = Vu1ModuleBatch(vu).TakeParameter();
    VuWalkVertices(
        vu, VuSteps::Single,
        [&](const Vu1ModuleBatch& batch, uint32_t i)
        {
            VuVector ramp = batch.Constant(kVuQFogRamp);
            // With ramp.x = 2 and ramp.y = -100, a distance of 50 or less gives 0, 80 gives 60,
            // and 114 or more gives 128. The layer replaces the vertex's colour and alpha
            // completely.
            float alpha = VuClamp(ramp.x * kDistance(batch, batch.Position(i)) + ramp.y, 0.0f, kFullAlphaFloat);
            batch.Output(i, kVu1OutputRgba) = {{colour.w[0], colour.w[1], colour.w[2], VuIntWord(VuFtoi0(alpha))}};
        });
}

void RunFogLayerDepthBased(Vu1& vu)
{
    RunFogLayer<ScreenDepth>(vu);
}

void RunFogLayerRangeBased(Vu1& vu)
{
    RunFogLayer<ViewDistance>(vu);
    Vu1ModuleBatch(vu).FogState() = kVuFogStateLayer;
}

void RunAlphaNone(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i) { VuSetAlpha(batch, i, kVuFullAlpha); });
}

void RunAlphaFixed(Vu1& vu)
{
    // The w of this parameter is an integer, whereas RunAlphaModulate reads its w as a float.
    int32_t alpha = VuWordInt(Vu1ModuleBatch(vu).TakeParameter().w[3]);
    VuWalkVertices(vu, VuSteps::Four, [=](const Vu1ModuleBatch& batch, uint32_t i) { VuSetAlpha(batch, i, alpha); });
}

void RunAlphaVtxColor(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   { batch.Output(i, kVu1OutputRgba).w[3] = batch.DiffuseQword(i).w[3]; });
}

template <uint32_t kSet>
void RunAlphaVtxAlpha(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Four,
                   [](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       // One quadword per vertex carries four alphas, one in each word, and kSet
                       // picks the word. Only the low 16 bits count, so 0xFFFF0080 gives 128.
                       uint32_t word = batch.At(batch.Header0(3) + i).w[kSet];
                       batch.Output(i, kVu1OutputRgba).w[3] = word & kVertexAlphaMask;
                   });
}

void RunAlphaAngular1D(Vu1& vu)
{
    VuVector p = Vu1ModuleBatch(vu).TakeFloatParameter();
    VuWalkVertices(vu, VuSteps::Single,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       // The cap covers rounding slightly above 1 and the huge value that
                       // ViewingCosine returns for a vertex at the camera.
                       float cosine = std::min(ViewingCosine(batch, i), 1.0f);
                       // Both terms are in units of 128. With p.w = 1 and p.x = -1, a surface seen
                       // edge-on gets 128, a cosine of 0.25 gives 96 and a surface seen head-on
                       // gives 0.
                       VuSetAlpha(batch, i, VuFtoi0(kFullAlphaFloat * p.w + kFullAlphaFloat * p.x * cosine));
                   });
}

void RunAlphaIntensity(Vu1& vu)
{
    VuWalkVertices(vu, VuSteps::Single, VuAlphaIntensityVertex);
}

// Alpha times a factor, truncated.
template <typename Factor>
void ScaleAlpha(Vu1& vu, VuSteps steps, Factor factor)
{
    // The result goes back as an integer, so fractions are lost at each step: halving 51 gives 25,
    // and doubling that gives 50, not 51.
    VuWalkVertices(vu, steps,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   { VuSetAlpha(batch, i, VuFtoi0(static_cast<float>(Alpha(batch, i)) * factor(batch, i))); });
}

void RunAlphaDiv2(Vu1& vu)
{
    ScaleAlpha(vu, VuSteps::Four, [](const Vu1ModuleBatch&, uint32_t) { return 0.5f; });
}

void RunAlphaMul2(Vu1& vu)
{
    ScaleAlpha(vu, VuSteps::Four, [](const Vu1ModuleBatch&, uint32_t) { return 2.0f; });
}

void RunAlphaModulate(Vu1& vu)
{
    float factor = Vu1ModuleBatch(vu).TakeFloatParameter().w;
    ScaleAlpha(vu, VuSteps::Four, [=](const Vu1ModuleBatch&, uint32_t) { return factor; });
}

void RunAlphaFadeRange(Vu1& vu)
{
    VuVector parameter = Vu1ModuleBatch(vu).TakeFloatParameter();
    VuWalkVertices(vu, VuSteps::Single,
                   [&](const Vu1ModuleBatch& batch, uint32_t i)
                   {
                       // VuFadeFactor has no lower limit, so alpha is held at 0 here; this is why
                       // the routine does not go through ScaleAlpha.
                       float alpha = static_cast<float>(Alpha(batch, i)) * VuFadeFactor(batch, i, parameter);
                       VuSetAlpha(batch, i, VuFtoi0(std::max(alpha, 0.0f)));
                   });
}

void RunAlphaFog(Vu1& vu)
{
    ScaleAlpha(vu, VuSteps::Four,
               [](const Vu1ModuleBatch& batch, uint32_t i)
               {
                   // A fog routine must have filled this field of the marks beforehand. Fog 255
                   // turns an alpha of 128 into 127, because the factor is 255 / 256 and the
                   // product is truncated.
                   uint32_t f = (batch.Marks(i) >> kVuMarkFogShift) & kFogField;
                   return static_cast<float>(f) * kByteScale;
               });
}

// The routines are local to this file, so one that has no row here cannot be reached. The
// templated ones need a row for each set.
const Vu1ModuleRoutine kRoutines[] = {
    {VuModuleId::Stq0, RunStq<0>},
    {VuModuleId::Stq1, RunStq<1>},
    {VuModuleId::Stq2, RunStq<2>},
    {VuModuleId::Stq3, RunStq<3>},
    {VuModuleId::Stq0Deformation, RunStqDeformation<0>},
    {VuModuleId::Stq1Deformation, RunStqDeformation<1>},
    {VuModuleId::Stq2Deformation, RunStqDeformation<2>},
    {VuModuleId::Stq3Deformation, RunStqDeformation<3>},
    {VuModuleId::Stq0NonPerspective, RunStq0NonPerspective},
    {VuModuleId::StqEnvy, RunStqEnvy},
    {VuModuleId::StqReflection, RunStqReflection},
    {VuModuleId::StqAngular1D, RunStqAngular1D},
    {VuModuleId::StqDirectional1D, RunStqDirectional1D},
    {VuModuleId::StqProjection, RunStqProjection},
    {VuModuleId::StqProjectionBacktestAlpha, RunStqProjectionBacktestAlpha},
    {VuModuleId::AlphaNone, RunAlphaNone},
    {VuModuleId::AlphaFixed, RunAlphaFixed},
    {VuModuleId::AlphaVtxColor, RunAlphaVtxColor},
    {VuModuleId::AlphaAngular1D, RunAlphaAngular1D},
    {VuModuleId::AlphaIntensity, RunAlphaIntensity},
    {VuModuleId::AlphaVtxAlpha0, RunAlphaVtxAlpha<0>},
    {VuModuleId::AlphaVtxAlpha1, RunAlphaVtxAlpha<1>},
    {VuModuleId::AlphaVtxAlpha2, RunAlphaVtxAlpha<2>},
    {VuModuleId::AlphaVtxAlpha3, RunAlphaVtxAlpha<3>},
    {VuModuleId::AlphaDiv2, RunAlphaDiv2},
    {VuModuleId::AlphaMul2, RunAlphaMul2},
    {VuModuleId::AlphaModulate, RunAlphaModulate},
    {VuModuleId::AlphaFadeRange, RunAlphaFadeRange},
    {VuModuleId::AlphaFog, RunAlphaFog},
    {VuModuleId::LightUnlit, RunLightUnlit},
    {VuModuleId::LightPrelit, RunLightPrelit},
    {VuModuleId::LightFastOmniPrelit, RunLightFastOmniPrelit},
    {VuModuleId::LightCubic, RunLightCubic},
    {VuModuleId::LightCubicDs, RunLightCubicDs},
    {VuModuleId::LightCubicDiffuse, RunLightCubicDiffuse},
    {VuModuleId::LightCubicDiffuseDs, RunLightCubicDiffuseDs},
    {VuModuleId::LightWithSingleColor, RunLightWithSingleColor},
    {VuModuleId::LightJustSingleColor, RunLightJustSingleColor},
    {VuModuleId::LightShadow, RunLightShadow},
    {VuModuleId::RgbXAlpha, RunRgbXAlpha},
    {VuModuleId::FogDepthBased, RunFogDepthBased},
    {VuModuleId::FogRangeBased, RunFogRangeBased},
    {VuModuleId::FogLayerDepthBased, RunFogLayerDepthBased},
    {VuModuleId::FogLayerRangeBased, RunFogLayerRangeBased},
};
} // namespace

void VuSetAlpha(const Vu1ModuleBatch& batch, uint32_t vertex, int32_t alpha)
{
    batch.Output(vertex, kVu1OutputRgba).w[3] = VuIntWord(alpha);
}

void VuSetRgb(Qword& rgba, const VuVector& colour)
{
    // The alpha word is not touched, so callers either write it or rely on the earlier value.
    // Fractions are cut off: 127.9 becomes 127.
    rgba.w[0] = VuIntWord(VuFtoi0(colour.x));
    rgba.w[1] = VuIntWord(VuFtoi0(colour.y));
    rgba.w[2] = VuIntWord(VuFtoi0(colour.z));
}

void VuStqFromSetVertex(const Vu1ModuleBatch& batch, uint32_t vertex, uint32_t set)
{
    float u;
    float v;
    SetCoords(batch, vertex, set, u, v);
    WriteStq(batch, vertex, u, v);
}

void VuStqReflectionVertex(const Vu1ModuleBatch& batch, uint32_t vertex, const VuVector& p0, const VuVector& p1)
{
    VuVector n = batch.Normal(vertex);
    // The vector runs from the camera to the vertex, the direction of the incoming view ray; the
    // reflection below depends on that sense.
    VuVector e = Normalised(VuSub3(batch.Position(vertex), Camera(batch)));
    // The normal is used as stored: a mesh's normals are unit length already.
    float twice = 2.0f * VuDot3(e, n);
    // Mirrors the ray at the surface: e = (0, 0, -1) and n = (0, 0, 1) give twice = -2 and r = (0,
    // 0, 1), straight back to the viewer.
    VuVector r = {e.x - twice * n.x, e.y - twice * n.y, e.z - twice * n.z, 0.0f};
    float s;
    float t;
    MapDirection(r, p0, p1, s, t);
    WriteStq(batch, vertex, s, t);
}

void VuLightPrelitVertex(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    batch.Output(vertex, kVu1OutputRgba) = batch.DiffuseQword(vertex);
}

VuVector VuCubicColour(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    VuVector nw = WorldNormal(batch, vertex);
    float axis[3] = {nw.x, nw.y, nw.z};
    VuVector colour = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t k = 0; k < 3; ++k)
    {
        // Splitting by sign before squaring lets only the face that the normal points to
        // contribute on each axis: an x of -0.6 gives the negative face weight 0.36 and the
        // positive face 0.
        float positive = std::max(axis[k], 0.0f);
        float negative = std::min(axis[k], 0.0f);
        AddScaled(colour, batch.Constant(kVuQAmbientCube + 2 * k + 1), positive * positive);
        AddScaled(colour, batch.Constant(kVuQAmbientCube + 2 * k), negative * negative);
    }
    return ClampedColour(colour);
}

void VuAlphaIntensityVertex(const Vu1ModuleBatch& batch, uint32_t vertex)
{
    Qword& rgba = batch.Output(vertex, kVu1OutputRgba);
    const Qword& diffuse = batch.DiffuseQword(vertex);
    // The gain is the lit colour in the output minus the vertex's diffuse colour, so lighting must
    // run first. A gain of 255 in all three channels gives 127, and a vertex darker than its
    // diffuse colour gives a negative alpha.
    float dr = VuWordItof(rgba.w[0]) - VuWordItof(diffuse.w[0]);
    float dg = VuWordItof(rgba.w[1]) - VuWordItof(diffuse.w[1]);
    float db = VuWordItof(rgba.w[2]) - VuWordItof(diffuse.w[2]);
    rgba.w[3] = VuIntWord(VuFtoi0(kIntensityRed * dr + kIntensityGreen * dg + kIntensityBlue * db));
}

float VuFadeFactor(const Vu1ModuleBatch& batch, uint32_t vertex, const VuVector& parameter)
{
    float r = ViewDistance(batch, batch.Position(vertex)) - parameter.z;
    // With x > 0 and y < 0 the factor peaks at distance z and falls off on both sides; below z
    // only the x slope acts, beyond it only the y slope. For x = 0.1, y = -0.05, z = 100 and w =
    // 2, distances 85 and 130 both give 0.5, and between 90 and 120 the cap holds it at 1.
    float rising = std::min(parameter.x * r, 0.0f);
    float falling = std::min(parameter.w + parameter.y * r, parameter.w);
    return std::min(1.0f, rising + falling);
}

void RegisterVu1ShadeModuleRoutines()
{
    RegisterVu1Routines(kRoutines);
}

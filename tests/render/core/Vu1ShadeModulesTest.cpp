/*
 * Runs the texture coordinate, lighting, fog and alpha modules one at a time on a small hand-made
 * batch and compares the output buffer with values worked out by hand. A test builds a fresh
 * Batch, whose constructor runs INIT, then overwrites inputs, constants and parameters, runs one
 * module and reads the vertices back. Parameters and fog state have to be set after construction,
 * because INIT resets part of the constant block. ExpectWalk also checks how far a module writes:
 * one-vertex loops stop at n, four-step loops at the next multiple of four.
 */
#include "render/core/Vu1ShadeModules.h"

#include "render/core/Vu1ModuleRoutines.h"
#include "tests/render/core/Vu1ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

namespace
{
using vu1test::Vu1ModuleHarness;

// A batch of n = 5 vertices, every one with the same inputs, in half 0 writing buffer 0; vertices 5-7 are the ones
// a four-step module writes past n, vertex 8 is never written.
constexpr uint32_t kN = 5;
// Two steps of four reach vertex 7, so the ninth vertex is the guard that shows a write too far.
constexpr uint32_t kWalked = 9;
// The component arrays are spaced so that nine quadwords of one do not run into the next:
// positions end at 0x0BD, and the two coordinate pairs together end at 0x0ED.
constexpr uint32_t kPositions = 0x0B5;
constexpr uint32_t kNormals = 0x0C0;
constexpr uint32_t kDiffuse = 0x0D0;
constexpr uint32_t kCoords = 0x0E0; // the second pair at kCoords + n
// Passed as H0's w word, which is where the vertex alpha modules get the address of their stream.
constexpr uint32_t kVertexAlpha = 0x100;

// A harness with a batch already laid out and INIT already run. The setters give the same value to
// the nine walked vertices, so a test may look at vertex 0 alone or at the whole walk.
struct Batch
{
    // The order matters: the routines must be registered before Run can find them, the program
    // start fixes the half that the header and constants are written to, and INIT needs the
    // viewport and clip matrix in place to build the screen matrix.
    Batch()
    {
        RegisterVu1ModuleRoutines();
        h.StartProgramIn(0);
        // Screen depth before the division = p.z.
        h.SetIdentityScreen({2048.0f, 2048.0f, 0.0f, 1.0f}, 1.0f, 1.0f);
        h.SetHeader(kN, kVertexAlpha, kPositions, kNormals, kDiffuse, kCoords);
        for (uint32_t k = 0; k < 3; ++k)
        {
            // World rows of the identity with no translation, so world normals equal object
            // normals until a test replaces the rows.
            h.SetConstant(kVuQWorldRows + k, {k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f, 0});
        }
        h.SetConstant(kVuQRowLengths, {1, 1, 1, 0});
        h.Run(VuModuleId::Init);
    }

    // Goes past n on purpose: vertices 5 to 7 need valid inputs because a four-step module
    // processes them too, and vertex 8 needs a known value to be compared with afterwards.
    template <typename Set>
    void Each(Set set)
    {
        for (uint32_t i = 0; i < kWalked; ++i)
        {
            set(i);
        }
    }
    void Position(VuVector p)
    {
        Each([&](uint32_t i) { h.SetFloats(kPositions + i, p); });
    }
    void Normal(VuVector n)
    {
        Each([&](uint32_t i) { h.SetFloats(kNormals + i, n); });
    }
    void Diffuse(int32_t r, int32_t g, int32_t b, int32_t a)
    {
        Each([&](uint32_t i) { h.SetInts(kDiffuse + i, r, g, b, a); });
    }
    void Rgba(int32_t r, int32_t g, int32_t b, int32_t a)
    {
        Each(
            [&](uint32_t i) {
                // Three quadwords per vertex with the buffer at base 0, hence 3 * i plus the
                // quadword wanted.
                h.Vu().Data(3 * i + kVu1OutputRgba) = {{uint32_t(r), uint32_t(g), uint32_t(b), uint32_t(a)}};
            });
    }
    void Q(float q)
    {
        // Only w is an input, the q that the coordinate modules multiply by. The -7 in the other
        // words is a value that no case produces for Q, so it tells written vertices from
        // untouched ones.
        Each([&](uint32_t i) { h.Vu().SetVector(3 * i + kVu1OutputStq, {-7.0f, -7.0f, -7.0f, q}); });
    }
    void Marks(uint32_t marks)
    {
        Each([&](uint32_t i) { h.Vu().Data(3 * i + kVu1OutputXyzf).w[3] = marks; });
    }
    void Parameter(uint32_t k, VuVector value) { h.SetFloats(kVu1Parameters + k, value); }
    void Camera(VuVector camera)
    {
        // The camera quadword's w word is the fog state, an integer. SetConstant writes all four
        // words, so the state is saved first and put back after, which lets a test move the camera
        // without changing it.
        uint32_t fogState = h.At(kVu1Constants + kVuQCamera).w[3];
        h.SetConstant(kVuQCamera, camera);
        h.At(kVu1Constants + kVuQCamera).w[3] = fogState;
    }

    VuVector Stq(uint32_t i) const { return h.Vu().GetVector(3 * i + kVu1OutputStq); }
    const Qword& RgbaOut(uint32_t i) const { return h.Vu().Data(3 * i + kVu1OutputRgba); }
    int32_t Alpha(uint32_t i) const { return int32_t(RgbaOut(i).w[3]); }

    // Mutable because the getters are const, for callers holding a const Batch&, while the harness
    // only hands out VU1 through a non-const function.
    mutable Vu1ModuleHarness h;
};

// Vertices 0 to n - 1 got the value; vertices n to 7 got it too exactly when the module handles four per step; the
// vertex after is never touched.
template <typename Get, typename Value>
void ExpectWalk(const Batch& b, bool fourStep, Get get, Value value, Value untouched)
{
    for (uint32_t i = 0; i < kWalked; ++i)
    {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        bool written = i < kN || (fourStep && i < 8);
        EXPECT_EQ(get(b, i), written ? value : untouched);
    }
}

TEST(Vu1ShadeModules, TextureCoordinatesComeFromTheirSetTimesQ)
{
    struct Case
    {
        VuModuleId id;
        bool fourStep;
        // The number of parameter quadwords the module consumes, checked at the end through the
        // parameter register.
        uint32_t parameters;
        // Coordinates are integers with 4096 as 1.0. Set 1 is (1024, -4096) = (0.25, -1), which
        // times q = 0.25 gives (0.0625, -0.25). The non-perspective module leaves out the
        // multiplication and writes Q = 1. The deformation of set 0, (0.5, 1), gives S = 6 + 2 x
        // 0.5 + 4 x 1 = 11 before q.
        VuVector stq;
    } cases[] = {
        // Set 0 u = 0.5 with q = 0.25 gives S = 0.125 and Q = 0.25.
        {VuModuleId::Stq0, true, 0, {0.125f, 0.25f, 0.25f, 0.25f}},
        {VuModuleId::Stq1, true, 0, {0.0625f, -0.25f, 0.25f, 0.25f}},
        {VuModuleId::Stq2, true, 0, {0.5f, 0.0f, 0.25f, 0.25f}},
        {VuModuleId::Stq3, true, 0, {0.75f, 2.5f, 0.25f, 0.25f}},
        {VuModuleId::Stq0NonPerspective, true, 0, {0.5f, 1.0f, 1.0f, 0.25f}},
        // S = e + a u + c v, T = f + b u + d v with {a, b} = {2, 3}, {c, d, e, f} = {4, 5, 6, 7}.
        {VuModuleId::Stq0Deformation, false, 2, {(6 + 1 + 4) * 0.25f, (7 + 1.5f + 5) * 0.25f, 0.25f, 0.25f}},
        {VuModuleId::Stq3Deformation, false, 2, {(6 + 6 + 40) * 0.25f, (7 + 9 + 50) * 0.25f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.id));
        Batch b;
        b.Q(0.25f);
        // The second pair follows the first directly, so vertices n and on of the first pair read the second's.
        for (uint32_t i = 0; i < kWalked; ++i)
        {
            // A quadword holds two sets, the first in x and y and the second in z and w.
            b.h.SetInts(kCoords + i, 2048, 4096, 1024, -4096);
        }
        // Has to come after the loop above, which also filled the first four quadwords of this
        // pair. In the other order sets 2 and 3 of vertices 0 to 3 would hold the first pair's
        // numbers.
        for (uint32_t i = 0; i < kWalked; ++i)
        {
            b.h.SetInts(kCoords + kN + i, 8192, 0, 12288, 40960);
        }
        b.Parameter(0, {2, 3, 0, 0});
        b.Parameter(1, {4, 5, 6, 7});
        b.h.Run(c.id);
        for (uint32_t i = 0; i < kWalked; ++i)
        {
            SCOPED_TRACE(testing::Message() << "vertex " << i);
            VuVector stq = b.Stq(i);
            if (i < kN)
            {
                EXPECT_EQ(stq.x, c.stq.x);
                EXPECT_EQ(stq.y, c.stq.y);
                EXPECT_EQ(stq.z, c.stq.z);
                EXPECT_EQ(stq.w, c.stq.w);
            }
            else
            {
                bool written = c.fourStep && i < 8;
                // Past n only the fact of a write is checked, not the value, since sets 0 and 1
                // read the second pair's words there.
                EXPECT_EQ(stq.z != -7.0f, written);
            }
        }
        // The register must end just past the module's own parameters, because the next module of
        // a pass starts reading from it.
        EXPECT_EQ(b.h.Vu().GetVi(kVuRegParameters), kVu1Parameters + c.parameters);
    }
}

TEST(Vu1ShadeModules, DirectionalCoordinatesFollowNormalViewAndProjector)
{
    const float r = std::sqrt(0.5f);
    struct Case
    {
        VuModuleId id;
        VuVector normal;
        VuVector camera;
        VuVector p0;
        VuVector p1;
        // The projector's words are not in row order: p0.xy weighs x, p0.zw weighs z, p1.xy weighs
        // y and p1.zw is the offset. For the first case S = 0.5 x 1 + 2 x 3 - 1 x 5 + 7 = 8.5 and
        // T = 0.5 x 2 + 2 x 4 - 1 x 6 + 8 = 11. In the angular cases the view direction is (3, 0,
        // 4) / 5, so the dot product is 0.8 in size, and its sign is dropped: both normals give
        // 0.8.
        VuVector stq; // before the times q of 0.5
    } cases[] = {
        {VuModuleId::StqEnvy, {0.5f, -1, 2, 0}, {}, {1, 2, 3, 4}, {5, 6, 7, 8}, {8.5f, 11, 1, 0}},
        // The eye direction runs from the camera to the vertex: (-r, 0, -r) reflects to (-r, 0, r).
        {VuModuleId::StqReflection,
         {0, 0, 1, 0},
         {10, 0, 10, 0},
         {1, 2, 3, 4},
         {5, 6, 7, 8},
         {7 + 2 * r, 8 + 2 * r, 1, 0}},
        {VuModuleId::StqAngular1D, {0, 0, 1, 0}, {3, 0, 4, 0}, {}, {}, {0.8f, 0, 1, 0}},
        {VuModuleId::StqAngular1D, {0, 0, -1, 0}, {3, 0, 4, 0}, {}, {}, {0.8f, 0, 1, 0}},
        // Not clamped: a direction against the normal gives a negative S.
        {VuModuleId::StqDirectional1D, {0, 0, 1, 0}, {}, {0, 0, -2, 0}, {}, {-2, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.id));
        Batch b;
        b.Q(0.5f);
        b.Position({0, 0, 0, 0});
        b.Normal(c.normal);
        b.Camera(c.camera);
        b.Parameter(0, c.p0);
        b.Parameter(1, c.p1);
        b.h.Run(c.id);
        VuVector stq = b.Stq(0);
        // S and T pass through a normalisation in some cases and get a tolerance; Q is a plain
        // product and must be exact.
        EXPECT_NEAR(stq.x, c.stq.x * 0.5f, 1e-5f);
        EXPECT_NEAR(stq.y, c.stq.y * 0.5f, 1e-5f);
        EXPECT_EQ(stq.z, 0.5f);
        EXPECT_EQ(stq.w, 0.5f);
    }
}

// The projector's z column is replaced by its w column: Q carries the projective divisor.
TEST(Vu1ShadeModules, ProjectionTakesQFromTheProjectorsWColumn)
{
    for (VuModuleId id : {VuModuleId::StqProjection, VuModuleId::StqProjectionBacktestAlpha})
    {
        SCOPED_TRACE(int(id));
        Batch b;
        b.Q(0.5f);
        b.Position({1, 2, 3, 0});
        b.Normal({0, 0, 0, 0});
        b.Rgba(0, 0, 0, 100);
        // The backtest variant takes the projector position and layer alpha from one quadword
        // ahead of the matrix, so its rows start one later.
        uint32_t first = id == VuModuleId::StqProjection ? 0 : 1;
        // Written before the rows, so that for the plain projection, whose matrix starts at 0, row
        // 0 replaces it.
        b.Parameter(0, {0, 0, 10, 0.5f});
        // The 9s fill the z column and would show up in Q if it were used. For (1, 2, 3) the w
        // column gives 1, so Q = 1 x 0.5, while S and T are 1 and 2 times 0.5.
        const VuVector rows[4] = {{1, 0, 9, 0}, {0, 1, 9, 0}, {0, 0, 9, 0}, {0, 0, 9, 1}};
        for (uint32_t k = 0; k < 4; ++k)
        {
            b.Parameter(first + k, rows[k]);
        }
        b.h.Run(id);
        VuVector stq = b.Stq(kN - 1);
        EXPECT_EQ(stq.x, 0.5f);
        EXPECT_EQ(stq.y, 1.0f);
        EXPECT_EQ(stq.z, 0.5f);
        EXPECT_EQ(b.h.Vu().GetVi(kVuRegParameters), kVu1Parameters + first + 4);
    }
}

TEST(Vu1ShadeModules, BacktestFadesFacesTurnedFromTheProjector)
{
    // Projector at (0, 0, 10), layer alpha a = 0.5.
    struct Case
    {
        float normalZ;
        // Alpha is 128 x a x 4 times the cosine between normal and projector direction, with the
        // factor held to 0 to 1: 0.1 gives 64 x 0.4 = 25.6, truncated to 25, and from 0.25 on the
        // fade is complete at 64.
        int32_t alpha;
    } cases[] = {{1.0f, 64}, {-1.0f, 0}, {0.1f, 25}, {0.25f, 64}, {0.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.normalZ);
        Batch b;
        b.Q(1.0f);
        b.Position({0, 0, 0, 0});
        b.Normal({0, 0, c.normalZ, 0});
        b.Rgba(0, 0, 0, 128);
        b.Parameter(0, {0, 0, 10, 0.5f});
        b.h.Run(VuModuleId::StqProjectionBacktestAlpha);
        EXPECT_EQ(b.Alpha(0), c.alpha);
    }
}

using Rgba = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// Packs the four colour words into a tuple, so ExpectWalk can compare them in one go and print
// them on failure.
Rgba RgbaOf(const Batch& b, uint32_t i)
{
    const Qword& q = b.RgbaOut(i);
    return {int32_t(q.w[0]), int32_t(q.w[1]), int32_t(q.w[2]), int32_t(q.w[3])};
}

TEST(Vu1ShadeModules, ConstantColourModulesFillFourVerticesPerStep)
{
    struct Case
    {
        VuModuleId id;
        // Floats from the constant block are truncated: 12.9 gives 12 and 0.5 gives 0. The last
        // case works on the colour already in the buffer, where alpha 128 halves it and drops
        // fractions: 101 gives 50 and 3 gives 1.
        Rgba rgba;
    } cases[] = {
        {VuModuleId::LightUnlit, {128, 128, 128, 128}}, {VuModuleId::LightShadow, {255, 255, 255, 128}},
        {VuModuleId::LightPrelit, {10, 20, 30, 77}},    {VuModuleId::LightJustSingleColor, {12, 0, 128, 128}},
        {VuModuleId::RgbXAlpha, {100, 50, 1, 128}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.id));
        Batch b;
        b.Diffuse(10, 20, 30, 77);
        b.Rgba(200, 101, 3, 128);
        b.h.SetConstant(kVuQAmbientCube, {12.9f, 0.5f, 128.0f, 0});
        b.h.Run(c.id);
        ExpectWalk(b, true, RgbaOf, c.rgba, Rgba{200, 101, 3, 128});
    }
}

// Cube colours -x, +x, -y, +y, -z, +z; +z's red is above 255 to show the clamp.
void SetCube(Batch& b)
{
    const VuVector cube[6] = {{10, 20, 30, 0},    {40, 50, 60, 0}, {70, 80, 90, 0},
                              {100, 110, 120, 0}, {60, 10, 5, 0},  {300, 100, 90, 0}};
    for (uint32_t k = 0; k < 6; ++k)
    {
        b.h.SetConstant(kVuQAmbientCube + k, cube[k]);
    }
}

TEST(Vu1ShadeModules, CubeLightingFollowsTheWorldNormal)
{
    struct Case
    {
        VuModuleId id;
        VuVector normal;
        bool turned; // world rows map the object x axis to world +y
        // The faces are weighted by the squared normal components: (0.6, -0.8, 0) takes 0.36 of +x
        // and 0.64 of -y, so red is 14.4 + 44.8 = 59.2, truncated to 59. Two-sided red on z is 60
        // + 300, cut to 128. With DIFFUSE, one-sided red is 255 x 64 / 128 = 127.5, truncated to
        // 127, and two-sided blue is 95 x 256 / 128 = 190, above the 128 limit that applies before
        // the product.
        Rgba rgba;
    } cases[] = {
        {VuModuleId::LightCubic, {0, 0, 1, 0}, false, {255, 100, 90, 128}},
        {VuModuleId::LightCubic, {-1, 0, 0, 0}, false, {10, 20, 30, 128}},
        {VuModuleId::LightCubic, {0.6f, -0.8f, 0, 0}, false, {59, 69, 79, 128}},
        {VuModuleId::LightCubic, {1, 0, 0, 0}, true, {100, 110, 120, 128}},
        // Two-sided: each axis' faces together, at most 128 a channel.
        {VuModuleId::LightCubicDs, {0, 0, 1, 0}, false, {128, 110, 95, 128}},
        {VuModuleId::LightCubicDs, {0, 0, -1, 0}, false, {128, 110, 95, 128}},
        // Times DIFFUSE (64, 128, 256) / 128: the one-sided colour clamped first, neither clamped after.
        {VuModuleId::LightCubicDiffuse, {0, 0, 1, 0}, false, {127, 100, 180, 128}},
        {VuModuleId::LightCubicDiffuseDs, {0, 0, 1, 0}, false, {64, 110, 190, 128}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.id) << " " << c.normal.x << "," << c.normal.y << "," << c.normal.z);
        Batch b;
        SetCube(b);
        if (c.turned)
        {
            b.h.SetConstant(kVuQWorldRows + 0, {0, 1, 0, 0});
            b.h.SetConstant(kVuQWorldRows + 1, {-1, 0, 0, 0});
        }
        b.Normal(c.normal);
        b.Diffuse(64, 128, 256, 7);
        // No case yields -1, so vertices from n on are seen to be untouched.
        b.Rgba(-1, -1, -1, -1);
        b.h.Run(c.id);
        ExpectWalk(b, false, RgbaOf, c.rgba, Rgba{-1, -1, -1, -1});
    }
}

TEST(Vu1ShadeModules, PointLightsFadeToTheirRange)
{
    // Light 0: colour (100, 50, 25), range 2 at (x, 0, 0); light 1: (200, 200, 200), range 10 at the vertex.
    struct Case
    {
        float x;
        uint32_t count;
        // The falloff is 1 - d² / range², not below 0, and the sum starts from DIFFUSE. At
        // distance 1 from light 0 it is 1 - 0.25 = 0.75, so red is 10 + 75 = 85 and green 20 +
        // 37.5, truncated to 57. With both lights at the vertex, red would be 310 and is held to
        // 255.
        Rgba rgba;
    } cases[] = {
        {0.0f, 1, {110, 70, 55, 77}}, {1.0f, 1, {85, 57, 48, 77}},    {2.0f, 1, {10, 20, 30, 77}},
        {3.0f, 1, {10, 20, 30, 77}},  {3.0f, 2, {210, 220, 230, 77}}, {0.0f, 2, {255, 255, 255, 77}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " count " << c.count);
        Batch b;
        b.Position({0, 0, 0, 0});
        b.Diffuse(10, 20, 30, 77);
        // The colour's w word is the squared range and the position's w word its inverse, 4 and
        // 0.25 for range 2; the two have to agree.
        b.h.SetConstant(kVuQLightColours + 0, {100, 50, 25, 4});
        b.h.SetConstant(kVuQLightPositions + 0, {c.x, 0, 0, 0.25f});
        b.h.SetConstant(kVuQLightColours + 1, {200, 200, 200, 100});
        b.h.SetConstant(kVuQLightPositions + 1, {0, 0, 0, 0.01f});
        // The number of lights is an integer in the row lengths' w word. Light 1 is always in
        // memory, so the cases with count 1 also show that it is left out.
        b.h.At(kVu1Constants + kVuQRowLengths).w[3] = c.count;
        b.h.Run(VuModuleId::LightFastOmniPrelit);
        ExpectWalk(b, false, RgbaOf, c.rgba, Rgba{0, 0, 0, 0});
    }
}

TEST(Vu1ShadeModules, SingleColourLightingIsTheSameForEveryVertex)
{
    Batch b;
    // The vertices lie at different distances from the light, so lighting them one by one would
    // give different colours.
    b.Each([&](uint32_t i) { b.h.SetFloats(kPositions + i, {float(i), 0, 0, 0}); });
    b.h.SetConstant(kVuQAmbientCube, {20, 30, 40, 0});
    // The box centre (3, 0, 0) in the world rows' w words; light 0 there adds its full colour.
    b.h.SetConstant(kVuQWorldRows + 0, {1, 0, 0, 3});
    b.h.SetConstant(kVuQLightColours + 0, {100, 250, 25, 4});
    b.h.SetConstant(kVuQLightPositions + 0, {3, 0, 0, 0.25f});
    b.h.Run(VuModuleId::LightWithSingleColor);
    // Ambient plus the light at full strength: 20 + 100 = 120, 30 + 250 held to 255, 40 + 25 = 65.
    ExpectWalk(b, true, RgbaOf, Rgba{120, 255, 65, 128}, Rgba{0, 0, 0, 0});
}

TEST(Vu1ShadeModules, FogModulesRampBetweenStartAndEnd)
{
    // Fog from 10 to 20; depth = p.z; range = |p - camera| x the row lengths (2).
    struct Case
    {
        VuModuleId id;
        float z;
        uint32_t marks; // F in bits 4-11, bits 12-15 kept
        Rgba rgba;
        uint32_t fogState;
    } cases[] = {
        {VuModuleId::FogDepthBased, 10, 0xFFF0, {1, 1, 1, 1}, 9},
        {VuModuleId::FogDepthBased, 15, 0xF7F0, {1, 1, 1, 1}, 9},
        {VuModuleId::FogDepthBased, 20, 0xF000, {1, 1, 1, 1}, 9},
        {VuModuleId::FogDepthBased, 25, 0xF000, {1, 1, 1, 1}, 9},
        {VuModuleId::FogDepthBased, 5, 0xFFF0, {1, 1, 1, 1}, 9},
        {VuModuleId::FogRangeBased, 7.5f, 0xF7F0, {1, 1, 1, 1}, 2},
        {VuModuleId::FogLayerDepthBased, 15, 0xFFFFFFFF, {40, 50, 60, 64}, 9},
        {VuModuleId::FogLayerDepthBased, 25, 0xFFFFFFFF, {40, 50, 60, 128}, 9},
        {VuModuleId::FogLayerDepthBased, 5, 0xFFFFFFFF, {40, 50, 60, 0}, 9},
        {VuModuleId::FogLayerRangeBased, 7.5f, 0xFFFFFFFF, {40, 50, 60, 64}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.id) << " z " << c.z);
        Batch b;
        // Two linear ramps as slope and offset. Layer alpha is 12.8 d - 128, which is 0 at 10 and
        // 128 at 20; F is 510 - 25.5 d, which is 255 at 10 and 0 at 20. At d = 15 they give 64 and
        // 127.5, the latter truncated to 0x7F and stored as 0x7F0. Outside the two distances both
        // are clamped.
        b.h.SetConstant(kVuQFogRamp, {128.0f / 10, -10 * 128.0f / 10, -255.0f / 10, 20 * 255.0f / 10});
        // Doubles the distance for the range modules: z = 7.5 gives range 15, the middle of the
        // ramp.
        b.h.SetConstant(kVuQRowLengths, {2, 2, 2, 0});
        // A value that no module writes: the depth modules must leave it, the range modules
        // replace it with 2 or, for the layer, 1.
        b.h.At(kVu1Constants + kVuQCamera).w[3] = 9;
        b.Position({0, 0, c.z, 0});
        b.Marks(0xFFFFFFFF);
        b.Rgba(1, 1, 1, 1);
        // The layer's colour, as integers. The 70 never reaches the output, since the layer
        // modules compute alpha from the ramp.
        b.h.SetInts(kVu1Parameters, 40, 50, 60, 70);
        b.h.Run(c.id);
        ExpectWalk(
            b, false,
            [](const Batch& batch, uint32_t i)
            { return batch.h.Marks(0, i) | (batch.h.OutputQword(0, i, kVu1OutputXyzf).w[3] & 0xFFFF0000); },
            c.marks, 0xFFFFFFFFu);
        EXPECT_EQ(RgbaOf(b, 0), c.rgba);
        EXPECT_EQ(b.h.At(kVu1Constants + kVuQCamera).w[3], c.fogState);
    }
}

TEST(Vu1ShadeModules, AlphaModulesComputeTheirAlpha)
{
    struct Case
    {
        const char* name;
        VuModuleId id;
        bool fourStep;
        int32_t alpha; // the vertex's alpha before
        VuVector parameter;
        uint32_t marks;
        // Fog alpha is alpha x F / 256, so even F = 255 takes 128 to 127. Angular is 128 x (x
        // times the cosine 0.8 + w): 102.4 gives 102, and inverted 128 x 0.2 = 25.6 gives 25. A
        // rising fade is 1 - (z - r) y: with z = 10 and r = 5 it is 1 - 0.5, so 128 becomes 64. A
        // falling one uses x instead: z = -5 gives 1 - (-10 x -0.1) = 0.
        int32_t expected;
    } cases[] = {
        {"none", VuModuleId::AlphaNone, true, 5, {}, 0, 128},
        {"fixed", VuModuleId::AlphaFixed, true, 5, {}, 0, 0xC0},
        {"vertex colour", VuModuleId::AlphaVtxColor, true, 5, {}, 0, 77},
        {"vertex alpha 0", VuModuleId::AlphaVtxAlpha0, true, 5, {}, 0, 0x80},
        {"vertex alpha 1", VuModuleId::AlphaVtxAlpha1, true, 5, {}, 0, 0xFFFF},
        {"vertex alpha 2", VuModuleId::AlphaVtxAlpha2, true, 5, {}, 0, 7},
        {"vertex alpha 3", VuModuleId::AlphaVtxAlpha3, true, 5, {}, 0, 0x40},
        {"halved", VuModuleId::AlphaDiv2, true, 127, {}, 0, 63},
        {"halved toward zero", VuModuleId::AlphaDiv2, true, -3, {}, 0, -1},
        {"doubled, not clamped", VuModuleId::AlphaMul2, true, 200, {}, 0, 400},
        {"modulated", VuModuleId::AlphaModulate, true, 101, {0, 0, 0, 0.5f}, 0, 50},
        {"fog 255", VuModuleId::AlphaFog, true, 128, {}, 0xFFF0, 127},
        {"fog 128", VuModuleId::AlphaFog, true, 100, {}, 0x8800, 50},
        {"fog 0", VuModuleId::AlphaFog, true, 100, {}, 0xF00F, 0},
        {"angular", VuModuleId::AlphaAngular1D, false, 5, {1, 0, 0, 0}, 0, 102},
        {"angular inverted", VuModuleId::AlphaAngular1D, false, 5, {-1, 0, 0, 1}, 0, 25},
        {"intensity", VuModuleId::AlphaIntensity, false, 5, {}, 0, 38},
        // Rising from near 10 to far 20 ({0, 1/(far - near), far, 1}) at r = 5: camera (3, 0, 4).
        {"fade rising before near", VuModuleId::AlphaFadeRange, false, 128, {0, 0.1f, 20, 1}, 0, 0},
        {"fade rising from near", VuModuleId::AlphaFadeRange, false, 128, {0, 0.1f, 15, 1}, 0, 0},
        {"fade rising half", VuModuleId::AlphaFadeRange, false, 128, {0, 0.1f, 10, 1}, 0, 64},
        {"fade rising at far", VuModuleId::AlphaFadeRange, false, 128, {0, 0.1f, 5, 1}, 0, 128},
        {"fade rising past far", VuModuleId::AlphaFadeRange, false, 128, {0, 0.1f, 0, 1}, 0, 128},
        {"fade falling at near", VuModuleId::AlphaFadeRange, false, 128, {-0.1f, 0, 5, 1}, 0, 128},
        {"fade falling at far", VuModuleId::AlphaFadeRange, false, 128, {-0.1f, 0, -5, 1}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Batch b;
        b.Position({0, 0, 0, 0});
        b.Normal({0, 0, 1, 0});
        b.Camera({3, 0, 4, 0});
        b.Diffuse(50, 100, 50, 77);
        b.Rgba(100, 200, 50, c.alpha);
        b.Marks(c.marks);
        // The four words are separate alpha sets, of which the low 16 bits count: 0x12340080 gives
        // 0x80 and 0xFFFF0040 gives 0x40.
        b.Each([&](uint32_t i) { b.h.SetInts(kVertexAlpha + i, 0x12340080, 0x0000FFFF, 7, int32_t(0xFFFF0040)); });
        b.Parameter(0, c.parameter);
        // The fixed alpha is read as an integer, so the float parameter written just above has to
        // be replaced by the raw word.
        if (c.id == VuModuleId::AlphaFixed)
        {
            b.h.SetInts(kVu1Parameters, 0, 0, 0, 0xC0);
        }
        b.h.Run(c.id);
        ExpectWalk(
            b, c.fourStep, [](const Batch& batch, uint32_t i) { return batch.Alpha(i); }, c.expected, c.alpha);
    }
}
} // namespace

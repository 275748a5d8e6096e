#include "render/core/Vu1Clipper.h"

#include "render/core/Vu1ClipModules.h"
#include "tests/render/core/Vu1ClipScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vu1test::ClipScene;
using vu1test::SceneVertex;
using vu1test::SentPacket;
using vu1test::SentVertex;

namespace
{
constexpr uint32_t kCut = kVuMarkAdc;
constexpr uint32_t kViewClipped = kVuMarkAdc | kVuMarkViewClip;
constexpr uint32_t kCrossesNear = 0x2F | kVuClipWordCrossesFrustum;

constexpr uint32_t Fog(uint32_t f)
{
    return f << kVuMarkFogShift;
}

SceneVertex Vertex(float x, float y, float z, uint32_t marks, int32_t colour, int32_t alpha, float s, float t)
{
    return {{x, y, z, 0}, marks, {colour, colour + 10, colour + 20, alpha}, s, t};
}

// The perspective view's near plane is z = 1 (clip z = -w there). Vertex 2 lies behind it: the near plane cuts both
// of its edges half way, at (0.5, 0.5, 1) and (0, 0.5, 1).
std::vector<SceneVertex> OneBehindNear(uint32_t lastMarks = kViewClipped | Fog(50))
{
    return {Vertex(0, 0, 1.5f, kCut | Fog(200), 10, 40, 0, 0), Vertex(1, 0, 1.5f, kCut | Fog(100), 50, 80, 1, 0),
            Vertex(0, 1, 0.5f, lastMarks, 100, 128, 0, 1)};
}

uint32_t ClipBufferAddress(uint32_t tops, uint32_t offset)
{
    return (tops + offset) % kVu1MemoryQwords;
}

// The clip-space position the clipper left in a polygon vertex's fourth quadword (the tag's NOP register).
VuVector SentClipPosition(Vu1& vu, uint32_t buffer, uint32_t vertex)
{
    return vu.GetVector(buffer + 1 + kVuClipPolygonQwordsPerVertex * vertex + 3);
}

void ExpectColour(const SentVertex& vertex, uint32_t colour, uint32_t alpha)
{
    EXPECT_EQ(vertex.Channel(0), colour);
    EXPECT_EQ(vertex.Channel(1), colour + 10);
    EXPECT_EQ(vertex.Channel(2), colour + 20);
    EXPECT_EQ(vertex.Channel(3), alpha);
}
} // namespace

TEST(Vu1ClipTristrip, OneVertexBehindNearIsSentAsAFourVertexFan)
{
    ClipScene scene;
    scene.SetVertices(OneBehindNear(Fog(50)));
    scene.SetClipWord(kCrossesNear);
    scene.Run(VuModuleId::ClipMarkTristrip);
    ASSERT_EQ(scene.Marks(2), kViewClipped | Fog(50));
    scene.Vu().SetVi(kVuRegLink, 0x1234);
    uint32_t parameters = scene.Vu().GetVi(kVuRegParameters);

    scene.Run(VuModuleId::ClipTristrip);

    EXPECT_EQ(scene.Vu().GetVi(kVuRegLink), 0x1234u);
    EXPECT_EQ(scene.Vu().GetVi(kVuRegParameters), parameters);
    EXPECT_EQ(scene.H().GifErrors(), 0);
    std::vector<SentPacket> sent = scene.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const SentPacket& fan = sent[0];
    EXPECT_EQ(fan.mNloop, 4u);
    EXPECT_EQ(fan.mNreg, 4u);
    EXPECT_EQ(fan.mPrim, vu1test::kSceneFanPrim);
    EXPECT_TRUE(fan.mEop);
    ASSERT_EQ(fan.mVertices.size(), 4u);

    // The kept vertices, then the two made on the near plane, with colour, fog and texture coordinates halfway.
    struct Expected
    {
        float x, y, z; // object space; clip w = z
        uint32_t colour, alpha, fog;
        float s, t;
    } expected[] = {
        {0, 0, 1.5f, 10, 40, 200, 0, 0},
        {1, 0, 1.5f, 50, 80, 100, 1, 0},
        {0.5f, 0.5f, 1, 75, 104, 75, 0.5f, 0.5f},
        {0, 0.5f, 1, 55, 84, 125, 0, 0.5f},
    };
    for (uint32_t v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        const SentVertex& got = fan.mVertices[v];
        const Expected& e = expected[v];
        EXPECT_EQ(got.mXyzfRegister, kGsXyzf2);
        EXPECT_NEAR(got.X(), scene.ScreenX(e.x, e.z), 1.0);
        EXPECT_NEAR(got.Y(), scene.ScreenY(e.y, e.z), 1.0);
        EXPECT_EQ(got.F(), e.fog);
        ExpectColour(got, e.colour, e.alpha);
        // The GS divides S and T by Q: the sent values are the perspective-correct coordinates over w.
        EXPECT_NEAR(got.S(), e.s / e.z, 1e-5);
        EXPECT_NEAR(got.T(), e.t / e.z, 1e-5);
        EXPECT_NEAR(got.Q(), 1.0f / e.z, 1e-5);
    }
    // On the near plane the depth is the offset minus the scale, exactly.
    EXPECT_EQ(fan.mVertices[2].Z(), uint32_t(ClipScene::kDepthOffset - ClipScene::kDepthScale));
    EXPECT_EQ(fan.mVertices[3].Z(), uint32_t(ClipScene::kDepthOffset - ClipScene::kDepthScale));
    uint32_t buffer = kVu1ClipBuffer;
    EXPECT_EQ(scene.Vu().Data(buffer).w[0], 4u | 0x8000u);
    for (uint32_t v = 2; v < 4; ++v)
    {
        VuVector c = SentClipPosition(scene.Vu(), buffer, v);
        EXPECT_FLOAT_EQ(c.z, -c.w) << v;
    }
    // The marks stay for the later passes.
    EXPECT_EQ(scene.Marks(2), kViewClipped | Fog(50));
}

TEST(Vu1ClipTristrip, SendsTheVisiblePartOfEachMarkedTriangle)
{
    struct Case
    {
        const char* name;
        std::vector<SceneVertex> vertices;
        // Screen points of the fan, as object-space x, y on the plane z = w.
        std::vector<VuVector> fan;
    } cases[] = {
        {"one behind near", OneBehindNear(), {{0, 0, 1.5f, 0}, {1, 0, 1.5f, 0}, {0.5f, 0.5f, 1, 0}, {0, 0.5f, 1, 0}}},
        {"two behind near",
         {Vertex(0, 0, 1.5f, kCut, 0, 0, 0, 0), Vertex(1, 0, 0.5f, kCut, 0, 0, 0, 0),
          Vertex(0, 1, 0.5f, kViewClipped, 0, 0, 0, 0)},
         {{0, 0, 1.5f, 0}, {0.5f, 0, 1, 0}, {0, 0.5f, 1, 0}}},
        {"left of the view and behind near",
         {Vertex(-4, 0, 2, kCut, 0, 0, 0, 0), Vertex(1, 0, 2, kCut, 0, 0, 0, 0),
          Vertex(1, 0, 0.5f, kViewClipped, 0, 0, 0, 0)},
         // Near first (cutting at (1, 0, 1) and (-2/3, 0, 1)), then left, which cuts both edges that reach vertex 0.
         {{-2, 0, 2, 0}, {1, 0, 2, 0}, {1, 0, 1, 0}, {-2.0f / 3, 0, 1, 0}, {-8.0f / 7, 0, 8.0f / 7, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipScene scene;
        scene.SetVertices(c.vertices);
        scene.SetClipWord(kCrossesNear);
        scene.SetClipRange(2, 2);
        scene.Run(VuModuleId::ClipTristrip);
        std::vector<SentPacket> sent = scene.Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].mNloop, c.fan.size());
        ASSERT_EQ(sent[0].mVertices.size(), c.fan.size());
        for (size_t v = 0; v < c.fan.size(); ++v)
        {
            SCOPED_TRACE(v);
            EXPECT_NEAR(sent[0].mVertices[v].X(), scene.ScreenX(c.fan[v].x, c.fan[v].z), 1.0);
            EXPECT_NEAR(sent[0].mVertices[v].Y(), scene.ScreenY(c.fan[v].y, c.fan[v].z), 1.0);
        }
    }
}

TEST(Vu1ClipTristrip, SendsNothingWithoutClipRangeOrPlanes)
{
    struct Case
    {
        const char* name;
        uint32_t clipWord;
        bool range;
    } cases[] = {
        {"empty clip range", kCrossesNear, false},
        {"clip word without plane or request bits", kVuClipWordCrossesFrustum, true},
        {"clip word 0", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipScene scene;
        scene.SetVertices(OneBehindNear());
        scene.SetClipWord(c.clipWord);
        if (c.range)
        {
            scene.SetClipRange(2, 2);
        }
        scene.H().At(kVu1Constants + kVuQCamera).w[3] = 3;
        scene.Vu().SetVi(kVuRegLink, 0x0777);
        scene.Run(VuModuleId::ClipTristrip);
        EXPECT_TRUE(scene.Sent().empty());
        // The fog-layer alpha state ends with the pass in every case.
        EXPECT_EQ(scene.H().At(kVu1Constants + kVuQCamera).w[3], 2u);
        EXPECT_EQ(scene.Vu().GetVi(kVuRegLink), 0x0777u);
    }
}

// The projector pass's clip word: the view's planes and the request. The projector matrix is the view's, so the
// projector round cuts what the view round cuts.
TEST(Vu1ClipTristrip, TheLastVertexMarksChooseTheRounds)
{
    struct Case
    {
        uint32_t marks;
        bool sent;
        uint32_t after;
    } cases[] = {
        {0xC000, true, 0xC000},  // view clip
        {0xE000, true, 0xC000},  // view, then projector clip: the projector-clip mark goes
        {0xA000, true, 0x8001},  // projector clip: done, marked projector-culled
        {0xD000, false, 0xD000}, // facing-culled
        {0xC001, false, 0xC001}, // projector-culled
        {0xA001, false, 0xA001}, // projector-culled
        {0x8000, false, 0x8000}, // culled
        {0x0000, false, 0x0000}, // drawn by DRAW
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.marks);
        ClipScene scene;
        scene.SetVertices(OneBehindNear(c.marks | Fog(50)));
        scene.SetClipWord(0x6F | kVuClipWordRequest);
        scene.SetClipRange(2, 2);
        VuVector view[4];
        vu1test::PerspectiveView(view);
        for (uint32_t row = 0; row < 4; ++row)
        {
            scene.H().SetFloats(kVu1ProjectorMatrix + row, view[row]);
        }
        scene.Run(VuModuleId::ClipTristrip);
        std::vector<SentPacket> sent = scene.Sent();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent)
        {
            EXPECT_EQ(sent[0].mNloop, 4u);
        }
        EXPECT_EQ(scene.Marks(2), c.after | Fog(50));
    }
}

TEST(Vu1ClipTristrip, FogAndAlphaAreRecomputedOnTheNearPlane)
{
    // F = -55 r + 250 and alpha = 64 r with r = the distance along z: 1 on the near plane.
    struct Case
    {
        uint32_t fogState;
        uint32_t fog[2];   // of the two vertices made on the near plane
        uint32_t alpha[2]; //
        uint32_t stateAfter;
    } cases[] = {
        {0, {75, 125}, {104, 84}, 0},
        {2, {195, 195}, {104, 84}, 2},
        {1, {195, 195}, {64, 64}, 0},
        {3, {195, 195}, {104, 84}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fogState);
        ClipScene scene;
        scene.SetVertices(OneBehindNear());
        scene.SetClipWord(kCrossesNear);
        scene.SetClipRange(2, 2);
        scene.H().SetConstant(kVuQFogRamp, {64, 0, -55, 250});
        scene.H().SetConstant(kVuQRowLengths, {0, 0, 1, 0});
        scene.H().At(kVu1Constants + kVuQCamera).w[3] = c.fogState;
        scene.Run(VuModuleId::ClipTristrip);
        std::vector<SentPacket> sent = scene.Sent();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].mVertices.size(), 4u);
        // The kept vertices keep theirs.
        EXPECT_EQ(sent[0].mVertices[0].F(), 200u);
        EXPECT_EQ(sent[0].mVertices[1].Channel(3), 80u);
        for (int v = 0; v < 2; ++v)
        {
            EXPECT_EQ(sent[0].mVertices[2 + v].F(), c.fog[v]) << v;
            EXPECT_EQ(sent[0].mVertices[2 + v].Channel(3), c.alpha[v]) << v;
        }
        EXPECT_EQ(scene.H().At(kVu1Constants + kVuQCamera).w[3], c.stateAfter);
    }
}

TEST(Vu1ClipTristrip, FogStaysInterpolatedAtTheSidePlanes)
{
    // Only the left plane cuts, a quarter along both edges that reach vertex 0: a fog layer's state changes nothing.
    ClipScene scene;
    scene.SetVertices({Vertex(-3, 0, 2, kCut | Fog(200), 0, 0, 0, 0), Vertex(1, 0, 2, kCut | Fog(100), 100, 100, 0, 0),
                       Vertex(1, 1, 2, kViewClipped | Fog(100), 100, 100, 0, 0)});
    scene.SetClipWord(kCrossesNear);
    scene.SetClipRange(2, 2);
    scene.H().SetConstant(kVuQFogRamp, {64, 0, -55, 250});
    scene.H().At(kVu1Constants + kVuQCamera).w[3] = 1;
    scene.Run(VuModuleId::ClipTristrip);
    std::vector<SentPacket> sent = scene.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].mVertices.size(), 4u);
    for (uint32_t v : {0u, 3u})
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(sent[0].mVertices[v].X(), scene.ScreenX(-2, 2));
        EXPECT_EQ(sent[0].mVertices[v].F(), 175u);
        ExpectColour(sent[0].mVertices[v], 25, 25);
    }
}

// Polygons are built alternately in two buffers: this half's 0x197 area and the other half's, or, with projector
// requests, the two projector buffers; a projector pass's depth is 0.5 % larger.
TEST(Vu1ClipTristrip, ClipBuffersAlternate)
{
    struct Case
    {
        uint32_t tops;
        bool projector;
        uint32_t first;
        uint32_t second;
    } cases[] = {
        {0, false, kVu1ClipBuffer, kVu1ClipBuffer + kVu1HalfQwords},
        {512, false, 512 + kVu1ClipBuffer, kVu1ClipBuffer},
        {0, true, kVu1ProjectorClipBuffer0, kVu1ProjectorClipBuffer1},
        {512, true, 512 + kVu1ProjectorClipBuffer0, 512 + kVu1ProjectorClipBuffer1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tops << (c.projector ? " projector" : ""));
        ClipScene scene(c.tops);
        // Triangles (0, 1, 2) and (1, 2, 3): one and two vertices behind near.
        scene.SetVertices({Vertex(0, 0, 1.5f, kCut, 0, 0, 0, 0), Vertex(1, 0, 1.5f, kCut, 0, 0, 0, 0),
                           Vertex(0, 1, 0.5f, kViewClipped, 0, 0, 0, 0), Vertex(1, 1, 0.5f, kViewClipped, 0, 0, 0, 0)});
        scene.SetClipWord(c.projector ? 0x6F | kVuClipWordRequest : kCrossesNear);
        scene.SetClipRange(2, 3);
        scene.Run(VuModuleId::ClipTristrip);
        std::vector<SentPacket> sent = scene.Sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].mNloop, 4u);
        EXPECT_EQ(sent[1].mNloop, 3u);
        EXPECT_EQ(scene.Vu().Data(ClipBufferAddress(0, c.first)).w[0], 4u | 0x8000u);
        EXPECT_EQ(scene.Vu().Data(ClipBufferAddress(0, c.second)).w[0], 3u | 0x8000u);
        float depth = ClipScene::kDepthOffset - ClipScene::kDepthScale;
        if (c.projector)
        {
            depth *= kVuProjectorClipDepthScale;
        }
        EXPECT_EQ(sent[0].mVertices[2].Z(), uint32_t(VuFtoi4(depth)) >> 4);
    }
}

namespace
{
// In the identity view (the cube [-1, 1]) the plane z = x + y meets the clip volume in a hexagon; this triangle of
// that plane cuts three of its corners, which leaves nine vertices when far is clipped too, eight without.
std::vector<SceneVertex> NineGonTriangle(uint32_t lastMarks)
{
    return {Vertex(-1.8f, 1.8f, 0, kCut, 0, 0, 0, 0), Vertex(0, -1.8f, -1.8f, kCut, 0, 0, 0, 0),
            Vertex(1.8f, 0, 1.8f, lastMarks, 0, 0, 0, 0)};
}

void FillParameterSentinels(ClipScene& scene)
{
    for (uint32_t i = 0; i < 3; ++i)
    {
        scene.H().SetInts(kVu1Parameters + i, 0x5E5E5E5E, int32_t(i), 0, 0);
    }
}

void ExpectParameterSentinels(ClipScene& scene)
{
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(scene.H().At(kVu1Parameters + i).w[0], 0x5E5E5E5Eu) << i;
        EXPECT_EQ(scene.H().At(kVu1Parameters + i).w[1], i) << i;
    }
}
} // namespace

TEST(Vu1ClipTristrip, APolygonLargerThanTheViewClipBufferIsDropped)
{
    struct Case
    {
        uint32_t clipWord;
        uint32_t vertices; // 0: dropped
    } cases[] = {
        {kCrossesNear, 8}, {kCrossesNear | kVuClipFar, 0}, // nine vertices: 37 quadwords in a 33-quadword buffer
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.clipWord);
        ClipScene scene;
        VuVector identity[4];
        vu1test::IdentityView(identity);
        scene.SetView(identity);
        scene.SetVertices(NineGonTriangle(kViewClipped));
        scene.SetClipWord(c.clipWord);
        scene.SetClipRange(2, 2);
        FillParameterSentinels(scene);
        scene.Run(VuModuleId::ClipTristrip);
        std::vector<SentPacket> sent = scene.Sent();
        ASSERT_EQ(sent.size(), c.vertices == 0 ? 0u : 1u);
        if (c.vertices != 0)
        {
            EXPECT_EQ(sent[0].mNloop, c.vertices);
            for (uint32_t v = 0; v < c.vertices; ++v)
            {
                VuVector p = SentClipPosition(scene.Vu(), kVu1ClipBuffer, v);
                EXPECT_LE(std::fabs(p.x), 1.0001f) << v;
                EXPECT_LE(std::fabs(p.y), 1.0001f) << v;
                EXPECT_GE(p.z, -1.0001f) << v;
            }
        }
        ExpectParameterSentinels(scene);
    }
}

TEST(Vu1ClipTristrip, AProjectorPolygonLargerThanTwelveVerticesIsDropped)
{
    // Triangle (0-2) is view-clipped into the first projector buffer; the nine-gon triangle (3-5) is then clipped to a
    // projector volume turned against the view, which cuts more of its corners, into the second buffer, whose 53rd
    // quadword is the first parameter quadword.
    struct Case
    {
        float scale;
        uint32_t vertices; // 0: dropped
    } cases[] = {
        {0.85f, 12}, {0.8f, 0}, // 13 vertices
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        ClipScene scene;
        VuVector identity[4];
        vu1test::IdentityView(identity);
        scene.SetView(identity);
        std::vector<SceneVertex> vertices = {Vertex(0, 0, 0, kCut, 0, 0, 0, 0), Vertex(0.5f, 0, 0, kCut, 0, 0, 0, 0),
                                             Vertex(0, 0.5f, -2, kViewClipped, 0, 0, 0, 0)};
        for (const SceneVertex& v : NineGonTriangle(kViewClipped | kVuMarkProjectorClip))
        {
            vertices.push_back(v);
        }
        scene.SetVertices(vertices);
        scene.SetClipWord(0x6F | kVuClipWordRequest);
        scene.SetClipRange(2, 5);
        // The projector's x, y and z rise along directions at 120, 150 and 112.5 degrees in the triangle's plane.
        const float degrees[3] = {120.0f, 150.0f, 112.5f};
        VuVector rows[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};
        float* x[3] = {&rows[0].x, &rows[0].y, &rows[0].z};
        float* y[3] = {&rows[1].x, &rows[1].y, &rows[1].z};
        for (int axis = 0; axis < 3; ++axis)
        {
            double radians = degrees[axis] * 3.14159265358979 / 180.0;
            *x[axis] = float(std::cos(radians) * c.scale);
            *y[axis] = float(std::sin(radians) * c.scale);
        }
        for (uint32_t row = 0; row < 4; ++row)
        {
            scene.H().SetFloats(kVu1ProjectorMatrix + row, rows[row]);
        }
        scene.H().SetInts(kVu1ProjectorClipBuffer1, 0x7E7E7E7E, 0, 0, 0);
        FillParameterSentinels(scene);

        scene.Run(VuModuleId::ClipTristrip);

        std::vector<SentPacket> sent = scene.Sent();
        ASSERT_EQ(sent.size(), c.vertices == 0 ? 1u : 2u);
        EXPECT_EQ(sent[0].mNloop, 4u);
        if (c.vertices != 0)
        {
            EXPECT_EQ(sent[1].mNloop, c.vertices);
        }
        else
        {
            EXPECT_EQ(scene.H().At(kVu1ProjectorClipBuffer1).w[0], 0x7E7E7E7Eu);
        }
        ExpectParameterSentinels(scene);
        EXPECT_EQ(scene.Marks(5), kViewClipped);
    }
}

namespace
{
// Segments (0, 1) and (1, 2) leave the view on the left and on the right: the planes cut them at a quarter and at
// half of their length.
std::vector<SceneVertex> LineAcrossTheView(uint32_t marks1, uint32_t marks2)
{
    return {Vertex(-3, 0, 2, kCut | Fog(200), 0, 0, 0, 0), Vertex(1, 0, 2, marks1 | Fog(100), 100, 100, 0, 0),
            Vertex(3, 0, 2, marks2 | Fog(100), 100, 100, 0, 0)};
}
} // namespace

TEST(Vu1ClipLine, ClipsMarkedSegmentsAtTheViewPlanes)
{
    ClipScene scene(0, true);
    scene.SetVertices(LineAcrossTheView(kViewClipped, kViewClipped));
    scene.SetClipWord(kCrossesNear);
    scene.SetClipRange(1, 2);
    scene.H().At(kVu1Constants + kVuQCamera).w[3] = 1;
    scene.Vu().SetVi(kVuRegLink, 0x0321);

    scene.Run(VuModuleId::ClipLine);

    EXPECT_EQ(scene.Vu().GetVi(kVuRegLink), 0x0321u);
    EXPECT_EQ(scene.H().GifErrors(), 0);
    std::vector<SentPacket> sent = scene.Sent();
    ASSERT_EQ(sent.size(), 2u);
    for (const SentPacket& line : sent)
    {
        EXPECT_EQ(line.mNloop, 2u);
        EXPECT_EQ(line.mNreg, 3u);
        EXPECT_EQ(line.mPrim, vu1test::kSceneLinePrim);
        EXPECT_TRUE(line.mEop);
        ASSERT_EQ(line.mVertices.size(), 2u);
    }
    // (-3, 0, 2) to (1, 0, 2) meets x = -w a quarter along: colour and F a quarter of the way.
    EXPECT_EQ(sent[0].mVertices[0].X(), scene.ScreenX(-2, 2));
    EXPECT_EQ(sent[0].mVertices[0].Y(), scene.ScreenY(0, 2));
    ExpectColour(sent[0].mVertices[0], 25, 25);
    EXPECT_EQ(sent[0].mVertices[0].F(), 175u);
    EXPECT_EQ(sent[0].mVertices[1].X(), scene.ScreenX(1, 2));
    ExpectColour(sent[0].mVertices[1], 100, 100);
    // (1, 0, 2) to (3, 0, 2) meets x = w half way.
    EXPECT_EQ(sent[1].mVertices[1].X(), scene.ScreenX(2, 2));
    EXPECT_EQ(scene.Vu().Data(kVu1ClipBuffer).w[0], 2u | 0x8000u);
    EXPECT_EQ(scene.Vu().Data(kVu1ClipBuffer + kVu1HalfQwords).w[0], 2u | 0x8000u);
    // Lines leave the fog state alone.
    EXPECT_EQ(scene.H().At(kVu1Constants + kVuQCamera).w[3], 1u);
}

TEST(Vu1ClipLine, SendsOnlyMarkedSegmentsThatReachIntoTheView)
{
    struct Case
    {
        const char* name;
        std::vector<SceneVertex> vertices;
        uint32_t clipWord;
        bool range;
        size_t sent;
    } cases[] = {
        {"both endpoints left of the view",
         {Vertex(-5, 0, 2, kCut, 0, 0, 0, 0), Vertex(-3, 0, 2, kViewClipped, 0, 0, 0, 0)},
         kCrossesNear,
         true,
         0},
        {"clip word 0", LineAcrossTheView(kViewClipped, 0), 0, true, 0},
        {"empty clip range", LineAcrossTheView(kViewClipped, 0), kCrossesNear, false, 0},
        {"only the marked segment", LineAcrossTheView(kViewClipped, 0), kCrossesNear, true, 1},
        {"the left plane not asked for", LineAcrossTheView(kViewClipped, 0), 0x41, true, 1},
        {"beyond far is not clipped",
         {Vertex(0, 0, 2, kCut, 0, 0, 0, 0), Vertex(0, 0, 9, kViewClipped, 0, 0, 0, 0)},
         0x7F,
         true,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipScene scene(0, true);
        scene.SetVertices(c.vertices);
        scene.SetClipWord(c.clipWord);
        if (c.range)
        {
            scene.SetClipRange(1, uint32_t(c.vertices.size()) - 1);
        }
        scene.Run(VuModuleId::ClipLine);
        EXPECT_EQ(scene.Sent().size(), c.sent);
    }
}

/*
 * Tests the modules that start, copy and end a pass on VU1: INIT and the initialisations that
 * project vertices and mark cut ones, the projector copy between halves, the buffer copies, the
 * render state packet and DRAW. Inputs are laid out in the half at TOPS, and results are read from
 * output buffer 0 or 512, which the output base word selects independently of that half. Most
 * tests run INIT first, since it sets the screen matrix and registers the others rely on.
 * Untouched memory is checked with sentinels or full snapshots, and the last tests feed oversized
 * counts and random memory.
 */
#include "render/core/Vu1StartModules.h"

#include "render/core/Vu1ModuleRoutines.h"
#include "tests/render/core/Vu1ModuleHarness.h"
#include "tests/support/HostReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
using vu1test::Vu1ModuleHarness;

// Array batches here keep their positions at the start of the component area; the static and
// skinned tests put other data there first.
constexpr uint32_t kPositions = kVu1Components;
constexpr uint32_t kSentinel = 0xA5A5A5A5;
// The DRAW parameter of a textured triangle-strip pass without fog.
constexpr Qword kStripDrawTag = {{0x00008000, 0x302E4000, 0x0000F412, 0x402EC000}};

class Vu1StartModules : public testing::Test
{
protected:
    // The host call table has to be filled before a harness can run a module by its id.
    void SetUp() override { RegisterVu1ModuleRoutines(); }

    void SetPosition(uint32_t vertex, float x, float y, float z) { h.SetFloats(kPositions + vertex, {x, y, z, 0.0f}); }

    // The identity screen below: (2048 + 64 x, 2048 + 32 y, 100 + 1000 z) in 12.4.
    void SetScreen() { h.SetIdentityScreen({2048.0f, 2048.0f, 100.0f, 1000.0f}, 64.0f, 32.0f); }
    // Expected coordinates go through the same truncating conversion as the routine, so they can
    // be compared exactly even where the product is not a whole sixteenth.
    static int32_t ScreenX(float x) { return VuFtoi4(2048.0f + 64.0f * x); }
    static int32_t ScreenY(float y) { return VuFtoi4(2048.0f + 32.0f * y); }
    static int32_t ScreenZ(float z) { return VuFtoi4(100.0f + 1000.0f * z); }

    Vu1ModuleHarness h;
};

TEST_F(Vu1StartModules, StripOfThreeCutsItsFirstTwoVerticesAndDrawFlipsTheBuffer)
{
    struct Case
    {
        // The half of the batch and the buffer written are independent, so the four combinations
        // are tried, including those where both lie on different sides.
        uint32_t tops;
        uint32_t base;
    } cases[] = {{0, 0}, {512, 512}, {0, 512}, {512, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tops " << c.tops << " base " << c.base);
        // A new harness per case, as the recorded GIF lines, drawn primitives and output base
        // would otherwise carry over.
        Vu1ModuleHarness run;
        run.StartProgramIn(c.tops);
        run.SetOutputBase(c.base);
        run.SetIdentityScreen({2048.0f, 2048.0f, 100.0f, 1000.0f}, 64.0f, 32.0f);
        run.SetHeader(3, 0, kPositions, 0, 0, 0);
        const float positions[3][3] = {{0, 0, 0}, {1, 0, 0.5f}, {0, 1, 1}};
        for (uint32_t i = 0; i < 3; ++i)
        {
            run.SetFloats(kPositions + i, {positions[i][0], positions[i][1], positions[i][2], 0});
            // Colour and coordinates as later modules of the pass would leave them.
            run.Vu().Data(c.base + 3 * i + kVu1OutputRgba) = {{10 * i + 1, 10 * i + 2, 10 * i + 3, 128}};
            // Colour, S, T and Q are in place before the modules run: the strip initialisation
            // writes only the position quadword and this quadword's w.
            run.Vu().SetVector(c.base + 3 * i + kVu1OutputStq, {0.25f * i, 0.5f, 1.0f, 0.0f});
        }
        // The strip initialisation takes no parameters, so DRAW finds its tag in the first
        // parameter quadword, where INIT pointed the register.
        run.At(kVu1Parameters) = kStripDrawTag;

        run.Run(VuModuleId::Init);
        run.Run(VuModuleId::InitLegacyTriangleStrip);
        run.Run(VuModuleId::Draw);

        // A strip completes a triangle from its third vertex on, so the first two carry the mark
        // that stops the GS from drawing.
        EXPECT_EQ(run.Marks(c.base, 0), kVuMarkAdc);
        EXPECT_EQ(run.Marks(c.base, 1), kVuMarkAdc);
        EXPECT_EQ(run.Marks(c.base, 2), 0u);
        const Qword& tag = run.Vu().Data(c.base);
        // The end-of-packet bit 0x8000 from the parameter joined with NLOOP = 3, the vertex count
        // DRAW fills in.
        EXPECT_EQ(tag.w[0], 0x8003u);
        EXPECT_EQ(tag.w[1], kStripDrawTag.w[1]);
        EXPECT_EQ(tag.w[2], kStripDrawTag.w[2]);
        // Buffer 0's tag shares its w word (unused by the GS) with the output base word, written after the kick.
        EXPECT_EQ(tag.w[3], c.base == 0 ? 512u : kStripDrawTag.w[3]);
        // DRAW switches between 0 and 512, so the next pass writes the other buffer.
        EXPECT_EQ(run.OutputBase(), c.base ^ 512u);
        ASSERT_FALSE(run.Kicked().empty());
        EXPECT_EQ(run.Kicked()[0].mKind, 't');
        EXPECT_EQ(run.Kicked()[0].mValue, 3u);
        EXPECT_TRUE(run.Kicked()[0].mEop);
        EXPECT_EQ(run.GifErrors(), 0);

        // What the GS drew is what the buffer held.
        ASSERT_EQ(run.Primitives().size(), 1u);
        const GsRecordedPrimitive& drawn = run.Primitives()[0];
        EXPECT_EQ(drawn.mPrim & 7, kGsPrimTriangleStrip);
        ASSERT_EQ(drawn.mVertexCount, 3u);
        for (uint32_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            const GsVertex& v = drawn.mVertices[i];
            const Qword& xyzf = run.OutputQword(c.base, i, kVu1OutputXyzf);
            EXPECT_EQ(int32_t(xyzf.w[0]), ScreenX(positions[i][0]));
            EXPECT_EQ(int32_t(xyzf.w[1]), ScreenY(positions[i][1]));
            EXPECT_EQ(int32_t(xyzf.w[2]), ScreenZ(positions[i][2]));
            // X and Y keep 16 bits in 12.4, while Z loses its four fraction bits on the way.
            // Vertex 1 has z = 0.5, which is 600 on screen, 9600 in the buffer and 600 again in
            // the GS.
            EXPECT_EQ(v.mX, xyzf.w[0] & 0xFFFF);
            EXPECT_EQ(v.mY, xyzf.w[1] & 0xFFFF);
            EXPECT_EQ(v.mZ, xyzf.w[2] >> 4);
            EXPECT_EQ(v.mR, 10 * i + 1);
            EXPECT_EQ(v.mG, 10 * i + 2);
            EXPECT_EQ(v.mB, 10 * i + 3);
            EXPECT_EQ(v.mA, 128);
            EXPECT_EQ(v.mS, 0.25f * i);
            EXPECT_EQ(v.mT, 0.5f);
            EXPECT_EQ(v.mQ, 1.0f);
        }
    }
}

TEST_F(Vu1StartModules, InitBuildsTheScreenMatrixInTheHalfOfTheProgramStart)
{
    h.StartProgramIn(512);
    // INIT takes TOPS from the program start, not from what vi03 and vi02 held before.
    h.Vu().SetVi(kVuRegTops, 0);
    h.Vu().SetVi(kVuRegParameters, 7);
    h.SetConstant(kVuQViewport, {2000.0f, 1900.0f, 16000.0f, -15000.0f});
    h.SetConstant(kVuQViewportSize, {0.1f, 0.1f, 256.0f, 224.0f});
    // Row 0 gives x = 1 x 256 + 2000 x 4 = 8256, y = 2 x 224 + 1900 x 4 = 8048, z = 3 x -15000 +
    // 16000 x 4 = 19000 and w = 4. The inputs are chosen so that the results are exact floats and
    // can be compared for equality.
    const VuVector c[4] = {{1, 2, 3, 4}, {-1, 0.5f, 2, 0}, {0, 0, -3, 1}, {5, 6, 7, 8}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        h.SetConstant(kVuQClipMatrix + i, c[i]);
    }
    // INIT must keep the first word and reset the other three, and the fog state below, so those
    // start from a value that cannot pass for a reset one.
    h.At(kVu1Constants + kVuQClipWord) = {{0x47, kSentinel, kSentinel, kSentinel}};
    h.At(kVu1Constants + kVuQCamera).w[3] = kSentinel;

    h.Run(VuModuleId::Init);

    EXPECT_EQ(h.Vu().GetVi(kVuRegTops), 512u);
    EXPECT_EQ(h.Vu().GetVi(kVuRegParameters), 512u + kVu1Parameters);
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const VuVector& s = h.Vu().GetVf(kVuRegScreenMatrix + i);
        EXPECT_EQ(s.x, c[i].x * 256.0f + 2000.0f * c[i].w);
        EXPECT_EQ(s.y, c[i].y * 224.0f + 1900.0f * c[i].w);
        EXPECT_EQ(s.z, c[i].z * -15000.0f + 16000.0f * c[i].w);
        EXPECT_EQ(s.w, c[i].w);
    }
    // The state the later clip and fog modules start from: 1024, 0, 1024 behind the kept word, and
    // fog state 0.
    const Qword& clip = h.At(kVu1Constants + kVuQClipWord);
    EXPECT_EQ(clip.w[0], 0x47u);
    EXPECT_EQ(clip.w[1], 1024u);
    EXPECT_EQ(clip.w[2], 0u);
    EXPECT_EQ(clip.w[3], 1024u);
    EXPECT_EQ(h.At(kVu1Constants + kVuQCamera).w[3], 0u);
}

TEST_F(Vu1StartModules, LegacyInitialisationsCutAsTheirPrimitiveNeeds)
{
    constexpr uint32_t A = kVuMarkAdc;
    struct Case
    {
        VuModuleId id;
        bool writesQ;
        uint32_t vertices; // 7 to H0.y; the quad list to H0.z
        // A marked vertex draws nothing. A line list marks the first of two, a triangle list the
        // first two of three, and a quad list the first two of four, so that a quad is drawn as a
        // strip of two triangles. Seven vertices leave the lists with an unfinished primitive,
        // whose marks follow the same pattern.
        uint32_t marks[8];
    } cases[] = {
        {VuModuleId::InitLegacyLineStrip, false, 7, {A, 0, 0, 0, 0, 0, 0}},
        {VuModuleId::InitLegacyLineList, false, 7, {A, 0, A, 0, A, 0, A}},
        {VuModuleId::InitLegacyTriangleStrip, true, 7, {A, A, 0, 0, 0, 0, 0}},
        {VuModuleId::InitLegacyTriangleList, true, 7, {A, A, 0, A, A, 0, A}},
        {VuModuleId::InitLegacyQuadList, true, 8, {A, A, 0, 0, A, A, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.id));
        Vu1ModuleHarness run;
        run.StartProgramIn(0);
        run.SetIdentityScreen({2048.0f, 2048.0f, 100.0f, 1000.0f}, 64.0f, 32.0f);
        // With n = 7, H0.y is 21 quadwords, or 7 vertices, and H0.z is 3 x 8 = 24, or 8 vertices,
        // so the two limits can be told apart.
        run.SetHeader(7, 0, kPositions, 0, 0, 0);
        // Ten vertices have inputs, two more than the longest loop writes, so a loop that runs on
        // would replace a sentinel.
        for (uint32_t i = 0; i < 10; ++i)
        {
            run.SetFloats(kPositions + i, {0.1f * i, -0.1f * i, 0.05f * i, 0.0f});
            run.Vu().Data(3 * i + kVu1OutputXyzf) = {{kSentinel, kSentinel, kSentinel, kSentinel}};
            run.Vu().Data(3 * i + kVu1OutputStq).w[3] = kSentinel;
        }
        run.Run(VuModuleId::Init);
        run.Run(c.id);
        for (uint32_t i = 0; i < 10; ++i)
        {
            SCOPED_TRACE(i);
            const Qword& xyzf = run.OutputQword(0, i, kVu1OutputXyzf);
            uint32_t q = run.OutputQword(0, i, kVu1OutputStq).w[3];
            if (i >= c.vertices)
            {
                EXPECT_EQ(xyzf.w[0], kSentinel);
                EXPECT_EQ(q, kSentinel);
                continue;
            }
            EXPECT_EQ(xyzf.w[3], c.marks[i]);
            EXPECT_EQ(int32_t(xyzf.w[0]), ScreenX(0.1f * i));
            // The line initialisations leave the q word alone; the others set it to 1.0, the
            // neutral value for the modules that multiply by it.
            EXPECT_EQ(q, c.writesQ ? VuFloatToWord(1.0f) : kSentinel);
        }
    }
}

// INIT_STATIC rewrites positions and normals as floats in place; TRANS_STATIC, a later run over the same half,
// projects those floats and cuts at w + 0.5 where INIT_STATIC cut at w + 1.5.
TEST_F(Vu1StartModules, StaticBatchesDequantiseInPlaceAndCutFromNormalW)
{
    struct Case
    {
        // The cut starts where the sum passes 128. In INIT_STATIC 126 + 1.5 = 127.5 draws and 127
        // + 1.5 = 128.5 cuts; in TRANS_STATIC 127 + 0.5 still draws and 128 + 0.5 cuts. So 127 is
        // the one case where the two passes differ.
        int32_t normalW;
        uint32_t initCut;
        uint32_t transCut;
    } cases[] = {
        {0, 0, 0}, {126, 0, 0}, {127, kVuMarkAdc, 0}, {128, kVuMarkAdc, kVuMarkAdc}, {254, kVuMarkAdc, kVuMarkAdc}};
    constexpr uint32_t n = std::size(cases);
    // The first two component quadwords hold the batch's origin and scale, so the positions start
    // after them.
    constexpr uint32_t kXyz = kVu1Components + 2;
    constexpr uint32_t kNormals = kXyz + n;
    h.StartProgramIn(0);
    SetScreen();
    h.SetHeader(n, 0, kXyz, kNormals, 0, 0);
    h.SetFloats(kVu1Components, {1.0f, 2.0f, 3.0f, 0.0f});      // origin
    h.SetFloats(kVu1Components + 1, {0.5f, 0.25f, 2.0f, 0.0f}); // scale
    for (uint32_t i = 0; i < n; ++i)
    {
        // Position = origin + scale x integer: x = 1 + 0.5 x 4 = 3 and z = 3 + 2 x -2 = -1. y
        // changes with the vertex, so a mixed-up index shows.
        h.SetInts(kXyz + i, 4, 8 + int32_t(i), -2, 77);
        // Normals are stored as 0 to 248 around 124: n / 124 - 1 turns 248, 124 and 0 into 1, 0
        // and -1.
        h.SetInts(kNormals + i, 248, 124, 0, cases[i].normalW);
    }

    h.Run(VuModuleId::Init);
    h.Run(VuModuleId::InitStatic);

    for (uint32_t i = 0; i < n; ++i)
    {
        SCOPED_TRACE(cases[i].normalW);
        VuVector p = h.Vu().GetVector(kXyz + i);
        EXPECT_EQ(p.x, 3.0f);
        EXPECT_EQ(p.y, 2.0f + 0.25f * (8 + i));
        EXPECT_EQ(p.z, -1.0f);
        EXPECT_EQ(h.At(kXyz + i).w[3], 77u);
        VuVector normal = h.Vu().GetVector(kNormals + i);
        EXPECT_EQ(normal.x, 1.0f);
        EXPECT_EQ(normal.y, 0.0f);
        EXPECT_EQ(normal.z, -1.0f);
        // The w word has to stay an integer through the rewrite, because TRANS_STATIC takes its
        // cut from it later.
        EXPECT_EQ(int32_t(h.At(kNormals + i).w[3]), cases[i].normalW);
        EXPECT_EQ(h.Marks(0, i), cases[i].initCut);
        const Qword& xyzf = h.OutputQword(0, i, kVu1OutputXyzf);
        EXPECT_EQ(int32_t(xyzf.w[0]), ScreenX(p.x));
        EXPECT_EQ(int32_t(xyzf.w[1]), ScreenY(p.y));
        EXPECT_EQ(int32_t(xyzf.w[2]), ScreenZ(p.z));
        EXPECT_EQ(VuWordToFloat(h.OutputQword(0, i, kVu1OutputStq).w[3]), 1.0f);
    }

    // Second pass over the same half into the other buffer. It can't be INIT_STATIC again, as the
    // positions are floats by now and would be converted a second time.
    h.SetOutputBase(512);
    h.Run(VuModuleId::TransStatic);
    for (uint32_t i = 0; i < n; ++i)
    {
        SCOPED_TRACE(cases[i].normalW);
        const Qword& before = h.OutputQword(0, i, kVu1OutputXyzf);
        const Qword& after = h.OutputQword(512, i, kVu1OutputXyzf);
        // Both passes must give identical coordinates, or the second would not cover the same
        // pixels as the first.
        EXPECT_EQ(after.w[0], before.w[0]);
        EXPECT_EQ(after.w[1], before.w[1]);
        EXPECT_EQ(after.w[2], before.w[2]);
        EXPECT_EQ(h.Marks(512, i), cases[i].transCut);
    }
}

TEST_F(Vu1StartModules, SkinnedRecordsLandInTheirSlotsAndBecomeAnArrayBatch)
{
    constexpr uint32_t kRecords = 0x100;
    constexpr uint32_t kNormalsOut = 0x140;
    h.StartProgramIn(0);
    SetScreen();
    // Bone 0: scale 0.5, origin (1, 0, 0), normals as they are; moves two vertices. Bone 1: a quarter turn about z
    // for positions and normals, origin (0, 0, 1); moves one vertex.
    const VuVector bones[2][7] = {
        {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.5f, 0}, {1, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 1, 0, 1}, {-1, 0, 0, 0}, {0, 0, 1, 0}},
    };
    for (uint32_t b = 0; b < 2; ++b)
    {
        for (uint32_t k = 0; k < 7; ++k)
        {
            h.SetFloats(kVu1Components + 7 * b + k, bones[b][k]);
        }
        // The fifth quadword's w is the bone's vertex count, read as an integer, so it replaces
        // the float written by the loop.
        h.At(kVu1Components + 7 * b + 4).w[3] = b == 0 ? 2 : 1;
    }
    // Output vertex 0 ends no triangle; vertex 1 is written from two records' slots; slot 483 lies outside the
    // output buffer (it would land on the constant block) and is skipped.
    h.SetInts(kRecords + 0, 2, 4, 0, 0x8000 | 0);
    h.SetInts(kRecords + 1, 0, 0, 1, 0x8000 | 0);
    h.SetInts(kRecords + 2, 0, 2, 2, 3);
    h.SetInts(kRecords + 3, 1, 0, 0, 483);
    h.SetInts(kRecords + 4, 1, 0, 0, 6);
    h.SetInts(kRecords + 5, 1, 0, 0, 6);
    // For a skinned batch H0's w is the number of bones, the position address points to the
    // records, and the normal address says where the finished normals go.
    h.SetHeader(3, 2, kRecords, kNormalsOut, 0, 0);
    h.Run(VuModuleId::Init);
    // Taken after INIT, which itself writes to the constant block, so the comparison at the end
    // covers the skinning alone.
    std::vector<Qword> constants(h.Vu().GetDataMemory() + kVu1Constants,
                                 h.Vu().GetDataMemory() + kVu1Constants + kVu1ConstantQwords);

    h.Run(VuModuleId::InitSkinned);

    struct Expected
    {
        VuVector position;
        VuVector normal;
        uint32_t marks;
    } expected[] = {
        {{2.0f, 2.0f, 0.0f, 0}, {0, 0, 1, 0}, kVuMarkAdc},
        {{1.0f, 1.0f, 1.0f, 0}, {1, 0, 0, 0}, 0},
        {{0.0f, 1.0f, 1.0f, 0}, {0, 1, 0, 0}, 0},
    };
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const Expected& e = expected[i];
        // The coordinate quadword carries the skinned model-space position for now, with q = 1.0
        // in w.
        VuVector stq = h.Vu().GetVector(3 * i + kVu1OutputStq);
        EXPECT_EQ(stq.x, e.position.x);
        EXPECT_EQ(stq.y, e.position.y);
        EXPECT_EQ(stq.z, e.position.z);
        EXPECT_EQ(stq.w, 1.0f);
        const Qword& xyzf = h.OutputQword(0, i, kVu1OutputXyzf);
        EXPECT_EQ(int32_t(xyzf.w[0]), ScreenX(e.position.x));
        EXPECT_EQ(int32_t(xyzf.w[1]), ScreenY(e.position.y));
        EXPECT_EQ(int32_t(xyzf.w[2]), ScreenZ(e.position.z));
        EXPECT_EQ(xyzf.w[3], e.marks);
        // Model-space positions and normals in output order, as an array batch has them.
        VuVector p = h.Vu().GetVector(kVu1Components + i);
        EXPECT_EQ(p.x, e.position.x);
        EXPECT_EQ(p.y, e.position.y);
        EXPECT_EQ(p.z, e.position.z);
        VuVector normal = h.Vu().GetVector(kNormalsOut + i);
        EXPECT_EQ(normal.x, e.normal.x);
        EXPECT_EQ(normal.y, e.normal.y);
        EXPECT_EQ(normal.z, e.normal.z);
    }
    // The positions now lie at the start of the component area, over the bones, and the header is
    // redirected from the records to them so that later modules can read the batch as a plain
    // array.
    EXPECT_EQ(h.At(kVu1Header1).w[0], kVu1Components);
    EXPECT_EQ(0,
              std::memcmp(constants.data(), h.Vu().GetDataMemory() + kVu1Constants, constants.size() * sizeof(Qword)));
}

TEST_F(Vu1StartModules, ProjectorsCopyTheBatchToTheOtherHalfAndTheSecondEntryContinues)
{
    constexpr uint32_t kNormals = kPositions + 3;
    h.StartProgramIn(0);
    h.SetHeader(3, 0, kPositions, kNormals, 0, 0);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The 9 in w must not travel: the copy moves x, y and z only, and the sentinel in the
        // other half's w has to survive.
        h.SetFloats(kPositions + i, {1.0f + i, 2.0f, 3.0f, 9.0f});
        h.SetFloats(kNormals + i, {0.0f, 1.0f, float(i), 9.0f});
        h.Vu().Data(512 + kPositions + i) = {{kSentinel, kSentinel, kSentinel, kSentinel}};
        h.Vu().Data(512 + kNormals + i) = {{kSentinel, kSentinel, kSentinel, kSentinel}};
    }
    h.Run(VuModuleId::Init);
    // The clip word and range and the fog-state word as the layer passes left them.
    const Qword clip = {{0x47, 6, 12, 0xC3}};
    h.At(kVu1Constants + kVuQClipWord) = clip;
    h.At(kVu1Constants + kVuQCamera).w[3] = 2;

    h.Run(VuModuleId::InitProjectors);

    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        for (uint32_t address : {kPositions + i, kNormals + i})
        {
            const Qword& from = h.Vu().Data(address);
            const Qword& to = h.Vu().Data(512 + address);
            EXPECT_EQ(to.w[0], from.w[0]);
            EXPECT_EQ(to.w[1], from.w[1]);
            EXPECT_EQ(to.w[2], from.w[2]);
            EXPECT_EQ(to.w[3], kSentinel);
        }
    }
    // Both header quadwords are copied whole. Their addresses are relative to TOPS, so they hold
    // in the other half without change.
    EXPECT_EQ(0, std::memcmp(&h.Vu().Data(512 + kVu1Header0), &h.Vu().Data(kVu1Header0), 2 * sizeof(Qword)));

    // The projector pass's parameters arrive in the other half, which VIF filled with a fresh constant block, and a
    // program start there enters the second entry.
    h.StartProgramIn(512);
    // The values a fresh block has, different from those set in half 0, so the checks below can
    // only pass if the second entry brings the old ones over.
    h.At(kVu1Constants + kVuQClipWord) = {{0x47, 1024, 0, 1024}};
    h.At(kVu1Constants + kVuQCamera).w[3] = 0;
    // The second entry is not a module id of its own, so it is looked up by its call number
    // instead of through Run.
    Vu1HostCall second = Vu1::GetHostCall(kVuHostCallInitProjectorsSecondEntry);
    ASSERT_NE(second, nullptr);
    second(h.Vu());

    EXPECT_EQ(h.Vu().GetVi(kVuRegTops), 512u);
    EXPECT_EQ(h.Vu().GetVi(kVuRegParameters), 512u + kVu1Parameters);
    // The earlier clip quadword goes to the save area of the new half, while the fog state goes
    // back into the camera's w word there.
    EXPECT_EQ(0, std::memcmp(&h.At(kVu1ProjectorSave), &clip, sizeof clip));
    EXPECT_EQ(h.At(kVu1Constants + kVuQCamera).w[3], 2u);
}

// With no NORMAL component (address 0) a literal copy would take the first quadwords of this half, an output buffer,
// and write them over the other output buffer, which the projector pass copies its positions from.
TEST_F(Vu1StartModules, ProjectorsCopyNoAbsentComponent)
{
    h.StartProgramIn(0);
    h.SetHeader(3, 0, kPositions, 0, 0, 0);
    for (uint32_t i = 0; i < 10; ++i)
    {
        // Low numbers that differ from the sentinel, so a copy from address 0 would be seen in the
        // other buffer.
        h.Vu().Data(i) = {{i, i, i, i}};
        h.Vu().Data(512 + i) = {{kSentinel, kSentinel, kSentinel, kSentinel}};
    }
    h.Run(VuModuleId::InitProjectors);
    for (uint32_t i = 0; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(h.Vu().Data(512 + i).w[0], kSentinel);
    }
}

TEST_F(Vu1StartModules, CopiesTakeTheirWordsFromTheOtherBuffer)
{
    // One bit per group of words, so that a case can name what its module copies by joining them.
    enum Words : uint32_t
    {
        StqXyz = 1,
        StqW = 2,
        RgbaXyz = 4,
        RgbaW = 8,
        XyzfXyz = 16,
        XyzfW = 32,
        Culling = 64,
    };
    struct Case
    {
        VuModuleId id;
        uint32_t words;
        uint32_t vertices; // n = 5: four-step copies to 8, COPY_CULLING to 5
    } cases[] = {
        {VuModuleId::CopyXyzw, XyzfXyz | XyzfW | StqW, 8},
        {VuModuleId::CopyStq, StqXyz, 8},
        {VuModuleId::CopyAlpha, RgbaW, 8},
        {VuModuleId::CopyRgb, RgbaXyz, 8},
        {VuModuleId::CopyRgba, RgbaXyz | RgbaW, 8},
        {VuModuleId::CopyFogging, XyzfW, 8},
        {VuModuleId::CopyCulling, Culling, 5},
    };
    for (uint32_t base : {0u, 512u})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "module " << int(c.id) << " base " << base);
            Vu1ModuleHarness run;
            // The batch header goes to the half opposite the buffer being written, so a module
            // that mixed up TOPS and the output base would fail.
            run.StartProgramIn(512 - base);
            run.SetHeader(5, 0, 0, 0, 0, 0);
            run.SetOutputBase(base);
            uint32_t other = base ^ 512;
            // Starts at 1 because quadword 0 of buffer 0 holds the output base word set just
            // above.
            for (uint32_t q = 1; q < kVu1OutputBufferQwords; ++q)
            {
                for (uint32_t k = 0; k < 4; ++k)
                {
                    // Every word gets its own number. The two buffers also differ in bits 12 to 15
                    // of the low half, 0 here and F in the other, so a copy that takes only some
                    // bits of a word can be told from a full one.
                    run.Vu().Data(base + q).w[k] = 0x11110000 + 4 * q + k;
                    run.Vu().Data(other + q).w[k] = 0x2222F000 + 4 * q + k;
                }
            }
            // This snapshot is turned into the expected result: the words the module should have
            // copied are applied to it, and then the whole memory is compared.
            std::vector<Qword> before(run.Vu().GetDataMemory(), run.Vu().GetDataMemory() + kVu1DataQwords);
            run.Run(c.id);
            for (uint32_t i = 0; i < c.vertices; ++i)
            {
                // Applies one group of words to the snapshot for vertex i, replacing only the bits
                // in the mask and keeping the rest of the destination.
                auto take = [&](uint32_t which, uint32_t from, uint32_t to, uint32_t mask)
                {
                    uint32_t at = base + 3 * i + which;
                    for (uint32_t k = from; k < to; ++k)
                    {
                        before[at].w[k] = (before[at].w[k] & ~mask) | (before[other + 3 * i + which].w[k] & mask);
                    }
                };
                const struct
                {
                    uint32_t flag;
                    uint32_t which;
                    uint32_t from;
                    uint32_t to;
                    uint32_t mask;
                } parts[] = {
                    {StqXyz, kVu1OutputStq, 0, 3, ~0u},
                    {StqW, kVu1OutputStq, 3, 4, ~0u},
                    {RgbaXyz, kVu1OutputRgba, 0, 3, ~0u},
                    {RgbaW, kVu1OutputRgba, 3, 4, ~0u},
                    {XyzfXyz, kVu1OutputXyzf, 0, 3, ~0u},
                    {XyzfW, kVu1OutputXyzf, 3, 4, ~0u},
                    {Culling, kVu1OutputXyzf, 3, 4, kVuMarkCullBits},
                };
                for (const auto& part : parts)
                {
                    if (c.words & part.flag)
                    {
                        take(part.which, part.from, part.to, part.mask);
                    }
                }
            }
            // Covers the whole of data memory, so a write outside the copied words fails as well
            // as a missing one.
            for (uint32_t q = 0; q < kVu1DataQwords; ++q)
            {
                ASSERT_EQ(0, std::memcmp(&before[q], &run.Vu().Data(q), sizeof(Qword))) << "quadword " << q;
            }
        }
    }
}

TEST_F(Vu1StartModules, RenderStatePacketLiesInTheOtherHalfAndSetsTheRegisters)
{
    // Three parameter quadwords in order. The first word packs four bytes, 0x44, 0x80, 0x44 and
    // 0x00 from the lowest up, which feed three registers.
    const uint32_t w[12] = {0x00448044, 0x00ABCDEF, 0x00001234, 0x00FF0000, 0x0A0B0C0D, 0x00000006,
                            0x00000060, 0x0005000D, 0x11111111, 0x22222222, 0x00000345, 0x00012341};
    struct Register
    {
        uint32_t address;
        uint64_t value;
    } expected[] = {
        {0x42, 0x00448044ull | uint64_t(0x4480) << 32}, // ALPHA_1: the ALPHA byte, FIX from byte 1
        {0x08, 0x44},                                   // CLAMP_1: the CLAMP byte
        {0x1C, 0x00},                                   // TEXCLUT: byte 3
        {0x3D, 0xABCDEF},                               // FOGCOL
        {0x4C, 0x1234ull | uint64_t(0xFF0000) << 32},
        {0x06, 0x0A0B0C0Dull | uint64_t(6) << 32},
        {0x14, 0x60ull | uint64_t(0x1234) << 32}, // TEX1_1 with K from w11 bits 4-15
        {0x47, 0x5000D},
        {0x34, 0x11111111ull | uint64_t(0x22222222) << 32},
        {0x4E, 0x345ull | uint64_t(0x12341) << 32},
    };
    for (uint32_t tops : {0u, 512u})
    {
        SCOPED_TRACE(tops);
        Vu1ModuleHarness run;
        run.StartProgramIn(tops);
        for (uint32_t k = 0; k < 3; ++k)
        {
            run.At(kVu1Parameters + k) = {{w[4 * k], w[4 * k + 1], w[4 * k + 2], w[4 * k + 3]}};
        }
        run.Run(VuModuleId::Init);
        run.Run(VuModuleId::RenderState);

        EXPECT_EQ(run.Vu().GetVi(kVuRegParameters), tops + kVu1Parameters + 3);
        // Written both ways to tie them together: from tops 0 the packet is at 919, and from 512
        // it wraps to 1431 - 1024 = 407, the same place within the opposite half.
        uint32_t packet = (tops + 919) % 1024;
        EXPECT_EQ(packet, (tops ^ 512) + kVu1ClipBuffer);
        // End of packet with NLOOP 10; the next two words say one register per loop, of the kind
        // that carries its own address (A+D).
        EXPECT_EQ(run.Vu().Data(packet).w[0] & 0xFFFF, 0x800Au);
        EXPECT_EQ(run.Vu().Data(packet).w[1], 0x10000000u);
        EXPECT_EQ(run.Vu().Data(packet).w[2], 0xEu);
        const auto& lines = run.Kicked();
        // One tag and ten register writes, nothing else, in the order of the table.
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[0].mKind, 't');
        EXPECT_EQ(lines[0].mValue, 10u);
        EXPECT_TRUE(lines[0].mEop);
        for (uint32_t k = 0; k < 10; ++k)
        {
            SCOPED_TRACE(k);
            EXPECT_EQ(lines[k + 1].mKind, 'r');
            EXPECT_EQ(lines[k + 1].mAddress, expected[k].address);
            EXPECT_EQ(lines[k + 1].mValue, expected[k].value);
        }
    }
}

// n comes from the batch header, which mesh files supply: the tag never sends more than the buffer holds.
TEST_F(Vu1StartModules, DrawSendsNoMoreVerticesThanTheBufferHolds)
{
    h.StartProgramIn(0);
    h.SetHeader(100, 0, 0, 0, 0, 0);
    h.At(kVu1Parameters) = kStripDrawTag;
    h.Run(VuModuleId::Init);
    h.Run(VuModuleId::Draw);
    // NLOOP stops at the buffer's capacity although the header asks for 100, and the end-of-packet
    // bit stays.
    EXPECT_EQ(h.Vu().Data(0).w[0], 0x8000u | kVu1MaxBatchVertices);
    EXPECT_EQ(h.OutputBase(), 512u);
}

// Header counts are not trusted: a loop stops at the end of the output buffer, whatever H0.y or H0.z say.
TEST_F(Vu1StartModules, LoopsStopAtTheEndOfTheOutputBuffer)
{
    const VuModuleId modules[] = {VuModuleId::InitLegacyQuadList,
                                  VuModuleId::InitLegacyTriangleList,
                                  VuModuleId::CopyRgba,
                                  VuModuleId::CopyCulling,
                                  VuModuleId::LightUnlit,
                                  VuModuleId::FogDepthBased,
                                  VuModuleId::CombineLightCubicAlphaDiv2};
    for (VuModuleId id : modules)
    {
        SCOPED_TRACE(int(id));
        Vu1ModuleHarness run;
        run.StartProgramIn(0);
        for (uint32_t q = 0; q < kVu1DataQwords; ++q)
        {
            // The two fills are bitwise complements, so copying from the buffer at 512 into this
            // one changes whatever bits a copy module takes.
            uint32_t fill = q > 0 && q < kVu1OutputBufferQwords ? 0x5A5A5A5A : kSentinel;
            run.Vu().Data(q) = {{fill, fill, fill, fill}};
        }
        // The largest unsigned counts, which would be -1 if a loop compared them as signed.
        run.At(kVu1Header0) = {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0}};
        run.At(kVu1Header1) = {{kPositions, kPositions, kPositions, kPositions}};
        run.SetOutputBase(0);
        // INIT writes to the constant block, so it has to run before the snapshot.
        run.Run(VuModuleId::Init);
        std::vector<Qword> before(run.Vu().GetDataMemory(), run.Vu().GetDataMemory() + kVu1DataQwords);
        run.Run(id);
        // Starts right behind output buffer 0, so the header, constants, parameters, components
        // and the other half must all be unchanged.
        for (uint32_t q = kVu1OutputBufferQwords; q < kVu1DataQwords; ++q)
        {
            ASSERT_EQ(0, std::memcmp(&before[q], &run.Vu().Data(q), sizeof(Qword))) << "quadword " << q;
        }
        // The last vertex of the buffer was written.
        const uint32_t last = kVu1OutputBufferQwords - kVu1OutputVertexQwords;
        // Guards against passing for the wrong reason: a loop that gave up early, or never
        // started, would also leave the memory behind the buffer alone.
        EXPECT_NE(0, std::memcmp(&before[last], &run.Vu().Data(last), kVu1OutputVertexQwords * sizeof(Qword)));
    }
}

// Batches come from mesh files and the display list: on any memory and registers every routine ends, touching only
// VU1 memory (the sanitizer build checks the conversions and shifts on the way).
TEST_F(Vu1StartModules, EveryRoutineEndsOnArbitraryMemory)
{
    // The kicks of garbage packets are reported by the GIF and GS, not by the routines.
    HostReportCapture reports;
    // A fixed seed, so a failing round gives the same memory again.
    std::mt19937 random(7);
    for (uint32_t round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        Vu1ModuleHarness run;
        // TOPS is random as well and may lie far outside data memory, so the routines have to
        // bring their addresses into range themselves.
        run.StartProgramIn(random());
        for (uint32_t q = 0; q < kVu1DataQwords; ++q)
        {
            // Half the words small integers (counts and addresses in range), half any bit pattern (NaN included).
            for (uint32_t& word : run.Vu().Data(q).w)
            {
                word = random() % 2 ? random() % 600 : uint32_t(random());
            }
        }
        for (uint32_t r = 0; r < 32; ++r)
        {
            run.Vu().SetVf(r, {VuWordToFloat(random()), VuWordToFloat(random()), VuWordToFloat(random()),
                               VuWordToFloat(random())});
        }
        // The parameter register starts out arbitrary, not only the memory it points to.
        run.Vu().SetVi(kVuRegParameters, random());
        // Goes by call number, so it also reaches the second projector entry, and numbers without
        // a routine are passed over. The routines run one after another on whatever the earlier
        // ones left. There is nothing to compare: the test passes when they all return.
        for (uint32_t call = kVuModuleHostCallBase; call <= kVuHostCallInitProjectorsSecondEntry; ++call)
        {
            if (Vu1HostCall routine = Vu1::GetHostCall(call))
            {
                routine(run.Vu());
            }
        }
    }
}
} // namespace

/*
 * Runs the cull, facing-cull, clip-mark and projector modules over small hand-laid batches and
 * checks the marks they leave, along with the clip word and clip range in q10. A ClipScene gets
 * its vertices and, where it matters, its clip word or projector data, then runs the module, which
 * changes the marks in place in the output buffer. Table cases build a new scene so that no marks
 * or range carry over. A result belongs to the vertex that ends a triangle or segment, so the
 * expected lists are read by last vertex. The closing test runs modules on random memory and
 * compares it with a snapshot.
 */
#include "render/core/Vu1ClipModules.h"

#include "tests/render/core/Vu1ClipScene.h"
#include "tests/support/HostReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <vector>

using vu1test::ClipScene;
using vu1test::SceneVertex;

namespace
{
// Carried by vertices that end a triangle and expected back unchanged, so a module that stores a
// whole new mark word instead of changing single bits fails.
constexpr uint32_t kFog = 0x0FF0;
// The first two vertices of a strip carry this from the start: they end no triangle, and ADC keeps
// the GS from drawing at them.
constexpr uint32_t kCut = kVuMarkAdc;
// The clip word of an object that crosses near (all four side flags come with it) and the view frustum.
constexpr uint32_t kCrossesNear = 0x2F | kVuClipWordCrossesFrustum;

// Colour and texture coordinates are fixed because the tests here look at position and marks
// alone.
SceneVertex At(float x, float y, float z, uint32_t marks)
{
    return {{x, y, z, 0}, marks, {64, 64, 64, 128}, 0, 0};
}

// Returns the marks in batch order as one vector, so a failed comparison prints the whole strip
// and not a single vertex.
std::vector<uint32_t> AllMarks(const ClipScene& scene, size_t count)
{
    std::vector<uint32_t> marks;
    for (uint32_t i = 0; i < count; ++i)
    {
        marks.push_back(scene.Marks(i));
    }
    return marks;
}

// The vertices hold the marks before the run. The expected list needs one entry per vertex, since
// the vectors are compared with their sizes.
struct MarkCase
{
    const char* name;
    uint32_t clipWord;
    std::vector<SceneVertex> vertices;
    std::vector<uint32_t> marks; // expected after the module
};

void RunMarkCases(VuModuleId module, const std::vector<MarkCase>& cases)
{
    for (const MarkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scene per case starts with the perspective view and TOPS 0, and SetClipWord also
        // empties the clip range.
        ClipScene scene;
        scene.SetVertices(c.vertices);
        scene.SetClipWord(c.clipWord);
        scene.Run(module);
        EXPECT_EQ(AllMarks(scene, c.vertices.size()), c.marks);
    }
}
} // namespace

// In the perspective view a point is inside when |x|, |y| <= z and 1 <= z <= 3.
TEST(Vu1CullMark, TristripCutsTrianglesWhollyOutsideOnePlaneOrBeyondFar)
{
    // Clip space here is (x, y, 2z - 3, z). At z = 4 that gives clip z 5 against w 4, so one
    // vertex beyond far is enough to cut. A side plane needs all three vertices outside it: x = 3,
    // 4, 3 against w = 2 is cut, while x = 3, x = -3 and y = 3 share no plane and stay. In the
    // last case the triangle (0, 1, 2) keeps its inside vertex 0, but (1, 2, 3) has x = 3, 3, 4
    // and is cut at vertex 3.
    RunMarkCases(VuModuleId::CullMarkTristrip,
                 {
                     {"inside", 0x40, {At(0, 0, 2, kCut), At(1, 0, 2, kCut), At(0, 1, 2, kFog)}, {kCut, kCut, kFog}},
                     {"one vertex beyond far",
                      0x40,
                      {At(0, 0, 2, kCut), At(1, 0, 2, kCut), At(0, 1, 4, kFog)},
                      {kCut, kCut, kCut | kFog}},
                     {"beyond far without the frustum bit",
                      kCrossesNear & ~kVuClipWordCrossesFrustum,
                      {At(0, 0, 2, kCut), At(1, 0, 2, kCut), At(0, 1, 4, kFog)},
                      {kCut, kCut, kFog}},
                     {"all three right of the view",
                      0x40,
                      {At(3, 0, 2, kCut), At(4, 0, 2, kCut), At(3, 1, 2, kFog)},
                      {kCut, kCut, kCut | kFog}},
                     {"outside different planes",
                      0x40,
                      {At(3, 0, 2, kCut), At(-3, 0, 2, kCut), At(0, 3, 2, kFog)},
                      {kCut, kCut, kFog}},
                     {"only the second triangle is wholly outside",
                      0x40,
                      {At(0, 0, 2, kCut), At(3, 0, 2, kCut), At(3, 1, 2, kFog), At(4, 1, 2, kFog)},
                      {kCut, kCut, kFog, kCut | kFog}},
                 });
}

TEST(Vu1CullMark, LineCutsSegmentsWhollyOutsideOnePlane)
{
    // The result lands on the second endpoint. With w = 2, segment (1, 2) runs from x = 0 to 3 and
    // stays, while (2, 3) runs from 3 to 4, wholly right of the view, and is cut at vertex 3.
    RunMarkCases(VuModuleId::CullMarkLine,
                 {
                     // The history starts empty: a first vertex outside alone is no cut.
                     {"first outside, then a crossing segment, then one wholly outside",
                      0x40,
                      {At(3, 0, 2, 0), At(0, 0, 2, 0), At(3, 0, 2, 0), At(4, 0, 2, 0)},
                      {0, 0, 0, kCut}},
                     {"both beyond far", 0x40, {At(0, 0, 4, 0), At(1, 0, 5, 0)}, {0, kCut}},
                     {"without the frustum bit", 0x2F, {At(3, 0, 2, 0), At(4, 0, 2, 0)}, {0, 0}},
                 });
}

// The guard band lies 8 times as wide as the view: x > 8z leaves it.
TEST(Vu1ClipMark, TristripMarksDrawnTrianglesLeavingTheGuardBandOrCrossingNear)
{
    // ADC keeps the unclipped triangle from being drawn and the view-clip bit hands it to the
    // clipping module. ADC without that bit means culled, which is why the culled case must come
    // back without it.
    constexpr uint32_t kClipped = kVuMarkAdc | kVuMarkViewClip;
    // At z = 0.5 clip z is -2, below -w = -0.5, so the vertex lies behind near. At w = 2 the guard
    // band ends at x = 16: x = 4 stays unmarked and x = 20 is marked. Far is no reason to clip
    // even at z = 9. In the last case only the triangle ending at vertex 2 holds vertex 0, so the
    // marking must stop there.
    RunMarkCases(VuModuleId::ClipMarkTristrip,
                 {
                     {"one vertex behind near",
                      kCrossesNear,
                      {At(0, 0, 1.5f, kCut), At(1, 0, 1.5f, kCut), At(0, 1, 0.5f, kFog)},
                      {kCut, kCut, kClipped | kFog}},
                     {"outside the view, inside the guard band",
                      kCrossesNear,
                      {At(3, 0, 2, kCut), At(4, 0, 2, kCut), At(3, 1, 2, kFog)},
                      {kCut, kCut, kFog}},
                     {"one vertex beyond the guard band",
                      0x41,
                      {At(0, 0, 2, kCut), At(1, 0, 2, kCut), At(20, 0, 2, kFog)},
                      {kCut, kCut, kClipped | kFog}},
                     {"beyond far is never clipped",
                      kCrossesNear,
                      {At(0, 0, 2, kCut), At(1, 0, 2, kCut), At(0, 1, 9, kFog)},
                      {kCut, kCut, kFog}},
                     {"a culled triangle stays culled",
                      kCrossesNear,
                      {At(0, 0, 1.5f, kCut), At(1, 0, 1.5f, kCut), At(0, 1, 0.5f, kCut | kFog)},
                      {kCut, kCut, kCut | kFog}},
                     {"a clip word without plane bits",
                      kVuClipWordCrossesFrustum,
                      {At(0, 0, 1.5f, kCut), At(1, 0, 1.5f, kCut), At(0, 1, 0.5f, kFog)},
                      {kCut, kCut, kFog}},
                     {"the following triangles that still hold the vertex",
                      kCrossesNear,
                      {At(0, 1, 0.5f, kCut), At(0, 0, 1.5f, kCut), At(1, 0, 1.5f, kFog), At(1, 1, 1.5f, kFog),
                       At(2, 1, 1.5f, kFog)},
                      {kCut, kCut, kClipped | kFog, kFog, kFog}},
                 });
}

// A line looks back one vertex where a strip looks back two. Vertex 0 ends no segment and keeps
// its cut although it lies behind near; vertex 1 gains both bits and vertex 2 stays 0.
TEST(Vu1ClipMark, LineMarksSegmentsByTheirTwoEndpoints)
{
    constexpr uint32_t kClipped = kVuMarkAdc | kVuMarkViewClip;
    // Vertex 0 lies behind near: the segment (0, 1) is marked, (1, 2) is not (a triangle walk would mark it).
    RunMarkCases(VuModuleId::ClipMarkLine, {
                                               {"one endpoint behind near",
                                                kCrossesNear,
                                                {At(0, 0, 0.5f, kCut), At(0, 0, 2, 0), At(1, 0, 2, 0)},
                                                {kCut, kClipped, 0}},
                                           });
}

TEST(Vu1ClipMark, ClipRangeSpansTheMarkedVertices)
{
    // Vertices 3 and 4 lie behind near. The triangle ending at 6 is (4, 5, 6) and still holds one
    // of them; the one ending at 7 is (5, 6, 7) and does not.
    ClipScene scene;
    scene.SetVertices({At(0, 0, 2, kCut), At(1, 0, 2, kCut), At(0, 1, 2, 0), At(1, 1, 0.5f, 0), At(2, 1, 0.5f, 0),
                       At(2, 2, 2, 0), At(3, 2, 2, 0), At(3, 3, 2, 0)});
    scene.SetClipWord(kCrossesNear);
    scene.Run(VuModuleId::ClipMarkTristrip);
    // Vertices 3-6 end triangles that hold a vertex behind near.
    EXPECT_EQ(AllMarks(scene, 8), (std::vector<uint32_t>{kCut, kCut, 0, 0xC000, 0xC000, 0xC000, 0xC000, 0}));
    // The range is kept as offsets of three per vertex: first 3 x 3 = 9, last 3 x 6 = 18. The
    // fourth word is a position address three past the first marked vertex.
    // ClipScene::SetClipRange writes this same layout for the clipper, so both must change
    // together.
    const Qword& q10 = scene.Q10();
    EXPECT_EQ(q10.w[0], kCrossesNear);
    EXPECT_EQ(q10.w[1], 9u);
    EXPECT_EQ(q10.w[2], 18u);
    EXPECT_EQ(q10.w[3], vu1test::kScenePositions + 3 + 3);
}

// A flat strip seen from its front: d >= 0 on the even triangles and d < 0 on the odd ones. Vertex 3 restarts the
// strip (a plain cut) and vertex 5 also ends a view-clipped triangle.
TEST(Vu1FacingCull, CullFlipAndClearCompose)
{
    // The facing bit comes on top of ADC, so a later flip or clear can tell a facing cull from a
    // plain cut and undo it.
    constexpr uint32_t kFacing = kVuMarkAdc | kVuMarkFacingCull;
    constexpr uint32_t kViewClipped = kVuMarkAdc | kVuMarkViewClip | kFog;
    // Equal to the marks the scene starts with, so a front-keeping module has to change nothing.
    const std::vector<uint32_t> kept = {kCut, kCut, kFog, kCut, kFog, kViewClipped};
    // Vertex 3 never gets the facing bit, since it ends no drawn triangle. Vertex 5 gets it beside
    // its view-clip mark, which lets a later clear bring the clipping back.
    const std::vector<uint32_t> culled = {kCut, kCut, kFacing | kFog, kCut, kFacing | kFog, kFacing | kViewClipped};
    // Seen edge-on (d = 0 everywhere) a triangle counts as d >= 0: kept on even indices under CULL_CW, culled on odd.
    const std::vector<uint32_t> edgeOnCw = {kCut, kCut, kFog, kCut, kFog, kFacing | kViewClipped};
    // The opposite choice to CULL_CW at each of vertices 2, 4 and 5, so an edge-on triangle
    // survives exactly one of the two modules.
    const std::vector<uint32_t> edgeOnCcw = {kCut, kCut, kFacing | kFog, kCut, kFacing | kFog, kViewClipped};
    struct Case
    {
        const char* name;
        std::vector<VuModuleId> modules;
        std::vector<uint32_t> marks;
        // The strip lies in the plane z = 0: -5 looks at its front, and 0 puts the camera in the
        // plane, which makes d zero.
        float cameraZ = -5.0f;
    } cases[] = {
        {"CULL_CW keeps the front", {VuModuleId::CullCw}, kept},
        {"CULL_CCW culls the front", {VuModuleId::CullCcw}, culled},
        {"CULL_FLIP after CULL_CW", {VuModuleId::CullCw, VuModuleId::CullFlip}, culled},
        {"CULL_FLIP twice", {VuModuleId::CullCw, VuModuleId::CullFlip, VuModuleId::CullFlip}, kept},
        {"CULL_CLEAR after CULL_CCW", {VuModuleId::CullCcw, VuModuleId::CullClear}, kept},
        {"CULL_CLEAR after CULL_FLIP", {VuModuleId::CullCw, VuModuleId::CullFlip, VuModuleId::CullClear}, kept},
        {"CULL_CW edge-on", {VuModuleId::CullCw}, edgeOnCw, 0.0f},
        {"CULL_CCW edge-on", {VuModuleId::CullCcw}, edgeOnCcw, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipScene scene;
        scene.H().SetConstant(kVuQCamera, {0.5f, 0.5f, c.cameraZ, 0});
        scene.SetVertices({At(0, 0, 0, kCut), At(0, 1, 0, kCut), At(1, 0, 0, kFog), At(1, 1, 0, kCut),
                           At(2, 0, 0, kFog), At(2, 1, 0, kViewClipped)});
        // The modules share one scene, because flip and clear work on the marks the module before
        // them left.
        for (VuModuleId module : c.modules)
        {
            scene.Run(module);
        }
        EXPECT_EQ(AllMarks(scene, 6), c.marks);
    }
}

// Flip toggles the facing bit: 0xA000 becomes 0xB000, and 0xC001 becomes 0xD000 as bit 0 goes.
// Clear drops ADC along with the facing bit when no clip mark needs it, so 0x9000 ends as bare fog
// bits while 0xB000 falls back to 0xA000.
TEST(Vu1FacingCull, FlipAndClearDropTheProjectorCulledBitAndKeepClipMarks)
{
    // A projector-clipped vertex keeps ADC through both; the projector-culled bit goes.
    struct Case
    {
        VuModuleId module;
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {VuModuleId::CullFlip, 0xA000 | kFog, 0xB000 | kFog},  {VuModuleId::CullFlip, 0xC001 | kFog, 0xD000 | kFog},
        {VuModuleId::CullClear, 0xB000 | kFog, 0xA000 | kFog}, {VuModuleId::CullClear, 0xC001 | kFog, 0xC000 | kFog},
        {VuModuleId::CullClear, 0x9000 | kFog, kFog},          {VuModuleId::CullClear, 0x8001, 0x8001}, // a plain cut
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.module) << " " << std::hex << c.before);
        ClipScene scene;
        // One vertex is enough, as these cases depend on the mark word and not on a triangle.
        scene.SetVertices({At(0, 0, 0, c.before)});
        scene.Run(c.module);
        EXPECT_EQ(scene.Marks(0), c.after);
    }
}

namespace
{
// The projection R (identity rows: texture space = object space) sits in the four parameter quadwords before
// CULL_MARK_PROJECTOR's; the renderer's mapping makes the projector volume the object-space cube [0, 1].
void SetProjectorParameters(ClipScene& scene, uint32_t request)
{
    // Addresses given to the harness count from TOPS, while the vi register takes an absolute one;
    // that is why TOPS is added in the last step.
    uint32_t parameter = kVu1Parameters + 4;
    VuVector rows[4];
    vu1test::IdentityView(rows);
    for (uint32_t row = 0; row < 4; ++row)
    {
        scene.H().SetFloats(kVu1Parameters + row, rows[row]);
    }
    scene.H().SetFloats(parameter, {-1.0f, -1.0f, 2.0f, 0});
    // The request is an integer in the fourth word and must be stored after the floats, which fill
    // that word with 0.
    scene.H().At(parameter).w[3] = request;
    scene.Vu().SetVi(kVuRegParameters, scene.H().Tops() + parameter);
}
} // namespace

TEST(Vu1ProjectorMarks, CullMarkProjectorTakesTheRequestAndCullsTrianglesOutsideTheProjector)
{
    ClipScene scene;
    // Triangles as lists: (0-2) inside the projector, (3-5) right of it, (6-8) beyond its far side (not used), (9-11)
    // right of it but facing-culled, (12-14) right of it and view-clipped, (15-17) with only its last two vertices
    // right of it.
    scene.SetVertices({At(0.1f, 0.1f, 0.5f, kCut), At(0.9f, 0.1f, 0.5f, kCut), At(0.5f, 0.9f, 0.5f, kFog),
                       At(2, 0.1f, 0.5f, kCut), At(3, 0.1f, 0.5f, kCut), At(2, 0.9f, 0.5f, kFog),
                       At(0.1f, 0.1f, 2, kCut), At(0.9f, 0.1f, 2, kCut), At(0.5f, 0.9f, 2, kFog),
                       At(2, 0.1f, 0.5f, kCut), At(3, 0.1f, 0.5f, kCut), At(2, 0.9f, 0.5f, 0x9000 | kFog),
                       At(2, 0.1f, 0.5f, kCut), At(3, 0.1f, 0.5f, kCut), At(2, 0.9f, 0.5f, 0xC000 | kFog),
                       At(0.5f, 0.1f, 0.5f, kCut), At(3, 0.1f, 0.5f, kCut), At(2, 0.9f, 0.5f, kFog)});
    // Stands for the clip word and range saved before the projector pass. The values differ from
    // the scene's own q10, so finding them there proves they were restored.
    scene.H().SetInts(kVu1ProjectorSave, 0x6F, 6, 6, 0x200);
    SetProjectorParameters(scene, kVuClipWordRequest);
    // Read before the run because the module moves the register on by the one quadword it
    // consumes, leaving it at the next module's parameters.
    uint32_t parameter = scene.Vu().GetVi(kVuRegParameters);

    scene.Run(VuModuleId::CullMarkProjector);

    EXPECT_EQ(scene.Vu().GetVi(kVuRegParameters), parameter + 1);
    const Qword& q10 = scene.Q10();
    // The request bit from the parameter is added to the saved clip word, which does not contain
    // it.
    EXPECT_EQ(q10.w[0], 0x6Fu | kVuClipWordRequest);
    EXPECT_EQ(q10.w[1], 6u);
    EXPECT_EQ(q10.w[3], 0x200u);
    // M = R x T maps [0, 1] to [-1, 1] on every axis.
    const VuVector expected[4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {-1, -1, -1, 1}};
    for (uint32_t row = 0; row < 4; ++row)
    {
        // Read by absolute address, which matches because this scene runs at TOPS 0. Exact
        // comparison works since these small whole numbers have no rounding.
        VuVector m = scene.Vu().GetVector(kVu1ProjectorMatrix + row);
        EXPECT_EQ(m.x, expected[row].x) << row;
        EXPECT_EQ(m.y, expected[row].y) << row;
        EXPECT_EQ(m.z, expected[row].z) << row;
        EXPECT_EQ(m.w, expected[row].w) << row;
    }
    // x = 2 maps to 3, outside w = 1, so vertices 5 and 14 gain bit 0, the latter beside its
    // view-clip mark. Vertex 11 is already facing-culled and stays as it was. In the last triangle
    // x = 0.5 maps to 0, inside, so it is not wholly outside.
    EXPECT_EQ(AllMarks(scene, 18),
              (std::vector<uint32_t>{kCut, kCut, kFog, kCut, kCut, 0x8001 | kFog, kCut, kCut, kFog, kCut, kCut,
                                     0x9000 | kFog, kCut, kCut, 0xC001 | kFog, kCut, kCut, kFog}));
}

TEST(Vu1ProjectorMarks, CullMarkProjectorWithoutRequestOnlyRestoresTheClipWord)
{
    ClipScene scene;
    scene.SetVertices({At(2, 0.1f, 0.5f, kCut), At(3, 0.1f, 0.5f, kCut), At(2, 0.9f, 0.5f, kFog)});
    scene.H().SetInts(kVu1ProjectorSave, 0x6F, 3, 6, 0x100);
    // A filler row that must survive: without a request no projector matrix is built, and the
    // triangle right of the projector keeps its marks.
    scene.H().SetFloats(kVu1ProjectorMatrix, {7, 7, 7, 7});
    SetProjectorParameters(scene, 0);
    scene.Run(VuModuleId::CullMarkProjector);
    EXPECT_EQ(scene.Q10().w[0], 0x6Fu);
    EXPECT_EQ(scene.Q10().w[1], 3u);
    EXPECT_EQ(scene.Vu().GetVector(kVu1ProjectorMatrix).x, 7.0f);
    EXPECT_EQ(scene.Marks(2), kFog);
}

// In these cases a word changes only if bit 14 or bit 0 is set. With bit 14 it becomes the plain
// view-clip mark, so 0xE000 and 0xD000 both end as 0xC000; with bit 0 alone it loses ADC too and
// is drawn again.
TEST(Vu1ProjectorMarks, CullMarkProjectorClearRemovesProjectorMarksAndKeepsViewClipping)
{
    struct Case
    {
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {kCut, kCut},                   // a plain cut
        {0x9000 | kFog, 0x9000 | kFog}, // facing-culled: ADC, bits 14 and 0 clear
        {0x8001 | kFog, kFog},          // projector-culled
        {0xA000 | kFog, 0xA000 | kFog}, // projector-clipped: ADC, bits 14 and 0 clear
        {0xC001 | kFog, 0xC000 | kFog}, // view-clipped, projector-culled
        {0xE000 | kFog, 0xC000 | kFog}, // view- and projector-clipped
        {0xD000 | kFog, 0xC000 | kFog}, // view-clipped and facing-culled: only the view-clip mark stays
        {kFog, kFog},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.before);
        ClipScene scene;
        scene.SetVertices({At(0, 0, 0, c.before)});
        // The clip word starts with the request bit and the saved copy lacks it, so the check
        // after the run shows that the projector request ends here.
        scene.SetClipWord(0x6F | kVuClipWordRequest);
        scene.H().SetInts(kVu1ProjectorSave, 0x6F, 6, 9, 0x100);
        scene.Run(VuModuleId::CullMarkProjectorClear);
        EXPECT_EQ(scene.Marks(0), c.after);
        EXPECT_EQ(scene.Q10().w[0], 0x6Fu);
        EXPECT_EQ(scene.Q10().w[2], 9u);
    }
}

TEST(Vu1ProjectorMarks, ClipMarkProjectorMarksDrawnTrianglesCrossingTheProjector)
{
    // With M = 2x - 1 per axis, x = 1.5 maps to 2, past +1, and z = -0.5 maps to -2, past -1; both
    // cross. z = 1.5 maps to 2 as well, but the far side does not count.
    const std::vector<SceneVertex> vertices = {
        At(0.5f, 0.1f, 0.5f, kCut),  At(1.5f, 0.1f, 0.5f, kCut), At(0.5f, 0.9f, 0.5f, kFog), // crosses +x
        At(0.1f, 0.1f, 0.5f, kCut),  At(0.9f, 0.1f, 0.5f, kCut), At(0.5f, 0.9f, 0.5f, kFog), // inside
        At(0.5f, 0.1f, 0.5f, kCut),  At(1.5f, 0.1f, 0.5f, kCut), At(0.5f, 0.9f, 0.5f, 0x8001 | kFog),
        At(0.5f, 0.1f, 0.5f, kCut),  At(1.5f, 0.1f, 0.5f, kCut), At(0.5f, 0.9f, 0.5f, 0xC000 | kFog),
        At(0.5f, 0.1f, -0.5f, kCut), At(0.5f, 0.5f, 0.5f, kCut), At(0.5f, 0.9f, 0.5f, kFog), // crosses near
        At(0.5f, 0.1f, 1.5f, kCut),  At(0.5f, 0.5f, 0.5f, kCut), At(0.5f, 0.9f, 0.5f, kFog), // far: not used
    };
    struct Case
    {
        uint32_t clipWord;
        std::vector<uint32_t> lastMarks; // of vertices 2, 5, 8, 11, 14, 17
        // The range spans the first to the last marked vertex and may include unmarked ones: 2 to
        // 14 covers 5 and 8. The no-vertex value stands for an empty range.
        uint32_t first;
        uint32_t last;
    } cases[] = {
        {0x6F | kVuClipWordRequest, {0xA000 | kFog, kFog, 0x8001 | kFog, 0xE000 | kFog, 0xA000 | kFog, kFog}, 2, 14},
        {0x6F, {kFog, kFog, 0x8001 | kFog, 0xC000 | kFog, kFog, kFog}, kVuNoClippedVertex, 0},
    };
    // The same matrix CULL_MARK_PROJECTOR builds from the parameters above, stored directly so
    // that this module is tested alone.
    VuVector projector[4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {-1, -1, -1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.clipWord);
        ClipScene scene;
        scene.SetVertices(vertices);
        scene.SetClipWord(c.clipWord);
        for (uint32_t row = 0; row < 4; ++row)
        {
            scene.H().SetFloats(kVu1ProjectorMatrix + row, projector[row]);
        }
        scene.Run(VuModuleId::ClipMarkProjector);
        std::vector<uint32_t> lastMarks;
        for (uint32_t j = 2; j < vertices.size(); j += 3)
        {
            lastMarks.push_back(scene.Marks(j));
        }
        EXPECT_EQ(lastMarks, c.lastMarks);
        // For first 2 and last 14 the words are 6, 42 and the positions address plus 5. Without
        // marks the range must stay as SetClipWord left it, with 0 as its end.
        bool marked = c.first != kVuNoClippedVertex;
        EXPECT_EQ(scene.Q10().w[1], marked ? 3 * c.first : kVuNoClippedVertex);
        EXPECT_EQ(scene.Q10().w[2], marked ? 3 * c.last : 0u);
        EXPECT_EQ(scene.Q10().w[3], marked ? vu1test::kScenePositions + c.first + 3 : kVuNoClippedVertex);
    }
}

namespace
{
// Where the cull, mark and clip modules may write: the current output buffer, the projector area and clip buffers
// of the batch's half, the other half's clip buffer, and q8 and q10 of the constant block.
bool MayWrite(uint32_t address, uint32_t tops, uint32_t base)
{
    // The other half wraps around the end of memory, so the upper half's partner is the lower one.
    uint32_t other = (tops + kVu1HalfQwords) % kVu1MemoryQwords;
    // The unsigned difference wraps, so one comparison also covers ranges that run over the end of
    // memory. With 1024 quadwords, a range of 10 from 1020 holds address 2: 2 - 1020 is 6 modulo
    // 1024, below 10.
    auto inside = [address](uint32_t first, uint32_t count) { return (address - first) % kVu1MemoryQwords < count; };
    // The output base is an absolute address, unlike the areas that follow, which are offsets from
    // TOPS.
    return inside(base, kVu1OutputBufferQwords) ||
           inside(tops + kVu1ProjectorSave, kVu1Parameters - kVu1ProjectorSave) ||
           inside(other + kVu1ClipBuffer, kVu1ClipBufferQwords) || address == tops + kVu1Constants + kVuQCamera ||
           address == tops + kVu1Constants + kVuQClipWord;
}
} // namespace

// Whatever the batch holds (headers, clip ranges, marks, matrices, NaN and infinite floats), every module keeps its
// writes inside its buffers; the sanitizer build also checks that nothing it computes is undefined.
TEST(Vu1ClipModules, NoInputMakesAModuleWriteOutsideItsBuffers)
{
    // Needed here because this test uses the bare harness; elsewhere the ClipScene constructor
    // registers the routines.
    RegisterVu1ModuleRoutines();
    const VuModuleId modules[] = {
        VuModuleId::CullMarkTristrip,  VuModuleId::CullMarkLine,
        VuModuleId::CullMarkProjector, VuModuleId::CullMarkProjectorClear,
        VuModuleId::ClipMarkTristrip,  VuModuleId::ClipMarkLine,
        VuModuleId::ClipMarkProjector, VuModuleId::ClipTristrip,
        VuModuleId::ClipLine,          VuModuleId::CullCw,
        VuModuleId::CullCcw,           VuModuleId::CullFlip,
        VuModuleId::CullClear,
    };
    // Holds both infinities, NaNs, both zeros, 1, -1 and the largest finite float, mixed with
    // words that make sense as integers or marks.
    const uint32_t specials[] = {0x7F800000, 0xFF800000, 0x7FC00000, 0x00000000, 0x80000000, 0x3F800000,
                                 0xBF800000, 0x00000400, 0x00003F6F, 0xFFFFFFFF, 0x0000C000, 0x7F7FFFFF};
    // Random tags make the GS complain; that is not what is tested here.
    HostReportCapture reports;
    // The fixed seed repeats the same noise on each run, so a failing round can be replayed.
    // Adding or removing a draw changes everything after it.
    std::mt19937 random(20240917);
    int roundsThatSent = 0;
    for (int round = 0; round < 400; ++round)
    {
        vu1test::Vu1ModuleHarness h;
        // Odd rounds run in the upper half of memory, where buffers of the other half are reached
        // by wrapping.
        uint32_t tops = (round & 1) != 0 ? kVu1HalfQwords : 0;
        h.SetTops(tops);
        for (uint32_t q = 0; q < kVu1MemoryQwords; ++q)
        {
            for (uint32_t& word : h.Vu().Data(q).w)
            {
                // The low two bits choose the kind of word and the higher bits its value: a
                // special, an integer below 2048, a float from 0 to just under 32, or the raw
                // bits. For example 0x00100002 is kind 2, and 4096 / 256 gives 16.
                uint32_t pick = random();
                word = (pick & 3) == 0   ? specials[(pick >> 2) % std::size(specials)]
                       : (pick & 3) == 1 ? (pick >> 2) % 2048
                       : (pick & 3) == 2 ? VuFloatToWord(float(int32_t(pick >> 8) % 8192) / 256.0f)
                                         : pick;
            }
        }
        // Taking rounds 2 and 3 of each four gives both memory halves plausible batches as well as
        // pure noise.
        if (round % 4 >= 2)
        {
            // A plausible header, clip range and marks, so that the clipping modules get to work on the noise.
            const uint32_t marks[] = {0xC000, 0xE000, 0xA000, 0x8000, 0x0000, 0xD000};
            uint32_t count = random() % (kVu1MaxBatchVertices + 1);
            uint32_t positions = kVu1Components + random() % 0x100;
            // The range is drawn independently of the vertex count and may reach past it. The clip
            // word itself, q10's first word, stays random.
            uint32_t first = random() % 20;
            h.SetInts(kVu1Header0, int32_t(count), int32_t(3 * count), 0, 0);
            h.SetInts(kVu1Header1, int32_t(positions), 0, 0, 0);
            Qword& q10 = h.At(kVu1Constants + kVuQClipWord);
            q10.w[1] = 3 * first;
            q10.w[2] = 3 * (first + random() % 40);
            q10.w[3] = positions + first + 3;
            // The same masking is repeated before the run for MayWrite, so the marks and the write
            // check agree on the output buffer.
            uint32_t base = h.Vu().Data(kVu1OutputBaseWordAddress).w[3] & kVu1OutputBuffer1;
            for (uint32_t i = 0; i < count; ++i)
            {
                h.SetMarks(base, i, marks[random() % std::size(marks)] | (random() & 0x0FFF));
            }
        }
        for (uint32_t row = 0; row < 4; ++row)
        {
            VuVector screen{float(random() % 512), float(random() % 512), float(random() % 512), 1.0f};
            // The screen matrix lives in registers, which the memory noise does not reach.
            h.Vu().SetVf(kVuRegScreenMatrix + row, screen);
        }
        h.Vu().SetVi(kVuRegParameters, tops + kVu1Parameters + random() % kVu1ParameterQwords);
        h.Vu().SetVi(kVuRegLink, random());
        VuModuleId module = modules[random() % std::size(modules)];
        SCOPED_TRACE(testing::Message() << "round " << round << " module " << int(module));

        // Taken after the last piece of setup, so any difference comes from the module. The output
        // base and link are read here too, before the module can change them.
        std::vector<Qword> before(h.Vu().GetDataMemory(), h.Vu().GetDataMemory() + kVu1MemoryQwords);
        uint32_t base = h.Vu().Data(kVu1OutputBaseWordAddress).w[3] & kVu1OutputBuffer1;
        uint32_t link = h.Vu().GetVi(kVuRegLink);
        h.Run(module);
        // Skips quadwords that are unchanged or allowed to change and stops at the first other
        // one, whose number the assertion prints. Comparing bytes matters because a NaN compares
        // unequal to itself as a float.
        uint32_t q = 0;
        while (q < kVu1MemoryQwords &&
               (std::memcmp(&before[q], &h.Vu().Data(q), sizeof(Qword)) == 0 || MayWrite(q, tops, base)))
        {
            ++q;
        }
        ASSERT_EQ(q, kVu1MemoryQwords) << "wrote quadword " << q;
        ASSERT_EQ(h.Vu().GetVi(kVuRegLink), link);
        roundsThatSent += h.Kicked().empty() ? 0 : 1;
    }
    // The clipping modules did build and send polygons from the noise.
    EXPECT_GT(roundsThatSent, 20);
}

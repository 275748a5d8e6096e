#include "mesh/static/RegularStaticMeshResourcePS2.h"

#include "base/image/PixelFormat.h"
#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GraphicsPath.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/LightingRecord.h"
#include "render/core/MicroprogramCache.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/texture/Texture.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"
#include "tests/mesh/ConsoleDrawTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/Held.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/collpack/MeshImport.h"
#include "tools/meshpack/ImportedTriangles.h"
#include "tools/meshpack/StaticMeshPacker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kBlockBytes = 0x8000;

using ConsoleStaticMeshDrawTest = ConsoleDrawTest;

// One opaque pass: no culling, depth test on.
Material::Layer SolidLayer(int32_t lighting)
{
    Material::Layer layer;
    layer.mState.mBlendMode = kBlendWrite;
    layer.mState.mCullMode = 0;
    layer.mState.mLightingMode = lighting;
    layer.mState.mAlphaValue = 255;
    return layer;
}

// The triangles of a mesh file as meshpack reads them.
std::vector<PackTriangle> ImportTriangles(const std::string& path)
{
    std::vector<collpack::MeshPolygon> polygons;
    std::string message;
    EXPECT_TRUE(collpack::ImportMesh(path, collpack::ImportOptions(), polygons, message)) << message;
    return TrianglesFromPolygons(polygons);
}

// The triangles packed as meshpack packs them, loaded as a cached console mesh whose every batch draws with a
// one-layer solid material.
struct LoadedMesh
{
    explicit LoadedMesh(const std::vector<PackTriangle>& triangles, const Material::Layer& layer = SolidLayer(0),
                        const PackOptions& options = {})
    {
        mMaterial.AddRef();
        EXPECT_TRUE(mMaterial.InsertLayer(0, layer));
        mMaterial.UpdateLayerSummary();
        mRecord = WriteStaticMeshRecord(PackStaticMesh(triangles, options), kBlockBytes, false).mRecord;
        ConsoleStaticMeshByteSource source(mRecord.data(), mRecord.size(), false);
        EXPECT_TRUE(mMesh->GetData().Read(source));
        EXPECT_TRUE(mMesh->GetData().IsCached());
        for (StaticMeshBatch* batch : mMesh->GetData().GetBatches())
        {
            mMaterial.AddRef();
            batch->mMaterial = &mMaterial;
        }
    }

    Material mMaterial;
    Held<RegularStaticMeshResourcePS2> mMesh{new RegularStaticMeshResourcePS2()};
    std::vector<uint8_t> mRecord;
};

std::vector<PackTriangle> CubeTriangles()
{
    return ImportTriangles(std::string(DROVMARK_TEST_DATA) + "/meshes/cube.obj");
}

::DrawRecord RecordAt(const Matrix4x4& world)
{
    ::DrawRecord record;
    record.mWorldMatrix = world;
    record.mBounds = Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
    return record;
}

Matrix4x4 Turned()
{
    Matrix4x4 z;
    z.SetRotationZ(0.6f);
    Matrix4x4 x;
    x.SetRotationX(0.4f);
    return Matrix4x4::Multiply(z, x);
}

TEST_F(ConsoleStaticMeshDrawTest, CubeWithOneLayerMaterialMatchesItsGolden)
{
    LoadedMesh loaded(CubeTriangles());
    const Held<RegularStaticMeshResourcePS2>& mesh = loaded.mMesh;

    RenderTarget* target = BeginScene();
    ::DrawRecord draw = RecordAt(Turned());
    mesh->DrawRecord(nullptr, draw);
    const GsPicture picture = EndScene(*target);
    ExpectGolden("mesh/console_cube_one_layer", picture);
    ExpectCleanRun();
}

// An 8 x 8 texture of four quarters: red at the top left, blue at the top right, green at the bottom left, white at
// the bottom right (rows stored from the top).
Texture* MakeQuarterTexture()
{
    constexpr int kSide = 8;
    constexpr uint32_t kQuarters[2][2] = {{0xFF0000FFu, 0xFFFF0000u}, {0xFF00FF00u, 0xFFFFFFFFu}};
    HwTexture* hw = HwTexture::CreateTexture({kSide, kSide, PixelFormat::RGBA_8888, 0}, 0);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(hw->GetLevelPixels(0));
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            pixels[y * kSide + x] = kQuarters[y / (kSide / 2)][x / (kSide / 2)];
        }
    }
    (void)hw->SetLevelData(0, kLevelWritten | kLevelConverted);
    Texture* texture = new Texture();
    texture->SetHwTexture(hw);
    return texture;
}

// An OBJ's texture coordinates survive the importer, the packer and the packets: the square drawn facing the camera
// shows its texture upright and unmirrored.
TEST_F(ConsoleStaticMeshDrawTest, PackedTexturedQuadShowsItsTextureUpright)
{
    Held<Texture> texture(MakeQuarterTexture());
    Material::Layer layer = SolidLayer(0);
    layer.mState.mFilterMode = 0;
    layer.SetTexture(texture.Get());
    ASSERT_EQ(layer.mState.mTextured, 1);
    LoadedMesh loaded(ImportTriangles(std::string(DROVMARK_TEST_DATA) + "/meshes/textured_quad.obj"), layer);

    RenderTarget* target = BeginScene();
    ::DrawRecord draw = RecordAt(Matrix4x4::Identity);
    draw.mBounds = Box(Vector3(-2.0f, 0.0f, -2.0f), Vector3(2.0f, 0.0f, 2.0f));
    loaded.mMesh->DrawRecord(nullptr, draw);
    const GsPicture picture = EndScene(*target);
    ExpectGolden("mesh/console_textured_quad", picture);
    ExpectCleanRun();

    // The square spans about 43 x 43 pixels around the frame's centre (64, 32); sample each quarter's middle.
    struct Sample
    {
        const char* mName;
        int mX;
        int mY;
        uint32_t mRgb;
    };
    const Sample samples[] = {{"top left", 53, 21, 0xFF0000u},
                              {"top right", 75, 21, 0x0000FFu},
                              {"bottom left", 53, 43, 0x00FF00u},
                              {"bottom right", 75, 43, 0xFFFFFFu}};
    for (const Sample& sample : samples)
    {
        SCOPED_TRACE(sample.mName);
        const uint8_t* rgba = &picture.mRgba[(size_t(sample.mY) * picture.mWidth + size_t(sample.mX)) * 4];
        EXPECT_EQ(uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2], sample.mRgb);
    }
}

// A wavy 16 x 12 grid over x and z (y = 0), its quads cut along alternating diagonals, texture coordinates following
// the positions: strips join most of its triangles.
std::vector<PackTriangle> WavyGrid()
{
    constexpr int kColumns = 16;
    constexpr int kRows = 12;
    auto corner = [](int i, int k)
    {
        const float x = float(i) * 0.25f - 2.0f;
        const float z = float(k) * 0.25f - 1.5f;
        return std::array<float, 3>{x, 0.3f * std::sin(x * 2.0f + z), z};
    };
    std::vector<PackTriangle> triangles;
    for (int k = 0; k < kRows; ++k)
    {
        for (int i = 0; i < kColumns; ++i)
        {
            const auto a = corner(i, k), b = corner(i + 1, k), c = corner(i + 1, k + 1), d = corner(i, k + 1);
            const bool other = (i + k) % 2 != 0;
            const std::array<std::array<float, 3>, 3> halves[2] = {other ? std::array{a, b, d} : std::array{a, b, c},
                                                                   other ? std::array{b, c, d} : std::array{a, c, d}};
            for (const auto& half : halves)
            {
                PackTriangle triangle;
                triangle.mCorners = half;
                for (int n = 0; n < 3; ++n)
                {
                    triangle.mUvs[size_t(n)] = {half[size_t(n)][0] * 0.5f + 1.0f, 1.0f - half[size_t(n)][2] * 0.5f};
                }
                triangles.push_back(triangle);
            }
        }
    }
    return triangles;
}

// Strips are a fast path of the packer: drawn, they give exactly the pixels of the same triangles sent one by one,
// textured, turned and across the view's edge. Through the near plane the clipping module cuts a strip's triangles
// as one run rather than one by one, so a pixel on a cut edge may fall to the other triangle: a few may differ.
TEST_F(ConsoleStaticMeshDrawTest, StripPacketsDrawThePixelsOfIndependentTriangles)
{
    Held<Texture> texture(MakeQuarterTexture());
    Material::Layer layer = SolidLayer(0);
    layer.SetTexture(texture.Get());
    const std::vector<PackTriangle> triangles = WavyGrid();
    LoadedMesh strips(triangles, layer);
    LoadedMesh independent(triangles, layer, PackOptions{false});
    Matrix4x4 edge = Turned();
    edge.SetRow3(3, Vector3(-5.5f, 1.0f, 0.0f));
    Matrix4x4 nearPlane = Turned();
    nearPlane.SetRow3(3, Vector3(0.3f, -4.6f, 0.1f));
    constexpr size_t kMostCutEdgePixels = 4;
    const struct
    {
        const char* mName;
        Matrix4x4 mWorld;
        size_t mMostDiffering;
    } placements[] = {{"turned", Turned(), 0},
                      {"across the edge", edge, 0},
                      {"through the near plane", nearPlane, kMostCutEdgePixels}};
    for (const auto& placement : placements)
    {
        SCOPED_TRACE(placement.mName);
        GsPicture pictures[2];
        LoadedMesh* meshes[2] = {&strips, &independent};
        for (int m = 0; m < 2; ++m)
        {
            RenderTarget* target = BeginScene();
            ::DrawRecord draw = RecordAt(placement.mWorld);
            draw.mBounds = Box(Vector3(-2.0f, -0.3f, -1.5f), Vector3(2.0f, 0.3f, 1.5f));
            meshes[m]->mMesh->DrawRecord(nullptr, draw);
            pictures[m] = EndScene(*target);
        }
        size_t covered = 0;
        size_t differing = 0;
        for (size_t i = 0; i < pictures[0].mRgba.size(); i += 4)
        {
            covered += pictures[1].mRgba[i] != 0 || pictures[1].mRgba[i + 1] != 0 || pictures[1].mRgba[i + 2] != 0;
            differing += std::memcmp(&pictures[0].mRgba[i], &pictures[1].mRgba[i], 4) != 0 ? 1 : 0;
        }
        EXPECT_GT(covered, 300u);
        EXPECT_LE(differing, placement.mMostDiffering) << "of " << covered << " covered pixels";
    }
    ExpectCleanRun();
}

// The same triangles as a plain vertex array (positions only, a triangle list).
VertexArray* PlainArray(const std::vector<PackTriangle>& triangles)
{
    constexpr uint32_t kPositionsOnly = 0x80;
    constexpr uint32_t kUsage = 2;
    VertexArray* array = VertexArray::Create(int32_t(3 * triangles.size()), kPositionsOnly, kUsage);
    array->Lock(kVertexLockWrite);
    float* positions = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamPosition));
    for (const PackTriangle& triangle : triangles)
    {
        for (const auto& corner : triangle.mCorners)
        {
            for (float value : corner)
            {
                *positions++ = value;
            }
        }
    }
    array->Unlock(kVertexLockWrite);
    return array;
}

// Whether each pixel differs from the background.
std::vector<bool> Coverage(const GsPicture& picture)
{
    std::vector<bool> covered;
    for (size_t i = 0; i < picture.mRgba.size(); i += 4)
    {
        covered.push_back(picture.mRgba[i] != 0 || picture.mRgba[i + 1] != 0 || picture.mRgba[i + 2] != 0);
    }
    return covered;
}

// Whether the pixel lies on an edge of the coverage: a neighbour is on the other side.
bool OnEdge(const std::vector<bool>& covered, int width, int x, int y)
{
    const int height = int(covered.size()) / width;
    const bool inside = covered[size_t(y * width + x)];
    const int offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& offset : offsets)
    {
        const int nx = x + offset[0];
        const int ny = y + offset[1];
        if (nx >= 0 && ny >= 0 && nx < width && ny < height && covered[size_t(ny * width + nx)] != inside)
        {
            return true;
        }
    }
    return false;
}

// An OBJ packed as meshpack packs it, loaded and drawn, covers the pixels the same triangles cover when drawn as a
// plain vertex array: the packet chains, the start module and the draw's uploads agree with the general path.
TEST_F(ConsoleStaticMeshDrawTest, PackedMeshCoversThePixelsOfTheSameTrianglesAsAVertexArray)
{
    const std::vector<PackTriangle> triangles = CubeTriangles();
    ASSERT_EQ(triangles.size(), 12u);
    LoadedMesh loaded(triangles);
    const Held<RegularStaticMeshResourcePS2>& mesh = loaded.mMesh;
    Material& material = loaded.mMaterial;

    struct Placement
    {
        const char* mName;
        Matrix4x4 mWorld;
    };
    Matrix4x4 near = Turned();
    near.SetRow3(3, Vector3(0.5f, 2.0f, 0.2f));
    Matrix4x4 edge = Turned();
    // Across the left edge of the view.
    edge.SetRow3(3, Vector3(-7.0f, 2.0f, 0.0f));
    Matrix4x4 nearPlane = Turned();
    // Through the near plane: the program clips.
    nearPlane.SetRow3(3, Vector3(0.3f, -4.2f, 0.1f));
    const Placement placements[] = {
        {"turned", Turned()}, {"near", near}, {"across the edge", edge}, {"through the near plane", nearPlane}};
    for (const Placement& placement : placements)
    {
        SCOPED_TRACE(placement.mName);
        RenderTarget* target = BeginScene();
        ::DrawRecord draw = RecordAt(placement.mWorld);
        mesh->DrawRecord(nullptr, draw);
        const std::vector<bool> packed = Coverage(EndScene(*target));

        target = BeginScene();
        HwRenderer::Get()->SetWorldMatrixScaled(placement.mWorld);
        MaterialPrimitiveInfo primitive;
        primitive.mVertexArray = PlainArray(triangles);
        primitive.mPrimitiveType = kPrimitiveTriangleList;
        primitive.SetRange(-1, 0);
        material.Draw(primitive, draw.mBounds, nullptr, nullptr);
        const std::vector<bool> plain = Coverage(EndScene(*target));

        // The clipping modules of the two paths cut the triangles in their own order: a pixel whose centre lies on a
        // cut edge may fall either way, nothing else may differ.
        constexpr int kWidth = 128;
        constexpr size_t kMostEdgePixels = 4;
        size_t covered = 0;
        size_t onEdge = 0;
        size_t offEdge = 0;
        for (size_t i = 0; i < plain.size(); ++i)
        {
            covered += plain[i] ? 1 : 0;
            if (plain[i] != packed[i])
            {
                (OnEdge(plain, kWidth, int(i) % kWidth, int(i) / kWidth) ? onEdge : offEdge) += 1;
            }
        }
        EXPECT_GT(covered, 100u);
        EXPECT_EQ(offEdge, 0u) << "of " << covered << " covered pixels";
        EXPECT_LE(onEdge, kMostEdgePixels);
    }
    ExpectCleanRun();
}

// A one-sided square seen from the front (on the left) and from behind (on the right), drawn with a layer whose
// culling the program asks for (a blended layer: an opaque one culls only beside a layer of the other mode). Cull
// mode 1 keeps the front and mode 2 the back, each with exactly the pixels the unculled draw gives that side; an
// opaque layer alone culls nothing.
TEST_F(ConsoleStaticMeshDrawTest, CullModesKeepOneSideOfAOneSidedSquare)
{
    const std::vector<PackTriangle> square =
        ImportTriangles(std::string(DROVMARK_TEST_DATA) + "/meshes/textured_quad.obj");
    Matrix4x4 front = Matrix4x4::Identity;
    front.SetRow3(3, Vector3(-2.5f, 0.0f, 0.0f));
    Matrix4x4 back;
    back.SetRotationZ(3.14159265f);
    back.SetRow3(3, Vector3(2.5f, 0.0f, 0.0f));
    auto draw = [&](int32_t cullMode, uint8_t alpha, bool instanced = false)
    {
        Material::Layer layer = SolidLayer(0);
        layer.mState.mCullMode = cullMode;
        layer.mState.mAlphaValue = alpha;
        LoadedMesh loaded(square, layer);
        RenderTarget* target = BeginScene();
        StaticMeshResource::Instance instances[2];
        int count = 0;
        for (const Matrix4x4& world : {front, back})
        {
            ::DrawRecord record = RecordAt(world);
            record.mBounds = Box(Vector3(-2.0f, 0.0f, -2.0f), Vector3(2.0f, 0.0f, 2.0f));
            if (!instanced)
            {
                loaded.mMesh->DrawRecord(nullptr, record);
            }
            instances[count].mWorldMatrix = world;
            instances[count].mColor = 0xFFFFFFFF;
            instances[count++].mClipFlags = ::DrawRecord::kAllClipPlanes;
        }
        if (instanced)
        {
            EXPECT_TRUE(loaded.mMesh->CanDrawInstanced());
            loaded.mMesh->DrawInstances(nullptr, instances, count);
        }
        return EndScene(*target);
    };
    constexpr uint8_t kBlended = 254;
    const GsPicture both = draw(0, kBlended);
    const GsPicture frontOnly = draw(1, kBlended);
    ExpectGolden("mesh/console_one_sided_square_cull_1", frontOnly);
    const GsPicture opaque = draw(0, 255);

    constexpr size_t kWidth = 128;
    const struct
    {
        const char* mName;
        GsPicture mPicture;
        const GsPicture* mUnculled;
        bool mFront;
        bool mBack;
    } cases[] = {{"cull mode 1", frontOnly, &both, true, false},
                 {"cull mode 2", draw(2, kBlended), &both, false, true},
                 {"cull mode 1, instanced", draw(1, kBlended, true), &both, true, false},
                 {"cull mode 2, instanced", draw(2, kBlended, true), &both, false, true},
                 {"opaque, cull mode 1", draw(1, 255), &opaque, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        size_t shown[2] = {};
        size_t wrong = 0;
        for (size_t i = 0; i < both.mRgba.size(); i += 4)
        {
            const int side = (i / 4) % kWidth < kWidth / 2 ? 0 : 1;
            const bool kept = side == 0 ? c.mFront : c.mBack;
            const uint32_t drawn = c.mPicture.mRgba[i] | c.mPicture.mRgba[i + 1] << 8 | c.mPicture.mRgba[i + 2] << 16;
            const std::vector<uint8_t>& reference = c.mUnculled->mRgba;
            const uint32_t unculled = reference[i] | reference[i + 1] << 8 | reference[i + 2] << 16;
            shown[side] += drawn != 0 ? 1 : 0;
            wrong += drawn != (kept ? unculled : 0u) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(shown[0] > 100, c.mFront) << shown[0] << " pixels on the left";
        EXPECT_EQ(shown[1] > 100, c.mBack) << shown[1] << " pixels on the right";
    }
    ExpectCleanRun();
}

// The box tests choose what is drawn and the program key says whether the program clips: a mesh wholly in view, or
// across the view's edge but inside the guard band, keys no clipping; one through the near plane keys clipping
// (0x20); one behind the camera draws nothing and builds no program.
TEST_F(ConsoleStaticMeshDrawTest, BoxTestsChooseTheDrawAndTheClippingKey)
{
    const std::vector<PackTriangle> triangles = CubeTriangles();
    struct Case
    {
        const char* mName;
        Vector3 mPosition;
        bool mDrawn;
        uint64_t mKey;
    };
    constexpr uint64_t kOneLayer = 1;
    constexpr uint64_t kClipping = uint64_t(RegularStaticMeshResourcePS2::kKeyClipping) << 16;
    const Case cases[] = {
        {"inside", Vector3(0.0f, 0.0f, 0.0f), true, kOneLayer},
        {"across the edge", Vector3(-8.0f, 2.0f, 0.0f), true, kOneLayer},
        {"through the near plane", Vector3(0.0f, -5.0f, 0.0f), true, kOneLayer | kClipping},
        {"behind", Vector3(0.0f, -20.0f, 0.0f), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        LoadedMesh loaded(triangles);
        const Held<RegularStaticMeshResourcePS2>& mesh = loaded.mMesh;
        Material& material = loaded.mMaterial;
        RenderTarget* target = BeginScene();
        Matrix4x4 world = Matrix4x4::Identity;
        world.SetRow3(3, c.mPosition);
        ::DrawRecord draw = RecordAt(world);
        mesh->DrawRecord(nullptr, draw);
        const std::vector<bool> covered = Coverage(EndScene(*target));
        EXPECT_EQ(std::count(covered.begin(), covered.end(), true) != 0, c.mDrawn);
        ASSERT_EQ(material.GetProgramCache().GetCount(), c.mDrawn ? 1 : 0);
        if (c.mDrawn)
        {
            EXPECT_EQ(material.GetProgramCache()[0].mKey, c.mKey);
        }
    }
    ExpectCleanRun();
}

// A record whose first projector slot is used draws through the projector draw: its program key carries the used slot
// count and, for a projector that also tests back faces, bit 4 + slot; without the view's projector table, or with
// the first slot empty, the record draws its layer passes only under the plain key. A slot naming no projector of the
// frame leaves the projector pass without parameters: the batch draws with the plain key's program instead and the
// mesh reports the dropped pass once however often it draws. Every case still draws the mesh.
TEST_F(ConsoleStaticMeshDrawTest, UsedProjectorSlotsChooseTheProjectorDrawAndItsKeyByte)
{
    const std::vector<PackTriangle> triangles = CubeTriangles();
    HwLayer plain;
    plain.mBlendMode = kBlendAdd;
    HwLayer backTest = plain;
    backTest.mTexCoordSource = kProjectionBackTestSource;
    const HwLayer* layers[] = {&backTest, &plain};
    const ProjectorTable table{2, layers};
    struct Case
    {
        const char* mName;
        bool mTable;
        uint8_t mSlots[LightingRecord::kSlotCount];
        uint64_t mKeyByte;
        bool mDropped;
    };
    constexpr uint8_t kEmpty = LightingRecord::kEmptySlot;
    constexpr uint8_t kMissing = 5;
    const Case cases[] = {
        {"no projector", true, {kEmpty, kEmpty, kEmpty, kEmpty}, 0x00, false},
        {"a back-testing projector in slot 0", true, {0, kEmpty, kEmpty, kEmpty}, 0x11, false},
        {"two projectors", true, {1, 0, kEmpty, kEmpty}, 0x22, false},
        {"no table in the view", false, {0, kEmpty, kEmpty, kEmpty}, 0x00, false},
        {"a slot naming no projector of the frame", true, {kMissing, kEmpty, kEmpty, kEmpty}, 0x00, true},
    };
    constexpr int kDraws = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        LoadedMesh loaded(triangles);
        RenderView view;
        view.mProjectors = c.mTable ? &table : nullptr;
        LightingRecord lights;
        std::memcpy(lights.mProjectorSlots, c.mSlots, sizeof(c.mSlots));
        RenderTarget* target = BeginScene();
        ::DrawRecord draw = RecordAt(Turned());
        draw.mLightInfo = &lights;
        for (int i = 0; i < kDraws; ++i)
        {
            loaded.mMesh->DrawRecord(&view, draw);
        }
        const std::vector<bool> covered = Coverage(EndScene(*target));
        EXPECT_GT(std::count(covered.begin(), covered.end(), true), 100);
        // A dropped pass leaves the projector-keyed program built but unused beside the plain one that drew.
        const ProgramReferenceList& cache = loaded.mMaterial.GetProgramCache();
        ASSERT_EQ(cache.GetCount(), c.mDropped ? 2 : 1);
        const int drawn = cache.GetCount() - 1;
        EXPECT_EQ(cache[drawn].mKey >> ConsoleProgramKey::kProjectorShift, c.mKeyByte);
        // The projector pass runs from the program's second entry.
        EXPECT_EQ(cache[drawn].mProgram->mSecondEntry != 0, c.mKeyByte != 0);
        EXPECT_EQ(SystemReportCapture::Reports().size(), c.mDropped ? 1u : 0u);
        SystemReportCapture::Clear();
    }
    ExpectCleanRun();
}

// Placements of a one-packet mesh drawn instanced (the packet sent for the first two, the program restarted for the
// others) cover the pixels the same placements cover drawn one record each; with an index list only the listed ones
// are drawn.
TEST_F(ConsoleStaticMeshDrawTest, InstancedPlacementsCoverWhatRecordDrawsCover)
{
    LoadedMesh loaded(CubeTriangles());
    const Held<RegularStaticMeshResourcePS2>& mesh = loaded.mMesh;
    ASSERT_TRUE(mesh->CanDrawInstanced());

    constexpr int kPlacements = 5;
    std::vector<StaticMeshResource::Instance> instances(kPlacements);
    for (int i = 0; i < kPlacements; ++i)
    {
        Matrix4x4 world = Turned();
        world.SetRow3(3, Vector3(float(i) * 3.0f - 6.0f, 4.0f + float(i), 0.0f));
        instances[size_t(i)].mWorldMatrix = world;
        instances[size_t(i)].mColor = 0xFFFFFFFF;
        instances[size_t(i)].mClipFlags = ::DrawRecord::kAllClipPlanes;
    }
    const uint32_t list[] = {4, 1, 3};
    struct Case
    {
        const char* mName;
        const uint32_t* mList;
        int mCount;
    };
    const Case cases[] = {{"every placement", nullptr, kPlacements}, {"listed placements", list, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        RenderTarget* target = BeginScene();
        if (c.mList != nullptr)
        {
            mesh->DrawInstanceList(nullptr, instances.data(), c.mList, c.mCount);
        }
        else
        {
            mesh->DrawInstances(nullptr, instances.data(), c.mCount);
        }
        const std::vector<bool> instanced = Coverage(EndScene(*target));

        target = BeginScene();
        for (int k = 0; k < c.mCount; ++k)
        {
            const int i = c.mList != nullptr ? int(c.mList[k]) : k;
            ::DrawRecord draw = RecordAt(instances[size_t(i)].mWorldMatrix);
            mesh->DrawRecord(nullptr, draw);
        }
        const std::vector<bool> single = Coverage(EndScene(*target));
        EXPECT_GT(std::count(single.begin(), single.end(), true), 100);
        EXPECT_EQ(instanced, single);
    }
    ExpectCleanRun();
}

} // namespace

#include "tests/render/vertex/BatchTestSupport.h"

#include "base/math/Box.h"
#include "tests/support/GoldenPicture.h"

#include <cmath>
#include <memory>

// Pictures drawn the whole way: a vertex array through HwRenderer's batches, composed programs and VU1 modules, the
// GIF and the GS. The 3D scenes share a camera at the origin looking along +y (z up) with a 60 degree field of view.
namespace
{
constexpr uint32_t kPositionNormalColour = 0xe0;

// A camera at the origin looking down +y, the world matrix of the object, and its bounds (which set the clip word).
void Set3DCamera(const Matrix4x4& world, const Box& bounds)
{
    HwRenderer* renderer = HwRenderer::Get();
    renderer->SetCamera(kCamera3D);
    Matrix4x4 projection;
    projection.SetPerspectiveFov(60.0f, 2.0f, 0.5f, 100.0f);
    renderer->SetProjectionMatrix(projection);
    renderer->SetViewMatrix(Matrix4x4::Identity);
    renderer->SetWorldMatrixScaled(world);
    renderer->SetObjectBounds(bounds);
}

// A strip of columns x 2 vertices in the x-z plane (x from -width/2, z from -height/2), at depth y, each column with
// its colour; normals from the bend (a half cylinder around the z axis when bent).
std::unique_ptr<VertexArray> MakeStrip(int columns, float width, float height, float depth, bool bent,
                                       const std::vector<std::array<uint8_t, 4>>& bgra)
{
    std::unique_ptr<VertexArray> array(VertexArray::Create(2 * columns, kPositionNormalColour, 2));
    array->Lock(kVertexLockWrite);
    float* positions = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamPosition));
    float* normals = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamNormal));
    uint8_t* colours = array->GetMappedStream(kVertexStreamDiffuse);
    for (int c = 0; c < columns; ++c)
    {
        float t = float(c) / float(columns - 1);
        float x = -0.5f * width + t * width;
        float angle = (t - 0.5f) * 3.14159265f;
        float y = bent ? depth - 0.5f * width * std::cos(angle) : depth;
        float nx = bent ? std::sin(angle) : 0.0f;
        float ny = bent ? -std::cos(angle) : -1.0f;
        for (int row = 0; row < 2; ++row)
        {
            int v = 2 * c + row;
            float z = row == 0 ? 0.5f * height : -0.5f * height;
            float position[3] = {x, y, z};
            float normal[3] = {nx, ny, 0.0f};
            std::memcpy(positions + 3 * v, position, 12);
            std::memcpy(normals + 3 * v, normal, 12);
            std::memcpy(colours + 4 * v, bgra[size_t(c) % bgra.size()].data(), 4);
        }
    }
    array->Unlock(kVertexLockWrite);
    return array;
}

HwLayer DepthTestedLayer(int32_t lightingMode)
{
    HwLayer layer(kBlendWrite, 0, 1, kCompareLessEqual, nullptr, 0, 0, 0);
    layer.mLightingMode = lightingMode;
    return layer;
}

class PrimitiveBatchGoldenTest : public BatchTest
{
protected:
    PrimitiveBatchGoldenTest() { StartRenderer(); }
};
} // namespace

// Screen space, no texture, no lighting beyond the vertex colours: every pixel follows from integers.
TEST_F(PrimitiveBatchGoldenTest, GouraudStrip)
{
    std::vector<TestVertex> vertices = {
        {{8, 8, 0.5f}, {0, 0, 255, 255}},     {{8, 56, 0.5f}, {0, 255, 0, 255}},
        {{64, 8, 0.5f}, {255, 0, 0, 255}},    {{64, 56, 0.5f}, {255, 255, 255, 255}},
        {{120, 8, 0.5f}, {0, 255, 255, 255}}, {{120, 56, 0.5f}, {255, 0, 255, 255}},
    };
    std::unique_ptr<VertexArray> array(MakeVertexArray(0xa0, vertices));
    RenderTarget* target = BeginDrawing();
    HwRenderer::Get()->ApplyBlendMode(PlainLayer());
    HwRenderer::Get()->DrawArray(kPrimitiveTriangleStrip, array.get(), 0, 0);
    EndDrawing();
    ExpectGolden("render/gouraud_strip", ReadFrame(*target));
    ExpectCleanRun();
}

// A half cylinder of 40 columns (80 vertices: two batches) in a dim vertex colour, lit by a red light on its left and
// a blue one on its right: each adds its colour by the distance within its range.
TEST_F(PrimitiveBatchGoldenTest, LitStripWithTwoObjectLights)
{
    std::unique_ptr<VertexArray> array = MakeStrip(40, 3.0f, 1.6f, 4.0f, true, {{{50, 50, 50, 255}}});
    RenderTarget* target = BeginDrawing();
    HwRenderer* renderer = HwRenderer::Get();
    Set3DCamera(Matrix4x4::Identity, Box(Vector3(-1.5f, 2.5f, -0.8f), Vector3(1.5f, 4.0f, 0.8f)));
    renderer->SetLight(0, HwLightRecord{{1.0f, 0.25f, 0.1f, 1.0f}, Vector3(-2.2f, 3.0f, 0.4f), 2.2f});
    renderer->SetLight(1, HwLightRecord{{0.1f, 0.3f, 1.0f, 1.0f}, Vector3(2.2f, 3.0f, -0.4f), 2.2f});
    const uint32_t ambient[6] = {};
    const uint8_t lights[] = {0, 1, 255};
    HwRenderer::SetObjectLights(ambient, renderer->GetObjectBounds(), lights, true, true);
    renderer->ApplyBlendMode(DepthTestedLayer(kLightingFastOmniPrelit));
    renderer->DrawArray(kPrimitiveTriangleStrip, array.get(), 0, 0);
    EndDrawing();
    ExpectGolden("render/lit_strip_two_lights", ReadFrame(*target), 2, 0.01);
    ExpectCleanRun();
}

// A floor strip from 2 to 30 units away, fogged toward grey-blue from 4 units on.
TEST_F(PrimitiveBatchGoldenTest, FoggedStrip)
{
    std::vector<std::array<uint8_t, 4>> colours = {{{40, 200, 60, 255}}, {{60, 60, 220, 255}}};
    std::unique_ptr<VertexArray> array(VertexArray::Create(2 * 15, kPositionNormalColour, 2));
    array->Lock(kVertexLockWrite);
    float* positions = reinterpret_cast<float*>(array->GetMappedStream(kVertexStreamPosition));
    uint8_t* bgra = array->GetMappedStream(kVertexStreamDiffuse);
    for (int i = 0; i < 15; ++i)
    {
        float y = 2.0f + 2.0f * float(i);
        for (int side = 0; side < 2; ++side)
        {
            int v = 2 * i + side;
            float position[3] = {side == 0 ? -1.5f : 1.5f, y, -1.0f};
            std::memcpy(positions + 3 * v, position, 12);
            std::memcpy(bgra + 4 * v, colours[size_t(i % 2)].data(), 4);
        }
    }
    array->Unlock(kVertexLockWrite);
    RenderTarget* target = BeginDrawing(0xFF8090A0);
    HwRenderer* renderer = HwRenderer::Get();
    Set3DCamera(Matrix4x4::Identity, Box(Vector3(-1.5f, 2.0f, -1.0f), Vector3(1.5f, 30.0f, -1.0f)));
    renderer->SetFog(257, 0xFF8090A0, 4.0f, 24.0f);
    renderer->ApplyBlendMode(DepthTestedLayer(1));
    renderer->DrawArray(kPrimitiveTriangleStrip, array.get(), 0, 0);
    EndDrawing();
    ExpectGolden("render/fogged_strip", ReadFrame(*target), 2, 0.01);
    ExpectCleanRun();
}

#include "render/material/Material.h"

#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/PrimitiveBatch.h"
#include "tests/render/material/MaterialTestSupport.h"
#include "tests/support/GoldenPicture.h"

#include <cstring>

namespace
{
// A quad of vertex colours (red to blue left to right, green below) in screen space, its texture coordinates
// spanning the texture once.
VertexArray* MakeTexturedQuad()
{
    VertexArray* array = MakeVertexArray(0xa1, {
                                                   {{16, 8, 0.5f}, {0, 0, 255, 255}},
                                                   {{16, 56, 0.5f}, {0, 255, 0, 255}},
                                                   {{112, 8, 0.5f}, {255, 0, 0, 255}},
                                                   {{112, 56, 0.5f}, {0, 255, 255, 255}},
                                               });
    const float uvs[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    array->Lock(kVertexLockWrite);
    std::memcpy(array->GetMappedStream(kVertexStreamTexCoord0), uvs, sizeof(uvs));
    array->Unlock(kVertexLockWrite);
    return array;
}

VertexArray* MakeQuad()
{
    return MakeVertexArray(0xa0, {
                                     {{16, 8, 0.5f}, {0, 0, 255, 255}},
                                     {{16, 56, 0.5f}, {0, 255, 0, 255}},
                                     {{112, 8, 0.5f}, {255, 0, 0, 255}},
                                     {{112, 56, 0.5f}, {0, 255, 255, 255}},
                                 });
}

// One pass of the quad: no culling, no depth test, nearest sampling.
Material::Layer QuadLayer(int32_t blend, int32_t lighting, uint8_t alphaValue)
{
    Material::Layer layer;
    layer.mState.mBlendMode = blend;
    layer.mState.mCullMode = 0;
    layer.mState.mDepthCompare = kCompareAlways;
    layer.mState.mLightingMode = lighting;
    layer.mState.mAlphaValue = alphaValue;
    layer.mState.mFilterMode = 0;
    return layer;
}

// Layer 0 writes an 8 x 8 checkerboard (red and white) unlit; layer 1 blends the vertex colours over it at half
// alpha.
TEST_F(MaterialObjectTest, TwoLayerMaterialDrawsAlphaBlendOverWrite)
{
    Texture* checker = new Texture();
    checker->SetName(String("checker"));
    MakeCheckerTexture(checker, Colour(255, 0, 0, 255), Colour(255, 255, 255, 255));
    mDatabase->AddObject(checker);
    Material material;
    Material::Layer base = QuadLayer(kBlendWrite, 0, 255);
    base.SetTexture(checker);
    ASSERT_NE(base.mState.mTexture, nullptr);
    ASSERT_TRUE(material.InsertLayer(0, base));
    ASSERT_TRUE(material.InsertLayer(1, QuadLayer(kBlendAlphaBlend, 1, 128)));
    MaterialPrimitiveInfo primitive;
    primitive.mVertexArray = MakeTexturedQuad();
    primitive.mPrimitiveType = kPrimitiveTriangleStrip;
    primitive.SetRange(-1, 0);

    RenderTarget* target = BeginDrawing();
    EXPECT_EQ(material.Draw(primitive, Box(), nullptr, nullptr), 0);
    EndDrawing();
    ExpectGolden("render/material_two_layers", ReadFrame(*target));
    ExpectCleanRun();

    // The second pass alone leaves the background where the first would have written: the passes differ.
    material.mEnabledLayers = 2;
    RenderTarget* second = BeginDrawing();
    material.Draw(primitive, Box(), nullptr, nullptr);
    EndDrawing();
    GsPicture alone = ReadFrame(*second);
    GsPicture both = ReadFrame(*target);
    EXPECT_NE(alone.mRgba, both.mRgba);
}

// A layer whose texture has no hardware texture yet skips the whole primitive.
TEST_F(MaterialObjectTest, ALayerWithoutItsHardwareTextureSkipsThePrimitive)
{
    FakeTexture* texture = AddTexture("late", "late", nullptr);
    Material material;
    Material::Layer layer = QuadLayer(kBlendWrite, 1, 255);
    layer.SetTexture(texture);
    ASSERT_TRUE(material.InsertLayer(0, QuadLayer(kBlendWrite, 1, 255)));
    ASSERT_TRUE(material.InsertLayer(1, layer));
    MaterialPrimitiveInfo primitive;
    primitive.mVertexArray = MakeQuad();
    primitive.mPrimitiveType = kPrimitiveTriangleStrip;
    primitive.SetRange(-1, 0);
    RenderTarget* target = BeginDrawing(0xFF102030);
    material.Draw(primitive, Box(), nullptr, nullptr);
    EndDrawing();
    GsPicture picture = ReadFrame(*target);
    for (size_t i = 0; i < picture.mRgba.size(); i += 4)
    {
        ASSERT_EQ(picture.mRgba[i], 0x10) << i / 4;
        ASSERT_EQ(picture.mRgba[i + 2], 0x30) << i / 4;
    }
}
} // namespace

#include "tests/render/core/RendererTestSupport.h"

#include "render/core/HwLayer.h"

namespace
{
// Every copy, assignment and release of layers moves the holder count of the shared records by one.
TEST(HwLayer, CopiesShareTheirRecordsAndTheLastHolderFreesThem)
{
    const float transform[6] = {2, 0, 0, 2, 0.5f, 0};
    SharedTextureMatrix* matrix = HwLayer::CreateTextureMatrix(Matrix4x4::Identity);
    SharedCoordinateTransform* coordinates = HwLayer::CreateCoordinateTransform(transform);
    ConvexVolume* volume = ConvexVolume::CreateShared(ConvexVolume());
    {
        HwLayer a;
        a.ShareTextureMatrix(matrix);
        a.ShareCoordinateTransform(coordinates);
        a.ShareClipVolume(volume);
        EXPECT_EQ(matrix->mRefCount, 1);
        EXPECT_EQ(coordinates->mValues[4], 0.5f);
        {
            HwLayer b(a);
            HwLayer c;
            c = a;
            EXPECT_EQ(matrix->mRefCount, 3);
            EXPECT_EQ(coordinates->mRefCount, 3);
            EXPECT_EQ(volume->mRefCount, 3);
            EXPECT_EQ(c.GetTextureMatrix(), matrix);
            const HwLayer& same = c;
            c = same;
            EXPECT_EQ(matrix->mRefCount, 3);
            c = HwLayer();
            EXPECT_EQ(matrix->mRefCount, 2);
            EXPECT_EQ(c.GetClipVolume(), nullptr);
        }
        EXPECT_EQ(matrix->mRefCount, 1);
        EXPECT_EQ(volume->mRefCount, 1);
        // Sharing the record already held changes nothing.
        a.ShareTextureMatrix(matrix);
        EXPECT_EQ(matrix->mRefCount, 1);
    }
    // The records are freed with the last holder: the leak check of the test run and the sanitizer build see them.
}

TEST(HwLayer, StaticLayersHoldTheirConstructorsValues)
{
    const HwLayer& plain = HwLayer::GetDefault();
    EXPECT_EQ(plain.mBlendMode, kBlendWrite);
    EXPECT_EQ(plain.mCullMode, 1);
    EXPECT_EQ(plain.mDepthWrite, 1);
    EXPECT_EQ(plain.mDepthCompare, kCompareLessEqual);
    EXPECT_EQ(plain.mAlphaCompare, kCompareAlways);
    EXPECT_EQ(plain.mFilterMode, 4);
    EXPECT_EQ(plain.mAlphaValue, 255);
    EXPECT_EQ(plain.mTextured, 0);
    EXPECT_EQ(plain.mFadeDistances[3], 1.0f);
    EXPECT_EQ(plain.mCoordinateParameters[0], 1.0f);

    const HwLayer& screen = HwLayer::GetScreenSpaceDefault();
    EXPECT_EQ(screen.mBlendMode, kBlendAdd);
    EXPECT_EQ(screen.mCullMode, 0);
    EXPECT_EQ(screen.mDepthWrite, 0);
    EXPECT_EQ(screen.mDepthCompare, kCompareAlways);
    EXPECT_EQ(screen.mFilterMode, 0);
    EXPECT_EQ(screen.mNoFog, 1);
    EXPECT_EQ(screen.mAlphaWrite, 1);
    EXPECT_EQ(screen.mLightingMode, 1);

    // A texture given to the second constructor makes the layer textured (the layer never reads it).
    alignas(16) static char texture[16];
    HwLayer textured(kBlendMul, 1, 1, kCompareLess, reinterpret_cast<HwTexture*>(texture), 2, 0, 1);
    EXPECT_EQ(textured.mTextured, 1);
    EXPECT_EQ(textured.mDoubleSidedLighting, 1);
}
} // namespace

// The renderer's current layer is a holder like any other copy.
TEST_F(RendererTest, CurrentLayerHoldsTheAppliedLayersRecords)
{
    HwRenderer* renderer = HwRenderer::Get();
    SharedTextureMatrix* matrix = HwLayer::CreateTextureMatrix(Matrix4x4::Identity);
    {
        HwLayer layer;
        layer.ShareTextureMatrix(matrix);
        renderer->ApplyBlendMode(layer);
        EXPECT_EQ(matrix->mRefCount, 2);
        EXPECT_EQ(renderer->GetCurrentLayer().GetTextureMatrix(), matrix);
    }
    EXPECT_EQ(matrix->mRefCount, 1);
    renderer->ApplyBlendMode(HwLayer::GetDefault());
    EXPECT_EQ(renderer->GetCurrentLayer().GetTextureMatrix(), nullptr);
}

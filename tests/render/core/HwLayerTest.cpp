#include "tests/render/core/RendererTestSupport.h"

#include "render/core/HwLayer.h"

#include "base/containers/String.h"
#include "base/files/MemoryBufferStream.h"

#include <cstring>
#include <vector>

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

namespace
{
// Every named mode parses from its text in any case and prints its display name; the gaps and the values outside the
// table print "Invalid", unknown texts parse to WRITE, both with failure.
TEST(HwLayerBlendNames, ParseAndPrintEveryModeAndRefuseTheRest)
{
    struct Case
    {
        int mValue;
        const char* mParsed;
        const char* mDisplay;
    };
    const Case cases[] = {
        {0, "write", "Write"},
        {2, "Mul2X", "Mul2x"},
        {5, "alphablend", "AlphaBlend"},
        {11, "WRITEMASK", "WriteMask"},
        {16, "lightmapcolor2x", "LightMapColor2X"},
        {18, "LIGHTMAPINTENSITY2X", "LightMapIntensity2X"},
        {21, "LayerBumpEmbossInv", "LayerBumpEmbossInv"},
        {23, "PROJECTIVESHADOW", "ProjectiveShadow"},
        {25, "stencilshadow", "StencilShadow"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mValue);
        int value = -1;
        EXPECT_TRUE(ParseBlendMode(String(c.mParsed), value));
        EXPECT_EQ(value, c.mValue);
        String name;
        EXPECT_TRUE(GetBlendModeName(c.mValue, name));
        EXPECT_EQ(name, c.mDisplay);
        // The display name parses back where it differs from the parsed text only by case.
        int again = -1;
        EXPECT_TRUE(ParseBlendMode(name, again));
        EXPECT_EQ(again, c.mValue);
    }
    for (int value : {10, 24, 26, -1, 1000})
    {
        SCOPED_TRACE(value);
        String name("unchanged");
        EXPECT_FALSE(GetBlendModeName(value, name));
        EXPECT_EQ(name, "Invalid");
    }
    for (const char* text : {"", "ALPHABLENDX", "Invalid", "10", "ALPHA BLEND"})
    {
        SCOPED_TRACE(text);
        int value = 7;
        EXPECT_FALSE(ParseBlendMode(String(text), value));
        EXPECT_EQ(value, kBlendWrite);
    }
}

// The stored record: sixteen bytes (a byte above 127 lands in the low byte, not sign-extended), the fade distances,
// the normal request, the spare float, the coordinate source, three parameters, no-fog and double-sided.
std::vector<uint8_t> PackedLayer()
{
    std::vector<uint8_t> bytes = {5, 2, 0, 1, 1, 4, 200, 1, 0, 2, 1, 0x90, 3, 6, 128, 3};
    auto add = [&](float value)
    {
        uint8_t word[4];
        std::memcpy(word, &value, 4);
        bytes.insert(bytes.end(), word, word + 4);
    };
    for (float f : {1.0f, 2.0f, 30.0f, 40.0f})
    {
        add(f);
    }
    bytes.push_back(1);
    add(0.25f);
    bytes.push_back(11);
    for (float f : {0.5f, -1.0f, 2.0f})
    {
        add(f);
    }
    bytes.push_back(1);
    bytes.push_back(1);
    return bytes;
}

TEST(HwLayerRead, ReadsThePacked52ByteRecordAndKeepsNothingElse)
{
    std::vector<uint8_t> bytes = PackedLayer();
    ASSERT_EQ(bytes.size(), size_t(HwLayer::kStoredSize));
    bytes.push_back(0xEE); // the next record's first byte: never read
    MemoryBufferStream stream(false, bytes.data(), uint32_t(bytes.size()));

    HwLayer layer;
    layer.ShareTextureMatrix(HwLayer::CreateTextureMatrix(Matrix4x4::Identity));
    alignas(16) static char texture[16];
    layer.mTexture = reinterpret_cast<HwTexture*>(texture);
    ASSERT_TRUE(layer.Read(stream));
    EXPECT_EQ(stream.GetPos(), uint64_t(HwLayer::kStoredSize));

    EXPECT_EQ(layer.mBlendMode, kBlendAlphaBlend);
    EXPECT_EQ(layer.mCullMode, 2);
    EXPECT_EQ(layer.mDepthWrite, 0);
    EXPECT_EQ(layer.mAlphaWrite, 1);
    EXPECT_EQ(layer.mDepthCompare, 1);
    EXPECT_EQ(layer.mAlphaCompare, 4);
    EXPECT_EQ(layer.mAlphaReference, 200);
    EXPECT_EQ(layer.mClampU, 1);
    EXPECT_EQ(layer.mClampV, 0);
    EXPECT_EQ(layer.mFilterMode, 2);
    EXPECT_EQ(layer.mTextured, 1);
    EXPECT_EQ(layer.mFixedAlpha, 0x90);
    EXPECT_EQ(layer.mLightingMode, 3);
    EXPECT_EQ(layer.mVertexAlphaSource, 6);
    EXPECT_EQ(layer.mAlphaValue, 128);
    EXPECT_EQ(layer.mDistanceFade, 3);
    EXPECT_EQ(layer.mFadeDistances[0], 1.0f);
    EXPECT_EQ(layer.mFadeDistances[3], 40.0f);
    EXPECT_EQ(layer.mNormalRequest, 1);
    EXPECT_EQ(layer.mSpareFloat, 0.25f);
    EXPECT_EQ(layer.mTexCoordSource, 11);
    EXPECT_EQ(layer.mCoordinateParameters[1], -1.0f);
    EXPECT_EQ(layer.mNoFog, 1);
    EXPECT_EQ(layer.mDoubleSidedLighting, 1);
    // The texture and the shared records are cleared, not read.
    EXPECT_EQ(layer.mTexture, nullptr);
    EXPECT_EQ(layer.GetTextureMatrix(), nullptr);
}

TEST(HwLayerRead, ATruncatedRecordFails)
{
    std::vector<uint8_t> bytes = PackedLayer();
    bytes.resize(HwLayer::kStoredSize - 1);
    MemoryBufferStream stream(false, bytes.data(), uint32_t(bytes.size()));
    HwLayer layer;
    EXPECT_FALSE(layer.Read(stream));
}

// Equality: each field counts, shared records by content (the same record or none on both sides are equal).
TEST(HwLayerEquality, FieldsAndSharedRecordsByContent)
{
    const float transform[6] = {2, 0, 0, 2, 0.5f, 0};
    HwLayer base;
    EXPECT_EQ(base, HwLayer());

    struct Change
    {
        const char* mName;
        void (*mApply)(HwLayer&);
    };
    const Change changes[] = {
        {"blend", [](HwLayer& l) { l.mBlendMode = kBlendAdd; }},
        {"alpha reference", [](HwLayer& l) { l.mAlphaReference = 1; }},
        {"fade distance", [](HwLayer& l) { l.mFadeDistances[2] = 0.75f; }},
        {"spare float", [](HwLayer& l) { l.mSpareFloat = 1.0f; }},
        {"parameters", [](HwLayer& l) { l.mCoordinateParameters[2] = 1.0f; }},
        {"double-sided", [](HwLayer& l) { l.mDoubleSidedLighting = 1; }},
        {"no fog", [](HwLayer& l) { l.mNoFog = 1; }},
        {"matrix on one side",
         [](HwLayer& l) { l.ShareTextureMatrix(HwLayer::CreateTextureMatrix(Matrix4x4::Identity)); }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.mName);
        HwLayer other;
        change.mApply(other);
        EXPECT_FALSE(base == other);
        EXPECT_TRUE(base != other);
    }

    // Two records of the same content are equal; a different value is not.
    HwLayer a;
    HwLayer b;
    a.ShareCoordinateTransform(HwLayer::CreateCoordinateTransform(transform));
    b.ShareCoordinateTransform(HwLayer::CreateCoordinateTransform(transform));
    a.ShareTextureMatrix(HwLayer::CreateTextureMatrix(Matrix4x4::Identity));
    b.ShareTextureMatrix(HwLayer::CreateTextureMatrix(Matrix4x4::Identity));
    EXPECT_EQ(a, b);
    float other[6] = {2, 0, 0, 2, 0.25f, 0};
    b.ShareCoordinateTransform(HwLayer::CreateCoordinateTransform(other));
    EXPECT_NE(a, b);
    HwLayer c(a);
    EXPECT_EQ(a, c);
}
} // namespace

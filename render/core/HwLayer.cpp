/*
 * Builds, loads, names and compares the layers that describe a draw pass. A layer comes either
 * from the constructor and the two static defaults or from Read, which resets it and then fills it
 * from a stream in a fixed field order. Shared records are created here with a count of zero and
 * come under counting when a layer's Share call takes them. Two tables indexed by blend mode value
 * serve the text lookups, one for parsing and one for display. Comparison goes from the plain
 * fields to the contents of the shared records.
 */
#include "render/core/HwLayer.h"

#include "base/containers/String.h"
#include "base/files/Stream.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// mTextured is derived from the texture here and nowhere else, so a later change of mTexture must
// set it too. Fields without a parameter keep their header defaults, such as lighting mode 1.
HwLayer::HwLayer(int32_t blendMode, int32_t cullMode, uint8_t depthWrite, int32_t depthCompare, HwTexture* texture,
                 int32_t filterMode, uint8_t noFog, uint8_t doubleSidedLighting)
    : mBlendMode(blendMode), mCullMode(cullMode), mDepthWrite(depthWrite), mDepthCompare(depthCompare),
      mTexture(texture), mFilterMode(filterMode), mTextured(texture != nullptr ? 1 : 0), mNoFog(noFog),
      mDoubleSidedLighting(doubleSidedLighting)
{
}

const HwLayer& HwLayer::GetDefault()
{
    static const HwLayer layer;
    return layer;
}

const HwLayer& HwLayer::GetScreenSpaceDefault()
{
    // Cull mode 0, no depth write, no texture, nearest filtering, and 1 for no fog.
    static const HwLayer layer(kBlendAdd, 0, 0, kCompareAlways, nullptr, 0, 1, 0);
    return layer;
}

SharedTextureMatrix* HwLayer::CreateTextureMatrix(const Matrix4x4& matrix)
{
    // The count is still 0: the first Share call makes it 1, and letting go then deletes the
    // record. A record no layer ever takes stays the caller's to delete.
    SharedTextureMatrix* record = new SharedTextureMatrix();
    record->mMatrix = matrix;
    return record;
}

SharedCoordinateTransform* HwLayer::CreateCoordinateTransform(const float values[6])
{
    SharedCoordinateTransform* record = new SharedCoordinateTransform();
    // The caller's array must hold at least six floats.
    std::copy(values, values + 6, record->mValues);
    return record;
}

namespace
{
// The parsed text of each blend mode, by value; null where a value has no name.
constexpr const char* kBlendModeTexts[] = {
    "WRITE",
    "MUL",
    "MUL2X",
    "ADD",
    "SUB",
    "ALPHABLEND",
    "ALPHAMUL",
    "ALPHAMUL2X",
    "ALPHAADD",
    "ALPHASUB",
    nullptr,
    "WRITEMASK",
    "MASKEDWRITE",
    "MASKEDADD",
    "MASKEDSUB",
    "LIGHTMAPCOLOR",
    "LIGHTMAPCOLOR2X",
    "LIGHTMAPINTENSITY",
    "LIGHTMAPINTENSITY2X",
    "GLOW",
    "LAYERBUMPEMBOSS",
    "LAYERBUMPEMBOSSINV",
    "LAYERBUMPDOT3",
    "PROJECTIVESHADOW",
    nullptr,
    "STENCILSHADOW",
};
// Same order and same gaps (10 and 24) as the parsed texts, differing in letter case alone, so a
// display name parses back to its own value.
constexpr const char* kBlendModeDisplayNames[] = {
    "Write",
    "Mul",
    "Mul2x",
    "Add",
    "Sub",
    "AlphaBlend",
    "AlphaMul",
    "AlphaMul2x",
    "AlphaAdd",
    "AlphaSub",
    nullptr,
    "WriteMask",
    "MaskedWrite",
    "MaskedAdd",
    "MaskedSub",
    "LightMapColor",
    "LightMapColor2X",
    "LightMapIntensity",
    "LightMapIntensity2X",
    "Glow",
    "LayerBumpEmboss",
    "LayerBumpEmbossInv",
    "LayerBumpDot3",
    "ProjectiveShadow",
    nullptr,
    "StencilShadow",
};
constexpr int kBlendModeCount = int(sizeof(kBlendModeTexts) / sizeof(kBlendModeTexts[0]));
static_assert(kBlendModeCount == kBlendStencilShadow + 1);
// Both are arrays of pointers, so equal byte sizes mean equal entry counts, and one count can
// bound the lookups in both.
static_assert(sizeof(kBlendModeDisplayNames) == sizeof(kBlendModeTexts));

// One stored byte into the low byte of a field, the rest zero.
template <typename T>
void ReadByteField(Stream& stream, T& field)
{
    // Unsigned, so a stored 0xFF becomes 255 in a 32-bit field, not -1.
    uint8_t value = 0;
    stream.ReadU8(value);
    field = T(value);
}
} // namespace

bool ParseBlendMode(const String& text, int& out)
{
    for (int value = 0; value < kBlendModeCount; ++value)
    {
        if (kBlendModeTexts[value] != nullptr && text.EqualsNoCase(kBlendModeTexts[value]))
        {
            out = value;
            return true;
        }
    }
    // The result is written on failure too; the return value alone tells unknown text from a real
    // "WRITE".
    out = kBlendWrite;
    return false;
}

bool GetBlendModeName(int value, String& out)
{
    // The range test must come first, as it guards the table index. 10 is in range but has a null
    // entry, so it gives "Invalid"; 25 gives "StencilShadow".
    if (value < 0 || value >= kBlendModeCount || kBlendModeDisplayNames[value] == nullptr)
    {
        out = "Invalid";
        return false;
    }
    out = kBlendModeDisplayNames[value];
    return true;
}

bool HwLayer::Read(Stream& stream)
{
    *this = HwLayer();

    // The order of the reads is the stored format: 16 single bytes, 16 bytes of fade distances,
    // then 1 + 4 + 1 + 12 + 1 + 1, together kStoredSize = 52.
    ReadByteField(stream, mBlendMode);
    ReadByteField(stream, mCullMode);
    ReadByteField(stream, mDepthWrite);
    ReadByteField(stream, mAlphaWrite);
    ReadByteField(stream, mDepthCompare);
    ReadByteField(stream, mAlphaCompare);
    ReadByteField(stream, mAlphaReference);
    ReadByteField(stream, mClampU);
    ReadByteField(stream, mClampV);
    ReadByteField(stream, mFilterMode);
    // The flag comes from the record while the reset left mTexture null, so a layer can be marked
    // textured before it has a texture.
    ReadByteField(stream, mTextured);
    ReadByteField(stream, mFixedAlpha);
    ReadByteField(stream, mLightingMode);
    ReadByteField(stream, mVertexAlphaSource);
    ReadByteField(stream, mAlphaValue);
    ReadByteField(stream, mDistanceFade);
    for (float& distance : mFadeDistances)
    {
        stream.ReadFloat(distance);
    }
    ReadByteField(stream, mNormalRequest);
    // This float starts at offset 33 of the record, unaligned, so the record can't be copied over
    // a struct as it stands.
    stream.ReadFloat(mSpareFloat);
    ReadByteField(stream, mTexCoordSource);
    for (float& parameter : mCoordinateParameters)
    {
        stream.ReadFloat(parameter);
    }
    ReadByteField(stream, mNoFog);
    ReadByteField(stream, mDoubleSidedLighting);
    // Errors are looked at once, after the last read; on false the layer has already been
    // overwritten.
    return !stream.HasError();
}

namespace
{
// The same record or none on both sides is equal, a record on one side only is not; otherwise by content.
template <typename T, typename Compare>
bool SharedEqual(const T* a, const T* b, Compare compare)
{
    // Also covers null on both sides, so past the next test both pointers can be dereferenced.
    if (a == b)
    {
        return true;
    }
    if (a == nullptr || b == nullptr)
    {
        return false;
    }
    return compare(*a, *b);
}
} // namespace

bool HwLayer::operator==(const HwLayer& other) const
{
    // Textures are compared by pointer, not content. The floats use ==, so 0.0 equals -0.0 and a
    // NaN makes a layer differ even from itself.
    bool fields =
        mBlendMode == other.mBlendMode && mCullMode == other.mCullMode && mDepthWrite == other.mDepthWrite &&
        mAlphaWrite == other.mAlphaWrite && mDepthCompare == other.mDepthCompare &&
        mAlphaCompare == other.mAlphaCompare && mAlphaReference == other.mAlphaReference &&
        mTexture == other.mTexture && mClampU == other.mClampU && mClampV == other.mClampV &&
        mFilterMode == other.mFilterMode && mTextured == other.mTextured && mFixedAlpha == other.mFixedAlpha &&
        mLightingMode == other.mLightingMode && mVertexAlphaSource == other.mVertexAlphaSource &&
        mAlphaValue == other.mAlphaValue && mDistanceFade == other.mDistanceFade &&
        std::equal(std::begin(mFadeDistances), std::end(mFadeDistances), other.mFadeDistances) &&
        mNormalRequest == other.mNormalRequest && mSpareFloat == other.mSpareFloat &&
        mTexCoordSource == other.mTexCoordSource &&
        std::equal(std::begin(mCoordinateParameters), std::end(mCoordinateParameters), other.mCoordinateParameters) &&
        mNoFog == other.mNoFog && mDoubleSidedLighting == other.mDoubleSidedLighting;
    if (!fields)
    {
        return false;
    }
    bool matrices = SharedEqual(GetTextureMatrix(), other.GetTextureMatrix(),
                                [](const SharedTextureMatrix& a, const SharedTextureMatrix& b)
                                { return Matrix4x4::Equals(a.mMatrix, b.mMatrix); });
    // Compared bitwise, unlike the float fields above: 0.0 and -0.0 differ here. A record holding
    // {1, 0, 0, 1, 0, 0} also differs from having no record.
    bool transforms = SharedEqual(GetCoordinateTransform(), other.GetCoordinateTransform(),
                                  [](const SharedCoordinateTransform& a, const SharedCoordinateTransform& b)
                                  { return std::memcmp(a.mValues, b.mValues, sizeof(a.mValues)) == 0; });
    bool volumes = SharedEqual(GetClipVolume(), other.GetClipVolume(),
                               [](const ConvexVolume& a, const ConvexVolume& b) { return a == b; });
    return matrices && transforms && volumes;
}

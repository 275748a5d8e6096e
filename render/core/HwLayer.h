#pragma once

#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"

#include <cstdint>
#include <type_traits>

class Stream;
class String;

class HwTexture;

// The state of one draw pass: blend mode, depth and alpha tests, texture and its sampling, lighting and alpha sources,
// texture-coordinate generation and distance fading. The renderer keeps a current layer, replaced before every pass
// by HwRenderer::ApplyBlendMode, which the module selection and the parameter writers read. Main thread only.
//
// Three sub-records are shared between copies and counted: the texture matrix, the texture-coordinate transform and
// the clip volume. A copy adds a holder, destruction or replacement removes one, and the record is freed with its
// last holder. The hardware texture is never owned.
//
// Layers are read from object files as a packed 52-byte record (Read) that leaves the texture and the shared records
// alone, and compare field by field (operator==), the shared records by content. The blend modes have text names
// (ParseBlendMode, GetBlendModeName) for the attributes that hold one.

// The values of the blend-mode field. 10 and 24 have no name; every value outside 0..23 is drawn as kWrite, and 25
// is the stencil shadow pass, which has no GS state of its own.
enum BlendMode : int32_t
{
    kBlendWrite = 0,
    kBlendMul = 1,
    kBlendMul2x = 2,
    kBlendAdd = 3,
    kBlendSub = 4,
    kBlendAlphaBlend = 5,
    kBlendAlphaMul = 6,
    kBlendAlphaMul2x = 7,
    kBlendAlphaAdd = 8,
    kBlendAlphaSub = 9,
    kBlendUnnamed10 = 10,
    kBlendWriteMask = 11,
    kBlendMaskedWrite = 12,
    kBlendMaskedAdd = 13,
    kBlendMaskedSub = 14,
    kBlendLightMapColor = 15,
    kBlendLightMapColor2x = 16,
    kBlendLightMapIntensity = 17,
    kBlendLightMapIntensity2x = 18,
    kBlendGlow = 19,
    kBlendLayerBumpEmboss = 20,
    kBlendLayerBumpEmbossInv = 21,
    kBlendLayerBumpDot3 = 22,
    kBlendProjectiveShadow = 23,
    kBlendUnnamed24 = 24,
    kBlendStencilShadow = 25,
};

// Comparisons of the depth and alpha compare fields. Depth uses 0, 1, 3 and "anything else" (always).
enum LayerCompare : int32_t
{
    kCompareNever = 0,
    kCompareLess = 1,
    kCompareEqual = 2,
    kCompareLessEqual = 3,
    kCompareGreater = 4,
    kCompareNotEqual = 5,
    kCompareGreaterEqual = 6,
    kCompareAlways = 7,
};

// The blend mode a text names (case-insensitive; the upper-case names of the modes); any other text gives kBlendWrite
// and false.
[[nodiscard]] bool ParseBlendMode(const String& text, int& out);
// The display name of a blend mode; values without one give "Invalid" and false.
[[nodiscard]] bool GetBlendModeName(int value, String& out);

// Lighting mode 3: the vertex colour plus the object lights; the only mode that keeps the highlight function.
constexpr int32_t kLightingFastOmniPrelit = 3;

// The 4x4 texture matrix of coordinate source 11, shared between layers.
struct SharedTextureMatrix
{
    Matrix4x4 mMatrix;
    int32_t mRefCount = 0;
};

// A 2x3 transform of the texture coordinates, shared between layers; {1, 0, 0, 1, 0, 0} is none.
struct SharedCoordinateTransform
{
    float mValues[6] = {1, 0, 0, 1, 0, 0};
    int32_t mRefCount = 0;
};

// One holder's count on a shared record: copying the hold adds a holder, destroying it or holding another record
// removes one, and the record is freed with its last holder.
template <typename T>
class SharedHold
{
public:
    SharedHold() = default;
    SharedHold(const SharedHold& other) { Set(other.mRecord); }
    SharedHold& operator=(const SharedHold& other)
    {
        Set(other.mRecord);
        return *this;
    }
    ~SharedHold() { Set(nullptr); }

    void Set(T* record)
    {
        if constexpr (std::is_same_v<T, ConvexVolume>)
        {
            ConvexVolume::Share(mRecord, record);
        }
        else if (record != mRecord)
        {
            if (record)
            {
                ++record->mRefCount;
            }
            T* old = mRecord;
            mRecord = record;
            if (old && --old->mRefCount <= 0)
            {
                delete old;
            }
        }
    }
    T* Get() const { return mRecord; }

private:
    T* mRecord = nullptr;
};

class HwLayer
{
public:
    HwLayer() = default;
    HwLayer(int32_t blendMode, int32_t cullMode, uint8_t depthWrite, int32_t depthCompare, HwTexture* texture,
            int32_t filterMode, uint8_t noFog, uint8_t doubleSidedLighting);

    // The renderer's two static layers: the plain default, and the one screen-space drawing starts from (additive,
    // no culling, no depth test or write, no fog).
    static const HwLayer& GetDefault();
    static const HwLayer& GetScreenSpaceDefault();

    // New records with no holder yet; a layer holds one through the Share calls.
    static SharedTextureMatrix* CreateTextureMatrix(const Matrix4x4& matrix);
    static SharedCoordinateTransform* CreateCoordinateTransform(const float values[6]);
    // Makes the layer hold the record (null lets go); the record it held loses a holder.
    void ShareTextureMatrix(SharedTextureMatrix* record) { mTextureMatrix.Set(record); }
    void ShareCoordinateTransform(SharedCoordinateTransform* record) { mCoordinateTransform.Set(record); }
    void ShareClipVolume(ConvexVolume* volume) { mClipVolume.Set(volume); }

    // Bytes of the packed record Read takes.
    static constexpr uint32_t kStoredSize = 52;
    // Clears the whole layer (every field zero, no texture, no shared record), then reads the packed record: sixteen
    // bytes, each the low byte of its field, the fade distances, the normal request, the spare float, the coordinate
    // source, the coordinate parameters, the no-fog and double-sided bytes. False when the stream fails.
    [[nodiscard]] bool Read(Stream& stream);
    // Every field; the shared records by content (the same record or none on both sides is equal, one on one side
    // only is not).
    bool operator==(const HwLayer& other) const;
    bool operator!=(const HwLayer& other) const { return !(*this == other); }

    const SharedTextureMatrix* GetTextureMatrix() const { return mTextureMatrix.Get(); }
    const SharedCoordinateTransform* GetCoordinateTransform() const { return mCoordinateTransform.Get(); }
    const ConvexVolume* GetClipVolume() const { return mClipVolume.Get(); }

    int32_t mBlendMode = kBlendWrite;
    // 0 none, 1 CULL_CW, 2 CULL_CCW; other values act like 2.
    int32_t mCullMode = 1;
    uint8_t mDepthWrite = 1;
    uint8_t mAlphaWrite = 1;
    int32_t mDepthCompare = kCompareLessEqual;
    int32_t mAlphaCompare = kCompareAlways;
    uint8_t mAlphaReference = 0;
    HwTexture* mTexture = nullptr;
    int32_t mClampU = 0;
    int32_t mClampV = 0;
    // 0 nearest, 1 nearest with nearest mip, 2 bilinear, 3-6 bilinear with nearest mip.
    int32_t mFilterMode = 4;
    uint8_t mTextured = 0;
    // Alpha of an untextured glow pass.
    uint8_t mFixedAlpha = 0;
    // 0 unlit, 1 prelit, 2 cubic, 3 fast omni prelit, 4 cubic diffuse, 5 single colour; 6 and above unlit.
    int32_t mLightingMode = 1;
    // 0 none, 1 vertex colour, 2 and 3 angular, 4-7 the alpha streams; 8 and above none.
    int32_t mVertexAlphaSource = 1;
    // Below 255 the pass blends.
    uint8_t mAlphaValue = 255;
    // 0 none, 1 fade in with distance, 2 fade out, 3 both.
    int32_t mDistanceFade = 0;
    // Fade-in start and end, fade-out start and end.
    float mFadeDistances[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    int32_t mNormalRequest = 0;
    float mSpareFloat = 0.0f;
    int32_t mTexCoordSource = 0;
    float mCoordinateParameters[3] = {1.0f, 0.0f, 0.0f};
    uint8_t mNoFog = 0;
    uint8_t mDoubleSidedLighting = 0;

private:
    SharedHold<SharedTextureMatrix> mTextureMatrix;
    SharedHold<SharedCoordinateTransform> mCoordinateTransform;
    SharedHold<ConvexVolume> mClipVolume;
};

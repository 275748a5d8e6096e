#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "render/material/DrawableRenderState.h"

#include <cstdint>

class Material;
class MsgInit;
class ObjectDatabase;
struct StreamingRequest;

// One kind of mark that shots, blasts and footsteps leave on surfaces: its material, its size range, how many marks a
// group keeps and how they fade. The marks themselves live in the resource's DecalInstance. At MsgInit the resource
// takes the database's default material when it names none, and changes every layer of its material in place so that
// marks draw without culling or depth writes, with clamped coordinates and without per-vertex lighting modes: the
// material is shared, so this holds for every other user of it too. Main thread only.
class DecalResource : public Resource
{
    DROVMARK_DECLARE_CLASS(DecalResource)

public:
    static constexpr uint32_t kClassFlags = 0x1001;
    static constexpr uint32_t kMemorySize = 76;
    static constexpr int32_t kDefaultMaxDecals = 200;
    static constexpr int32_t kDefaultDecalThreshold = 100;
    static constexpr float kDefaultMinSize = 0.07f;
    static constexpr float kDefaultMaxSize = 0.09f;
    static constexpr float kDefaultFadeTime = 7.0f;
    static constexpr int32_t kDefaultSortOrder = 11;
    // Marks larger than this (half-width, world units) reserve kLargeReserve vertices instead of kSmallReserve.
    static constexpr float kLargeMarkSize = 0.5f;
    static constexpr uint8_t kSmallReserve = 16;
    static constexpr uint8_t kLargeReserve = 128;

    DecalResource() = default;
    ~DecalResource() override;

    // A DecalInstance of this resource, sent MsgInit for the database and added to it when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return kMemorySize; }
    void Prefetch(StreamingRequest* request);
    void OnInit(MsgInit& message);

    void SetMaterial(Material* material);
    Material* GetMaterial() const { return mMaterial.Get(); }
    // The vertices a new mark reserves while the ring is sized.
    uint8_t GetMarkReserve() const { return mMaxSize > kLargeMarkSize ? kLargeReserve : kSmallReserve; }

    int32_t GetSortOrderAttribute() const { return mSortOrder; }
    void SetSortOrderAttribute(const int32_t& order, int) { mSortOrder = order; }
    int32_t GetSortModeAttribute() const { return mSortMode; }
    void SetSortModeAttribute(const int32_t& mode, int) { mSortMode = mode; }

    int32_t mMaxDecals = kDefaultMaxDecals;
    int32_t mDecalThreshold = kDefaultDecalThreshold;
    // Stored only: placement always turns a mark by its random angle.
    bool mRandomRotation = true;
    float mMinSize = kDefaultMinSize;
    float mMaxSize = kDefaultMaxSize;
    float mFadeInTime = 0.0f;
    float mInverseFadeInTime = 0.0f;
    float mFadeTime = kDefaultFadeTime;
    float mInverseFadeTime = 1.0f / kDefaultFadeTime;
    bool mClipDecal = false;
    int32_t mSortOrder = kDefaultSortOrder;
    int32_t mSortMode = DrawableRenderState::kSortBackToFront;

private:
    Counted<Material> mMaterial;
};

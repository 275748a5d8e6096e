#pragma once

#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "lighting/LightingObject.h"
#include "render/core/LightingRecord.h"

#include <cstdint>

// A point light that moves and changes every frame (muzzle flashes, explosions, flicker lights). It never sits in the
// static light tree: each frame the lighting manager gives every visible one a frame light index and uploads its
// record; drawables then name it in their light slots, and prelit drawables take it into their ambient cube instead.
// The frame light index is valid only in the frame that assigned it. Main thread only.
class DynamicOmniLight : public LightingObject
{
    DROVMARK_DECLARE_CLASS(DynamicOmniLight)

public:
    static constexpr float kDefaultRange = 4.0f;
    static constexpr float kDefaultAmbientIntensity = 0.1f;
    // A range below this, or the opaque-black colour, keeps the light out of the frame.
    static constexpr float kMinimumRange = 0.01f;
    static constexpr uint32_t kOpaqueBlack = 0xFF000000u;

    DynamicOmniLight() = default;
    ~DynamicOmniLight() override;

    Box GetLocalBox() override { return mLocalBox; }

    // Sets the range and the box around the origin, then lets the manager refile the light.
    void SetRange(float range);
    void SetRangeAttribute(const float& range, int reason);
    // Stores the index in the light and answers its record for the renderer's frame light table.
    HwLightRecord MakeFrameLightRecord(int32_t frameLightIndex);
    // Adds the light at the point into the record's six colours with a square falloff; a point at or beyond the range
    // receives nothing. The bytes saturate at 255 and, for a negative Intensity, at 0.
    void AddToAmbientCube(const Vector3& point, LightingRecord& record);
    // Visible, with a usable range and colour: what the manager requires before it looks at the view volume.
    bool CanLight() const;

    float GetRange() const { return mRange; }
    int32_t GetFrameLightIndex() const { return mFrameLightIndex; }

    float mRange = 0.0f;
    Colour mDiffuse = Colour(0xFFFFFFFFu);
    float mIntensity = 1.0f;
    float mAmbientIntensity = kDefaultAmbientIntensity;
    int32_t mFrameLightIndex = 0;
    // The squared distance to the drawable being lit; written while lights are selected.
    float mSortKey = 0.0f;

private:
    Box mLocalBox = Box::Empty;
};

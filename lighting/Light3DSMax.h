#pragma once

#include "lighting/Light.h"

class MsgInit;

// Lights exported from the modelling tool keep its parameters: near and far attenuation ranges, a decay radius, beam
// hotspots and falloffs, overshoot and rectangular beams. They share the colours, intensity, flags and ambient-cube
// addition of Light and replace its attenuation, range, box and incidence; they shine along their local -Z axis.
// Main thread only.

// The smooth step t²(3 - 2t) of the tool's fades.
float SmoothFade(float t);
// The tool's rectangular beam: u and v are the offsets across the beam in units of its half size (beyond 1: outside);
// k is where the hotspot ends.
float RectangleBeamFalloff(float u, float v, float k);

class Light3DSMax : public Light
{
    DROVMARK_DECLARE_CLASS(Light3DSMax)

public:
    static constexpr float kNoFalloffRange = 100000.0f;
    static constexpr float kLinearRangeFactor = 256.0f;
    static constexpr float kSquareRangeFactor = 16.0f;

    Light3DSMax() = default;
    ~Light3DSMax() override;

    float Attenuation(float distance) override;
    void ComputeRange() override;
    Box GetLocalBox() override { return mLocalBox; }
    // The beam lights answer the geometric queries with their world box.
    bool ContainsPoint(const Vector3& point) override;
    bool IntersectsSphere(const Vector3& centre, float radius) override;
    bool IntersectsBox(const Box& box) override;
    bool IntersectsPlane(const Vector3& normal, float distance) override;

    void SetUseNearRange(const bool& on, int reason);
    void SetNearRangeStart(const float& value, int reason);
    void SetNearRangeEnd(const float& value, int reason);
    void SetUseFarRange(const bool& on, int reason);
    void SetFarRangeStart(const float& value, int reason);
    void SetFarRangeEnd(const float& value, int reason);
    void SetDecayRadius(const float& value, int reason);

    bool mUseNearRange = false;
    float mNearRangeStart = 0.0f;
    float mNearRangeEnd = 4.0f;
    bool mUseFarRange = false;
    float mFarRangeStart = 8.0f;
    float mFarRangeEnd = 20.0f;
    float mDecayRadius = 4.0f;

protected:
    // The unit local +Z axis, the tool's "up" of a light (it shines the other way).
    Vector3 LocalZ(const Matrix4x4& world) const;
    // The factors of a beam with overshoot, which lights beyond its beam unclamped: the attenuation times the
    // intensity, and that times the cosine; always true.
    bool OvershootIncidence(float attenuation, float cosine, float& surfaceFactor, float& lightFactor) const;

    Box mLocalBox = Box::Empty;
};

class OmniLight3DSMax : public OmniShape<Light3DSMax>
{
    DROVMARK_DECLARE_CLASS(OmniLight3DSMax)

public:
    OmniLight3DSMax() = default;
    ~OmniLight3DSMax() override;
};

// A beam of parallel light down the local -Z axis, round or rectangular, full inside the hotspot radius.
class DirectionalLight3DSMax : public Light3DSMax
{
    DROVMARK_DECLARE_CLASS(DirectionalLight3DSMax)

public:
    static constexpr float kMinimumRadius = 0.1f;
    static constexpr float kMaximumRadius = 100000.0f;
    static constexpr float kMinimumAspect = 0.001f;

    DirectionalLight3DSMax() = default;
    ~DirectionalLight3DSMax() override;

    Box GetLocalBox() override;
    bool ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal, float& surfaceFactor,
                          float& lightFactor) override;
    // Parallel light reaches every point from the beam's +Z side.
    Vector3 AmbientDirection(const Matrix4x4& world, const Vector3& point) override;

    // Limits the radii (the hotspot within the falloff).
    void UpdateBeam();
    void SetHotspot(const float& radius, int reason);
    void SetFalloff(const float& radius, int reason);
    void SetUseRectShape(const bool& on, int reason);
    void SetAspect(const float& aspect, int reason);

    bool mOvershoot = false;
    float mHotspot = 4.0f;
    float mFalloff = 5.0f;
    bool mUseRectShape = false;
    float mAspect = 1.0f;

private:
    float BeamFalloff(float x, float y) const;
};

// A cone down the local -Z axis, round or rectangular; the angles are whole angles in degrees.
class SpotLight3DSMax : public Light3DSMax
{
    DROVMARK_DECLARE_CLASS(SpotLight3DSMax)

public:
    static constexpr float kMinimumAngle = 0.001f;
    static constexpr float kMaximumAngle = 179.5f;
    static constexpr float kMinimumAspect = 0.001f;
    // The tool's rectangle projection: offsets across the beam are scaled by these.
    static constexpr float kProjectionScale = 0.2f;
    static constexpr float kProjectionSpan = 5.0f;

    SpotLight3DSMax();
    ~SpotLight3DSMax() override;

    Box GetLocalBox() override;
    bool ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal, float& surfaceFactor,
                          float& lightFactor) override;

    void OnInit(MsgInit& message);
    // Limits the cone to 0.001..179.5 degrees and the hotspot to 0.001..cone, then refreshes the beam.
    void SetAngles(float hotspot, float cone);
    void UpdateBeam();
    void SetHotspotAngle(const float& degrees, int reason);
    void SetConeAngle(const float& degrees, int reason);
    void SetUseRectShape(const bool& on, int reason);
    void SetAspect(const float& aspect, int reason);

    float mHotspotAngle = 30.0f;
    float mConeAngle = 45.0f;
    bool mOvershoot = false;
    bool mUseRectShape = false;
    float mAspect = 1.0f;

private:
    float mHotspotCosine = 0.0f;
    float mConeCosine = 0.0f;
    // The rectangle projection's two constants, -5 / tan(h') and 5 a / tan(h').
    float mProjectionX = 0.0f;
    float mProjectionY = 0.0f;
};

#pragma once

#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "lighting/LightingObject.h"
#include "lighting/OmniShape.h"

#include <cstdint>

// The static light sources of a level: directional, omni, spot and box lights. Each adds its colour, seen from a
// point, into an ambient cube, and answers whether it reaches a point, sphere, box or plane; its world box keys it in
// the lighting manager's light tree. The range is where the light fades below one colour step; it is recomputed
// whenever Intensity or Falloff Type change with notify (MsgInit writes them so), and is 0 before. A light's direction
// of travel is its local +Y axis.
// Main thread only.

// "Lit Flag" values; only "Dynamic" (the bit kLitDynamic) matters at run time: it keeps the light out of tree rebuilds.
enum LitFlag : int32_t
{
    kLitPrelitOnly = 1,
    kLitStatic = 2,
    kLitPrelitAndStatic = 3,
    kLitDynamic = 4,
};

// "Falloff Type" values: the attenuation falls as 1/d (linear), 1/d² (square) or not at all.
enum FalloffType : int32_t
{
    kFalloffNone = 0,
    kFalloffLinear = 1,
    kFalloffSquare = 2,
};

// Enumeration texts: an unknown text answers false and leaves the value as it was; an unknown value is written as
// "Dynamic" and "No".
bool LitFlagFromText(const String& text, int32_t& value);
bool LitFlagToText(int32_t value, String& text);
bool FalloffTypeFromText(const String& text, int32_t& value);
bool FalloffTypeToText(int32_t value, String& text);

// Limits light factors to -1..1.
float ClampLightFactor(float factor);

class Light : public LightingObject
{
    DROVMARK_DECLARE_CLASS(Light)

public:
    static constexpr uint32_t kClassFlags = 0x1002;
    // One step of an 8-bit colour channel: a light dimmer than this adds nothing.
    static constexpr float kColourStep = 1.0f / 255.0f;
    // Below this a factor counts as nothing at all.
    static constexpr float kPracticallyZero = 0x1p-79f;
    // A light factor below this adds nothing to an ambient cube.
    static constexpr float kAmbientFactorFloor = 0x1p-9f;

    Light();
    ~Light() override;

    virtual float Attenuation(float distance);
    virtual bool ContainsPoint(const Vector3& point);
    virtual bool IntersectsSphere(const Vector3& centre, float radius);
    virtual bool IntersectsBox(const Box& box);
    virtual bool IntersectsPlane(const Vector3& normal, float distance);
    // The light factor at the point and, with a normal, the surface factor (light factor times the surface's cosine);
    // false when the light does not reach the point.
    virtual bool ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal,
                                  float& surfaceFactor, float& lightFactor) = 0;
    // Adds the light's contribution at the point to the cube, from AmbientDirection; false when it added nothing.
    virtual bool AccumulateAmbientCube(const Vector3& point, AmbientCube& cube);
    // The direction (unit or zero) from which the light reaches the point in an ambient cube: by default from the
    // light's position.
    virtual Vector3 AmbientDirection(const Matrix4x4& world, const Vector3& point);
    // The range, then SetChanged.
    virtual void Recalculate();
    virtual void ComputeRange();

    void SetIntensity(const float& intensity, int reason);
    void SetFalloffType(const int32_t& type, int reason);
    void SetLitFlag(const int32_t& flag, int reason);

    float GetRange() const { return mRange; }
    float GetIntensity() const { return mIntensity; }
    int32_t GetFalloffType() const { return mFalloffType; }
    int32_t GetLitFlag() const { return mLitFlag; }
    bool CastsDynamicShadows() const { return mCastDynamicShadows; }

    float mRange = 0.0f;
    Colour mDiffuse = Colour(0xFFFFFFFFu);
    Colour mAmbient = Colour(0xFF000000u);
    float mIntensity = 1.0f;
    bool mCastStaticShadows = false;
    bool mCastDynamicShadows = false;

protected:
    // How a point source reaches a point: the offset from the light to the point, its length, and the attenuation
    // there.
    struct PointReach
    {
        // The unit direction from the light to the point; the offset itself when the point is practically at the
        // light.
        Vector3 Direction() const { return mDistance < kPracticallyZero ? mOffset : mOffset * (1.0f / mDistance); }
        // The cosine of a surface with this normal towards the light: 1 without a normal or at the light itself,
        // never below 0.
        float SurfaceCosine(const Vector3* normal) const;

        Vector3 mOffset;
        float mDistance = 0.0f;
        float mAttenuation = 0.0f;
    };

    // The first steps of every point source's incidence: both factors zeroed, then the reach from the light placed
    // by the world matrix; false when the attenuation there is practically nothing.
    bool BeginIncidence(const Matrix4x4& world, const Vector3& point, float& surfaceFactor, float& lightFactor,
                        PointReach& reach);
    // The last step: the light factor from the attenuation (times any beam factor) and the intensity, the surface
    // factor from it and the cosine, both limited to -1..1; always true.
    bool FinishIncidence(float attenuation, float cosine, float& surfaceFactor, float& lightFactor) const;
    // Row of the world matrix made unit length (zero stays zero): the light's axes.
    static Vector3 UnitAxis(const Matrix4x4& world, int row);
    // The shared ambient-cube addition with factor k from the direction lightDirection (unit or zero).
    void AddToCube(AmbientCube& cube, float factor, const Vector3& lightDirection) const;

    int32_t mLitFlag = kLitPrelitAndStatic;
    int32_t mFalloffType = kFalloffSquare;
};

// Lights everything from one direction: no attenuation, no range, a box that covers the world.
class DirectionalLight : public Light
{
    DROVMARK_DECLARE_CLASS(DirectionalLight)

public:
    static constexpr float kWorldExtent = 100000.0f;

    DirectionalLight() = default;
    ~DirectionalLight() override;

    Box GetLocalBox() override;
    float Attenuation(float distance) override;
    bool ContainsPoint(const Vector3& point) override;
    bool IntersectsSphere(const Vector3& centre, float radius) override;
    bool IntersectsBox(const Box& box) override;
    bool IntersectsPlane(const Vector3& normal, float distance) override;
    bool ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal, float& surfaceFactor,
                          float& lightFactor) override;
    bool AccumulateAmbientCube(const Vector3& point, AmbientCube& cube) override;
};

// A point light reaching as far as its range.
class OmniLight : public OmniShape<Light>
{
    DROVMARK_DECLARE_CLASS(OmniLight)

public:
    OmniLight() = default;
    ~OmniLight() override;
};

// A cone of light along +Y: full inside the hotspot, fading to nothing at the cone's edge. The geometric queries use
// the Cone angle as a whole angle (its cached cosine and sine); the spot factor and the box use half of it.
class SpotLight : public Light
{
    DROVMARK_DECLARE_CLASS(SpotLight)

public:
    static constexpr float kDefaultConeAngle = 45.0f;
    static constexpr float kDefaultHotspotAngle = 10.0f;

    SpotLight();
    ~SpotLight() override;

    Box GetLocalBox() override;
    bool ContainsPoint(const Vector3& point) override;
    bool IntersectsSphere(const Vector3& centre, float radius) override;
    bool IntersectsBox(const Box& box) override;
    bool IntersectsPlane(const Vector3& normal, float distance) override;
    bool ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal, float& surfaceFactor,
                          float& lightFactor) override;
    // 0 outside the cone, rising past 1 inside the hotspot (not clamped): axis and direction are unit vectors.
    virtual float SpotFactor(const Vector3& axis, const Vector3& direction);
    virtual void NotifyChanged();

    void SetConeAngle(const float& degrees, int reason);
    void SetHotspotAngle(const float& degrees, int reason);
    float GetConeAngle() const { return mConeAngle; }
    float GetHotspotAngle() const { return mHotspotAngle; }
    float GetConeCosine() const { return mConeCosine; }
    float GetConeSine() const { return mConeSine; }

private:
    void CacheConeAngle();

    float mConeAngle = kDefaultConeAngle;
    float mConeCosine = 0.0f;
    float mConeSine = 0.0f;
    float mHotspotAngle = kDefaultHotspotAngle;
};

// A light spread over an area; abstract.
class AreaLight : public Light
{
    DROVMARK_DECLARE_CLASS(AreaLight)

public:
    AreaLight() = default;
    ~AreaLight() override;
};

// A light filling its Inner Box fully and fading out around it with the distance from the box.
class BoxLight : public AreaLight
{
    DROVMARK_DECLARE_CLASS(BoxLight)

public:
    // The Inner Box is grown by this much when telling whether a point lies inside it.
    static constexpr float kInnerMargin = 0.0001f;
    // How far along the normal the far face point is looked for.
    static constexpr float kNormalReach = 100000.0f;

    BoxLight() = default;
    ~BoxLight() override;

    Box GetLocalBox() override;
    bool ContainsPoint(const Vector3& point) override;
    bool IntersectsSphere(const Vector3& centre, float radius) override;
    bool IntersectsBox(const Box& box) override;
    bool IntersectsPlane(const Vector3& normal, float distance) override;
    bool ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal, float& surfaceFactor,
                          float& lightFactor) override;

    Box mInnerBox = Box(Vector3(-0.1f, -0.1f, -0.1f), Vector3(0.1f, 0.1f, 0.1f));

private:
    float HalfInnerDiagonal() const;
};

/*
 * Computes how strongly lights with 3DS Max parameters reach a point, and the range and local
 * boxes that go with them. Attenuation gives the fade over distance; the directional and spot
 * classes multiply it by a beam falloff across the light and turn the result into a surface factor
 * and a light factor. A setter stores its value as given, and with a non-zero reason it also
 * applies its limits and refreshes what depends on it. The spot light caches cosines and
 * projection constants, so its angles, shape or aspect must not change without SetAngles or
 * UpdateBeam running afterwards.
 */
#include "lighting/Light3DSMax.h"

#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"

#include <algorithm>
#include <cmath>

namespace
{

// Takes a whole angle in degrees straight to half of it in radians, so a 90 degree cone gives
// about 0.785, the angle between axis and edge.
constexpr float kHalfDegreesToRadians = 0.017453294f * 0.5f;

} // namespace

// There is no clamp here, so callers must keep t within 0..1. The ends stay at 0 and 1 and the
// middle at 0.5, while 0.25 gives 0.0625 * 2.5 = 0.156.
float SmoothFade(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// Expects u and v to be non-negative; the callers pass absolute offsets. With k = 1 neither offset
// can exceed k once the outside test has passed, so the divisions by 1 - k are not reached.
float RectangleBeamFalloff(float u, float v, float k)
{
    if (u > 1.0f || v > 1.0f)
    {
        return 0.0f;
    }
    // Past the hotspot each offset is measured across the fade band alone.
    const bool fadeU = u > k;
    const bool fadeV = v > k;
    if (fadeU)
    {
        u = (u - k) / (1.0f - k);
    }
    if (fadeV)
    {
        v = (v - k) / (1.0f - k);
    }
    if (fadeU && fadeV)
    {
        // In a corner the two remainders are multiplied before smoothing, which rounds the corner
        // off. With k = 0.5 and u = v = 0.75 both offsets become 0.5, the product is 0.25 and the
        // result 0.156, against 0.5 on a single edge.
        return SmoothFade((1.0f - u) * (1.0f - v));
    }
    if (fadeU)
    {
        return SmoothFade(1.0f - u);
    }
    if (fadeV)
    {
        return SmoothFade(1.0f - v);
    }
    return 1.0f;
}

DROVMARK_DEFINE_ABSTRACT_CLASS(Light3DSMax, Light)
{
    DROVMARK_ATTRIBUTE_CATEGORY("3DS Max");
    // The defaults given here equal the member initialisers in the class, so change both together.
    DROVMARK_ATTRIBUTE(BoolAttribute, "Use near range", DROVMARK_MEMBER_SETTER(mUseNearRange, SetUseNearRange), false);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Near range start", DROVMARK_MEMBER_SETTER(mNearRangeStart, SetNearRangeStart),
                       0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Near range end", DROVMARK_MEMBER_SETTER(mNearRangeEnd, SetNearRangeEnd), 4.0f);
    DROVMARK_ATTRIBUTE(BoolAttribute, "Use far range", DROVMARK_MEMBER_SETTER(mUseFarRange, SetUseFarRange), false);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Far range start", DROVMARK_MEMBER_SETTER(mFarRangeStart, SetFarRangeStart),
                       8.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Far range end", DROVMARK_MEMBER_SETTER(mFarRangeEnd, SetFarRangeEnd), 20.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Decay radius", DROVMARK_MEMBER_SETTER(mDecayRadius, SetDecayRadius), 4.0f);
}

Light3DSMax::~Light3DSMax() = default;

// Multiplies up to three parts: a fade in over the near range, a fade out over the far range, and
// the decay beyond mDecayRadius. With the near range 0..4 a distance of 2 gives 0.5; with the far
// range 8..20 a distance of 14 gives 0.5 as well. The directional light passes a depth that can be
// negative.
float Light3DSMax::Attenuation(float distance)
{
    float a = 1.0f;
    if (mUseNearRange)
    {
        if (distance < mNearRangeStart)
        {
            return 0.0f;
        }
        // When start and end coincide, no distance passes both this test and the one above, so the
        // division never sees a zero width. The far range below works the same way.
        if (distance < mNearRangeEnd)
        {
            a = SmoothFade((distance - mNearRangeStart) / (mNearRangeEnd - mNearRangeStart));
        }
    }
    if (mUseFarRange)
    {
        if (distance > mFarRangeEnd)
        {
            return 0.0f;
        }
        if (distance > mFarRangeStart)
        {
            a *= SmoothFade((mFarRangeEnd - distance) / (mFarRangeEnd - mFarRangeStart));
        }
    }
    // The test for distance <= 0 must come before the division. Within the decay radius the light
    // is not boosted: the ratio would be 1 or more, so the range fades alone count.
    if (mFalloffType == kFalloffNone || distance <= 0.0f || mDecayRadius / distance >= 1.0f)
    {
        return a;
    }
    const float r = mDecayRadius / distance;
    // Types other than none and linear decay with the square. With a decay radius of 4, a distance
    // of 8 gives 0.5 for linear and 0.25 for square.
    return mFalloffType == kFalloffLinear ? a * r : a * r * r;
}

void Light3DSMax::ComputeRange()
{
    // The far range wins over the falloff type because Attenuation returns 0 past its end.
    if (mUseFarRange)
    {
        mRange = mFarRangeEnd;
        return;
    }
    switch (mFalloffType)
    {
        case kFalloffNone:
            mRange = kNoFalloffRange;
            break;
        // Both factors put the range where the decay has dropped to 1/256. For a decay radius of 4
        // that is 1024 for linear (4 / 1024) and 64 for square ((4 / 64) squared).
        case kFalloffLinear:
            mRange = kLinearRangeFactor * mDecayRadius;
            break;
        case kFalloffSquare:
            mRange = kSquareRangeFactor * mDecayRadius;
            break;
        default:
            mRange = 0.0f;
            break;
    }
}

void Light3DSMax::SetUseNearRange(const bool& on, int reason)
{
    mUseNearRange = on;
    if (reason != 0)
    {
        Recalculate();
    }
}

// With a non-zero reason the edited end wins and pushes the other one, so that 0 <= start <= end
// holds, which Attenuation's fades rely on. Setting the start to 6 while the end is 4 moves the
// end to 6.
void Light3DSMax::SetNearRangeStart(const float& value, int reason)
{
    mNearRangeStart = value;
    if (reason != 0)
    {
        mNearRangeStart = std::max(mNearRangeStart, 0.0f);
        mNearRangeEnd = std::max(mNearRangeEnd, mNearRangeStart);
        Recalculate();
    }
}

void Light3DSMax::SetNearRangeEnd(const float& value, int reason)
{
    mNearRangeEnd = value;
    if (reason != 0)
    {
        // The limit at 0 comes first; otherwise the start could be pulled down to a negative end.
        mNearRangeEnd = std::max(mNearRangeEnd, 0.0f);
        mNearRangeStart = std::min(mNearRangeStart, mNearRangeEnd);
        Recalculate();
    }
}

void Light3DSMax::SetUseFarRange(const bool& on, int reason)
{
    mUseFarRange = on;
    if (reason != 0)
    {
        Recalculate();
    }
}

void Light3DSMax::SetFarRangeStart(const float& value, int reason)
{
    mFarRangeStart = value;
    if (reason != 0)
    {
        mFarRangeStart = std::max(mFarRangeStart, 0.0f);
        mFarRangeEnd = std::max(mFarRangeEnd, mFarRangeStart);
        Recalculate();
    }
}

// Here the end wins: setting it to 5 while the start is 8 pulls the start down to 5. The end is
// also the light's range while the far range is on.
void Light3DSMax::SetFarRangeEnd(const float& value, int reason)
{
    mFarRangeEnd = value;
    if (reason != 0)
    {
        mFarRangeEnd = std::max(mFarRangeEnd, 0.0f);
        mFarRangeStart = std::min(mFarRangeStart, mFarRangeEnd);
        Recalculate();
    }
}

void Light3DSMax::SetDecayRadius(const float& value, int reason)
{
    mDecayRadius = value;
    if (reason != 0)
    {
        Recalculate();
    }
}

Vector3 Light3DSMax::LocalZ(const Matrix4x4& world) const
{
    return UnitAxis(world, 2);
}

bool Light3DSMax::ContainsPoint(const Vector3& p)
{
    const Box& box = GetWorldBox();
    return p.x >= box.mMin.x && p.y >= box.mMin.y && p.z >= box.mMin.z && p.x <= box.mMax.x && p.y <= box.mMax.y &&
           p.z <= box.mMax.z;
}

bool Light3DSMax::IntersectsSphere(const Vector3& centre, float radius)
{
    return Sphere::IntersectsBox(Sphere(centre, radius), GetWorldBox());
}

bool Light3DSMax::IntersectsBox(const Box& other)
{
    const Box& box = GetWorldBox();
    return box.mMin.x <= other.mMax.x && other.mMin.x <= box.mMax.x && box.mMin.y <= other.mMax.y &&
           other.mMin.y <= box.mMax.y && box.mMin.z <= other.mMax.z && other.mMin.z <= box.mMax.z;
}

// Tests the plane dot(normal, p) + distance = 0 against two opposite corners, the furthest along
// the normal and the furthest against it. The plane cuts the box when the first is on or in front
// of it and the second strictly behind. A box resting on the front side, with its low corner
// exactly on the plane, does not count.
bool Light3DSMax::IntersectsPlane(const Vector3& normal, float distance)
{
    const Box& box = GetWorldBox();
    Vector3 high;
    Vector3 low;
    for (int axis = 0; axis < 3; ++axis)
    {
        const bool positive = normal[axis] >= 0.0f;
        high[axis] = positive ? box.mMax[axis] : box.mMin[axis];
        low[axis] = positive ? box.mMin[axis] : box.mMax[axis];
    }
    return Vector3::Dot(normal, high) + distance >= 0.0f && Vector3::Dot(normal, low) + distance < 0.0f;
}

bool Light3DSMax::OvershootIncidence(float attenuation, float cosine, float& surfaceFactor, float& lightFactor) const
{
    lightFactor = attenuation * mIntensity;
    surfaceFactor = lightFactor * cosine;
    return true;
}

// Omni lights.

DROVMARK_DEFINE_CLASS(OmniLight3DSMax, Light3DSMax) {}

OmniLight3DSMax::~OmniLight3DSMax() = default;

// Directional lights.

DROVMARK_DEFINE_CLASS(DirectionalLight3DSMax, Light3DSMax)
{
    DROVMARK_ATTRIBUTE_CATEGORY("3DS Max");
    // Overshoot needs no setter, since ComputeIncidence reads it on each call and nothing is
    // derived from it.
    DROVMARK_BOOL_ATTRIBUTE("Overshoot", mOvershoot, false);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Hotspot", DROVMARK_MEMBER_SETTER(mHotspot, SetHotspot), 4.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Falloff", DROVMARK_MEMBER_SETTER(mFalloff, SetFalloff), 5.0f);
    DROVMARK_ATTRIBUTE(BoolAttribute, "Use rect shape", DROVMARK_MEMBER_SETTER(mUseRectShape, SetUseRectShape), false);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Aspect", DROVMARK_MEMBER_SETTER(mAspect, SetAspect), 1.0f);
}

DirectionalLight3DSMax::~DirectionalLight3DSMax() = default;

// The aspect is width over height and shrinks Y alone: a falloff of 5 with aspect 2 gives half
// sizes 5 and 2.5. The box extends down -Z by the decay radius.
Box DirectionalLight3DSMax::GetLocalBox()
{
    const float halfY = mUseRectShape ? mFalloff / mAspect : mFalloff;
    return Box(Vector3(-mFalloff, -halfY, -mDecayRadius), Vector3(mFalloff, halfY, 0.0f));
}

void DirectionalLight3DSMax::UpdateBeam()
{
    // The falloff is limited first because it is the hotspot's upper bound. A hotspot of 8 with a
    // falloff of 5 becomes 5, and the falloff's own minimum keeps the bounds of the second clamp
    // in order.
    mFalloff = std::clamp(mFalloff, kMinimumRadius, kMaximumRadius);
    mHotspot = std::clamp(mHotspot, kMinimumRadius, mFalloff);
    // A zero or negative aspect would make the beam's box infinite.
    mAspect = std::max(mAspect, kMinimumAspect);
    BoundsChanged();
}

void DirectionalLight3DSMax::SetHotspot(const float& radius, int reason)
{
    mHotspot = radius;
    if (reason != 0)
    {
        UpdateBeam();
    }
}

void DirectionalLight3DSMax::SetFalloff(const float& radius, int reason)
{
    mFalloff = radius;
    if (reason != 0)
    {
        UpdateBeam();
    }
}

void DirectionalLight3DSMax::SetUseRectShape(const bool& on, int reason)
{
    mUseRectShape = on;
    if (reason != 0)
    {
        UpdateBeam();
    }
}

void DirectionalLight3DSMax::SetAspect(const float& aspect, int reason)
{
    mAspect = aspect;
    if (reason != 0)
    {
        UpdateBeam();
    }
}

float DirectionalLight3DSMax::BeamFalloff(float x, float y) const
{
    if (mUseRectShape)
    {
        // Multiplying y by the aspect matches the half height mFalloff / mAspect in GetLocalBox,
        // so v reaches 1 at the edge of that box.
        return RectangleBeamFalloff(std::fabs(x) / mFalloff, std::fabs(y) * mAspect / mFalloff, mHotspot / mFalloff);
    }
    const float radiusSquared = x * x + y * y;
    if (radiusSquared > mFalloff * mFalloff)
    {
        return 0.0f;
    }
    const float radius = std::sqrt(radiusSquared);
    if (radius <= mHotspot)
    {
        return 1.0f;
    }
    // The falloff exceeds the hotspot here, because with equal radii every point inside has
    // already returned 1. With radii 4 and 5, a point at 4.5 gives 0.5.
    return SmoothFade((mFalloff - radius) / (mFalloff - mHotspot));
}

// Works in the light's local space, where the depth down the beam is -z and the offsets across it
// are x and y. Both factors are zeroed first, so the early false returns leave no stale values. A
// null normal means no facing term, hence a cosine of 1.
bool DirectionalLight3DSMax::ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal,
                                              float& surfaceFactor, float& lightFactor)
{
    surfaceFactor = 0.0f;
    lightFactor = 0.0f;
    Matrix4x4 inverse;
    inverse.InverseAffine(world);
    const Vector3 local = inverse.TransformPoint(point);
    const float a = Attenuation(-local.z);
    if (a < kPracticallyZero)
    {
        return false;
    }
    const float cosine = normal != nullptr ? std::max(Vector3::Dot(LocalZ(world), *normal), 0.0f) : 1.0f;
    // This comes before the test for points behind the light, so with overshoot those can be lit
    // too: Attenuation gives 1 for a negative depth when the near range is off.
    if (mOvershoot)
    {
        return OvershootIncidence(a, cosine, surfaceFactor, lightFactor);
    }
    if (local.z > 0.0f)
    {
        return false;
    }
    return FinishIncidence(a * BeamFalloff(local.x, local.y), cosine, surfaceFactor, lightFactor);
}

Vector3 DirectionalLight3DSMax::AmbientDirection(const Matrix4x4& world, const Vector3&)
{
    return LocalZ(world);
}

// Spot lights.

DROVMARK_DEFINE_CLASS(SpotLight3DSMax, Light3DSMax)
{
    DROVMARK_ATTRIBUTE_CATEGORY("3DS Max");
    DROVMARK_BOOL_ATTRIBUTE("Overshoot", mOvershoot, false);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Hotspot angle", DROVMARK_MEMBER_SETTER(mHotspotAngle, SetHotspotAngle), 30.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Cone angle", DROVMARK_MEMBER_SETTER(mConeAngle, SetConeAngle), 45.0f);
    DROVMARK_ATTRIBUTE(BoolAttribute, "Use rect shape", DROVMARK_MEMBER_SETTER(mUseRectShape, SetUseRectShape), false);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Aspect", DROVMARK_MEMBER_SETTER(mAspect, SetAspect), 1.0f);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

SpotLight3DSMax::SpotLight3DSMax()
{
    // The cached cosines and projection constants start at 0 and mean nothing until derived from
    // the default angles.
    SetAngles(mHotspotAngle, mConeAngle);
}

SpotLight3DSMax::~SpotLight3DSMax() = default;

void SpotLight3DSMax::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    // The attributes may have changed the angles, shape or aspect, so everything derived from them
    // is computed again once they are in place.
    SetAngles(mHotspotAngle, mConeAngle);
}

// The arguments are taken by value, since callers pass the very members that are overwritten here.
// The cone is limited first because it bounds the hotspot, so the hotspot cosine is never below
// the cone cosine. The upper limit keeps the half angle under 90 degrees, where the tangent in
// UpdateBeam would blow up.
void SpotLight3DSMax::SetAngles(float hotspot, float cone)
{
    mConeAngle = std::clamp(cone, kMinimumAngle, kMaximumAngle);
    mHotspotAngle = std::clamp(hotspot, kMinimumAngle, mConeAngle);
    mHotspotCosine = std::cos(mHotspotAngle * kHalfDegreesToRadians);
    mConeCosine = std::cos(mConeAngle * kHalfDegreesToRadians);
    UpdateBeam();
}

void SpotLight3DSMax::UpdateBeam()
{
    // A zero or negative aspect would make the beam's box infinite.
    mAspect = std::max(mAspect, kMinimumAspect);
    const float aspect = mUseRectShape ? mAspect : 1.0f;
    // The square root shares the aspect between both axes, widening X and narrowing Y by the same
    // factor. For a 90 degree cone with aspect 4 the tangent becomes 2 and the constants -2.5 and
    // 10; at depth 1, after scaling by 0.2, the edges lie at x = 2 and y = 0.5.
    const float tangent = std::tan(mConeAngle * kHalfDegreesToRadians) * std::sqrt(aspect);
    mProjectionX = -kProjectionSpan / tangent;
    mProjectionY = kProjectionSpan * aspect / tangent;
    BoundsChanged();
}

void SpotLight3DSMax::SetHotspotAngle(const float& degrees, int reason)
{
    mHotspotAngle = degrees;
    if (reason != 0)
    {
        SetAngles(mHotspotAngle, mConeAngle);
    }
}

void SpotLight3DSMax::SetConeAngle(const float& degrees, int reason)
{
    mConeAngle = degrees;
    if (reason != 0)
    {
        SetAngles(mHotspotAngle, mConeAngle);
    }
}

void SpotLight3DSMax::SetUseRectShape(const bool& on, int reason)
{
    mUseRectShape = on;
    if (reason != 0)
    {
        UpdateBeam();
    }
}

void SpotLight3DSMax::SetAspect(const float& aspect, int reason)
{
    mAspect = aspect;
    if (reason != 0)
    {
        UpdateBeam();
    }
}

// The range is measured along the cone's slanted edge, so a 90 degree cone with range 10 gives a
// depth and half width of about 7.07. It reads mRange, so ComputeRange must have run before.
Box SpotLight3DSMax::GetLocalBox()
{
    const float half = mConeAngle * kHalfDegreesToRadians;
    const float depth = std::cos(half) * mRange;
    float halfX = std::sin(half) * mRange;
    float halfY = halfX;
    if (mUseRectShape)
    {
        // Solves the projection in ComputeIncidence for the offset at which u or v reaches 1 at
        // this depth, so the two must change together.
        halfX = depth / std::fabs(mProjectionX * kProjectionScale);
        halfY = depth / std::fabs(mProjectionY * kProjectionScale);
    }
    return Box(Vector3(-halfX, -halfY, -depth), Vector3(halfX, halfY, 0.0f));
}

bool SpotLight3DSMax::ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal,
                                       float& surfaceFactor, float& lightFactor)
{
    PointReach reach;
    if (!BeginIncidence(world, point, surfaceFactor, lightFactor, reach))
    {
        return false;
    }
    float a = reach.mAttenuation;
    const Vector3 direction = reach.Direction();
    // The direction runs from the light to the point, so it is negated to compare with a normal
    // that faces the light.
    const float cosine = normal != nullptr ? std::max(-Vector3::Dot(direction, *normal), 0.0f) : 1.0f;
    if (mOvershoot)
    {
        return OvershootIncidence(a, cosine, surfaceFactor, lightFactor);
    }
    // This is the cosine of the angle off the beam's axis, so larger means closer to the centre
    // and the tests below read the opposite way round from angles.
    const float along = Vector3::Dot(direction, -LocalZ(world));
    if (mUseRectShape)
    {
        Matrix4x4 inverse;
        inverse.InverseAffine(world);
        const Vector3 local = inverse.TransformPoint(point);
        // Only points in front of the light project onto its rectangle.
        if (along < 0.0f || !(-local.z > 0.0f))
        {
            return false;
        }
        // The test above has left -local.z strictly positive, so the division is sound; a NaN is
        // rejected there as well. The absolute value drops the sign of mProjectionX.
        const float u = std::fabs(mProjectionX * local.x / -local.z) * kProjectionScale;
        const float v = std::fabs(mProjectionY * local.y / -local.z) * kProjectionScale;
        // The hotspot edge is the ratio of the angles, not of their tangents: 30 over 45 degrees
        // gives 0.667.
        a *= RectangleBeamFalloff(u, v, mHotspotAngle / mConeAngle);
    }
    else
    {
        if (along < mConeCosine)
        {
            return false;
        }
        // The second condition avoids a division by zero when both angles are equal. The fade is
        // even in the cosine, not in the angle: for 30 and 45 degrees the cosines are 0.966 and
        // 0.924, and the half value lies at 0.945.
        if (along < mHotspotCosine && mHotspotCosine > mConeCosine)
        {
            a *= SmoothFade((along - mConeCosine) / (mHotspotCosine - mConeCosine));
        }
    }
    return FinishIncidence(a, cosine, surfaceFactor, lightFactor);
}

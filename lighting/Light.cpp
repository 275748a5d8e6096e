/*
 * Works out how strongly static lights reach a point and whether they touch simple shapes.
 * Intensity and falloff determine mRange through a numeric search over Attenuation, and the ranged
 * lights build their boxes and reach tests on it, so a change to either value has to pass through
 * Recalculate before those answers fit. For lighting, ComputeIncidence turns distance, beam shape
 * and surface angle into two clamped factors, and AccumulateAmbientCube spreads the light's
 * colours over the cube sides by direction. Spot and box lights replace the steps that depend on
 * their shape, while directional lights bypass distance altogether.
 */
#include "lighting/Light.h"

#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Degrees to radians, and to radians of half the angle.
constexpr float kDegreesToRadians = 0.017453294f;
constexpr float kHalfDegreesToRadians = 0.008726647f;
// Keeps the attenuation finite at distance 0.
constexpr float kAttenuationEpsilon = 1e-11f;
// Large enough that the range never cuts while the range itself is searched.
constexpr float kSearchRange = 1.0e7f;
// The range search stops doubling here when the light no longer fades.
constexpr float kDoublingLimit = 10000.0f;
constexpr float kRefinementTolerance = 0.001f;

struct EnumText
{
    const char* mText;
    int32_t mValue;
};

// The strings are compared exactly, case included, and are also what gets written out, so changing
// one stops text that holds the old spelling from being read.
constexpr EnumText kLitFlagTexts[] = {
    {"Prelit Only", kLitPrelitOnly},
    {"Static", kLitStatic},
    {"Prelit & Static", kLitPrelitAndStatic},
    {"Dynamic", kLitDynamic},
};

constexpr EnumText kFalloffTexts[] = {
    {"No", kFalloffNone},
    {"Linear", kFalloffLinear},
    {"Square", kFalloffSquare},
};

// The array size is deduced, so a new table row is searched without any other change.
template <size_t N>
bool EnumFromText(const EnumText (&table)[N], const String& text, int32_t& value)
{
    for (const EnumText& entry : table)
    {
        if (std::strcmp(text.GetText(), entry.mText) == 0)
        {
            value = entry.mValue;
            return true;
        }
    }
    return false;
}

// The text of the value, or of the fallback entry for a value the table does not list.
template <size_t N>
bool EnumToText(const EnumText (&table)[N], int32_t value, const char* fallback, String& text)
{
    for (const EnumText& entry : table)
    {
        if (entry.mValue == value)
        {
            text = String(entry.mText);
            return true;
        }
    }
    // The fallback makes the conversion one-way for unlisted values: a lit flag of 5 is written as
    // "Dynamic" and reads back as 4.
    text = String(fallback);
    return true;
}

Vector3 UnitOrZero(const Vector3& v)
{
    // A zero vector has no direction; returning it unchanged avoids a division by zero, and later
    // dot products with it give 0.
    const float lengthSquared = v.LengthSquared();
    return lengthSquared > 0.0f ? v * (1.0f / std::sqrt(lengthSquared)) : v;
}

// Gives the point of the box nearest to p, or p itself when it lies inside. std::clamp requires
// mMin to be no greater than mMax on each axis, so the box must not be inverted.
Vector3 ClampToBox(const Vector3& p, const Box& box)
{
    return Vector3(std::clamp(p.x, box.mMin.x, box.mMax.x), std::clamp(p.y, box.mMin.y, box.mMax.y),
                   std::clamp(p.z, box.mMin.z, box.mMax.z));
}

bool SphereMeetsPlane(const Vector3& centre, float radius, const Vector3& normal, float distance)
{
    return Sphere::IntersectsPlane(Sphere(centre, radius), Vector4(normal, distance));
}

} // namespace

bool LitFlagFromText(const String& text, int32_t& value)
{
    return EnumFromText(kLitFlagTexts, text, value);
}

bool LitFlagToText(int32_t value, String& text)
{
    return EnumToText(kLitFlagTexts, value, "Dynamic", text);
}

bool FalloffTypeFromText(const String& text, int32_t& value)
{
    return EnumFromText(kFalloffTexts, text, value);
}

bool FalloffTypeToText(int32_t value, String& text)
{
    return EnumToText(kFalloffTexts, value, "No", text);
}

float ClampLightFactor(float factor)
{
    // The lower bound is -1 rather than 0 so that a negative intensity can still take light away.
    return std::clamp(factor, -1.0f, 1.0f);
}

DROVMARK_DEFINE_ABSTRACT_CLASS(Light, LightingObject)
{
    DROVMARK_CLASS_FLAGS(Light::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // Lit Flag, Falloff Type and Intensity go through setters because tree membership or the range
    // depends on them; the colours are written directly, since nothing here is cached from them.
    DROVMARK_ENUM_ATTRIBUTE("Lit Flag", DROVMARK_MEMBER_SETTER(mLitFlag, SetLitFlag), "LITF", kLitPrelitAndStatic,
                            LitFlagFromText, LitFlagToText);
    DROVMARK_ENUM_ATTRIBUTE("Falloff Type", DROVMARK_MEMBER_SETTER(mFalloffType, SetFalloffType), "FALL",
                            kFalloffSquare, FalloffTypeFromText, FalloffTypeToText);
    DROVMARK_ATTRIBUTE_CATEGORY("Color");
    DROVMARK_ATTRIBUTE(ColourAttribute, "Diffuse", DROVMARK_MEMBER(mDiffuse), Colour(0xFFFFFFFFu));
    DROVMARK_ATTRIBUTE(ColourAttribute, "Ambient", DROVMARK_MEMBER(mAmbient), Colour(0xFF000000u));
    DROVMARK_ATTRIBUTE(FloatAttribute, "Intensity", DROVMARK_MEMBER_SETTER(mIntensity, SetIntensity), 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Interactivity");
    DROVMARK_BOOL_ATTRIBUTE("Cast Static Shadows", mCastStaticShadows, false);
    DROVMARK_BOOL_ATTRIBUTE("Cast Dynamic Shadows", mCastDynamicShadows, false);
}

Light::Light()
{
    // SetLitFlag returns early when given the default flag, so the tree membership that goes with
    // that default has to be set here.
    mTreeMember = 1;
}

Light::~Light() = default;

float Light::Attenuation(float distance)
{
    if (mRange < distance)
    {
        return 0.0f;
    }
    float f = 1.0f;
    if (mFalloffType == kFalloffLinear)
    {
        f = distance;
    }
    else if (mFalloffType == kFalloffSquare)
    {
        f = distance * distance;
    }
    // Cuts the light off where intensity / f would be no more than one colour step. With intensity
    // 1 and square falloff, distance 15 gives 225 and passes, while 16 gives 256 and yields 0. The
    // absolute value gives negative lights the same cutoff.
    if (std::fabs(mIntensity) * 255.0f <= f)
    {
        return 0.0f;
    }
    // The cap keeps the attenuation at 1 closer than distance 1, where 1/f would grow without
    // bound; at distance 2 the square falloff gives 0.25.
    return std::min(1.0f / (f + kAttenuationEpsilon), 1.0f);
}

// This and the three tests below answer false by default, so a light type that does not override
// them is never reported as reaching anything.
bool Light::ContainsPoint(const Vector3&)
{
    return false;
}

bool Light::IntersectsSphere(const Vector3&, float)
{
    return false;
}

bool Light::IntersectsBox(const Box&)
{
    return false;
}

bool Light::IntersectsPlane(const Vector3&, float)
{
    return false;
}

float Light::PointReach::SurfaceCosine(const Vector3* normal) const
{
    if (normal == nullptr || mDistance < kPracticallyZero)
    {
        return 1.0f;
    }
    // The offset runs from the light to the point, hence the minus sign: a point 5 below the light
    // with an upward unit normal gives 1, and with a downward one -1, which is raised to 0.
    return std::max(-Vector3::Dot(mOffset * (1.0f / mDistance), *normal), 0.0f);
}

bool Light::BeginIncidence(const Matrix4x4& world, const Vector3& point, float& surfaceFactor, float& lightFactor,
                           PointReach& reach)
{
    // Zeroed before any test, so that callers which give up later, as SpotLight does outside its
    // cone, leave 0 in both results.
    surfaceFactor = 0.0f;
    lightFactor = 0.0f;
    reach.mOffset = point - world.GetTranslation();
    reach.mDistance = reach.mOffset.Length();
    reach.mAttenuation = Attenuation(reach.mDistance);
    return reach.mAttenuation >= kPracticallyZero;
}

bool Light::FinishIncidence(float attenuation, float cosine, float& surfaceFactor, float& lightFactor) const
{
    // The light factor is limited before the cosine is applied: attenuation 1, intensity 4 and
    // cosine 0.5 give a surface factor of 0.5, not 1.
    lightFactor = ClampLightFactor(attenuation * mIntensity);
    surfaceFactor = ClampLightFactor(lightFactor * cosine);
    return true;
}

Vector3 Light::UnitAxis(const Matrix4x4& world, int row)
{
    // Normalising removes any scale in the world matrix, which would otherwise distort the cosines
    // compared with cone angles and normals.
    return UnitOrZero(world.GetRow3(row));
}

// Adds to what the cube already holds, so several lights can be summed and clearing it is up to
// the caller. The bytes are scaled to 0..1 first.
void Light::AddToCube(AmbientCube& cube, float factor, const Vector3& lightDirection) const
{
    const Vector4 ambient(mAmbient.GetRed() / 255.0f, mAmbient.GetGreen() / 255.0f, mAmbient.GetBlue() / 255.0f,
                          mAmbient.GetAlpha() / 255.0f);
    const Vector4 diffuse(mDiffuse.GetRed() / 255.0f, mDiffuse.GetGreen() / 255.0f, mDiffuse.GetBlue() / 255.0f,
                          mDiffuse.GetAlpha() / 255.0f);
    for (int side = 0; side < kAmbientCubeSides; ++side)
    {
        // Ambient goes to each side equally, diffuse only to sides facing the light. A zero
        // direction makes s 0 everywhere, leaving ambient alone.
        const float s = std::max(Vector3::Dot(AmbientCubeAxes[side], lightDirection), 0.0f);
        Vector4& colour = cube.mColours[side];
        colour.x += factor * ambient.x + factor * s * diffuse.x;
        colour.y += factor * ambient.y + factor * s * diffuse.y;
        colour.z += factor * ambient.z + factor * s * diffuse.z;
        colour.w += factor * ambient.w + factor * s * diffuse.w;
    }
}

bool Light::AccumulateAmbientCube(const Vector3& point, AmbientCube& cube)
{
    const Matrix4x4 world = GetWorldTransform();
    float surface = 0.0f;
    float factor = 0.0f;
    // No normal is passed because the cube does its own weighting by direction. The absolute value
    // lets negative lights through, and a spot's beam factor can bring a point inside the range
    // below the floor.
    if (!ComputeIncidence(world, point, nullptr, surface, factor) || std::fabs(factor) < kAmbientFactorFloor)
    {
        return false;
    }
    AddToCube(cube, factor, AmbientDirection(world, point));
    return true;
}

Vector3 Light::AmbientDirection(const Matrix4x4& world, const Vector3& point)
{
    // Points from the lit point to the light, the reverse of PointReach's offset. At the light's
    // own position it is zero.
    return UnitOrZero(world.GetTranslation() - point);
}

void Light::Recalculate()
{
    // The range comes before the change notice because ranged lights build their local box from
    // mRange.
    ComputeRange();
    SetChanged();
}

void Light::ComputeRange()
{
    // Attenuation tests mRange itself, so searching with the initial 0 would make every sample
    // zero.
    mRange = kSearchRange;
    float lo = 0.0f;
    float hi = 1.0f;
    float v = mIntensity * Attenuation(1.0f);
    // Doubles hi until the light is too dim, leaving the edge between lo and hi. Intensity 1 with
    // square falloff stops at 8 and 16, and the first midpoint then makes the range 12. An
    // intensity of 0 skips this loop and ends with a range of 0.5.
    while (v > kColourStep)
    {
        lo = hi;
        hi = 2.0f * hi;
        const float next = mIntensity * Attenuation(hi);
        // Without falloff the value never drops, so this is the only way out: hi reaches 16384,
        // the first power of two above the limit, and the midpoint with 8192 gives a range of
        // 12288.
        if (v <= next && hi > kDoublingLimit)
        {
            break;
        }
        v = next;
    }
    // The halving stops once the estimate is within a colour step either way, which a falloff curve this steep
    // reaches at the first midpoint.
    while (hi - lo > kRefinementTolerance)
    {
        const float mid = (lo + hi) * 0.5f;
        hi = mid;
        const float excess = mIntensity * Attenuation(mid) - kColourStep;
        if (excess > kColourStep)
        {
            lo = mid;
        }
        if (!(excess < -kColourStep))
        {
            break;
        }
    }
    mRange = hi;
}

void Light::SetIntensity(const float& intensity, int reason)
{
    mIntensity = intensity;
    // With reason 0 only the value is stored; mRange still belongs to the old intensity until a
    // Recalculate.
    if (reason != 0)
    {
        Recalculate();
    }
}

void Light::SetFalloffType(const int32_t& type, int reason)
{
    mFalloffType = type;
    if (reason != 0)
    {
        Recalculate();
    }
}

// Ignores the reason: a changed flag updates the tree membership and reports the change even when
// the reason is 0, while an equal flag does nothing.
void Light::SetLitFlag(const int32_t& flag, int)
{
    if (flag == mLitFlag)
    {
        return;
    }
    mLitFlag = flag;
    // The membership is set before SetChanged, so anything acting on the change finds the new
    // state.
    mTreeMember = (flag & kLitDynamic) != 0 ? 0 : 1;
    SetChanged();
}

// Directional lights.

DROVMARK_DEFINE_CLASS(DirectionalLight, Light) {}

DirectionalLight::~DirectionalLight() = default;

Box DirectionalLight::GetLocalBox()
{
    static const Box shared(Vector3(-kWorldExtent, -kWorldExtent, -kWorldExtent),
                            Vector3(kWorldExtent, kWorldExtent, kWorldExtent));
    return shared;
}

// The base range search still runs on this constant, but none of the directional tests reads the
// resulting mRange.
float DirectionalLight::Attenuation(float)
{
    return 1.0f;
}

bool DirectionalLight::ContainsPoint(const Vector3&)
{
    return true;
}

bool DirectionalLight::IntersectsSphere(const Vector3&, float)
{
    return true;
}

bool DirectionalLight::IntersectsBox(const Box&)
{
    return true;
}

bool DirectionalLight::IntersectsPlane(const Vector3& normal, float)
{
    // True when the light travels towards the side the normal points to. Only the sign counts, so
    // the axis needs no normalising, and the plane's distance is irrelevant. Light travelling
    // straight down against an upward normal gives false.
    return Vector3::Dot(normal, GetWorldTransform().GetRow3(1)) > 0.0f;
}

bool DirectionalLight::ComputeIncidence(const Matrix4x4& world, const Vector3&, const Vector3* normal,
                                        float& surfaceFactor, float& lightFactor)
{
    // The point plays no part, so the light factor is the same everywhere in the level.
    lightFactor = ClampLightFactor(mIntensity);
    float cosine = 1.0f;
    if (normal != nullptr)
    {
        cosine = std::max(-Vector3::Dot(UnitAxis(world, 1), *normal), 0.0f);
    }
    surfaceFactor = ClampLightFactor(lightFactor * cosine);
    return true;
}

bool DirectionalLight::AccumulateAmbientCube(const Vector3&, AmbientCube& cube)
{
    const Vector3 towardsLight = UnitOrZero(-GetWorldTransform().GetRow3(1));
    const Vector4 ambient(mAmbient.GetRed() / 255.0f, mAmbient.GetGreen() / 255.0f, mAmbient.GetBlue() / 255.0f,
                          mAmbient.GetAlpha() / 255.0f);
    const Vector4 diffuse(mDiffuse.GetRed() / 255.0f, mDiffuse.GetGreen() / 255.0f, mDiffuse.GetBlue() / 255.0f,
                          mDiffuse.GetAlpha() / 255.0f);
    for (int side = 0; side < kAmbientCubeSides; ++side)
    {
        const float s = std::max(Vector3::Dot(AmbientCubeAxes[side], towardsLight), 0.0f);
        Vector4& colour = cube.mColours[side];
        // The intensity is applied unclamped here, so 3 adds three times the colour, whereas the
        // base version limits its factor to 1. There is no floor test either, and the answer is
        // always true.
        colour.x += (ambient.x + s * diffuse.x) * mIntensity;
        colour.y += (ambient.y + s * diffuse.y) * mIntensity;
        colour.z += (ambient.z + s * diffuse.z) * mIntensity;
        colour.w += (ambient.w + s * diffuse.w) * mIntensity;
    }
    return true;
}

// Omni lights.

DROVMARK_DEFINE_CLASS(OmniLight, Light) {}

OmniLight::~OmniLight() = default;

// Spot lights.

DROVMARK_DEFINE_CLASS(SpotLight, Light)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Color");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Cone angle", DROVMARK_MEMBER_SETTER(mConeAngle, SetConeAngle),
                       SpotLight::kDefaultConeAngle);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Hotspot angle", DROVMARK_MEMBER_SETTER(mHotspotAngle, SetHotspotAngle),
                       SpotLight::kDefaultHotspotAngle);
}

SpotLight::SpotLight()
{
    // The cached cosine and sine start at 0; without this call the cone queries would not match
    // the default angle until SetConeAngle ran.
    CacheConeAngle();
}

SpotLight::~SpotLight() = default;

// Has to follow each write of mConeAngle, because the point and sphere tests read only the cached
// values.
void SpotLight::CacheConeAngle()
{
    mConeCosine = std::cos(mConeAngle * kDegreesToRadians);
    mConeSine = std::sin(mConeAngle * kDegreesToRadians);
}

Box SpotLight::GetLocalBox()
{
    // Half the cone angle gives the half width at full range: range 12 and a cone of 45 degrees
    // give about 4.59, so the box runs from the light to 12 along +Y.
    const float w = mRange * std::sin(mConeAngle * kHalfDegreesToRadians);
    return Box(Vector3(-w, 0.0f, -w), Vector3(w, mRange, w));
}

bool SpotLight::ContainsPoint(const Vector3& point)
{
    const Matrix4x4 world = GetWorldTransform();
    const Vector3 t = point - world.GetTranslation();
    const Vector3 axis = UnitAxis(world, 1);
    const float lengthSquared = t.LengthSquared();
    const float along = Vector3::Dot(t, axis);
    // Points behind the light must be rejected here, since the squared comparison below loses the
    // sign of along.
    if (mRange * mRange <= lengthSquared || along < 0.0f)
    {
        return false;
    }
    // Compares squares to avoid a square root. With a cone of 45 degrees the squared cosine is
    // 0.5: a point 4 along and 3 across gives 12.5 against 16 and is inside, while 3 along and 4
    // across gives 12.5 against 9 and is outside.
    return lengthSquared * mConeCosine * mConeCosine <= along * along;
}

bool SpotLight::IntersectsSphere(const Vector3& centre, float radius)
{
    const Matrix4x4 world = GetWorldTransform();
    const Vector3 t = centre - world.GetTranslation();
    const Vector3 axis = UnitAxis(world, 1);
    const float lengthSquared = t.LengthSquared();
    const float along = Vector3::Dot(t, axis);
    if (mRange * mRange <= lengthSquared - radius * radius || along < -radius)
    {
        return false;
    }
    // Rounding can make the difference slightly negative for a centre on the axis; the floor of 0
    // keeps the square root from producing NaN.
    const float across = std::sqrt(std::max(lengthSquared - along * along, 0.0f));
    // The left side is the signed distance from the centre to the cone's slanted side, negative
    // inside. At 45 degrees, 5 across and 3 along give about 1.41, so a radius of 1.5 meets the
    // side and 1 does not.
    return across * mConeCosine - along * mConeSine <= radius;
}

bool SpotLight::IntersectsBox(const Box& box)
{
    const Vector3 centre = (box.mMin + box.mMax) * 0.5f;
    // Tests the sphere through the box's corners instead of the box, so a box that itself stays
    // just outside the cone can still answer true.
    return IntersectsSphere(centre, (box.mMax - centre).Length());
}

bool SpotLight::IntersectsPlane(const Vector3& normal, float)
{
    return Vector3::Dot(normal, UnitAxis(GetWorldTransform(), 1)) < mConeCosine;
}

float SpotLight::SpotFactor(const Vector3& axis, const Vector3& direction)
{
    const float cosine = Vector3::Dot(direction, axis);
    const float coneCosine = std::cos(mConeAngle * kHalfDegreesToRadians);
    if (cosine <= coneCosine)
    {
        return 0.0f;
    }
    // Rises linearly in the cosine, not in the angle. With the default angles a direction 15
    // degrees off the axis gives about 0.58, and one on the axis about 1.05. The setters keep the
    // hotspot no wider than the cone when they notify.
    return (cosine - coneCosine) / (std::cos(mHotspotAngle * kHalfDegreesToRadians) - coneCosine);
}

bool SpotLight::ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal,
                                 float& surfaceFactor, float& lightFactor)
{
    PointReach reach;
    if (!BeginIncidence(world, point, surfaceFactor, lightFactor, reach))
    {
        return false;
    }
    const float s = SpotFactor(UnitAxis(world, 1), reach.Direction());
    // At the light's own position the direction is zero and so is its cosine, so with the default
    // cone that point counts as unlit. Values above 1 are limited later in FinishIncidence.
    if (s < kPracticallyZero)
    {
        return false;
    }
    return FinishIncidence(reach.mAttenuation * s, reach.SurfaceCosine(normal), surfaceFactor, lightFactor);
}

void SpotLight::NotifyChanged()
{
    // The angles do not enter the range search, so reporting the change is enough and no
    // Recalculate is needed.
    SetChanged();
}

void SpotLight::SetConeAngle(const float& degrees, int reason)
{
    mConeAngle = degrees;
    CacheConeAngle();
    if (reason != 0)
    {
        // The angle being set wins and the other follows: narrowing the cone to 20 with a hotspot
        // of 30 brings the hotspot down to 20. With reason 0 the pair is left as given.
        if (mConeAngle <= mHotspotAngle)
        {
            mHotspotAngle = mConeAngle;
        }
        NotifyChanged();
    }
}

void SpotLight::SetHotspotAngle(const float& degrees, int reason)
{
    mHotspotAngle = degrees;
    if (reason != 0)
    {
        if (mConeAngle <= mHotspotAngle)
        {
            mConeAngle = mHotspotAngle;
            // Widening the cone from here bypasses SetConeAngle, so its cached cosine and sine
            // must be refreshed as well.
            CacheConeAngle();
        }
        NotifyChanged();
    }
}

// Area and box lights.

DROVMARK_DEFINE_ABSTRACT_CLASS(AreaLight, Light) {}

AreaLight::~AreaLight() = default;

DROVMARK_DEFINE_CLASS(BoxLight, AreaLight)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(BoxAttribute, "Inner Box", DROVMARK_MEMBER(mInnerBox),
                       Box(Vector3(-0.1f, -0.1f, -0.1f), Vector3(0.1f, 0.1f, 0.1f)));
}

BoxLight::~BoxLight() = default;

// Added to the range, this gives the radius of the sphere that stands in for the light in the
// sphere, box and plane tests. The default box has sides of 0.2 and gives about 0.173.
float BoxLight::HalfInnerDiagonal() const
{
    return (mInnerBox.mMax - mInnerBox.mMin).Length() * 0.5f;
}

Box BoxLight::GetLocalBox()
{
    return Box(Vector3(-mRange, -mRange, -mRange), Vector3(mRange, mRange, mRange));
}

bool BoxLight::ContainsPoint(const Vector3& point)
{
    // The inner box is axis-aligned only in the light's own space, so the point is brought there
    // first. Inside the box the distance is 0, and any positive range contains the point.
    const Vector3 local = GetInverseWorldTransform().TransformPoint(point);
    return (local - ClampToBox(local, mInnerBox)).LengthSquared() < mRange * mRange;
}

bool BoxLight::IntersectsSphere(const Vector3& centre, float radius)
{
    const float reach = mRange + HalfInnerDiagonal() + radius;
    // Two spheres overlap when their centres are closer than the sum of the radii; comparing
    // squares avoids the square root, and mere touching does not count.
    return (centre - GetWorldPosition()).LengthSquared() < reach * reach;
}

bool BoxLight::IntersectsBox(const Box& box)
{
    return Sphere::IntersectsBox(Sphere(GetWorldPosition(), mRange + HalfInnerDiagonal()), box);
}

bool BoxLight::IntersectsPlane(const Vector3& normal, float distance)
{
    return SphereMeetsPlane(GetWorldPosition(), mRange + HalfInnerDiagonal(), normal, distance);
}

bool BoxLight::ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal,
                                float& surfaceFactor, float& lightFactor)
{
    surfaceFactor = 0.0f;
    lightFactor = 0.0f;
    Matrix4x4 inverse;
    // Inverts the matrix it was given rather than asking for the light's own inverse, so the
    // result follows the placement the caller passed.
    inverse.InverseAffine(world);
    const Vector3 q = inverse.TransformPoint(point);
    // Besides absorbing rounding at the faces, the margin ensures that a point getting past this
    // test has a distance d above 0, which the division by d below relies on.
    const Vector3 margin(kInnerMargin, kInnerMargin, kInnerMargin);
    const Box grown(mInnerBox.mMin - margin, mInnerBox.mMax + margin);
    if (q.x >= grown.mMin.x && q.y >= grown.mMin.y && q.z >= grown.mMin.z && q.x <= grown.mMax.x &&
        q.y <= grown.mMax.y && q.z <= grown.mMax.z)
    {
        // Inside the box the light is full whatever the intensity, the falloff or the surface
        // normal.
        surfaceFactor = 1.0f;
        lightFactor = 1.0f;
        return true;
    }
    const Vector3 nearest = ClampToBox(q, mInnerBox);
    const Vector3 v = q - nearest;
    const float d = v.Length();
    // Distance is measured from the box surface, not the light's centre: with the default box, a
    // point at x = 3.1 is 3 away and gets 1/9 under square falloff.
    const float a = Attenuation(d);
    if (a < kPracticallyZero)
    {
        return false;
    }
    lightFactor = ClampLightFactor(a * mIntensity);
    float cosine = 1.0f;
    if (normal != nullptr)
    {
        const Vector3 localNormal = inverse.TransformDirection(*normal);
        // Pushing the nearest point far along the normal and clamping it back finds the part of
        // the box the surface faces most. For an upward normal at (3, 0, 0) and the default box,
        // the nearest point gives cosine 0, but the top edge at (0.1, 0.1, 0) gives about 0.034.
        const Vector3 far = ClampToBox(nearest + localNormal * kNormalReach, mInnerBox);
        const Vector3 w = q - far;
        const float wLength = w.Length();
        const float fromNearest = -Vector3::Dot(localNormal, v) / d;
        const float fromFar = wLength > 0.0f ? -Vector3::Dot(localNormal, w) / wLength : 0.0f;
        // The larger cosine wins, so a surface edge-on to the nearest point is still lit by the
        // rest of the box; one facing away from both points gets 0.
        cosine = std::max(std::max(fromNearest, fromFar), 0.0f);
    }
    surfaceFactor = ClampLightFactor(lightFactor * cosine);
    return true;
}

/*
 * Checks the basic light kinds: how the range is derived from intensity and falloff, how points
 * are lit, which shapes a light touches and what it adds to an ambient cube. Intensity and falloff
 * determine the range, and the range in turn limits Attenuation, ComputeIncidence and the
 * geometric queries of the ranged lights, so tests set the intensity with notify 1 before they ask
 * anything. Expected numbers are worked out by hand from the falloff law and the distance.
 */
#include "lighting/Light.h"

#include "tests/lighting/LightingTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

// Turns the light so that its direction of travel (+Y) points along the unit direction given.
void AimLight(Light* light, const Vector3& position, const Vector3& direction)
{
    // The up vector must not be parallel to the direction, or the two span no orientation. Beyond
    // 0.9 in z, within about 26 degrees of the vertical, X is used in place of Z.
    const Vector3 up = std::fabs(direction.z) > 0.9f ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
    light->SetLookAt(direction, position, up);
}

} // namespace

using LightSource = LightingTest;

TEST_F(LightSource, RangeIsWhereTheLightFadesBelowOneColourStep)
{
    struct Case
    {
        int32_t mFalloff;
        float mIntensity;
        // Middle of the last doubling interval: the distance doubles until the light falls below
        // one step of 1/255, so a light that still shows at 8 but not at 16 gets 12.
        float mRange;
    };
    const Case cases[] = {
        {kFalloffSquare, 1.0f, 12.0f},  // 1/64 at 8, nothing at 16
        {kFalloffLinear, 1.0f, 192.0f}, // nothing from 255 on: doubling ends at 128..256
        {kFalloffNone, 1.0f, 12288.0f}, // never fades: doubling stops at 16384
        {kFalloffSquare, 0.0f, 0.5f},   // never lights at all
        {kFalloffSquare, 4.0f, 24.0f},  // 4/256 still above a step at 16, nothing at 32
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "falloff " << c.mFalloff << " intensity " << c.mIntensity);
        OmniLight* light = MakeHeld<OmniLight>();
        // Stored without notify first; the intensity setter below then works out the range with
        // this falloff already in place.
        light->SetFalloffType(c.mFalloff, 0);
        light->SetIntensity(c.mIntensity, 1);
        EXPECT_FLOAT_EQ(light->GetRange(), c.mRange);
        light->Release();
    }
}

TEST_F(LightSource, AttenuationFallsWithTheFalloffAndStopsBelowOneStep)
{
    OmniLight* light = MakeHeld<OmniLight>();
    light->SetIntensity(1.0f, 1);
    EXPECT_FLOAT_EQ(light->Attenuation(0.5f), 1.0f); // limited to 1 near the light
    EXPECT_NEAR(light->Attenuation(8.0f), 1.0f / 64.0f, 1e-7f);
    EXPECT_NEAR(light->Attenuation(11.0f), 1.0f / 121.0f, 1e-7f);
    // The square law alone would still give 1 / 156 here, above one colour step. It is the range
    // of 12 that cuts the light off.
    EXPECT_EQ(light->Attenuation(12.5f), 0.0f); // beyond the range
    light->SetIntensity(0.0f, 1);
    EXPECT_EQ(light->Attenuation(0.1f), 0.0f);
    light->Release();
}

TEST_F(LightSource, OmniFactorIsClampedToOne)
{
    OmniLight* light = MakeHeld<OmniLight>();
    light->SetIntensity(3.0f, 1);
    float surface = 0.0f;
    float factor = 0.0f;
    const Vector3 normal(0, -1, 0);
    // At 0.5 the attenuation is already limited to 1, so intensity 3 would give a factor of 3
    // without the final clamp.
    ASSERT_TRUE(light->ComputeIncidence(light->GetWorldTransform(), Vector3(0, 0.5f, 0), &normal, surface, factor));
    EXPECT_FLOAT_EQ(factor, 1.0f);
    EXPECT_FLOAT_EQ(surface, 1.0f); // the surface faces the light
    const Vector3 away(0, 1, 0);
    // A surface turned away still returns true with a surface term of 0; false is for points the
    // light does not reach.
    ASSERT_TRUE(light->ComputeIncidence(light->GetWorldTransform(), Vector3(0, 0.5f, 0), &away, surface, factor));
    EXPECT_FLOAT_EQ(surface, 0.0f);
    EXPECT_FALSE(light->ComputeIncidence(light->GetWorldTransform(), Vector3(0, 100, 0), nullptr, surface, factor));
    light->Release();
}

TEST_F(LightSource, APointInsideTheInnerBoxIsFullyLitWhateverTheIntensity)
{
    BoxLight* light = MakeHeld<BoxLight>();
    light->SetIntensity(0.1f, 1);
    light->SetTranslation(10, 0, 0);
    float surface = 0.0f;
    float factor = 0.0f;
    // The offset of 0.05 from the centre is inside the inner box, where the intensity of 0.1 does
    // not enter the factor. Without a normal the surface term is 1.
    EXPECT_TRUE(light->ComputeIncidence(light->GetWorldTransform(), Vector3(10.05f, 0, 0), nullptr, surface, factor));
    EXPECT_FLOAT_EQ(factor, 1.0f);
    EXPECT_FLOAT_EQ(surface, 1.0f);
    // Outside it the distance counts from the box's face, not its centre.
    light->SetIntensity(1.0f, 1);
    EXPECT_TRUE(light->ComputeIncidence(light->GetWorldTransform(), Vector3(12.1f, 0, 0), nullptr, surface, factor));
    // The point is 2.1 from the centre and 2 from the face, giving 1 / 4. Counted from the centre
    // it would be about 0.227.
    EXPECT_NEAR(factor, 0.25f, 1e-5f);
    light->Release();
}

TEST_F(LightSource, SpotAnglesKeepTheHotspotInsideTheCone)
{
    SpotLight* light = MakeHeld<SpotLight>();
    light->SetConeAngle(45.0f, 1);
    light->SetHotspotAngle(60.0f, 1);
    // The angle set last wins: a hotspot of 60 widens the cone from 45, and further down a cone of
    // 5 narrows the hotspot from 10.
    EXPECT_FLOAT_EQ(light->GetConeAngle(), 60.0f);
    // The stored cosine and sine must follow a cone that was changed through the hotspot setter;
    // they belong to the full angle, cos 60 = 0.5.
    EXPECT_NEAR(light->GetConeCosine(), 0.5f, 1e-6f);
    EXPECT_NEAR(light->GetConeSine(), std::sqrt(3.0f) / 2.0f, 1e-6f);

    light->SetHotspotAngle(10.0f, 1);
    light->SetConeAngle(5.0f, 1);
    EXPECT_FLOAT_EQ(light->GetHotspotAngle(), 5.0f);
    // Without notify the values are only stored.
    light->SetHotspotAngle(30.0f, 0);
    EXPECT_FLOAT_EQ(light->GetConeAngle(), 5.0f);
    light->Release();
}

TEST_F(LightSource, SpotLightsOnlyInsideItsCone)
{
    SpotLight* light = MakeHeld<SpotLight>();
    light->SetConeAngle(60.0f, 1);
    light->SetHotspotAngle(20.0f, 1);
    // At distance 2 the square law leaves a quarter, so intensity 4 gives exactly 1 on the axis.
    light->SetIntensity(4.0f, 1);
    AimLight(light, Vector3(0, 0, 0), Vector3(1, 0, 0));
    float surface = 0.0f;
    float factor = 0.0f;
    EXPECT_TRUE(light->ComputeIncidence(light->GetWorldTransform(), Vector3(2, 0, 0), nullptr, surface, factor));
    EXPECT_FLOAT_EQ(factor, 1.0f);
    // This point is 45 degrees off the axis, and the 60 degree cone reaches 30 to either side.
    EXPECT_FALSE(light->ComputeIncidence(light->GetWorldTransform(), Vector3(2, 2, 0), nullptr, surface, factor));
    EXPECT_FALSE(light->ComputeIncidence(light->GetWorldTransform(), Vector3(-2, 0, 0), nullptr, surface, factor));
    EXPECT_TRUE(light->ContainsPoint(Vector3(2, 0.5f, 0)));
    EXPECT_FALSE(light->ContainsPoint(Vector3(-2, 0, 0)));
    // On the axis but beyond the range of 24, so the cone alone is not enough.
    EXPECT_FALSE(light->ContainsPoint(Vector3(100, 0, 0)));
    // The centre is outside the cone, yet the cone's side is only about 0.7 away, less than the
    // radius 1.5.
    EXPECT_TRUE(light->IntersectsSphere(Vector3(2, 2, 0), 1.5f));
    // Well within the range, so only the test against the cone's side can reject this sphere.
    EXPECT_FALSE(light->IntersectsSphere(Vector3(0.5f, 4, 0), 1.0f));
    light->Release();
}

TEST_F(LightSource, GeometricQueriesOfAnOmniUseTheSphereOfItsRange)
{
    OmniLight* light = MakeHeld<OmniLight>();
    light->SetIntensity(1.0f, 1); // range 12
    light->SetTranslation(5, 0, 0);
    EXPECT_TRUE(light->ContainsPoint(Vector3(16.9f, 0, 0)));
    // The light's reach ends at 5 + 12 = 17, and a point exactly there counts as outside.
    EXPECT_FALSE(light->ContainsPoint(Vector3(17.0f, 0, 0)));
    EXPECT_TRUE(light->IntersectsSphere(Vector3(18.0f, 0, 0), 1.5f));
    // The second argument is the half size: this box begins at 16.5 and touches the sphere, the
    // next begins at 19 and does not.
    EXPECT_TRUE(light->IntersectsBox(BoxAround(Vector3(18, 0, 0), 1.5f)));
    EXPECT_FALSE(light->IntersectsBox(BoxAround(Vector3(20, 0, 0), 1.0f)));
    // The plane is x = 10, inside the light's span of -7 to 17; the next one, x = 30, is outside
    // it.
    EXPECT_TRUE(light->IntersectsPlane(Vector3(1, 0, 0), -10.0f));
    EXPECT_FALSE(light->IntersectsPlane(Vector3(1, 0, 0), -30.0f));
    const Box box = light->GetWorldBox();
    EXPECT_FLOAT_EQ(box.mMin.x, -7.0f);
    EXPECT_FLOAT_EQ(box.mMax.x, 17.0f);
    light->Release();
}

TEST_F(LightSource, AnOmniAddsItsDiffuseToTheSidesFacingIt)
{
    OmniLight* light = MakeHeld<OmniLight>();
    // Diffuse is pure red and ambient pure blue, so the x and z components below tell the two
    // contributions apart.
    light->mDiffuse = Colour(255, 0, 0, 255);
    light->mAmbient = Colour(0, 0, 255, 255);
    light->SetIntensity(1.0f, 1);
    light->SetTranslation(1, 0, 0);
    AmbientCube cube;
    ASSERT_TRUE(light->AccumulateAmbientCube(Vector3(0, 0, 0), cube));
    // +X faces the light: ambient and diffuse; -X only the ambient.
    EXPECT_FLOAT_EQ(cube.mColours[1].x, 1.0f);
    EXPECT_FLOAT_EQ(cube.mColours[1].z, 1.0f);
    EXPECT_FLOAT_EQ(cube.mColours[0].x, 0.0f);
    EXPECT_FLOAT_EQ(cube.mColours[0].z, 1.0f);
    // Out of range: nothing.
    AmbientCube far;
    EXPECT_FALSE(light->AccumulateAmbientCube(Vector3(100, 0, 0), far));
    // A fresh cube starts at zero, and a light out of range must leave it untouched, ambient part
    // included.
    EXPECT_EQ(far.mColours[0].z, 0.0f);
    light->Release();
}

TEST_F(LightSource, ADirectionalLightShinesOnTheSidesFacingAgainstItsDirection)
{
    DirectionalLight* light = MakeHeld<DirectionalLight>();
    light->SetIntensity(2.0f, 1);
    // Straight down is the case for which AimLight switches its up vector.
    AimLight(light, Vector3(0, 0, 0), Vector3(0, 0, -1)); // shining down
    AmbientCube cube;
    // The point is far from the light on purpose: distance plays no part for a directional light.
    EXPECT_TRUE(light->AccumulateAmbientCube(Vector3(50, 50, 50), cube));
    EXPECT_FLOAT_EQ(cube.mColours[5].x, 2.0f); // +Z, unclamped by the light
    EXPECT_FLOAT_EQ(cube.mColours[4].x, 0.0f);
    EXPECT_TRUE(light->ContainsPoint(Vector3(1e4f, 0, 0)));
    light->Release();
}

TEST_F(LightSource, EnumerationTextsRoundTripAndUnknownsFallBack)
{
    int32_t value = kLitStatic;
    EXPECT_TRUE(LitFlagFromText(String("Prelit & Static"), value));
    EXPECT_EQ(value, kLitPrelitAndStatic);
    EXPECT_FALSE(LitFlagFromText(String("Sometimes"), value));
    // An unknown text reports false and keeps the caller's value, here the one from the successful
    // call before.
    EXPECT_EQ(value, kLitPrelitAndStatic);
    String text;
    // In the other direction an unknown number still succeeds and yields a fallback text, so the
    // return value does not reveal a bad number.
    EXPECT_TRUE(LitFlagToText(7, text));
    EXPECT_TRUE(text == "Dynamic");
    EXPECT_TRUE(FalloffTypeToText(9, text));
    EXPECT_TRUE(text == "No");
    EXPECT_TRUE(FalloffTypeFromText(String("Linear"), value));
    EXPECT_EQ(value, kFalloffLinear);
}

TEST_F(LightSource, TheDynamicLitFlagTakesTheLightOutOfTheTree)
{
    OmniLight* light = MakeHeld<OmniLight>();
    EXPECT_TRUE(light->IsTreeMember());
    // Notify 1 matters here, since membership is expected to change at once, and it has to come
    // back when the flag returns to static.
    light->SetLitFlag(kLitDynamic, 1);
    EXPECT_FALSE(light->IsTreeMember());
    light->SetLitFlag(kLitStatic, 1);
    EXPECT_TRUE(light->IsTreeMember());
    light->Release();
}

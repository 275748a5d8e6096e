/*
 * Checks the lights that follow a modelling tool's rules: attenuation with near, far and decay
 * ranges, the limits kept by the setters, and the shapes of spot, directional and omni beams. Most
 * tests build a light, change a few settings on top of its defaults and compare Attenuation,
 * GetRange or the factor from ComputeIncidence with values worked out by hand. The last argument
 * of the setters is a notify flag: with 1 the related values are brought into line at once, with 0
 * the value is merely stored. Lights are left at the origin, so test points can be read as offsets
 * from the light.
 */
#include "lighting/Light3DSMax.h"

#include "core/object/MsgBase.h"
#include "tests/lighting/LightingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using ModellingToolLight = LightingTest;

TEST_F(ModellingToolLight, AttenuationFadesInOverTheNearRangeAndDecaysPastTheRadius)
{
    struct Case
    {
        const char* mName;
        bool mNear;
        int32_t mFalloff;
        float mDistance;
        float mExpected;
    };
    // The near fade is the smooth curve 3t^2 - 2t^3 with t = distance / 4: at 1, t is 0.25 and the
    // result 0.1875 - 0.03125 = 0.15625. Decay is the ratio of radius to distance, 4 / 8 = 0.5,
    // squared for the square falloff to 0.25. Inside the radius the ratio would exceed 1, so no
    // decay applies there.
    const Case cases[] = {
        {"near 0..4 at 1", true, kFalloffNone, 1.0f, 0.15625f},
        {"near 0..4 at 2", true, kFalloffNone, 2.0f, 0.5f},
        {"near 0..4 from 4 on", true, kFalloffNone, 4.0f, 1.0f},
        {"decay 4, square, at 8", false, kFalloffSquare, 8.0f, 0.25f},
        {"decay 4, linear, at 8", false, kFalloffLinear, 8.0f, 0.5f},
        {"decay skipped inside the radius", false, kFalloffSquare, 3.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        OmniLight3DSMax* light = MakeHeld<OmniLight3DSMax>();
        light->SetUseNearRange(c.mNear, 1);
        light->SetFalloffType(c.mFalloff, 1);
        EXPECT_FLOAT_EQ(light->Attenuation(c.mDistance), c.mExpected);
        light->Release();
    }
}

TEST_F(ModellingToolLight, RangeFollowsTheFarRangeOrTheDecayRadius)
{
    OmniLight3DSMax* light = MakeHeld<OmniLight3DSMax>();
    light->SetFalloffType(kFalloffLinear, 1);
    // The range ends where decay from radius 4 has dropped to 1/256. Linear decay needs 4 * 256 =
    // 1024; square decay needs 4 * 16 = 64.
    EXPECT_FLOAT_EQ(light->GetRange(), 1024.0f);
    light->SetFalloffType(kFalloffSquare, 1);
    EXPECT_FLOAT_EQ(light->GetRange(), 64.0f);
    light->SetFalloffType(kFalloffNone, 1);
    // Without decay or a far range nothing ends the light, so a large fixed range stands in for
    // infinity.
    EXPECT_FLOAT_EQ(light->GetRange(), 100000.0f);
    light->SetUseFarRange(true, 1);
    // With the far range in use its end decides the range, and attenuation is exactly 0 beyond it.
    EXPECT_FLOAT_EQ(light->GetRange(), 20.0f);
    EXPECT_EQ(light->Attenuation(20.5f), 0.0f);
    light->Release();
}

TEST_F(ModellingToolLight, RangeSettersKeepStartBeforeEnd)
{
    OmniLight3DSMax* light = MakeHeld<OmniLight3DSMax>();
    light->SetNearRangeStart(-2.0f, 1);
    EXPECT_EQ(light->mNearRangeStart, 0.0f);
    EXPECT_EQ(light->mFarRangeStart, 8.0f);
    // The value being set wins and its partner gives way: a near start of 6 pushes the near end up
    // from 4, and a far end of 5 pulls the far start down from 8.
    light->SetNearRangeStart(6.0f, 1);
    EXPECT_EQ(light->mNearRangeEnd, 6.0f);
    light->SetFarRangeEnd(5.0f, 1);
    EXPECT_EQ(light->mFarRangeStart, 5.0f);
    // Without notify the value is stored as it comes.
    light->SetFarRangeEnd(-1.0f, 0);
    EXPECT_EQ(light->mFarRangeEnd, -1.0f);
    light->Release();
}

TEST_F(ModellingToolLight, ALoadedSpotHasItsHotspotLimitedToTheCone)
{
    SpotLight3DSMax* light = MakeHeld<SpotLight3DSMax>();
    // Notify 0 lets the pair be stored in conflict, hotspot wider than cone. OnInit then settles
    // it by narrowing the hotspot and leaves the cone alone.
    light->SetHotspotAngle(50.0f, 0);
    light->SetConeAngle(45.0f, 0);
    MsgInit init;
    light->OnInit(init);
    EXPECT_FLOAT_EQ(light->mHotspotAngle, 45.0f);
    light->SetConeAngle(200.0f, 1);
    // The cone stops short of 180 degrees, where the tangent of its half angle has no finite
    // value.
    EXPECT_FLOAT_EQ(light->mConeAngle, 179.5f);
    light->Release();
}

TEST_F(ModellingToolLight, ASpotShinesDownItsMinusZAxisWithinTheCone)
{
    SpotLight3DSMax* light = MakeHeld<SpotLight3DSMax>();
    light->SetAngles(20.0f, 60.0f);
    light->SetFalloffType(kFalloffNone, 1);
    float surface = 0.0f;
    float factor = 0.0f;
    // One copy of the transform serves the whole test because the light is not moved after this.
    const Matrix4x4 world = light->GetWorldTransform();
    EXPECT_TRUE(light->ComputeIncidence(world, Vector3(0, 0, -5), nullptr, surface, factor));
    EXPECT_FLOAT_EQ(factor, 1.0f);
    EXPECT_FALSE(light->ComputeIncidence(world, Vector3(0, 0, 5), nullptr, surface, factor));
    // This point is in front of the light but about 79 degrees off the axis, so the cone rejects
    // it and not the side it lies on.
    EXPECT_FALSE(light->ComputeIncidence(world, Vector3(5, 0, -1), nullptr, surface, factor));
    // Between hotspot and cone the light fades.
    EXPECT_TRUE(light->ComputeIncidence(world, Vector3(2, 0, -5), nullptr, surface, factor));
    EXPECT_GT(factor, 0.0f);
    EXPECT_LT(factor, 1.0f);
    // A rectangular beam lights its axis fully and stays finite beside the light.
    light->SetUseRectShape(true, 1);
    EXPECT_TRUE(light->ComputeIncidence(world, Vector3(0, 0, -5), nullptr, surface, factor));
    EXPECT_FLOAT_EQ(factor, 1.0f);
    // This point has depth 0 along the beam, so projecting it by a division by depth would give no
    // finite position; the answer must be a plain false.
    EXPECT_FALSE(light->ComputeIncidence(world, Vector3(1, 0, 0), nullptr, surface, factor));
    light->Release();
}

TEST_F(ModellingToolLight, ADirectionalBeamWithOvershootLightsEverywhere)
{
    DirectionalLight3DSMax* light = MakeHeld<DirectionalLight3DSMax>();
    light->SetFalloffType(kFalloffNone, 1);
    const Matrix4x4 world = light->GetWorldTransform();
    float surface = 0.0f;
    float factor = 0.0f;
    EXPECT_TRUE(light->ComputeIncidence(world, Vector3(0, 0, -3), nullptr, surface, factor));
    EXPECT_FLOAT_EQ(factor, 1.0f); // inside the hotspot
    EXPECT_TRUE(light->ComputeIncidence(world, Vector3(4.5f, 0, -3), nullptr, surface, factor));
    // 4.5 lies halfway across the band between hotspot and edge, so the fade gets 0.5.
    EXPECT_FLOAT_EQ(factor, SmoothFade(0.5f));
    EXPECT_FALSE(light->ComputeIncidence(world, Vector3(0, 0, 3), nullptr, surface, factor)); // behind
    light->mOvershoot = true;
    EXPECT_TRUE(light->ComputeIncidence(world, Vector3(0, 0, 3), nullptr, surface, factor));
    // Overshoot lifts both limits tested above, the one on the side and the one behind the light,
    // and it does so at full strength with no edge fade.
    EXPECT_TRUE(light->ComputeIncidence(world, Vector3(50, 0, -3), nullptr, surface, factor));
    EXPECT_FLOAT_EQ(factor, 1.0f);
    light->Release();
}

TEST_F(ModellingToolLight, ANonPositiveAspectKeepsTheBeamBoxFinite)
{
    DirectionalLight3DSMax* light = MakeHeld<DirectionalLight3DSMax>();
    light->SetUseRectShape(true, 1);
    light->SetAspect(0.0f, 1);
    const Box box = light->GetWorldBox();
    // Dividing by an aspect of 0 would give infinity or NaN, and isfinite rejects both.
    EXPECT_TRUE(std::isfinite(box.mMin.y) && std::isfinite(box.mMax.y));
    light->Release();
}

TEST_F(ModellingToolLight, RectangleFalloffTable)
{
    struct Case
    {
        float mU;
        float mV;
        // Hotspot edge as a fraction of the beam's half size; mU and mV are positions on the same
        // scale, with the beam's edge at 1.
        float mK;
        float mExpected;
    };
    // Along an axis the fade is (1 - u) / (1 - k), so 0.75 with k = 0.5 gives 0.5. With both axes
    // fading, the two are multiplied before smoothing: 0.5 * 0.5 = 0.25 goes into SmoothFade once.
    const Case cases[] = {
        {0.2f, 0.3f, 0.5f, 1.0f},                // inside the hotspot
        {1.1f, 0.0f, 0.5f, 0.0f},                // outside
        {0.75f, 0.0f, 0.5f, SmoothFade(0.5f)},   // u fading
        {0.0f, 0.75f, 0.5f, SmoothFade(0.5f)},   // v fading
        {0.75f, 0.75f, 0.5f, SmoothFade(0.25f)}, // both
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mU << ", " << c.mV);
        EXPECT_FLOAT_EQ(RectangleBeamFalloff(c.mU, c.mV, c.mK), c.mExpected);
    }
}

// The tool's omni has the family's attenuation and range but not its box queries: a point inside the box that holds
// the range sphere but outside the sphere is not lit.
TEST_F(ModellingToolLight, AnOmniAnswersWithTheSphereOfItsRangeNotItsBox)
{
    OmniLight3DSMax* light = MakeHeld<OmniLight3DSMax>();
    light->SetFalloffType(kFalloffNone, 1);
    light->SetUseFarRange(true, 1); // range 20
    ASSERT_FLOAT_EQ(light->GetWorldBox().mMax.x, 20.0f);
    // About 22.5 from the light: inside the box of half size 20, outside the sphere of radius 20.
    const Vector3 corner(13, 13, 13);
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_FALSE(light->ContainsPoint(corner));
    EXPECT_TRUE(light->ContainsPoint(Vector3(0, 0, 19)));
    // The probes come close without touching: the sphere's nearest point is about 21.5 away, and
    // the box's nearest corner (12, 12, 12) about 20.8.
    EXPECT_FALSE(light->IntersectsSphere(corner, 1.0f));
    EXPECT_FALSE(light->IntersectsBox(BoxAround(corner, 1.0f)));
    // The normal has unit length, so the last argument is a true distance. Planes 22 and 19 away
    // along the diagonal lie on either side of the radius 20, while the box would be cut by both.
    EXPECT_FALSE(light->IntersectsPlane(Vector3(third, third, third), -22.0f));
    EXPECT_TRUE(light->IntersectsPlane(Vector3(third, third, third), -19.0f));

    float surface = 0.0f;
    float factor = 0.0f;
    const Vector3 facing(0, 0, -1);
    const Vector3 edgeOn(1, 0, 0);
    ASSERT_TRUE(light->ComputeIncidence(light->GetWorldTransform(), Vector3(0, 0, 5), &facing, surface, factor));
    EXPECT_FLOAT_EQ(factor, 1.0f);
    EXPECT_FLOAT_EQ(surface, 1.0f);
    ASSERT_TRUE(light->ComputeIncidence(light->GetWorldTransform(), Vector3(0, 0, 5), &edgeOn, surface, factor));
    // The call still succeeds for a surface edge-on to the light: being in range decides the
    // return value, the angle only the surface term.
    EXPECT_FLOAT_EQ(surface, 0.0f);
    light->Release();
}

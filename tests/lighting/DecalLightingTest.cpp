#include "lighting/DecalLighting.h"

#include "lighting/Light.h"
#include "lighting/LightingManager.h"
#include "mesh/decal/DecalInstance.h"
#include "mesh/decal/DecalResource.h"
#include "mesh/drawable/RenderView.h"
#include "render/material/Material.h"
#include "render/vertex/VertexArray.h"
#include "tests/lighting/LightingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A floor mark's decal instance under the hook the program installs; the hook found is put back at the end.
class DecalLightingTest : public LightingTest
{
protected:
    DecalLightingTest() : mSavedHook(DecalInstance::SetLightColourHook(nullptr))
    {
        InstallDecalLighting();
        mMaterial = new Material();
        mMaterial->AddRef();
        Material::Layer layer;
        layer.mState.mTextured = 1;
        EXPECT_TRUE(mMaterial->InsertLayer(0, layer));
        mMaterial->UpdateLayerSummary();
        mResource = new DecalResource();
        mResource->AddRef();
        mResource->SetMaterial(mMaterial);
        mInstance = new DecalInstance();
        mInstance->AddRef();
        mInstance->SetResource(mResource);
    }
    ~DecalLightingTest() override
    {
        mInstance->Release();
        mResource->Release();
        mMaterial->Release();
        (void)DecalInstance::SetLightColourHook(mSavedHook);
    }

    // Builds one mark on the floor at the origin, facing up, in the view; its vertex colour.
    Colour BuildFloorMark(RenderView& view)
    {
        mInstance->Clear();
        EXPECT_TRUE(mInstance->AddDecal(nullptr, Vector3(0, 0, 0), Vector3(0, 0, 1), nullptr, -1, 0.0f));
        EXPECT_TRUE(mInstance->Update(&view));
        const DecalBatch& batch = mInstance->GetBatch(0);
        const VertexArray* ring = batch.GetVertexArray();
        const uint8_t* bgra = ring->GetStream(kVertexStreamDiffuse) +
                              size_t(batch.mEntries[0].mFirstVertex) * ring->GetElementSize(kVertexStreamDiffuse);
        return Colour(bgra[2], bgra[1], bgra[0], bgra[3]);
    }

    DecalInstance::LightColourHook mSavedHook;
    Material* mMaterial = nullptr;
    DecalResource* mResource = nullptr;
    DecalInstance* mInstance = nullptr;
};

TEST_F(DecalLightingTest, MarkTakesTheColourOfTheLightAboveIt)
{
    const Colour lights[] = {Colour(255, 0, 0), Colour(0, 255, 0), Colour(0, 0, 255)};
    for (const Colour& diffuse : lights)
    {
        SCOPED_TRACE(testing::Message() << "light " << std::hex << diffuse.GetValue());
        LightingManager manager;
        OmniLight* light = MakeHeld<OmniLight>();
        light->mDiffuse = diffuse;
        light->SetTranslation(0, 0, 1);
        light->SetIntensity(1.0f, 1);
        light->SetVisible(true);
        manager.AddObject(light);
        light->Release();
        RenderView view;
        manager.AssignLights(&view);
        view.mLightingManager = &manager;

        const Colour lit = BuildFloorMark(view);
        // Only the light's own channel is lit; the mark stays opaque.
        EXPECT_EQ(lit.GetRed() > 0, diffuse.GetRed() > 0);
        EXPECT_EQ(lit.GetGreen() > 0, diffuse.GetGreen() > 0);
        EXPECT_EQ(lit.GetBlue() > 0, diffuse.GetBlue() > 0);
        EXPECT_EQ(lit.GetAlpha(), 255);
    }
}

TEST_F(DecalLightingTest, MarkIsDarkWithoutLightsAndUnlitWithoutALightingManager)
{
    LightingManager manager;
    RenderView view;
    manager.AssignLights(&view);
    view.mLightingManager = &manager;
    EXPECT_EQ(BuildFloorMark(view).GetValue(), 0xFF000000u);

    RenderView unlit;
    EXPECT_EQ(BuildFloorMark(unlit).GetValue(), DecalInstance::kUnlitColour | 0xFF000000u);
}

TEST(LightColourTest, NormalWeighsTheCubeSidesItFacesBySquaredComponents)
{
    LightingRecord record;
    // -x red, +x green, -y blue, +y white, -z and +z grey (half).
    const uint32_t sides[LightingRecord::kAmbientCount] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                                           0xFFFFFFFFu, 0x80808080u, 0x80808080u};
    for (int side = 0; side < LightingRecord::kAmbientCount; ++side)
    {
        record.mAmbient[side] = sides[side];
    }
    struct Case
    {
        Vector3 mNormal;
        uint32_t mColour;
    };
    const Case cases[] = {
        {Vector3(1, 0, 0), 0x80008000u},  // a full side is the vertex colour of full brightness
        {Vector3(-1, 0, 0), 0x80800000u}, // the back side of the same axis
        {Vector3(0, 1, 0), 0x80808080u},        {Vector3(0, 0, -1), 0x40404040u},
        {Vector3(0.6f, -0.8f, 0), 0x80002E52u}, // 0.36 of +x's green, 0.64 of -y's blue
        {Vector3(NAN, 0, 0), 0x00000000u},      // a normal that is not a number gives no light, never a stray byte
        {Vector3(4, 0, 0), 0xFF00FF00u},        // one too long saturates
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "normal " << c.mNormal.x << ", " << c.mNormal.y << ", " << c.mNormal.z);
        const Colour got = LightingManager::EvaluateLightColour(record, c.mNormal);
        const Colour want(c.mColour);
        // Sums of float weights may land a hair under a whole byte.
        EXPECT_NEAR(got.GetRed(), want.GetRed(), 1);
        EXPECT_NEAR(got.GetGreen(), want.GetGreen(), 1);
        EXPECT_NEAR(got.GetBlue(), want.GetBlue(), 1);
        EXPECT_NEAR(got.GetAlpha(), want.GetAlpha(), 1);
    }
}

} // namespace

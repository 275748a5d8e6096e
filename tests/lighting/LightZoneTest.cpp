#include "lighting/LightZone.h"
#include "base/containers/Counted.h"

#include "core/object/ObjectDatabase.h"
#include "lighting/Light.h"
#include "mesh/drawable/RenderView.h"
#include "tests/lighting/LightingTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

const Vector3 kAxes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};

// A zone of axis-aligned cubes given by centre and half size.
LightZone* MakeZone(std::initializer_list<std::pair<Vector3, float>> cubes, float fadeDistance)
{
    LightZone* zone = MakeHeld<LightZone>();
    for (const auto& [centre, half] : cubes)
    {
        zone->AddShape(LightZoneShapeOBB(kAxes, centre, Vector3(half, half, half)));
    }
    zone->mFadeDistance = fadeDistance;
    zone->ComputeBounds();
    zone->BuildShapeTree();
    return zone;
}

} // namespace

using LightZoneTest = LightingTest;

TEST_F(LightZoneTest, TheWeightRisesOverTheFadeDistanceInsideAShape)
{
    struct Case
    {
        const char* mName;
        Vector3 mPoint;
        float mFade;
        bool mFound;
        float mWeight;
    };
    // Shape A: cube of half size 4 at the origin; shape B: cube of half size 4 at (4, 0, 0).
    const Case cases[] = {
        {"no fading", Vector3(-3.9f, 0, 0), 0.0f, true, 1.0f},
        {"0.5 inside A only", Vector3(-3.5f, 0, 0), 2.0f, true, 0.25f},
        {"3 deep in B", Vector3(1.0f, 0, 0), 2.0f, true, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        LightZone* zone = MakeZone({{Vector3(0, 0, 0), 4.0f}, {Vector3(4, 0, 0), 4.0f}}, c.mFade);
        float weight = -1.0f;
        EXPECT_EQ(zone->ContainsWithWeight(c.mPoint, weight), c.mFound);
        EXPECT_FLOAT_EQ(weight, c.mWeight);
        zone->Release();
    }
}

TEST_F(LightZoneTest, APointOutsideTheZoneBoxLeavesTheWeightAlone)
{
    LightZone* zone = MakeZone({{Vector3(0, 0, 0), 1.0f}}, 0.0f);
    float weight = 0.5f;
    EXPECT_FALSE(zone->ContainsWithWeight(Vector3(3, 0, 0), weight));
    EXPECT_FLOAT_EQ(weight, 0.5f);
    EXPECT_TRUE(zone->Contains(Vector3(1, 1, 1))); // the box's corner counts as inside
    EXPECT_FALSE(zone->Contains(Vector3(1.02f, 0, 0)));
    zone->Release();
}

TEST_F(LightZoneTest, APointInAShapesBoxButOutsideTheShapeIsFoundWithWeightZero)
{
    // A cube turned 45 degrees about z: the corners of its box lie outside it.
    const float c = std::sqrt(0.5f);
    const Vector3 turned[3] = {Vector3(c, c, 0), Vector3(-c, c, 0), Vector3(0, 0, 1)};
    LightZone* zone = MakeHeld<LightZone>();
    zone->AddShape(LightZoneShapeOBB(turned, Vector3(0, 0, 0), Vector3(1, 1, 1)));
    zone->mFadeDistance = 0.0f;
    zone->ComputeBounds();
    zone->BuildShapeTree();
    float weight = -1.0f;
    EXPECT_TRUE(zone->Contains(Vector3(1.2f, 1.2f, 0)));
    EXPECT_TRUE(zone->ContainsWithWeight(Vector3(1.2f, 1.2f, 0), weight));
    EXPECT_FLOAT_EQ(weight, 0.0f);
    zone->Release();
}

TEST_F(LightZoneTest, SettingLightsCountsReferencesAndDropsNulls)
{
    LightZone* zone = MakeHeld<LightZone>();
    OmniLight* light = MakeHeld<OmniLight>();
    Array<LightingObject*> lights;
    lights.Add(nullptr);
    lights.Add(light);
    zone->SetLights(lights, 1);
    ASSERT_EQ(zone->GetLights().GetCount(), 1);
    EXPECT_EQ(light->GetReferenceCount(), 2);
    zone->SetLights(zone->GetLights(), 1); // its own list: nothing is copied
    EXPECT_EQ(light->GetReferenceCount(), 2);
    zone->Release();
    EXPECT_EQ(light->GetReferenceCount(), 1);
    light->Release();
}

TEST_F(LightZoneTest, ADrawableInAFadingZoneBlendsItWithTheTreeLights)
{
    ObjectDatabase database;
    LightingManager manager;
    // A red tree light; the zone has a blue light of its own.
    OmniLight* red = MakeHeld<OmniLight>();
    red->mDiffuse = Colour(255, 0, 0);
    red->SetIntensity(1.0f, 1);
    red->SetTranslation(0.5f, 0, 0);
    red->SetVisible(true);
    manager.AddObject(red);
    OmniLight* blue = MakeHeld<OmniLight>();
    blue->mDiffuse = Colour(0, 0, 255);
    blue->SetIntensity(1.0f, 1);
    blue->SetTranslation(0.5f, 0, 0);
    LightZone* zone = MakeZone({{Vector3(3.5f, 0, 0), 4.0f}}, 2.0f); // the origin is 0.5 inside: weight 0.25
    Array<LightingObject*> lights;
    lights.Add(blue);
    zone->SetLights(lights, 1);
    database.AddObject(zone);

    RenderView view;
    view.mDatabase = &database;
    manager.AssignLights(&view);
    ASSERT_EQ(manager.GetLightZones().GetCount(), 1);
    LitDrawable drawable(BoxAround(Vector3(0, 0, 0), 0.1f));
    manager.LightDrawable(&drawable);
    const Colour facing(drawable.GetLightInfo().mAmbient[1]);
    EXPECT_NEAR(facing.GetRed(), 191, 1);
    EXPECT_NEAR(facing.GetBlue(), 64, 1);

    // Without fading the zone replaces the tree lights.
    zone->mFadeDistance = 0.0f;
    LitDrawable inside(BoxAround(Vector3(0, 0, 0), 0.1f));
    manager.LightDrawable(&inside);
    EXPECT_EQ(Colour(inside.GetLightInfo().mAmbient[1]).GetRed(), 0);
    EXPECT_EQ(Colour(inside.GetLightInfo().mAmbient[1]).GetBlue(), 255);

    database.RemoveObject(zone);
    zone->Release();
    red->Release();
    blue->Release();
    manager.RemoveAllObjects();
}

TEST_F(LightZoneTest, ShapesSetAsTextFormTheZone)
{
    LightZone* zone = MakeHeld<LightZone>();
    // Two boxes: half extents 2 at the origin, and 1 at (10, 0, 0) turned a quarter about z.
    zone->ScriptSetAttribute("General.Shapes", "[2 0 0 0][0 2 0 0][0 0 2 0]\n\n[0 -1 0 10][1 0 0 0][0 0 1 0]\n");
    ASSERT_EQ(zone->GetShapes().GetCount(), 2);
    EXPECT_TRUE(zone->Contains(Vector3(1.5f, 0, 0)));
    EXPECT_TRUE(zone->Contains(Vector3(10.5f, 0, 0)));
    EXPECT_FALSE(zone->Contains(Vector3(5, 0, 0)));
    const String text(zone->ScriptGetAttribute("General.Shapes"));
    LightZone* copy = MakeHeld<LightZone>();
    copy->ScriptSetAttribute("General.Shapes", text.GetText());
    ASSERT_EQ(copy->GetShapes().GetCount(), 2);
    EXPECT_EQ(copy->GetShapes()[1].mBox.mCentre, Vector3(10, 0, 0));
    EXPECT_NEAR(copy->GetShapes()[1].mBox.mHalfExtents.x, 1.0f, 1e-6f);
    copy->Release();
    zone->Release();
}

// Designers describe a zone's volumes in free text kept with the zone: the texts load and show as they were written
// (one per line), start empty, and leave the zone's shapes alone.
TEST_F(LightZoneTest, VolumeDescriptionsAreKeptAsWritten)
{
    constexpr const char* kName = "General.Volume Descriptions";
    Counted<LightZone> zone = AdoptCounted(MakeZone({{Vector3(0, 0, 0), 2.0f}}, 0.0f));
    String text("stale");
    ASSERT_TRUE(zone->GetAttributeText(kName, text));
    EXPECT_STREQ(text.GetText(), "");
    EXPECT_TRUE(zone->SetAttributeText(kName, "north hall, lit by the chandelier\n\nstair well\n"));
    ASSERT_TRUE(zone->GetAttributeText(kName, text));
    EXPECT_STREQ(text.GetText(), "north hall, lit by the chandelier\nstair well\n");
    EXPECT_EQ(zone->GetShapes().GetCount(), 1);
    EXPECT_TRUE(zone->Contains(Vector3(1, 0, 0)));
}

#include "weapons/WeaponLookup.h"

#include "anim/ragdoll/RagdollResource.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "tests/support/SystemReportCapture.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponResource.h"

#include <gtest/gtest.h>

// The pickup lists' names: weapon types by their table names without regard to case; an unknown name is 0 and false.
// No weapon-pickup resource is known before the weapon pickups exist.
TEST(WeaponLookup, WeaponTypesByNameAndNoPickupResourceYet)
{
    WeaponLookupService& lookup = WeaponLookup::Instance();
    const struct
    {
        const char* mName;
        bool mFound;
        int32_t mCode;
    } cases[] = {{"pistol", true, 4},   {"PISTOL", true, 4}, {"MissileLauncher", true, 12},
                 {"Default", false, 0}, {"", false, 0},      {"Pistol ", false, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        int32_t code = -1;
        EXPECT_EQ(lookup.WeaponTypeFromName(String(c.mName), code), c.mFound);
        EXPECT_EQ(code, c.mCode);
    }
    EXPECT_EQ(lookup.FindWeaponPickupResource(String("Rifle")), nullptr);
}

// The body's speed mapping comes from the weapon's third-person model set: its curves as (value, key) points and its
// limits; a curve whose keys fall is refused and emptied with a report. No weapon, or no third-person set, no mapping.
TEST(WeaponLookup, TheSpeedMappingIsTheThirdPersonModelSets)
{
    SystemReportCapture reports;
    SpeedMappingService& lookup = WeaponLookup::Instance();
    Counted<WeaponResource> weapon(new WeaponResource());
    EXPECT_EQ(lookup.FindSpeedMapping(weapon.Get()), nullptr);
    EXPECT_EQ(lookup.FindSpeedMapping(nullptr), nullptr);
    Counted<WeaponModelSetResource> body(new WeaponModelSetResource());
    (void)body->SetName(String("Rifle"));
    body->mSpeedStandingAlert.Add(Vector2(50.0f, 0.0f));
    body->mSpeedStandingAlert.Add(Vector2(100.0f, 2.0f));
    body->mSpeedBackward.Add(Vector2(40.0f, 3.0f));
    body->mSpeedBackward.Add(Vector2(80.0f, 1.0f));
    body->mMaxSpeedSprinting = 6.5f;
    weapon->SetThirdPersonModelSet(body.Get());
    EXPECT_EQ(lookup.FindSpeedMapping(body.Get()), nullptr);

    const SpeedMapping* mapping = lookup.FindSpeedMapping(weapon.Get());
    ASSERT_NE(mapping, nullptr);
    EXPECT_FLOAT_EQ(LookupSpeedMapping(mapping->mCurves[SpeedMapping::kStandingAlert], 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(LookupSpeedMapping(mapping->mCurves[SpeedMapping::kStandingAlert], 5.0f), 1.0f);
    EXPECT_TRUE(mapping->mCurves[SpeedMapping::kBackward].IsEmpty());
    EXPECT_TRUE(mapping->mCurves[SpeedMapping::kSidestep].IsEmpty());
    EXPECT_EQ(mapping->mMaxSpeedSprinting, 6.5f);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    // Asked again, the same mapping, and no second report.
    EXPECT_EQ(lookup.FindSpeedMapping(weapon.Get()), mapping);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    weapon->SetThirdPersonModelSet(nullptr);
}

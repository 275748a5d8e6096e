#include "weapons/WeaponLookup.h"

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

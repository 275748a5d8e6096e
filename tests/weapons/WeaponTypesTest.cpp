/*
 * Checks the two name tables, weapon types and ammunition types, in both directions, and then the
 * same conversions through registered attributes. TypeHolder exists only to give those attributes
 * a place to read and write. The table tests share one pattern: a flag in each row picks the
 * weapon or the ammunition function, and the result variable starts with a value that no row
 * expects.
 */
#include "weapons/WeaponTypes.h"
#include "core/object/AttributeRegistration.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <gtest/gtest.h>

namespace
{

// A resource-like holder of one weapon type and one ammunition type.
class TypeHolder : public CoreObject
{
    DROVMARK_DECLARE_CLASS(TypeHolder)

public:
    int32_t mWeaponType = 0;
    int32_t mAmmoType = 0;
};

} // namespace

DROVMARK_DEFINE_CLASS(TypeHolder, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    // The 4 is the attribute's default code, which the last check of AttributesConvertByName reads
    // back: without an object, ToText gives "Pistol", and that is code 4. The category makes the
    // full attribute name "Settings.WeaponType".
    DROVMARK_ENUM_ATTRIBUTE("WeaponType", DROVMARK_MEMBER(mWeaponType), "EWPT", 4, ParseWeaponTypeAttribute,
                            PrintWeaponTypeAttribute);
    DROVMARK_ENUM_ATTRIBUTE("AmmoType", DROVMARK_MEMBER(mAmmoType), "EAMT", 3, ParseAmmoTypeAttribute,
                            PrintAmmoTypeAttribute);
}

TEST(WeaponTypes, NamesToCodes)
{
    struct Case
    {
        // Chooses the table, which matters because the two overlap: "Knife" is 1 as a weapon and 6
        // as ammunition, while "Bullet" is known only as ammunition.
        bool weapon;
        const char* name;
        int32_t code;
        bool found;
    };
    const Case cases[] = {
        {true, "pistol", 4, true},
        {true, "SHOTGUN", 8, true},
        {true, "MissileLauncher", 12, true},
        {true, "D_LMG", 18, true},
        {true, "D_TankTurret", 30, true},
        {true, "Knife", 1, true},
        {true, "", 0, false},
        {true, "Pisto", 0, false},
        {true, "Pistols", 0, false},
        {true, "Bullet", 0, false},
        {false, "Knife", 6, true},
        {false, "bullet", 1, true},
        {false, "Fire", 8, true},
        {false, "Artillery", 9, true},
        // "Default" is found but counts as not found: the same as a name outside the table.
        {false, "Default", 0, false},
        {false, "Laser", 0, false},
    };
    for (const Case& c : cases)
    {
        // Starts at -7, so a row that expects 0 proves that a failed lookup writes 0 and does not
        // merely leave the code alone.
        int32_t code = -7;
        bool found = c.weapon ? WeaponTypeFromName(c.name, code) : AmmoTypeFromName(c.name, code);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
}

TEST(WeaponTypes, CodesToNames)
{
    struct Case
    {
        bool weapon;
        int32_t code;
        const char* name;
    };
    const Case cases[] = {
        {true, 12, "MissileLauncher"},
        {true, 8, "ShotGun"},
        {true, 18, "D_LMG"},
        {true, 19, "D_BKR"},
        {true, 25, "D_ALAT_Emplaced"},
        {true, 26, "D_AA_Emplaced"},
        {true, 0, ""},
        {true, 31, ""},
        {true, -1, ""},
        {false, 0, "Default"},
        {false, 8, "Fire"},
        {false, 9, "Artillery"},
        {false, 10, ""},
    };
    for (const Case& c : cases)
    {
        // A code without a name must empty the string, which this starting text makes visible.
        String name("untouched");
        bool named = c.weapon ? WeaponTypeToName(c.code, name) : AmmoTypeToName(c.code, name);
        EXPECT_STREQ(name.GetText(), c.name) << c.code;
        // A row's empty name stands for failure. Ammunition code 0 does have a name, so it returns
        // true here although looking up "Default" by name returns false.
        EXPECT_EQ(named, c.name[0] != 0) << c.code;
        if (c.weapon)
        {
            EXPECT_STREQ(GetWeaponTypeName(c.code).GetText(), c.name) << c.code;
        }
    }
    // Every weapon code names one entry that reads back as the same code.
    for (int32_t code = 1; code <= 30; ++code)
    {
        int32_t back = 0;
        EXPECT_TRUE(WeaponTypeFromName(GetWeaponTypeName(code), back)) << code;
        EXPECT_EQ(back, code);
    }
}

TEST(WeaponTypes, AnimationClasses)
{
    int expected[32] = {};
    // Codes not set here stay 0, the class of weapons outside these three groups.
    expected[1] = expected[15] = 2;
    expected[4] = expected[5] = expected[16] = expected[17] = 1;
    expected[9] = expected[11] = 3;
    for (int32_t code = -1; code <= 31; ++code)
    {
        // The loop runs from -1 to 31, one past each end of the weapon codes. Since -1 has no slot
        // in the array, its expected class is given as 0 without indexing.
        EXPECT_EQ(GetWeaponAnimationClass(code), code >= 0 ? expected[code] : 0) << code;
    }
}

TEST(WeaponTypes, AttributesConvertByName)
{
    // FindAttribute can find the two attributes only once the class is registered, so this comes
    // first.
    TypeHolder::StaticClassDescriptor.EnsureRegistered();
    AttributeRecord* weapon = TypeHolder::StaticClassDescriptor.FindAttribute("Settings.WeaponType");
    AttributeRecord* ammo = TypeHolder::StaticClassDescriptor.FindAttribute("Settings.AmmoType");
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(ammo, nullptr);
    EXPECT_EQ(weapon->GetTypeCode(), kTypeCodeWeaponType);
    EXPECT_EQ(ammo->GetTypeCode(), kTypeCodeAmmoType);
    EXPECT_EQ(weapon->GetValueSize(), 4);

    TypeHolder holder;
    holder.mWeaponType = 6;
    holder.mAmmoType = 2;
    EXPECT_TRUE(weapon->FromText(&holder, "chaingun", 0));
    EXPECT_EQ(holder.mWeaponType, 9);
    // Refused texts keep the old code, "Default" included.
    EXPECT_FALSE(weapon->FromText(&holder, "Sword", 0));
    EXPECT_EQ(holder.mWeaponType, 9);
    EXPECT_FALSE(ammo->FromText(&holder, "Default", 0));
    EXPECT_EQ(holder.mAmmoType, 2);
    EXPECT_TRUE(ammo->FromText(&holder, "FIRE", 0));
    EXPECT_EQ(holder.mAmmoType, 8);

    String text;
    EXPECT_TRUE(weapon->ToText(&holder, text));
    EXPECT_STREQ(text.GetText(), "ChainGun");
    // Code 0 differs between the types: ammunition prints "Default" and succeeds, a weapon empties
    // the text and fails. The printed "Default" does not read back, as the refusal above shows.
    holder.mAmmoType = 0;
    EXPECT_TRUE(ammo->ToText(&holder, text));
    EXPECT_STREQ(text.GetText(), "Default");
    holder.mWeaponType = 0;
    EXPECT_FALSE(weapon->ToText(&holder, text));
    EXPECT_STREQ(text.GetText(), "");
    // Without an object the default's name.
    EXPECT_TRUE(weapon->ToText(nullptr, text));
    EXPECT_STREQ(text.GetText(), "Pistol");
}

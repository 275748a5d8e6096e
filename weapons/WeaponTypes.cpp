/*
 * Translates weapon and ammunition type codes to names and back by a linear search over two
 * constant tables. The public functions and the attribute conversions are thin wrappers around two
 * shared templates, so both tables follow the same matching rules. The animation class is a
 * separate switch on the code and does not read the tables.
 */
#include "weapons/WeaponTypes.h"

#include <array>

namespace
{

// The name points to a string literal, so entries need no ownership.
struct TypeEntry
{
    int32_t code;
    const char* name;
};

// The entry order is the search order; the codes are not in entry order.
constexpr std::array<TypeEntry, 30> kWeaponTypes = {{
    {1, "Knife"},
    {2, "V36"},
    {3, "V36_GrenadeLauncher"},
    {4, "Pistol"},
    {5, "SMG"},
    {6, "SniperRifle"},
    {7, "HeavyMachineGun"},
    {12, "MissileLauncher"},
    {8, "ShotGun"},
    {9, "ChainGun"},
    {10, "ChainGun_MissileLauncher"},
    {11, "SquadCannon"},
    {13, "HandGrenade"},
    {14, "HMG_Emplaced"},
    {15, "D_Knife"},
    {16, "D_Pistol"},
    {17, "D_BattlePistol"},
    {19, "D_BKR"},
    {20, "D_BKR_Shotgun"},
    {18, "D_LMG"},
    {21, "D_SniperRifle"},
    {22, "D_GrenadeLauncher"},
    {23, "D_MissileLauncher"},
    {24, "D_HMG_Emplaced"},
    {26, "D_AA_Emplaced"},
    {25, "D_ALAT_Emplaced"},
    {27, "D_ADAT_Emplaced"},
    {28, "D_ObserverDesignator"},
    {29, "D_PowerClaw"},
    {30, "D_TankTurret"},
}};

// "Artillery" is 9 and "Fire" 8, the reverse of their entry order.
constexpr std::array<TypeEntry, 10> kAmmoTypes = {{
    {0, "Default"},
    {1, "Bullet"},
    {2, "BulletHeavy"},
    {3, "Grenade"},
    {4, "Missile"},
    {5, "Mortar"},
    {6, "Knife"},
    {7, "Object"},
    {9, "Artillery"},
    {8, "Fire"},
}};

// The output is set to 0 before the search, so a failed lookup overwrites the caller's value.
// Success means a code above 0: "artillery" gives 9 and true, while "Default" matches its entry
// but gives 0 and false.
template <size_t N>
bool CodeFromName(const std::array<TypeEntry, N>& table, const String& name, int32_t& code)
{
    code = 0;
    for (const TypeEntry& entry : table)
    {
        if (name.EqualsNoCase(entry.name))
        {
            code = entry.code;
            break;
        }
    }
    return code > 0;
}

// Success is judged by the name, not the code, so ammunition code 0 gives "Default" and true,
// while weapon code 0 gives an empty name and false.
template <size_t N>
bool NameFromCode(const std::array<TypeEntry, N>& table, int32_t code, String& name)
{
    name.Clear();
    for (const TypeEntry& entry : table)
    {
        if (entry.code == code)
        {
            name = entry.name;
            break;
        }
    }
    return name.GetLength() != 0;
}

} // namespace

bool WeaponTypeFromName(const String& name, int32_t& code)
{
    return CodeFromName(kWeaponTypes, name, code);
}

bool WeaponTypeToName(int32_t code, String& name)
{
    return NameFromCode(kWeaponTypes, code, name);
}

const String& GetWeaponTypeName(int32_t code)
{
    // Built once, so callers may keep the reference; never changed afterwards.
    static const std::array<String, kWeaponTypes.size() + 1> names = []
    {
        // One element more than the table: the last is never assigned and stays empty, to be
        // returned for unknown codes.
        std::array<String, kWeaponTypes.size() + 1> built;
        for (size_t i = 0; i < kWeaponTypes.size(); ++i)
        {
            built[i] = kWeaponTypes[i].name;
        }
        return built;
    }();
    // The names follow the table index, not the code. Code 12 is entry 7, so names[7],
    // "MissileLauncher", is returned.
    for (size_t i = 0; i < kWeaponTypes.size(); ++i)
    {
        if (kWeaponTypes[i].code == code)
        {
            return names[i];
        }
    }
    return names[kWeaponTypes.size()];
}

bool AmmoTypeFromName(const String& name, int32_t& code)
{
    return CodeFromName(kAmmoTypes, name, code);
}

bool AmmoTypeToName(int32_t code, String& name)
{
    return NameFromCode(kAmmoTypes, code, name);
}

int GetWeaponAnimationClass(int32_t code)
{
    switch (code)
    {
        case 1:
        case 15:
            return 2;
        case 4:
        case 5:
        case 16:
        case 17:
            return 1;
        case 9:
        case 11:
            return 3;
        // Related names do not imply the same class: code 9, "ChainGun", gives 3, but code 10,
        // "ChainGun_MissileLauncher", ends here with 0.
        default:
            return 0;
    }
}

bool ParseWeaponTypeAttribute(const String& text, int32_t& value)
{
    // The lookup writes 0 on failure, so it works on a local; passing the value directly would
    // wipe the attribute on an unknown name.
    int32_t code = 0;
    if (!WeaponTypeFromName(text, code))
    {
        return false;
    }
    value = code;
    return true;
}

bool PrintWeaponTypeAttribute(int32_t value, String& text)
{
    return WeaponTypeToName(value, text);
}

bool ParseAmmoTypeAttribute(const String& text, int32_t& value)
{
    // A local for the same reason as in ParseWeaponTypeAttribute. The text "Default" takes the
    // failure path, so a value of 4 stays 4.
    int32_t code = 0;
    if (!AmmoTypeFromName(text, code))
    {
        return false;
    }
    value = code;
    return true;
}

bool PrintAmmoTypeAttribute(int32_t value, String& text)
{
    return AmmoTypeToName(value, text);
}

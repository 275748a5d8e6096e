/*
 * Turns a weapon's type code into what the AI can use of it: a list of fire-mode names and a set
 * of configured AI weapons. Both come from one constant table, read through RowOf. BuildAIWeapons
 * walks a row, pairs each entry with the primary or the secondary fire mode, and AppendAIWeapon
 * creates the object by class name and sets it up. CreateInterfaces leads into the same path from
 * the general service types. InstallAIWeaponHooks registers these functions with AIGameWeapons,
 * through which the game's bodies reach them.
 */
#include "ai/bodies/weapons/AIWeaponTypes.h"

#include "ai/bodies/game/AIGameWeapons.h"
#include "ai/bodies/weapons/AIWeaponInterfaceZor.h"
#include "core/object/ClassRegistry.h"
#include "entity/actor/Actor.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"

#include <initializer_list>

namespace
{

// The fire-mode names, one more than their place in the table: a name left out of a row's list is no name.
enum FireModeName : int8_t
{
    kNoName = 0,
    kMelee,
    kPistolSingleShot,
    kDPistolMultiShot,
    kDPistolSingleShot,
    kSniperRifleSingleShot,
    kShotgunSingleShot,
    kSmgFullAuto,
    kSmgBurst,
    kV36FullAuto,
    kV36Burst,
    kV36GrenadeSingleShot,
    kDBkrFullAuto,
    kDBkrBurst,
    kDBkrSingleShot,
    kDBkrShotgunSingleShot,
    kDLmgFullAuto,
    kDLmgBurst,
    kChaingunBurst,
    kHmg,
    kBattlePistolSingle,
    kSqCannon,
    kGrenadeLauncherSingle,
    kHandGrenade,
    kMissile,
    kAaGunBurst,
    kDPowerClawLeft,
    kDPowerClawRight,
    kTankTurretCannonSingleShot,
    kTankTurretMgBurst,
    kDObserverDesignator,
};

// Names start at 1 and texts at 0: kMelee (1) gives 0, kDObserverDesignator (30) gives 29. kNoName
// gives -1, which GetFireModeName answers with the empty name.
int TextIndexOf(FireModeName name)
{
    return int(name) - 1;
}

// The order must follow FireModeName entry for entry, since a name finds its text by position
// alone. One text too many does not compile, but one too few leaves a null pointer at the end, so
// the enum, this list and kFireModeNameCount change together.
constexpr const char* kFireModeTexts[AIWeaponTypes::kFireModeNameCount] = {
    "melee",
    "pistol_single_shot",
    "d_pistol_multi_shot",
    "d_pistol_single_shot",
    "sniper_rifle_single_shot",
    "shotgun_single_shot",
    "smg_full_auto",
    "smg_burst",
    "v36_full_auto",
    "v36_burst",
    "v36_grenade_single_shot",
    "d_bkr_full_auto",
    "d_bkr_burst",
    "d_bkr_single_shot",
    "d_bkr_shotgun_single_shot",
    "d_lmg_full_auto",
    "d_lmg_burst",
    "chaingun_burst",
    "hmg",
    "battle_pistol_single",
    "sq_cannon",
    "grenade_launcher_single",
    "hand_grenade",
    "missile",
    "aa_gun_burst",
    "d_power_claw_left",
    "d_power_claw_right",
    "tank_turret_cannon_single_shot",
    "tank_turret_mg_burst",
    "d_observer_designator",
};

enum AIWeaponClass : uint8_t
{
    kGun,
    kGrenade,
    kRocket,
    kMeleeClass,
};

// Indexed by AIWeaponClass, so both lists keep the same order. The strings must match the names
// the classes are registered under, because creation goes by name.
constexpr const char* kClassNames[] = {"AIWeaponGun", "AIWeaponGrenade", "AIWeaponRocket", "AIWeaponMelee"};

// One AI weapon of a row: its class, the fire mode it binds, its name, its bursts and ranges and what differs from
// the interface's defaults.
struct AIWeaponBuild
{
    AIWeaponClass mClass;
    // Picks the fire mode the weapon is bound to: the secondary if set, else the primary.
    // BuildAIWeapons skips the entry when that fire mode is null.
    bool mSecondary;
    FireModeName mName;
    int32_t mBurstMin;
    int32_t mBurstExtra;
    float mMaxRange;
    float mMinRange = 0.0f;
    float mWeaponFactor = AIWeaponInterfaceZor::kDefaultWeaponFactor;
    int32_t mFireButton = AIWeaponInterfaceZor::kPrimaryButton;
    bool mAimsByTurning = false;
};

// Both limits are set by the fullest row, type 19, with four builds and three names. The melee
// weapon of a row takes no place here.
constexpr int kMostBuilds = 4;
constexpr int kMostNames = 3;

// A weapon type's row: its fire-mode names, its AI weapons in order, and whether the melee weapon follows them.
struct WeaponTypeRow
{
    FireModeName mNames[kMostNames] = {};
    AIWeaponBuild mBuilds[kMostBuilds] = {};
    // Kept by hand next to the list. A count below the number of entries silently drops the last
    // ones; one above it would build from a zeroed entry, which reads as a kGun without a name and
    // with a range of 0.
    int mBuildCount = 0;
    // Adds kMeleeBuild on top of the counted builds, so type 19 can yield five AI weapons.
    bool mMelee = false;
};

constexpr float kFactorOne = 1.0f;
constexpr int32_t kSecondaryButton = AIWeaponInterfaceZor::kSecondaryButton;

// The melee weapon of the rows marked with it, on the primary fire mode.
constexpr AIWeaponBuild kMeleeBuild = {kMeleeClass,
                                       false,
                                       kMelee,
                                       1,
                                       0,
                                       2.3f,
                                       0.0f,
                                       AIWeaponInterfaceZor::kDefaultWeaponFactor,
                                       AIWeaponInterfaceZor::kThirdButton,
                                       true};

// The two bounds also size the table in RowOf, so a new type at the end needs both a higher
// kLastType and a new row.
constexpr int32_t kFirstType = 2;
constexpr int32_t kLastType = 30;

// The rows of the types 2 to 30, by type.
const WeaponTypeRow& RowOf(int32_t type)
{
    // The shared rows stand before the table because it copies them while it is being built. Being
    // static, they also let RowOf return references that stay valid after the call.
    static const WeaponTypeRow kNone{};
    static const WeaponTypeRow kSniper{
        {kSniperRifleSingleShot}, {{kGun, false, kSniperRifleSingleShot, 1, 0, 100.0f}}, 1};
    static const WeaponTypeRow kHeavy{{kHmg}, {{kGun, false, kHmg, 8, 4, 150.0f}}, 1};
    static const WeaponTypeRow kMissiles{{kMissile}, {{kRocket, false, kMissile, 1, 0, 150.0f}}, 1};
    static const WeaponTypeRow kAntiAircraft{{kAaGunBurst}, {{kGun, false, kAaGunBurst, 12, 4, 150.0f}}, 1};
    // A row is found by position only: type 19 is read at index 17. A type without content still
    // needs its kNone, or the types after it would move down by one.
    static const WeaponTypeRow kRows[kLastType - kFirstType + 1] = {
        // 2 V36
        {{kV36FullAuto, kV36Burst},
         {{kGun, false, kV36FullAuto, 5, 2, 100.0f},
          {kGun, false, kV36Burst, 3, 0, 100.0f},
          {kGrenade, true, kV36GrenadeSingleShot, 1, 0, 40.0f, 0.0f, AIWeaponInterfaceZor::kDefaultWeaponFactor,
           kSecondaryButton}},
         3,
         true},
        // 3 V36_GrenadeLauncher
        {{kV36GrenadeSingleShot}},
        // 4 Pistol
        {{kPistolSingleShot}, {{kGun, false, kPistolSingleShot, 1, 0, 50.0f}}, 1, true},
        // 5 SMG
        {{kSmgFullAuto, kSmgBurst},
         {{kGun, false, kSmgFullAuto, 5, 1, 100.0f}, {kGun, false, kSmgBurst, 3, 0, 100.0f}},
         2,
         true},
        // 6 SniperRifle
        kSniper,
        // 7 HeavyMachineGun
        kHeavy,
        // 8 ShotGun
        {{kShotgunSingleShot}, {{kGun, false, kShotgunSingleShot, 1, 0, 20.0f, 0.0f, kFactorOne}}, 1, true},
        // 9 ChainGun
        {{kChaingunBurst}, {{kGun, false, kChaingunBurst, 8, 4, 150.0f, 0.0f, kFactorOne}}, 1},
        // 10 ChainGun_MissileLauncher
        kNone,
        // 11 SquadCannon
        {{kSqCannon}, {{kGrenade, false, kSqCannon, 1, 0, 150.0f}}, 1},
        // 12 MissileLauncher
        kMissiles,
        // 13 HandGrenade
        {{kHandGrenade},
         {{kGrenade, false, kHandGrenade, 1, 0, 20.0f, 0.0f, AIWeaponInterfaceZor::kDefaultWeaponFactor,
           AIWeaponInterfaceZor::kSelectAndPrimary, true}},
         1},
        // 14 HMG_Emplaced
        kHeavy,
        // 15 D_Knife
        kNone,
        // 16 D_Pistol
        {{kDPistolMultiShot, kDPistolSingleShot},
         {{kGun, false, kDPistolMultiShot, 3, 0, 50.0f},
          {kGun, true, kDPistolSingleShot, 1, 0, 50.0f, 0.0f, AIWeaponInterfaceZor::kDefaultWeaponFactor,
           kSecondaryButton}},
         2,
         true},
        // 17 D_BattlePistol
        {{kBattlePistolSingle}, {{kGrenade, false, kBattlePistolSingle, 1, 0, 150.0f}}, 1},
        // 18 D_LMG
        {{kDLmgFullAuto, kDLmgBurst},
         {{kGun, false, kDLmgFullAuto, 5, 2, 100.0f, 0.0f, kFactorOne},
          {kGun, false, kDLmgBurst, 3, 0, 100.0f, 0.0f, kFactorOne}},
         2},
        // 19 D_BKR
        {{kDBkrFullAuto, kDBkrBurst, kDBkrSingleShot},
         {{kGun, false, kDBkrFullAuto, 7, 1, 100.0f},
          {kGun, false, kDBkrBurst, 4, 1, 100.0f},
          {kGun, false, kDBkrSingleShot, 1, 0, 100.0f},
          {kGun, true, kDBkrShotgunSingleShot, 1, 0, 20.0f, 0.0f, AIWeaponInterfaceZor::kDefaultWeaponFactor,
           kSecondaryButton}},
         4,
         true},
        // 20 D_BKR_Shotgun
        {{kDBkrShotgunSingleShot}},
        // 21 D_SniperRifle
        kSniper,
        // 22 D_GrenadeLauncher
        {{kGrenadeLauncherSingle}, {{kGrenade, false, kGrenadeLauncherSingle, 1, 0, 150.0f}}, 1},
        // 23 D_MissileLauncher
        kMissiles,
        // 24 D_HMG_Emplaced
        kHeavy,
        // 25 D_ALAT_Emplaced, 26 D_AA_Emplaced, 27 D_ADAT_Emplaced
        kAntiAircraft,
        kAntiAircraft,
        kAntiAircraft,
        // 28 D_ObserverDesignator: an AI weapon, but no names
        {{}, {{kGun, false, kDObserverDesignator, 1, 0, 100.0f}}, 1},
        // 29 D_PowerClaw
        {{kDPowerClawLeft, kDPowerClawRight},
         {{kMeleeClass, false, kDPowerClawLeft, 1, 0, 3.5f, 0.0f, AIWeaponInterfaceZor::kDefaultWeaponFactor,
           AIWeaponInterfaceZor::kPrimaryButton, true},
          {kMeleeClass, true, kDPowerClawRight, 1, 0, 3.5f, 0.0f, AIWeaponInterfaceZor::kDefaultWeaponFactor,
           kSecondaryButton, true}},
         2},
        // 30 D_TankTurret
        {{kTankTurretCannonSingleShot, kTankTurretMgBurst},
         {{kRocket, false, kTankTurretCannonSingleShot, 1, 0, 150.0f, 5.0f},
          {kGun, true, kTankTurretMgBurst, 6, 8, 150.0f, 0.0f, AIWeaponInterfaceZor::kDefaultWeaponFactor,
           kSecondaryButton}},
         2},
    };
    // The range is tested before the subtraction is used as an index; types 1 and 31 both get the
    // empty row, so callers need no null test.
    return type >= kFirstType && type <= kLastType ? kRows[type - kFirstType] : kNone;
}

// Creates one AI weapon, configures it from the table entry and appends it. If the object can't be
// made or is of another kind, the list is left as it was and the caller goes on with its next
// entry.
void AppendAIWeapon(const AIWeaponBuild& build, Actor* actor, WeaponFunctionInstance* fireMode,
                    Array<Counted<AIWeaponInterface>>& weapons)
{
    SendCreateCallback callback(nullptr);
    CoreObject* object = ClassRegistry::CreateObjectByName(String(kClassNames[build.mClass]), callback);
    // No object comes back when the class is not registered in this program.
    if (object == nullptr)
    {
        return;
    }
    // Objects come out of creation unowned: the handle's reference is the one the list keeps (or the last).
    Counted<CoreObject> made(object);
    // The setters below belong to AIWeaponInterfaceZor, so the created object must derive from it.
    // On a mismatch the handle above drops the only reference as the function returns.
    auto* weapon = RttiCast<AIWeaponInterfaceZor>(object);
    if (weapon == nullptr)
    {
        return;
    }
    // The name is looked up by index rather than made from the text, so the weapon is given the
    // same shared string that GetFireModeNames reports for pickups.
    weapon->Bind(actor, fireMode, AIWeaponTypes::GetFireModeName(TextIndexOf(build.mName)));
    weapon->SetRanges(build.mMinRange, build.mMaxRange);
    weapon->SetBurst(build.mBurstMin, build.mBurstExtra);
    weapon->SetWeaponFactor(build.mWeaponFactor);
    weapon->SetFireButton(build.mFireButton);
    weapon->SetAimsByTurning(build.mAimsByTurning);
    // The list's handle takes its own reference before the local one is released at the end of the
    // function, so the object outlives this call.
    weapons.Add(Counted<AIWeaponInterface>(weapon));
}

} // namespace

namespace AIWeaponTypes
{

const String& GetFireModeName(int index)
{
    // Built on first use and kept until exit, so that every list the names go into shares them.
    static const Array<String>* const kNames = []
    {
        auto* names = new Array<String>();
        for (const char* text : kFireModeTexts)
        {
            names->Add(String(text));
        }
        return names;
    }();
    // Any index outside the table, negative ones included, gives the empty string. The reference
    // stays valid because the array is never freed or changed after it is built.
    return index >= 0 && index < kFireModeNameCount ? (*kNames)[index] : String::Empty;
}

} // namespace AIWeaponTypes

bool GetFireModeNames(int32_t weaponType, Array<String>& names)
{
    // Done before the type is tested, so an unknown type doesn't leave the names of an earlier
    // call behind.
    names.Clear(true);
    if (weaponType < kFirstType || weaponType > kLastType)
    {
        return false;
    }
    // Names and builds of a row are independent. Type 2 reports its two rifle modes but not the
    // grenade mode it also builds a weapon for; type 3 reports that grenade mode and builds
    // nothing. Types 10, 15 and 28 return true with an empty list.
    for (FireModeName name : RowOf(weaponType).mNames)
    {
        if (name != kNoName)
        {
            names.Add(AIWeaponTypes::GetFireModeName(TextIndexOf(name)));
        }
    }
    return true;
}

void BuildAIWeapons(Actor* actor, WeaponFunctionInstance* primary, WeaponFunctionInstance* secondary,
                    Array<Counted<AIWeaponInterface>>& weapons)
{
    // The primary fire mode alone decides the row; the type of the secondary is not looked at. A
    // primary without a resource has no type, so nothing is built.
    const WeaponFunctionResource* resource = primary != nullptr ? primary->GetResource() : nullptr;
    if (resource == nullptr)
    {
        return;
    }
    const WeaponTypeRow& row = RowOf(resource->mWeaponType);
    for (int i = 0; i < row.mBuildCount; ++i)
    {
        const AIWeaponBuild& build = row.mBuilds[i];
        // A missing secondary costs only its own entries: type 16 then still gets its multi-shot
        // gun and its melee weapon, but not the single-shot gun.
        WeaponFunctionInstance* fireMode = build.mSecondary ? secondary : primary;
        if (fireMode != nullptr)
        {
            AppendAIWeapon(build, actor, fireMode, weapons);
        }
    }
    if (row.mMelee)
    {
        // Needs no null test, because a null primary has already returned above. The melee weapon
        // has no fire mode of its own and borrows the primary.
        AppendAIWeapon(kMeleeBuild, actor, primary, weapons);
    }
}

void CreateInterfaces(WeaponFunctionService* primary, WeaponFunctionService* secondary,
                      Array<Counted<CoreObject>>& interfaces)
{
    // A service of another class becomes null here and is then treated like one that was not
    // given: as the primary it stops the build, as the secondary it drops only the entries bound
    // to it.
    auto* first = primary != nullptr ? RttiCast<WeaponFunctionInstance>(primary) : nullptr;
    auto* second = secondary != nullptr ? RttiCast<WeaponFunctionInstance>(secondary) : nullptr;
    Entity* holder = first != nullptr ? first->GetHolder() : nullptr;
    // The builder fills a list of another handle type, so the weapons are gathered here first. The
    // handles added to the caller's list below keep them alive once this one is gone.
    Array<Counted<AIWeaponInterface>> made;
    BuildAIWeapons(holder != nullptr ? RttiCast<Actor>(holder) : nullptr, first, second, made);
    for (const Counted<AIWeaponInterface>& weapon : made)
    {
        interfaces.Add(Counted<CoreObject>(weapon.Get()));
    }
}

WeaponFunctionService* GetInterfaceFireMode(CoreObject* interface)
{
    auto* weapon = interface != nullptr ? RttiCast<AIWeaponInterfaceZor>(interface) : nullptr;
    return weapon != nullptr ? weapon->GetFireMode() : nullptr;
}

int32_t GetAIWeaponSlot(const AIWeaponInterface* weapon)
{
    const auto* zor = weapon != nullptr ? RttiCast<const AIWeaponInterfaceZor>(weapon) : nullptr;
    // The -1 covers both a null weapon and one that is not an AIWeaponInterfaceZor, so callers
    // can't tell the two apart.
    return zor != nullptr ? zor->GetWeaponSlot() : -1;
}

void InstallAIWeaponHooks()
{
    // Hooks a program or test installed first stay.
    if (AIGameWeapons::IsInstalled())
    {
        return;
    }
    // The four functions go in as one set, so the check above keeps or replaces them together and
    // never mixes them with another program's hooks.
    AIGameWeapons::Hooks hooks;
    hooks.mBuild = &BuildAIWeapons;
    hooks.mWeaponSlot = &GetAIWeaponSlot;
    hooks.mCreateInterfaces = &CreateInterfaces;
    hooks.mFireModeOf = &GetInterfaceFireMode;
    AIGameWeapons::Install(hooks);
}

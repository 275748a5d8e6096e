#include "ai/bodies/weapons/AIWeaponTypes.h"

#include "ai/bodies/game/AIBodyFacetsZor.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/game/AIGameWeapons.h"
#include "ai/bodies/weapons/AIWeaponGrenade.h"
#include "ai/bodies/weapons/AIWeaponGun.h"
#include "ai/bodies/weapons/AIWeaponRocket.h"
#include "core/object/ClassRegistry.h"
#include "entity/services/WeaponInstanceService.h"
#include "tests/ai/bodies/weapons/AIWeaponTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using weapon_test::Soldier;
using weapon_test::WeaponWorld;

namespace
{

std::vector<std::string> NamesOf(int32_t type, bool& known)
{
    Array<String> names;
    names.Add(String("left over"));
    known = GetFireModeNames(type, names);
    std::vector<std::string> texts;
    for (const String& name : names)
    {
        texts.emplace_back(name.GetText());
    }
    return texts;
}

} // namespace

// Pickups learn from the names whether they supply an AI's fire modes: some types have names without AI weapons, some
// AI weapons without names, and only the codes 2 to 30 are weapon types at all.
TEST(AIWeaponTypesTest, FireModeNamesByWeaponType)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        int32_t mType;
        bool mKnown;
        Names mNames;
    };
    const Case cases[] = {
        {1, false, {}},
        {0, false, {}},
        {31, false, {}},
        {-4, false, {}},
        {2, true, {"v36_full_auto", "v36_burst"}},
        {3, true, {"v36_grenade_single_shot"}},
        {10, true, {}},
        {15, true, {}},
        {28, true, {}},
        {19, true, {"d_bkr_full_auto", "d_bkr_burst", "d_bkr_single_shot"}},
        {20, true, {"d_bkr_shotgun_single_shot"}},
        {24, true, {"hmg"}},
        {27, true, {"aa_gun_burst"}},
        {29, true, {"d_power_claw_left", "d_power_claw_right"}},
        {30, true, {"tank_turret_cannon_single_shot", "tank_turret_mg_burst"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mType);
        bool known = !c.mKnown;
        EXPECT_EQ(NamesOf(c.mType, known), c.mNames);
        EXPECT_EQ(known, c.mKnown);
    }
}

// The list's strings are the built names themselves, and the table's thirty names stand in their order.
TEST(AIWeaponTypesTest, TheNamesAreBuiltOnceAndShared)
{
    EXPECT_EQ(AIWeaponTypes::GetFireModeName(0), String("melee"));
    EXPECT_EQ(AIWeaponTypes::GetFireModeName(29), String("d_observer_designator"));
    EXPECT_EQ(AIWeaponTypes::GetFireModeName(30), String());
    EXPECT_EQ(AIWeaponTypes::GetFireModeName(-1), String());
    Array<String> names;
    ASSERT_TRUE(GetFireModeNames(13, names));
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(names[0].GetText(), AIWeaponTypes::GetFireModeName(22).GetText());
}

namespace
{

// What one built AI weapon is: its class (by name), name, bursts, ranges and the rest.
struct Built
{
    std::string mClass;
    std::string mName;
    bool mSecondary;
    int32_t mBurstMin;
    int32_t mBurstExtra;
    float mMinRange;
    float mMaxRange;
    float mFactor;
    int32_t mButton;
    bool mTurning;

    bool operator==(const Built&) const = default;
};

void PrintTo(const Built& b, std::ostream* out)
{
    *out << b.mClass << " " << b.mName << (b.mSecondary ? " secondary " : " primary ") << b.mBurstMin << "/"
         << b.mBurstExtra << " " << b.mMinRange << ".." << b.mMaxRange << " x" << b.mFactor << " button " << b.mButton
         << (b.mTurning ? " turning" : "");
}

struct BuildFixture : WeaponWorld
{
    // The AI weapons of a weapon of the type, with or without its second fire mode.
    std::vector<Built> Build(int32_t type, bool withSecondary)
    {
        Soldier* soldier = MakeSoldier(Vector3(), mBlue);
        WeaponFunctionInstance* primary = MakeFireMode(MakeFireModeResource("Primary", type), soldier, 30);
        WeaponFunctionInstance* secondary =
            withSecondary ? MakeFireMode(MakeFireModeResource("Secondary", type), soldier, 5) : nullptr;
        Array<Counted<AIWeaponInterface>> weapons;
        BuildAIWeapons(soldier, primary, secondary, weapons);
        std::vector<Built> built;
        for (const Counted<AIWeaponInterface>& weapon : weapons)
        {
            auto* zor = RttiCast<AIWeaponInterfaceZor>(weapon.Get());
            EXPECT_NE(zor, nullptr);
            EXPECT_EQ(zor->GetActor(), soldier);
            EXPECT_EQ(zor->GetReferenceCount(), 1);
            built.push_back({zor->GetClassDescriptor()->GetName().GetText(), zor->GetName().GetText(),
                             zor->GetFireMode() == secondary, zor->GetBurstMin(), zor->GetBurstExtra(),
                             zor->GetRawMinRange(), zor->GetRawMaxRange(), zor->GetWeaponFactor(), zor->GetFireButton(),
                             zor->AimsByTurning()});
        }
        return built;
    }
};

const Built kMelee{"AIWeaponMelee", "melee", false, 1, 0, 0.0f, 2.3f, 1.5f, 2, true};

} // namespace

TEST_F(BuildFixture, AV36WithItsLauncherOffersFullAutoBurstGrenadeAndMelee)
{
    const std::vector<Built> expected{
        {"AIWeaponGun", "v36_full_auto", false, 5, 2, 0.0f, 100.0f, 1.5f, 0, false},
        {"AIWeaponGun", "v36_burst", false, 3, 0, 0.0f, 100.0f, 1.5f, 0, false},
        {"AIWeaponGrenade", "v36_grenade_single_shot", true, 1, 0, 0.0f, 40.0f, 1.5f, 1, false},
        kMelee,
    };
    EXPECT_EQ(Build(2, true), expected);
}

TEST_F(BuildFixture, AV36WithoutItsLauncherStillHasItsGunsAndMelee)
{
    const std::vector<Built> built = Build(2, false);
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(built[0].mName, "v36_full_auto");
    EXPECT_EQ(built[1].mName, "v36_burst");
    EXPECT_EQ(built[2], kMelee);
}

// The rows whose AI weapons differ most from the defaults, each with its second fire mode given.
TEST_F(BuildFixture, TheTableSetsRangesBurstsButtonsAndTurning)
{
    struct Case
    {
        int32_t mType;
        std::vector<Built> mBuilt;
    };
    const Case cases[] = {
        {3, {}},
        {10, {}},
        {1, {}},
        {31, {}},
        {28, {{"AIWeaponGun", "d_observer_designator", false, 1, 0, 0.0f, 100.0f, 1.5f, 0, false}}},
        {14, {{"AIWeaponGun", "hmg", false, 8, 4, 0.0f, 150.0f, 1.5f, 0, false}}},
        {26, {{"AIWeaponGun", "aa_gun_burst", false, 12, 4, 0.0f, 150.0f, 1.5f, 0, false}}},
        {8, {{"AIWeaponGun", "shotgun_single_shot", false, 1, 0, 0.0f, 20.0f, 1.0f, 0, false}, kMelee}},
        {13, {{"AIWeaponGrenade", "hand_grenade", false, 1, 0, 0.0f, 20.0f, 1.5f, 3, true}}},
        {23, {{"AIWeaponRocket", "missile", false, 1, 0, 0.0f, 150.0f, 1.5f, 0, false}}},
        {29,
         {{"AIWeaponMelee", "d_power_claw_left", false, 1, 0, 0.0f, 3.5f, 1.5f, 0, true},
          {"AIWeaponMelee", "d_power_claw_right", true, 1, 0, 0.0f, 3.5f, 1.5f, 1, true}}},
        {30,
         {{"AIWeaponRocket", "tank_turret_cannon_single_shot", false, 1, 0, 5.0f, 150.0f, 1.5f, 0, false},
          {"AIWeaponGun", "tank_turret_mg_burst", true, 6, 8, 0.0f, 150.0f, 1.5f, 1, false}}},
        {19,
         {{"AIWeaponGun", "d_bkr_full_auto", false, 7, 1, 0.0f, 100.0f, 1.5f, 0, false},
          {"AIWeaponGun", "d_bkr_burst", false, 4, 1, 0.0f, 100.0f, 1.5f, 0, false},
          {"AIWeaponGun", "d_bkr_single_shot", false, 1, 0, 0.0f, 100.0f, 1.5f, 0, false},
          {"AIWeaponGun", "d_bkr_shotgun_single_shot", true, 1, 0, 0.0f, 20.0f, 1.5f, 1, false},
          kMelee}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mType);
        EXPECT_EQ(Build(c.mType, true), c.mBuilt);
    }
}

// Without a primary fire mode, or one without a resource, nothing is made.
TEST_F(BuildFixture, NoPrimaryFireModeBuildsNothing)
{
    Array<Counted<AIWeaponInterface>> weapons;
    BuildAIWeapons(nullptr, nullptr, nullptr, weapons);
    EXPECT_EQ(weapons.GetCount(), 0);
}

// The entities hand over their weapons' fire modes through the mounted-weapon service: the holder is the actor, and
// each interface answers the fire mode it serves; a fire mode that is not the weapons library's makes nothing.
TEST_F(BuildFixture, TheServiceFormTakesTheActorFromTheFireModesHolder)
{
    Soldier* soldier = MakeSoldier(Vector3(), mBlue);
    WeaponFunctionInstance* primary = MakeFireMode(MakeFireModeResource("Pistol", 4), soldier, 12);
    Array<Counted<CoreObject>> interfaces;
    CreateInterfaces(primary, nullptr, interfaces);
    ASSERT_EQ(interfaces.GetCount(), 2);
    for (const Counted<CoreObject>& object : interfaces)
    {
        EXPECT_EQ(GetInterfaceFireMode(object.Get()), primary);
        EXPECT_EQ(RttiCast<AIWeaponInterfaceZor>(object.Get())->GetActor(), soldier);
    }
    EXPECT_EQ(GetInterfaceFireMode(soldier), nullptr);
    EXPECT_EQ(GetInterfaceFireMode(nullptr), nullptr);
    CreateInterfaces(nullptr, nullptr, interfaces);
    EXPECT_EQ(interfaces.GetCount(), 2);
}

// Registration hands the table to the game's bodies: a soldier's body that is given a V36 with its launcher offers
// the four AI weapons of the table, each firing through the weapon's slot.
TEST_F(BuildFixture, ASoldiersBodyGetsItsAIWeaponsFromTheTable)
{
    Soldier* soldier = MakeSoldier(Vector3(), mBlue);
    WeaponFunctionResource* rifle = MakeFireModeResource("Rifle", 2);
    GiveWeapon(soldier, "Sidearm", {MakeFireModeResource("Pistol", 4)});
    GiveWeapon(soldier, "V36", {rifle, MakeFireModeResource("Launcher", 3)});
    SendCreateCallback callback(mLevel.Get());
    Counted<AIBodyZor> body(
        RttiCast<AIBodyZor>(ClassRegistry::CreateObjectByName(String("AIBodyHumanoidZor"), callback)));
    ASSERT_NE(body, nullptr);
    body->SetActor(soldier);
    AIWeaponFacetZor* weapons = body->GetGameWeapons();
    ASSERT_NE(weapons, nullptr);
    WeaponInstanceService* v36 = soldier->GetWeapon(1);
    weapons->AddFireModes(v36->GetFireMode(0), v36->GetFireMode(1));
    ASSERT_EQ(weapons->GetWeaponCount(), 4);
    const char* names[] = {"v36_full_auto", "v36_burst", "v36_grenade_single_shot", "melee"};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(weapons->GetWeapon(i)->GetName(), String(names[i]));
        EXPECT_EQ(AIGameWeapons::GetWeaponSlot(weapons->GetWeapon(i)), 1);
    }
    weapons->RemoveFireMode(v36->GetFireMode(1));
    EXPECT_EQ(weapons->GetWeaponCount(), 3);
}

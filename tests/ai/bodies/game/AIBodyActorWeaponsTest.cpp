#include "ai/bodies/AIAimProfile.h"
#include "ai/bodies/game/AIBodyFacetsZor.h"
#include "ai/bodies/game/AIBodyHumanoidZor.h"
#include "ai/bodies/game/AIBodyMountedZor.h"
#include "core/object/ClassRegistry.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "tests/ai/bodies/weapons/AIWeaponTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using weapon_test::WeaponWorld;

// A soldier of the game's own humanoid class, carrying real weapons of the weapon table's types.
class ActorWeapons : public WeaponWorld
{
protected:
    ThirdPersonHumanoidActor* MakeHumanoid()
    {
        SendCreateCallback callback(mLevel.Get());
        auto* actor = RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObjectByName(String("ThirdPersonHumanoidActor"), callback));
        EXPECT_NE(actor, nullptr);
        mActors.emplace_back(actor);
        return actor;
    }

    // The names of the AI weapons the body offers, in order.
    static std::vector<std::string> Offered(const AIWeaponFacetZor& weapons)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < weapons.GetWeaponCount(); ++i)
        {
            names.emplace_back(weapons.GetWeapon(i)->GetName().GetText());
        }
        return names;
    }

    std::vector<Counted<ThirdPersonHumanoidActor>> mActors;
};

} // namespace

// The actor makes its body by class name on the first weapon it takes up; every weapon taken up adds its AI weapons
// and every weapon dropped takes its own away, the others staying.
TEST_F(ActorWeapons, TheHumanoidsBodyFollowsTheWeaponsItTakesUpAndDrops)
{
    ThirdPersonHumanoidActor* soldier = MakeHumanoid();
    GiveWeapon(soldier, "Sidearm", {MakeFireModeResource("Pistol", 4)});
    auto* body = RttiCast<AIBodyHumanoidZor>(soldier->GetAIBody());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetClassDescriptor(), ClassRegistry::FindClass(String("AIBodyHumanoidZor")));
    EXPECT_EQ(body->GetActor(), soldier);
    AIWeaponFacetZor& weapons = *body->GetGameWeapons();
    const std::vector<std::string> sidearm = Offered(weapons);
    ASSERT_FALSE(sidearm.empty());
    EXPECT_EQ(weapons.GetCurrentWeaponIndex(), 0);

    GiveWeapon(soldier, "V36", {MakeFireModeResource("Rifle", 2), MakeFireModeResource("Launcher", 3)});
    EXPECT_EQ(soldier->GetAIBody(), body);
    std::vector<std::string> both = sidearm;
    for (const char* name : {"v36_full_auto", "v36_burst", "v36_grenade_single_shot", "melee"})
    {
        both.emplace_back(name);
    }
    EXPECT_EQ(Offered(weapons), both);
    // The current AI weapon stays what it was.
    EXPECT_EQ(weapons.GetCurrentWeaponIndex(), 0);

    // Dropping the sidearm, the current one, leaves the V36's AI weapons and none current.
    soldier->DropWeapon(0);
    soldier->UpdateWeapons(0);
    ASSERT_EQ(soldier->GetWeaponCount(), 1);
    EXPECT_EQ(Offered(weapons), std::vector<std::string>(both.begin() + static_cast<long>(sidearm.size()), both.end()));
    EXPECT_EQ(weapons.GetCurrentWeapon(), nullptr);

    soldier->DropAllWeapons();
    EXPECT_EQ(weapons.GetWeaponCount(), 0);
}

// The aim profile the AI hands the actor is what its bodies aim with once given the actor; an actor without one
// leaves a body's profile as it was.
TEST_F(ActorWeapons, BodiesGivenTheActorAimWithItsProfile)
{
    Counted<AIAimProfile> profile(new AIAimProfile());
    Counted<AIAimProfile> earlier(new AIAimProfile());
    ThirdPersonHumanoidActor* soldier = MakeHumanoid();
    ThirdPersonHumanoidActor* plain = MakeHumanoid();
    soldier->SetAIAimProfile(profile.Get());
    EXPECT_EQ(soldier->GetAIAimProfile(), profile.Get());

    SendCreateCallback callback(mLevel.Get());
    for (const char* bodyClass : {"AIBodyHumanoidZor", "AIBodyEmplacedGun", "AIBodyPeekArea"})
    {
        SCOPED_TRACE(bodyClass);
        Counted<AIBodyZor> body(RttiCast<AIBodyZor>(ClassRegistry::CreateObjectByName(String(bodyClass), callback)));
        ASSERT_NE(body, nullptr);
        AIWeaponFacetZor* weapons = body->GetGameWeapons();
        ASSERT_NE(weapons, nullptr);
        weapons->SetAimProfile(earlier.Get());
        body->SetActor(plain);
        EXPECT_EQ(weapons->GetAimState().mProfile, earlier.Get());
        body->SetActor(soldier);
        EXPECT_EQ(weapons->GetAimState().mProfile, profile.Get());
        EXPECT_EQ(body->GetActor(), soldier);
        body->SetActor(nullptr);
        EXPECT_EQ(weapons->GetAimState().mProfile, profile.Get());
    }

    // The humanoid's own body, made on demand, is given it likewise.
    auto* own = RttiCast<AIBodyZor>(soldier->GetAIBody());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetGameWeapons()->GetAimState().mProfile, profile.Get());
}

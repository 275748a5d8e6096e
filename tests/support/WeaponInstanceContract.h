#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistry.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// What every carried weapon promises the actor's weapon list, as one typed test suite that each test program
// instantiates for the weapons it has (INSTANTIATE_TYPED_TEST_SUITE_P(Name, WeaponInstanceContract, Kits,
// WeaponContractKitNames)): the real ActorWeaponInstance of weapons/ and the entity tests' stand-in. A weapon is made
// by the class name the list uses ("ActorWeaponInstance"); set up from a resource for a holder it names itself after
// the resource, builds one fire mode per fire mode of the resource in order (the first the primary, whose type is the
// weapon's), starts every reload timer at -1, and keeps what the holder sets. A set-up again replaces the fire modes;
// a weapon without fire modes has type 0; attaching without a skeleton or a model fails.
//
// A kit is a test fixture that provides a current object database (GetDatabase), a holder (MakeHolder: an actor
// without a playable character) and a weapon resource of a name whose fire modes have the given types and share
// nothing (MakeResource), and names itself (kName). The suite's tests are defined here, so only one source of a
// program may include this header.

template <typename Kit>
class WeaponInstanceContract : public Kit
{
protected:
    Counted<WeaponInstanceService> MakeWeapon()
    {
        ClassDescriptor* weaponClass = ClassRegistry::FindClass(String("ActorWeaponInstance"));
        EXPECT_NE(weaponClass, nullptr);
        if (weaponClass == nullptr)
        {
            return Counted<WeaponInstanceService>();
        }
        AddToDatabaseInitCallback callback(this->GetDatabase());
        return Counted<WeaponInstanceService>(
            RttiCast<WeaponInstanceService>(ClassRegistry::CreateObject(weaponClass, callback)));
    }

    static std::vector<int32_t> TypesOf(WeaponInstanceService& weapon)
    {
        std::vector<int32_t> types;
        for (int i = 0; i < weapon.GetFireModeCount(); ++i)
        {
            types.push_back(weapon.GetFireMode(i)->GetType());
        }
        return types;
    }
};

TYPED_TEST_SUITE_P(WeaponInstanceContract);

TYPED_TEST_P(WeaponInstanceContract, SetUpFromAResourceTheWeaponTakesItsNameAndItsFireModesInOrder)
{
    CoreObject* resource = this->MakeResource("Carbine", {6, 7, 4});
    Counted<WeaponInstanceService> weapon = this->MakeWeapon();
    ASSERT_NE(weapon, nullptr);
    weapon->Setup(resource, this->MakeHolder(), this->GetDatabase());
    EXPECT_EQ(weapon->GetResource(), resource);
    EXPECT_EQ(weapon->GetResourceName(), "Carbine");
    EXPECT_EQ(weapon->GetName(), "Carbine");
    EXPECT_EQ(this->TypesOf(*weapon), (std::vector<int32_t>{6, 7, 4}));
    EXPECT_EQ(weapon->GetWeaponType(), 6);
    for (int i = 0; i < weapon->GetFireModeCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(weapon->FindFireMode(i), weapon->GetFireMode(i));
        EXPECT_EQ(weapon->GetReloadTimer(i), -1.0f);
    }
    EXPECT_EQ(weapon->FindFireMode(3), nullptr);
    EXPECT_EQ(weapon->FindFireMode(-1), nullptr);
}

TYPED_TEST_P(WeaponInstanceContract, AWeaponWithoutFireModesHasTypeZero)
{
    CoreObject* resource = this->MakeResource("Bare hands", {});
    Counted<WeaponInstanceService> weapon = this->MakeWeapon();
    ASSERT_NE(weapon, nullptr);
    weapon->Setup(resource, this->MakeHolder(), this->GetDatabase());
    EXPECT_EQ(weapon->GetFireModeCount(), 0);
    EXPECT_EQ(weapon->GetWeaponType(), 0);
    EXPECT_EQ(weapon->FindFireMode(0), nullptr);
}

TYPED_TEST_P(WeaponInstanceContract, SettingUpAgainReplacesTheFireModes)
{
    Counted<WeaponInstanceService> weapon = this->MakeWeapon();
    ASSERT_NE(weapon, nullptr);
    weapon->Setup(this->MakeResource("Carbine", {6, 7}), this->MakeHolder(), this->GetDatabase());
    weapon->Setup(this->MakeResource("Pistol", {4}), this->MakeHolder(), this->GetDatabase());
    EXPECT_EQ(weapon->GetResourceName(), "Pistol");
    EXPECT_EQ(this->TypesOf(*weapon), (std::vector<int32_t>{4}));
}

TYPED_TEST_P(WeaponInstanceContract, ReloadTimersKeepWhatTheHolderSetsAndAttachingNeedsAModel)
{
    Counted<WeaponInstanceService> weapon = this->MakeWeapon();
    ASSERT_NE(weapon, nullptr);
    weapon->Setup(this->MakeResource("Carbine", {6, 7}), this->MakeHolder(), this->GetDatabase());
    weapon->SetReloadTimer(1, 2.5f);
    EXPECT_EQ(weapon->GetReloadTimer(1), 2.5f);
    EXPECT_EQ(weapon->GetReloadTimer(0), -1.0f);
    EXPECT_FALSE(weapon->AttachToModel(nullptr, nullptr));
}

REGISTER_TYPED_TEST_SUITE_P(WeaponInstanceContract, SetUpFromAResourceTheWeaponTakesItsNameAndItsFireModesInOrder,
                            AWeaponWithoutFireModesHasTypeZero, SettingUpAgainReplacesTheFireModes,
                            ReloadTimersKeepWhatTheHolderSetsAndAttachingNeedsAModel);

struct WeaponContractKitNames
{
    template <typename Kit>
    static std::string GetName(int)
    {
        return Kit::kName;
    }
};

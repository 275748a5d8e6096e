// The real carried weapon through the contract every carried weapon keeps (the entity tests run their stand-in
// through it).

#include "tests/support/WeaponInstanceContract.h"
#include "core/object/CountedLists.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "tests/weapons/WeaponTestWorld.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponInstance.h"
#include "weapons/WeaponResource.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace
{

// The type the contract suite is instantiated with. It builds real holders and weapon resources in
// the test world's database, where the contract would otherwise have no way to know which classes
// to create.
class ActorWeaponKit : public WeaponTestWorld
{
public:
    static constexpr const char* kName = "ActorWeaponInstance";

protected:
    // The weapons and fire modes go before the holders they point to.
    ~ActorWeaponKit() override { mDatabase->RemoveAllObjects(); }

    ObjectDatabase* GetDatabase() { return mDatabase; }
    Entity* MakeHolder()
    {
        SendCreateCallback callback(mDatabase);
        Counted<ThirdPersonHumanoidActor> holder(RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, callback)));
        // Only the actor bit is set and no character bit, so a weapon for this holder takes its
        // modes from mFunctions, the one list MakeResource fills.
        holder->SetFlags(kEntityActor);
        mHolders.Add(holder);
        return holder.Get();
    }
    CoreObject* MakeResource(const char* name, std::initializer_list<int32_t> types)
    {
        WeaponResource* resource = Make<WeaponResource>(name);
        int index = 0;
        for (int32_t type : types)
        {
            // The running index keeps the names distinct: two types for "Rifle" give "Rifle 0" and
            // "Rifle 1".
            WeaponFunctionResource* mode =
                Make<WeaponFunctionResource>((std::string(name) + " " + std::to_string(index++)).c_str());
            mode->mWeaponType = type;
            AddCounted(resource->mFunctions, mode);
        }
        return resource;
    }

    // Keeps the holders alive behind the raw pointers MakeHolder returns. Members are destroyed
    // after the destructor's body, so the database is emptied first.
    Array<Counted<ThirdPersonHumanoidActor>> mHolders;
};

using ActorWeaponKits = testing::Types<ActorWeaponKit>;

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Weapons, WeaponInstanceContract, ActorWeaponKits, WeaponContractKitNames);

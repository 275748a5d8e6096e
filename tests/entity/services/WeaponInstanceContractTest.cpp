// The entity tests' stand-in weapon through the contract every carried weapon keeps (the real one runs it in the
// weapons tests).

#include "tests/support/WeaponInstanceContract.h"
#include "tests/entity/ActorTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace
{

class StandInWeaponKit : public ActorWorld
{
public:
    static constexpr const char* kName = "StandIn";

protected:
    ObjectDatabase* GetDatabase() { return mDatabase; }
    Entity* MakeHolder() { return MakeActor("Holder"); }
    CoreObject* MakeResource(const char* name, std::initializer_list<int32_t> types)
    {
        std::vector<actor_test::FireModeSpec> modes;
        for (int32_t type : types)
        {
            actor_test::FireModeSpec spec;
            spec.mType = type;
            modes.push_back(spec);
        }
        return MakeWeaponResource(name, modes);
    }
};

using StandInKits = testing::Types<StandInWeaponKit>;

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(StandIn, WeaponInstanceContract, StandInKits, WeaponContractKitNames);

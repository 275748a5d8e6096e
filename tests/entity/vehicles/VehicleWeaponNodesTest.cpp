/*
 * Checks that UpdateWeaponAim points both fire modes of a mounted weapon along the actor's yaw
 * plus its aim and leaves their position as it was. One test body runs for VehicleBase and then
 * for TurretActor: the fixture creates the actor from its class descriptor, and from there on the
 * test handles it as a plain Actor. The weapon has to be added and selected, and the aim set,
 * before the update.
 */
#include "entity/vehicles/VehicleWeaponNodes.h"
#include "base/math/Quaternion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/FloatRange.h"
#include "core/object/MsgBase.h"
#include "entity/vehicles/TurretActor.h"
#include "entity/vehicles/VehicleBase.h"
#include "tests/entity/HumanoidTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

class VehicleWeaponNodesTest : public HumanoidWorld
{
protected:
    // Takes the class as a descriptor so that one test body can serve both. The callback puts the
    // actor in the database, and MsgInit is sent before a test uses it.
    Actor* Make(ClassDescriptor* descriptor)
    {
        AddToDatabaseCallback callback(mDatabase);
        auto* actor = RttiCast<Actor>(ClassRegistry::CreateObject(descriptor, callback));
        EXPECT_NE(actor, nullptr);
        MsgInit init(nullptr, mDatabase);
        actor->SendMessage(init);
        return actor;
    }
};

// Both kinds of mounted gun go through the actor's weapon aim, so a vehicle's guns follow its turret as a turret's do.
TEST_F(VehicleWeaponNodesTest, TheWeaponAimOfVehiclesAndTurretsTurnsEveryFireModeAlongTheHeadingPlusTheAim)
{
    MakeWeaponResource("MountedGun", {actor_test::FireModeSpec(), actor_test::FireModeSpec()});
    for (ClassDescriptor* descriptor : {&VehicleBase::StaticClassDescriptor, &TurretActor::StaticClassDescriptor})
    {
        SCOPED_TRACE(descriptor->GetName().GetText());
        Actor* actor = Make(descriptor);
        ASSERT_NE(actor, nullptr);
        actor->SetAimHeadingRangeDegrees(FloatRange(-180.0f, 180.0f));
        Quaternion turn;
        turn.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.5f);
        (void)actor->Teleport(Vector3::Zero, turn, true);
        ASSERT_TRUE(actor->AddWeapon(String("MountedGun"), 10, 0));
        actor->SelectWeapon(0);
        auto* weapon = RttiCast<actor_test::ActorWeaponInstance>(actor->GetWeapon(0));
        ASSERT_NE(weapon, nullptr);
        for (int i = 0; i < 2; ++i)
        {
            // A position other than zero, so the last check below can tell a turned transform from
            // one built anew.
            weapon->Mode(i)->mFireTransform.SetRow3(3, Vector3(0.0f, 1.0f, 2.0f));
        }
        actor->SetAim(0.25f, 0.1f);
        actor->UpdateWeaponAim();
        const float yaw = actor->GetYaw() + 0.25f;
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(i);
            const Matrix4x4& fire = weapon->Mode(i)->mFireTransform;
            // The second row is the gun's forward axis: a yaw of 0.75 with a pitch of 0.1 gives
            // about (-0.678, 0.728, 0.100).
            EXPECT_NEAR(fire(1, 0), -std::sin(yaw) * std::cos(0.1f), 1e-6f);
            EXPECT_NEAR(fire(1, 1), std::cos(yaw) * std::cos(0.1f), 1e-6f);
            EXPECT_NEAR(fire(1, 2), std::sin(0.1f), 1e-6f);
            EXPECT_EQ(fire.GetRow3(3), Vector3(0.0f, 1.0f, 2.0f));
        }
    }
}

} // namespace

/*
 * Points the guns of mounted weapons along their actor's aim: AimVehicleWeaponNodes reads the
 * angles once and gives each fire mode a matrix built by MakeVehicleFireTransform.
 */
#include "entity/vehicles/VehicleWeaponNodes.h"

#include "entity/actor/Actor.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"

#include <cmath>

namespace
{

// The cross product written out as the mount code computes it, component by component.
Vector3 CrossRows(const Vector3& a, const Vector3& b)
{
    // The operand order sets the sign: swapping a and b would flip the side and above rows.
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace

Matrix4x4 MakeVehicleFireTransform(float yaw, float pitch, const Vector3& translation)
{
    const float cosPitch = std::cos(pitch);
    const Vector3 forward(-std::sin(yaw) * cosPitch, std::cos(yaw) * cosPitch, std::sin(pitch));
    const Vector3 up(0.0f, 0.0f, 1.0f);
    const Vector3 side = CrossRows(forward, up);
    // At yaw 0 and pitch 60 degrees forward is (0, 0.5, 0.866), side (0.5, 0, 0) and above (0,
    // -0.433, 0.25), so both shrink to half length.
    const Vector3 above = CrossRows(side, forward);
    Matrix4x4 transform = Matrix4x4::Identity;
    transform.SetRow3(0, side);
    transform.SetRow3(1, forward);
    transform.SetRow3(2, above);
    transform.SetRow3(3, translation);
    return transform;
}

void AimVehicleWeaponNodes(Actor& actor)
{
    WeaponInstanceService* weapon = actor.GetCurrentWeapon();
    if (weapon == nullptr)
    {
        return;
    }
    const float yaw = actor.GetYaw() + actor.GetAimHeading();
    const float pitch = actor.GetAimPitch();
    const int count = weapon->GetFireModeCount();
    for (int i = 0; i < count; ++i)
    {
        WeaponFunctionService* mode = weapon->GetFireMode(i);
        if (mode == nullptr)
        {
            continue;
        }
        // Only the translation survives from the old transform, so repeated calls do not
        // accumulate rotation.
        mode->SetFireTransform(MakeVehicleFireTransform(yaw, pitch, mode->GetFireTransform().GetTranslation()));
    }
}

#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

class Actor;

// The weapon nodes of the actors that carry their gun on a mount rather than in hand (vehicles, turrets): after the
// actor has placed its current weapon for its aim (Actor::UpdateWeaponAim), every fire mode of that weapon has the
// rotation of its fire transform replaced by rows that look along the body's heading plus the aim heading and up by
// the aim pitch; the transform keeps its translation. The vehicle base and the turret call it from their weapon aim.
// Main thread only.

// The fire transform's rows for the yaw and pitch (radians) at the translation: row 0 the side s = f x u, row 1 the
// forward f = (-sin yaw cos pitch, cos yaw cos pitch, sin pitch), row 2 a = s x f, row 3 the translation, with
// u = (0, 0, 1). Neither s nor a is normalised: with u vertical, s = (f.y, -f.x, 0) shortens as the pitch grows, and
// the shot code reads only the forward row's direction.
Matrix4x4 MakeVehicleFireTransform(float yaw, float pitch, const Vector3& translation);

// Turns the fire modes of the actor's current weapon along its aim; nothing without a current weapon.
void AimVehicleWeaponNodes(Actor& actor);

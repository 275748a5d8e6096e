/*
 * Converts between a rotation and the axes of the use box; the orientation is stored only as those
 * axes, so a rotation set here is rebuilt from them when read.
 */
#include "entity/humanoid/UsePlacement.h"

Quaternion UsePlacement::GetRotation() const
{
    Quaternion rotation;
    rotation.FromMatrix4x3(mUseBox.GetMatrix());
    return rotation;
}

void UsePlacement::SetPlace(const Vector3& position, const Quaternion& rotation, const Vector3& halfExtents)
{
    Quaternion::Rotate(mUseBox.mAxes[0], rotation, Vector3::UnitX);
    Quaternion::Rotate(mUseBox.mAxes[1], rotation, Vector3::UnitY);
    Quaternion::Rotate(mUseBox.mAxes[2], rotation, Vector3::UnitZ);
    mUseBox.mCentre = position;
    mUseBox.mHalfExtents = halfExtents;
}

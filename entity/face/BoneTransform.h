#pragma once

#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

// One face bone's local transform, or its offset from the neutral face: a rotation, then a translation. The face's
// expression sets, lip-sync animations and the face controller pass lists of these, one entry per face bone in the
// controller's bone order. Default construction leaves the rotation and translation as their types leave them.
struct BoneTransform
{
    Quaternion mRotation;
    Vector3 mTranslation;
};

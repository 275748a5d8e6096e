/*
 * Turns an area's local box into the oriented world box and conditions that a user is tested
 * against.
 */
#include "level/use/ScaledUseBox.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "entity/core/Entity.h"
#include "entity/humanoid/UsePlacement.h"

namespace
{

constexpr float kUseBoxScale = 1.1f;

} // namespace

void FillScaledUsePlacement(Entity& area, const Box& box, int32_t kind, int32_t stanceMask, UsePlacement& placement)
{
    const Matrix4x4 world = area.GetWorldTransform();
    const Vector3 centre = (box.mMin + box.mMax) * 0.5f;
    for (int row = 0; row < 3; ++row)
    {
        placement.mUseBox.mAxes[row] = world.GetRow3(row);
    }
    // The local centre is carried along the area's own axes, so an off-centre box turns with the
    // area.
    placement.mUseBox.mCentre = world.GetTranslation() + placement.mUseBox.mAxes[0] * centre.x +
                                placement.mUseBox.mAxes[1] * centre.y + placement.mUseBox.mAxes[2] * centre.z;
    // Half the size times 1.1: a box of 0.8 x 0.7 x 2 gives half extents of 0.44, 0.385 and 1.1.
    placement.mUseBox.mHalfExtents = (box.mMax - box.mMin) * (0.5f * kUseBoxScale);
    placement.mPrompt = kind;
    placement.mRequiredHeading = area.GetYaw();
    placement.mHeadingTolerance = UsePlacement::kAnyHeading;
    placement.mUseCode = stanceMask;
}

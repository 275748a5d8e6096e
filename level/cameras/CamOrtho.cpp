/*
 * Builds an orthographic frustum from the node's world position and a fixed table of directions,
 * so the node's rotation has no effect on the view.
 */
#include "level/cameras/CamOrtho.h"

#include "base/math/Matrix.h"

namespace
{

struct ViewAxes
{
    Vector3 mForward;
    Vector3 mUp;
};
// Indexed by mViewAxis; the bounds test in GetViewFrustum has to match the number of rows.
const ViewAxes kViewAxes[] = {
    {Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)},
    {Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)},
    {Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 1.0f, 0.0f)},
};

} // namespace

DROVMARK_DEFINE_CLASS(CamOrtho, Camera)
{
    DROVMARK_ATTRIBUTE_DEFAULT("Frustum.Perspective", false);
}

CamOrtho::CamOrtho()
{
    // Camera starts this member at true, so it is set here to agree with the attribute's default.
    mPerspective = false;
}

CamOrtho::~CamOrtho() = default;

ViewFrustum CamOrtho::GetViewFrustum()
{
    // An index outside the three takes the first.
    const ViewAxes& axes = kViewAxes[mViewAxis >= 0 && mViewAxis < 3 ? mViewAxis : 0];
    ViewFrustum frustum;
    frustum.Set(GetWorldTransform().GetRow3(3), axes.mForward, axes.mUp, ViewOrthographic, mNearPlane, mFarPlane,
                mFieldOfView, mAspect);
    frustum.Zoom(mZoom);
    return frustum;
}

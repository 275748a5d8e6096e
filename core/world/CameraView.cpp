#include "core/world/CameraView.h"

#include "base/math/ViewFrustum.h"

#include <cmath>

void CameraView::Set(CameraView& view, const ViewFrustum& frustum)
{
    view.mPosition = frustum.mPosition;
    view.mForward = frustum.mForward;
    view.mUp = frustum.mUp;
    view.mSide = Vector3::Cross(frustum.mForward, frustum.mUp);
    view.mNear = frustum.mNear;
    view.mFar = frustum.mFar;
    view.mLeft = frustum.mLeft;
    view.mRight = frustum.mRight;
    view.mTop = frustum.mTop;
    view.mBottom = frustum.mBottom;

    frustum.GetViewMatrix(view.mView, ViewOrientation | ViewPosition);
    // The rigid inverse: the 3 x 3 part transposed, the translation t replaced by -(t . row0, t . row1, t . row2)
    // with the rows of the view taken before transposing.
    const Matrix4x3& m = view.mView;
    Vector3 r0 = m.GetRow(0);
    Vector3 r1 = m.GetRow(1);
    Vector3 r2 = m.GetRow(2);
    Vector3 t = m.GetTranslation();
    view.mInverseView = Matrix4x3(r0.x, r1.x, r2.x, r0.y, r1.y, r2.y, r0.z, r1.z, r2.z, -Vector3::Dot(t, r0),
                                  -Vector3::Dot(t, r1), -Vector3::Dot(t, r2));

    frustum.GetMatrix(view.mProjection, ViewProjection);
    frustum.GetMatrix(view.mInverseProjection, ViewProjection | ViewInverse);

    Matrix4x4 wide;
    wide.FromMatrix4x3(view.mView);
    view.mViewProjection = Matrix4x4::Multiply(wide, view.mProjection);
    wide.FromMatrix4x3(view.mInverseView);
    view.mInverseViewProjection = Matrix4x4::Multiply(view.mInverseProjection, wide);

    // A frustum that gives no volume leaves the volume as the build leaves it.
    ConvexVolume::Build(view.mVolume, frustum);
}

void CameraView::GetFieldOfView(const CameraView& view, float& fov, float& aspect)
{
    aspect = (view.mRight - view.mLeft) / (view.mTop - view.mBottom);
    fov = std::fabs(std::atan2(view.mTop, view.mNear)) + std::fabs(std::atan2(view.mBottom, view.mNear));
}

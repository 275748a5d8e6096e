/*
 * Works out the matrices, bounding box and bounding planes of a view volume described by an eye,
 * two directions, a near rectangle and two distances. Set fills the rectangle and Zoom resizes it;
 * the methods that read the volume compute afresh from the fields at each call, so a change needs
 * no refresh step. GetBounds and ConvexVolume::Build both start from GetCorners and then treat the
 * two modes apart, because a perspective volume widens away from the eye while an orthographic one
 * keeps its cross-section.
 */
#include "base/math/ViewFrustum.h"

#include "base/math/Box.h"
#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"
#include "base/math/Plane.h"

#include <cmath>

namespace
{

// One unit in the last place above the float nearest pi / 180.
constexpr float kDegreesToRadians = 0.017453294f;

// Left and right are measured along side, top and bottom along up. Build relies on this naming for
// the order in which it passes corners to the plane functions.
struct FrustumCorners
{
    Vector3 nearLeftTop;
    Vector3 nearRightTop;
    Vector3 nearRightBottom;
    Vector3 nearLeftBottom;
    // The near rectangle moved to the far distance: in perspective these lie on the far plane but are not the
    // frustum's far corners.
    Vector3 farLeftTop;
    Vector3 farRightTop;
    Vector3 farRightBottom;
    Vector3 farLeftBottom;
};

// The rectangle's extents are not scaled with distance. For Default, side is (1, 0, 0), so
// nearRightTop is about (1.33, 1, 1) and farRightTop about (1.33, 8192, 1).
FrustumCorners GetCorners(const ViewFrustum& f)
{
    Vector3 side = Vector3::Cross(f.mForward, f.mUp);
    Vector3 nc = f.mPosition + f.mForward * f.mNear;
    Vector3 fc = f.mPosition + f.mForward * f.mFar;
    FrustumCorners c;
    c.nearLeftTop = nc + side * f.mLeft + f.mUp * f.mTop;
    c.nearRightTop = nc + side * f.mRight + f.mUp * f.mTop;
    c.nearRightBottom = nc + side * f.mRight + f.mUp * f.mBottom;
    c.nearLeftBottom = nc + side * f.mLeft + f.mUp * f.mBottom;
    c.farLeftTop = fc + side * f.mLeft + f.mUp * f.mTop;
    c.farRightTop = fc + side * f.mRight + f.mUp * f.mTop;
    c.farRightBottom = fc + side * f.mRight + f.mUp * f.mBottom;
    c.farLeftBottom = fc + side * f.mLeft + f.mUp * f.mBottom;
    return c;
}

// The inverse of a rotation and translation: the 3 x 3 part transposed, the translation t replaced by
// -(t . row0, t . row1, t . row2) with the rows taken before transposing.
Matrix4x3 RigidInverse(const Matrix4x3& m)
{
    Vector3 r0 = m.GetRow(0);
    Vector3 r1 = m.GetRow(1);
    Vector3 r2 = m.GetRow(2);
    Vector3 t = m.GetTranslation();
    // Transposing inverts the 3 x 3 part only while its rows are unit length and perpendicular; a
    // scale in m would not be undone.
    return Matrix4x3(r0.x, r1.x, r2.x, r0.y, r1.y, r2.y, r0.z, r1.z, r2.z, -Vector3::Dot(t, r0), -Vector3::Dot(t, r1),
                     -Vector3::Dot(t, r2));
}

// The last column is written as 0, 0, 0, 1 whatever m holds, so this suits a view matrix but not
// one that already includes a projection.
Matrix4x4 RigidInverse(const Matrix4x4& m)
{
    Vector3 r0 = m.GetRow3(0);
    Vector3 r1 = m.GetRow3(1);
    Vector3 r2 = m.GetRow3(2);
    Vector3 t = m.GetTranslation();
    return Matrix4x4(r0.x, r1.x, r2.x, 0.0f, r0.y, r1.y, r2.y, 0.0f, r0.z, r1.z, r2.z, 0.0f, -Vector3::Dot(t, r0),
                     -Vector3::Dot(t, r1), -Vector3::Dot(t, r2), 1.0f);
}

void Extend(Box& box, const Vector3& p)
{
    for (int i = 0; i < 3; ++i)
    {
        // Both limits are tested for each axis, without an else, so the result is right even when
        // one point has to move both.
        if (p[i] < box.mMin[i])
        {
            box.mMin[i] = p[i];
        }
        if (box.mMax[i] < p[i])
        {
            box.mMax[i] = p[i];
        }
    }
}

ViewFrustum MakeDefault()
{
    ViewFrustum f;
    f.Set(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), ViewPerspective, 1.0f,
          8192.0f, 90.0f, 1.3333334f);
    return f;
}

} // namespace

// Computed during static initialisation, so a static initialiser in another source file may run
// before it and must not rely on its values.
const ViewFrustum ViewFrustum::Default = MakeDefault();

void ViewFrustum::Set(const Vector3& position, const Vector3& forward, const Vector3& up, int mode, float nearDistance,
                      float farDistance, float fovDegrees, float aspect)
{
    mMode = mode;
    mPosition = position;
    mForward = forward;
    mUp = up;
    mNear = nearDistance;
    mFar = farDistance;
    // Half the angle gives the half height at the near distance: 90 degrees and near 1 give tan(45
    // degrees) = 1. The other three sides follow from this one, so the rectangle starts centred on
    // the forward axis.
    mTop = mode == ViewOrthographic ? 1.0f : nearDistance * std::tan(fovDegrees * 0.5f * kDegreesToRadians);
    mRight = mTop * aspect;
    mLeft = -mRight;
    mBottom = -mTop;
}

void ViewFrustum::Zoom(float factor)
{
    float width = mRight - mLeft;
    float height = mTop - mBottom;
    // Half of the lost width comes off each side, which keeps the centre in place even for an
    // off-centre rectangle. A width of 4 with factor 2 gives (4 - 2) * 0.5 = 1 per side and leaves
    // 2; a factor below 1 enlarges instead. The factor must not be 0.
    float dw = (width - width / factor) * 0.5f;
    float dh = (height - height / factor) * 0.5f;
    mRight -= dw;
    mLeft += dw;
    mTop -= dh;
    mBottom += dh;
}

void ViewFrustum::GetFieldOfView(float& fov, float& aspect) const
{
    aspect = (mRight - mLeft) / (mTop - mBottom);
    // The angles above and below the forward axis are taken separately and added, so the rectangle
    // need not be centred as long as the axis passes between its top and bottom. With top 1,
    // bottom -1 and near 1 each is pi / 4, together pi / 2.
    fov = std::fabs(std::atan2(mTop, mNear)) + std::fabs(std::atan2(mBottom, mNear));
}

void ViewFrustum::GetViewMatrix(Matrix4x3& out, uint32_t flags) const
{
    if (flags & ViewOrientation)
    {
        // Without ViewPosition the eye is put at the origin, which leaves a pure rotation.
        out.SetLookAt((flags & ViewPosition) ? mPosition : Vector3(0.0f, 0.0f, 0.0f), mForward, mUp);
    }
    else if (flags & ViewPosition)
    {
        out.SetTranslation(-mPosition);
    }
    else
    {
        out = Matrix4x3::Identity;
    }
    if (flags & ViewInverse)
    {
        // Each branch above yields a rotation, a translation or both, which is what RigidInverse
        // requires.
        out = RigidInverse(out);
    }
}

void ViewFrustum::GetMatrix(Matrix4x4& out, uint32_t flags) const
{
    Matrix4x4 view;
    if (flags & ViewOrientation)
    {
        view.SetLookAt((flags & ViewPosition) ? mPosition : Vector3(0.0f, 0.0f, 0.0f), mForward, mUp);
    }
    else if (flags & ViewPosition)
    {
        view.SetTranslation(-mPosition);
    }
    else
    {
        view = Matrix4x4::Identity;
    }
    if (flags & ViewInverse)
    {
        // This has to happen before any projection is multiplied in, since RigidInverse cannot
        // undo a projection.
        view = RigidInverse(view);
    }
    if (!(flags & ViewProjection))
    {
        out = view;
        return;
    }
    // The inverse undoes the forward form: inverse projection first, inverted view second.
    Matrix4x4 projection;
    if (flags & ViewInverse)
    {
        if (mMode == ViewPerspective)
        {
            projection.SetPerspectiveInverse(mLeft, mRight, mBottom, mTop, mNear, mFar);
        }
        else
        {
            projection.SetOrthographicInverse(mLeft, mRight, mBottom, mTop, mNear, mFar);
        }
        out = Matrix4x4::Multiply(projection, view);
    }
    else
    {
        if (mMode == ViewPerspective)
        {
            projection.SetPerspective(mLeft, mRight, mBottom, mTop, mNear, mFar);
        }
        else
        {
            projection.SetOrthographic(mLeft, mRight, mBottom, mTop, mNear, mFar);
        }
        // The view comes first because points are row vectors here, with the translation in the
        // last row.
        out = Matrix4x4::Multiply(view, projection);
    }
}

void ViewFrustum::GetBounds(Box& out) const
{
    FrustumCorners c = GetCorners(*this);
    const Vector3 nearCorners[4] = {c.nearLeftTop, c.nearRightTop, c.nearRightBottom, c.nearLeftBottom};
    Vector3 farCorners[4];
    if (mMode == ViewOrthographic)
    {
        farCorners[0] = c.farLeftTop;
        farCorners[1] = c.farRightTop;
        farCorners[2] = c.farRightBottom;
        farCorners[3] = c.farLeftBottom;
    }
    else
    {
        // Similar triangles: the cross-section grows in proportion to the distance from the eye,
        // so mNear must not be 0 in perspective mode. For Default the scale is 8192, which carries
        // the near corner (1.33, 1, 1) to about (10923, 8192, 8192).
        float scale = mFar / mNear;
        for (int i = 0; i < 4; ++i)
        {
            farCorners[i] = mPosition + (nearCorners[i] - mPosition) * scale;
        }
    }
    // The box starts as a single real corner rather than at the origin, which might lie outside
    // the volume and would then stretch it. The loop below can therefore begin at corner 1.
    out = Box(c.nearLeftTop, c.nearLeftTop);
    for (int i = 1; i < 4; ++i)
    {
        Extend(out, nearCorners[i]);
    }
    for (const Vector3& p : farCorners)
    {
        Extend(out, p);
    }
}

bool ConvexVolume::Build(ConvexVolume& volume, const ViewFrustum& frustum)
{
    FrustumCorners c = GetCorners(frustum);
    bool sidesMade;
    if (frustum.mMode == ViewOrthographic)
    {
        volume.mPlanes.Resize(6);
        volume.mOrigin = frustum.mPosition;
        volume.mUseNearPlane = 0;
        volume.mUseFarPlane = 0;
        // A rectangle too small for a plane leaves the slot with its unnormalised normal and distance 0.
        for (int i = 2; i < 6; ++i)
        {
            volume.mPlanes[i] = Vector4();
        }
        // Slots 2 to 5 take the left, right, bottom and top sides in that order. The order of the
        // three points decides which way a normal faces, so swapping two of them would turn the
        // plane round.
        PlaneFromPoints(volume.mPlanes[2], c.farLeftTop, c.nearLeftTop, c.nearLeftBottom);
        PlaneFromPoints(volume.mPlanes[3], c.nearRightTop, c.farRightTop, c.farRightBottom);
        PlaneFromPoints(volume.mPlanes[4], c.nearLeftBottom, c.nearRightBottom, c.farRightBottom);
        PlaneFromPoints(volume.mPlanes[5], c.nearLeftTop, c.farLeftTop, c.farRightTop);
        sidesMade = true;
    }
    else
    {
        const Vector3 rectangle[4] = {c.nearLeftTop, c.nearRightTop, c.nearRightBottom, c.nearLeftBottom};
        // In perspective the four sides run from the eye through the edges of the near rectangle.
        // This step can fail, and then neither the near nor the far plane is set and Build returns
        // false.
        sidesMade = volume.BuildFromPolygon(frustum.mPosition, rectangle, 4, 0);
    }

    Vector3 normal = Vector3::Cross(c.nearRightTop - c.nearLeftTop, c.nearRightBottom - c.nearLeftTop);
    normal.Normalise();
    // The plane is stored so that dot(normal, p) + distance is 0 on it. For Default the normal is
    // (0, 1, 0) and the distance -1, so a point at y = 5 gives 4: positive values lie beyond the
    // near plane, along forward.
    Vector4 nearPlane(normal, -Vector3::Dot(normal, c.nearLeftTop));
    bool nearStored = false;
    if (sidesMade)
    {
        volume.SetNearPlane(nearPlane);
        nearStored = true;
    }

    Vector4 farPlane;
    // Three points fix a plane, so the unscaled far rectangle serves in perspective too. Its
    // corners run round in the opposite sense to those behind the near normal, as the two planes
    // bound the volume from opposite ends.
    PlaneFromPoints(farPlane, c.farLeftTop, c.farRightBottom, c.farRightTop);
    bool farStored = false;
    if (nearStored)
    {
        volume.SetFarPlane(farPlane);
        farStored = true;
    }
    // Cleared on failure as well as on success.
    volume.mCornerTests.Clear(false);
    return farStored;
}

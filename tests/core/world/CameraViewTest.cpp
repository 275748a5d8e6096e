/*
 * Checks that CameraView::Set turns a ViewFrustum into axes, extents, matrices and a convex volume
 * that agree with each other. One helper builds the frustums, Set copies them into a view, and the
 * results are compared with what the frustum itself reports: exactly where both sides run the same
 * arithmetic, within a tolerance where products and inverses round. The tests go from copied
 * fields to matrices that cancel, then to the order of the products, and last to a view that is
 * set twice.
 */
#include "core/world/CameraView.h"

#include "base/math/ViewFrustum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectIdentity(const Matrix4x4& m, float tolerance)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(m(r, c), r == c ? 1.0f : 0.0f, tolerance) << r << "," << c;
        }
    }
}

// Compares without a tolerance, so it suits matrices that come from the same arithmetic; a matrix
// reached by another route would differ by rounding.
void ExpectSameMatrix(const Matrix4x4& a, const Matrix4x4& b)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(a[i], b[i]) << i;
    }
}

ViewFrustum Frustum(const Vector3& position, const Vector3& forward, const Vector3& up, int mode, float fov,
                    float aspect)
{
    ViewFrustum f;
    // The depth values 1 and 100 are fixed for all tests, so a point 50 units ahead lies between
    // them.
    f.Set(position, forward, up, mode, 1, 100, fov, aspect);
    return f;
}

} // namespace

TEST(CameraViewTest, SetCopiesTheFrustum)
{
    ViewFrustum f = Frustum(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), ViewPerspective, 90, 4.0f / 3.0f);
    CameraView view;
    // A new view has no planes, so the match with a separately built volume below has to come from
    // Set.
    EXPECT_TRUE(view.mVolume.mPlanes.IsEmpty());
    CameraView::Set(view, f);
    // The side axis is forward cross up: (0,1,0) x (0,0,1) = (1,0,0).
    EXPECT_EQ(view.mSide, Vector3(1, 0, 0));
    EXPECT_EQ(view.mPosition, f.mPosition);
    EXPECT_EQ(view.mForward, f.mForward);
    EXPECT_EQ(view.mUp, f.mUp);
    EXPECT_EQ(view.mNear, f.mNear);
    EXPECT_EQ(view.mFar, f.mFar);
    EXPECT_EQ(view.mLeft, f.mLeft);
    EXPECT_EQ(view.mRight, f.mRight);
    EXPECT_EQ(view.mTop, f.mTop);
    EXPECT_EQ(view.mBottom, f.mBottom);

    ConvexVolume volume;
    // A failed build stops the test here, as there would be no volume to compare with.
    ASSERT_TRUE(ConvexVolume::Build(volume, f));
    EXPECT_TRUE(view.mVolume == volume);

    Matrix4x4 m;
    f.GetMatrix(m, ViewProjection);
    ExpectSameMatrix(view.mProjection, m);
    f.GetMatrix(m, ViewProjection | ViewInverse);
    ExpectSameMatrix(view.mInverseProjection, m);
    Matrix4x3 v;
    f.GetViewMatrix(v, ViewOrientation | ViewPosition);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(view.mView[i], v[i]);
    }
    f.GetViewMatrix(v, ViewOrientation | ViewPosition | ViewInverse);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(view.mInverseView[i], v[i]);
    }

    float fov = 0;
    float aspect = 0;
    CameraView::GetFieldOfView(view, fov, aspect);
    float frustumFov = 0;
    float frustumAspect = 0;
    f.GetFieldOfView(frustumFov, frustumAspect);
    // The angle goes in as 90 degrees and comes back in radians, pi / 2.
    EXPECT_NEAR(fov, 1.5707964f, 1e-6f);
    EXPECT_NEAR(aspect, 4.0f / 3.0f, 1e-6f);
    EXPECT_EQ(fov, frustumFov);
    EXPECT_EQ(aspect, frustumAspect);
}

TEST(CameraViewTest, MatricesUndoEachOther)
{
    // Forward and up are perpendicular unit vectors in each row, for example 0.6 * 0.8 - 0.8 * 0.6
    // = 0 in the last one, so the views are rigid.
    const ViewFrustum frustums[] = {
        Frustum(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), ViewPerspective, 90, 1),
        Frustum(Vector3(10, -4, 3), Vector3(0.6f, 0.8f, 0), Vector3(0, 0, 1), ViewPerspective, 60, 1.5f),
        Frustum(Vector3(-7, 2, 30), Vector3(0, 0.6f, -0.8f), Vector3(0, 0.8f, 0.6f), ViewOrthographic, 0, 2),
    };
    for (const ViewFrustum& f : frustums)
    {
        CameraView view;
        CameraView::Set(view, f);
        ExpectVector(view.mView.TransformPoint(view.mPosition), Vector3(0, 0, 0), 1e-5f);
        ExpectVector(view.mInverseView.TransformPoint(Vector3(0, 0, 0)), view.mPosition, 1e-5f);
        const Vector3 points[] = {Vector3(1, 2, 3), Vector3(-40, 7, 0.5f), Vector3(0, 0, 0)};
        for (const Vector3& p : points)
        {
            ExpectVector(view.mInverseView.TransformPoint(view.mView.TransformPoint(p)), p, 1e-4f);
        }
        ExpectIdentity(Matrix4x4::Multiply(view.mViewProjection, view.mInverseViewProjection), 1e-4f);
        ExpectIdentity(Matrix4x4::Multiply(view.mProjection, view.mInverseProjection), 1e-4f);
    }
}

TEST(CameraViewTest, ProductsApplyTheViewFirst)
{
    // The undo test above cannot tell A . B from B . A when both products are swapped alike.
    ViewFrustum f = Frustum(Vector3(10, -4, 3), Vector3(0.6f, 0.8f, 0), Vector3(0, 0, 1), ViewPerspective, 60, 1.5f);
    CameraView view;
    CameraView::Set(view, f);
    Matrix4x4 wide;
    // The 4x3 view has to be widened to 4x4 before it can be multiplied with a projection.
    wide.FromMatrix4x3(view.mView);
    ExpectSameMatrix(view.mViewProjection, Matrix4x4::Multiply(wide, view.mProjection));
    wide.FromMatrix4x3(view.mInverseView);
    // Inverting a product reverses its order: the inverse of view . projection is inverse
    // projection . inverse view.
    ExpectSameMatrix(view.mInverseViewProjection, Matrix4x4::Multiply(view.mInverseProjection, wide));

    // A world point straight ahead lands in the middle of the clip space, at w = its depth.
    Vector4 clip = view.mViewProjection.Transform(Vector4(f.mPosition + f.mForward * 50.0f, 1.0f));
    // Both x and z vanish on the view axis, so the depth of the point is not found in z here.
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-5f);
    EXPECT_NEAR(clip.z / clip.w, 0.0f, 1e-5f);
    EXPECT_NEAR(clip.w, 50.0f, 1e-4f);
    Vector4 back = view.mInverseViewProjection.Transform(clip);
    // The transform back gives a homogeneous point, which is a world position again after the
    // division by w.
    ExpectVector(Vector3(back.x / back.w, back.y / back.w, back.z / back.w), f.mPosition + f.mForward * 50.0f, 1e-3f);
}

TEST(CameraViewTest, SettingAgainLeavesNoTrace)
{
    ViewFrustum first =
        Frustum(Vector3(10, -4, 3), Vector3(0.6f, 0.8f, 0), Vector3(0, 0, 1), ViewPerspective, 60, 1.5f);
    // Position, axes, projection mode and aspect all differ from the first frustum, so a value
    // left over from it would show against the fresh view.
    ViewFrustum second =
        Frustum(Vector3(-7, 2, 30), Vector3(0, 0.6f, -0.8f), Vector3(0, 0.8f, 0.6f), ViewOrthographic, 0, 2);
    CameraView fresh;
    CameraView::Set(fresh, second);
    CameraView reused;
    CameraView::Set(reused, first);
    CameraView::Set(reused, second);

    EXPECT_EQ(reused.mPosition, fresh.mPosition);
    EXPECT_EQ(reused.mSide, fresh.mSide);
    EXPECT_EQ(reused.mTop, fresh.mTop);
    EXPECT_TRUE(reused.mVolume == fresh.mVolume);
    ExpectSameMatrix(reused.mViewProjection, fresh.mViewProjection);
    ExpectSameMatrix(reused.mInverseViewProjection, fresh.mInverseViewProjection);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(reused.mView[i], fresh.mView[i]);
        EXPECT_EQ(reused.mInverseView[i], fresh.mInverseView[i]);
    }
}

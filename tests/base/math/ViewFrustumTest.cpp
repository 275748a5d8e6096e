/*
 * Checks a view frustum through the three things derived from it: its clip volume, its bounds and
 * its view and projection matrices. Set turns a field of view and an aspect ratio into a rectangle
 * on the near plane, and the later results follow from that rectangle, the near and far distances,
 * the position and the axes. Several tests compute the same answer by two routes, such as planes
 * against matrices, so a change to one route has to be matched in the other. Slanted, off-centre
 * frustums are used so that swapped axes or signs do not cancel out.
 */
#include "base/math/ViewFrustum.h"

#include "base/math/Box.h"
#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const uint32_t kAll = 0xFFFFFFFFu;
const float kPi = 3.14159265f;

// Sits at the origin and looks along +y with z up. At 90 degrees the perspective half-width equals
// the distance, so it is 1 at the near plane and 100 at the far plane.
ViewFrustum Frustum(int mode, float fov = 90, float aspect = 1)
{
    ViewFrustum f;
    f.Set(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), mode, 1, 100, fov, aspect);
    return f;
}

void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Serves both matrix types by deriving the column count from the storage: 12 floats / 4 rows = 3
// columns, 16 / 4 = 4. A tolerance of 0 demands exact values.
template <typename Matrix>
void ExpectIdentity(const Matrix& m, float tolerance)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < static_cast<int>(sizeof m.mElements / sizeof(float) / 4); ++c)
        {
            EXPECT_NEAR(m(r, c), r == c ? 1.0f : 0.0f, tolerance) << r << "," << c;
        }
    }
}

void ExpectEqualMatrices(const Matrix4x4& a, const Matrix4x4& b)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(a[i], b[i]) << i;
    }
}

// A frustum away from the origin, looking along a slanted direction.
ViewFrustum SlantedFrustum(int mode)
{
    Vector3 forward(0.6f, 0.8f, 0);
    Vector3 up(0, 0, 1);
    ViewFrustum f;
    f.Set(Vector3(10, -20, 5), forward, up, mode, 2, 50, 60, 1.5f);
    f.mLeft -= 0.25f; // asymmetric
    // An orthographic view does not widen with distance. Set gives a top of 1 and a right of 1.5,
    // too narrow for the coarse grid of sample points in ClipVolumeMatchesProjection, so the
    // rectangle is enlarged. The bottom gets another factor to make the height asymmetric as well:
    // 10 above, 8 below.
    if (mode == ViewOrthographic)
    {
        f.mLeft *= 10;
        f.mRight *= 10;
        f.mTop *= 10;
        f.mBottom *= 8;
    }
    return f;
}

} // namespace

TEST(ViewFrustumTest, Set)
{
    ViewFrustum f;
    // The field of view is vertical and given in degrees: top = near * tan(45 degrees) = 1, and
    // right = top * 4 / 3. GetFieldOfView returns the angle in radians, hence the comparison with
    // pi / 2.
    f.Set(Vector3(1, 2, 3), Vector3(0, 1, 0), Vector3(0, 0, 1), ViewPerspective, 1, 100, 90, 4.0f / 3.0f);
    EXPECT_EQ(f.mMode, ViewPerspective);
    EXPECT_EQ(f.mPosition, Vector3(1, 2, 3));
    EXPECT_EQ(f.mNear, 1.0f);
    EXPECT_EQ(f.mFar, 100.0f);
    EXPECT_NEAR(f.mTop, 1.0f, 1e-6f);
    EXPECT_EQ(f.mBottom, -f.mTop);
    EXPECT_NEAR(f.mRight, 1.3333334f, 1e-6f);
    EXPECT_EQ(f.mRight, f.mTop * (4.0f / 3.0f));
    EXPECT_EQ(f.mLeft, -f.mRight);

    float fov = 0;
    float aspect = 0;
    f.GetFieldOfView(fov, aspect);
    EXPECT_NEAR(fov, kPi / 2, 1e-6f);
    EXPECT_NEAR(aspect, 4.0f / 3.0f, 1e-6f);

    f.Set(Vector3(1, 2, 3), Vector3(0, 1, 0), Vector3(0, 0, 1), ViewPerspective, 2, 100, 60, 1);
    EXPECT_NEAR(f.mTop, 2 * std::tan(kPi / 6), 1e-6f);

    // An orthographic frustum ignores the angle: the top is 1 and the right equals the aspect
    // ratio.
    for (float fovDegrees : {10.0f, 90.0f, 170.0f})
    {
        f.Set(Vector3(1, 2, 3), Vector3(0, 1, 0), Vector3(0, 0, 1), ViewOrthographic, 1, 100, fovDegrees, 2);
        EXPECT_EQ(f.mMode, ViewOrthographic);
        EXPECT_EQ(f.mTop, 1.0f);
        EXPECT_EQ(f.mBottom, -1.0f);
        EXPECT_EQ(f.mRight, 2.0f);
        EXPECT_EQ(f.mLeft, -2.0f);
    }
}

TEST(ViewFrustumTest, Default)
{
    const ViewFrustum& f = ViewFrustum::Default;
    EXPECT_EQ(f.mMode, ViewPerspective);
    EXPECT_EQ(f.mPosition, Vector3(0, 0, 0));
    EXPECT_EQ(f.mForward, Vector3(0, 1, 0));
    EXPECT_EQ(f.mUp, Vector3(0, 0, 1));
    EXPECT_EQ(f.mNear, 1.0f);
    EXPECT_EQ(f.mFar, 8192.0f);
    EXPECT_NEAR(f.mTop, 1.0f, 1e-6f);
    EXPECT_EQ(f.mRight, f.mTop * 1.3333334f);
}

TEST(ViewFrustumTest, Zoom)
{
    ViewFrustum f;
    f.mLeft = -2;
    f.mRight = 2;
    f.mTop = 1;
    f.mBottom = -1;
    f.Zoom(1);
    EXPECT_EQ(f.mLeft, -2.0f);
    EXPECT_EQ(f.mRight, 2.0f);
    EXPECT_EQ(f.mTop, 1.0f);
    EXPECT_EQ(f.mBottom, -1.0f);
    f.Zoom(2);
    EXPECT_EQ(f.mLeft, -1.0f);
    EXPECT_EQ(f.mRight, 1.0f);
    EXPECT_EQ(f.mTop, 0.5f);
    EXPECT_EQ(f.mBottom, -0.5f);

    // An off-centre rectangle keeps its centre.
    f.mLeft = 0;
    f.mRight = 4;
    f.mTop = 3;
    f.mBottom = 1;
    // The extents are divided by the factor around the centre. The width 4 about x = 2 becomes 1,
    // from 1.5 to 2.5, and the height 2 about 2 becomes 0.5, from 1.75 to 2.25.
    f.Zoom(4);
    EXPECT_EQ(f.mLeft, 1.5f);
    EXPECT_EQ(f.mRight, 2.5f);
    EXPECT_EQ(f.mTop, 2.25f);
    EXPECT_EQ(f.mBottom, 1.75f);
}

TEST(ViewFrustumTest, ClipVolume)
{
    ViewFrustum f = Frustum(ViewPerspective);
    ConvexVolume volume;
    ASSERT_TRUE(ConvexVolume::Build(volume, f));
    EXPECT_EQ(volume.mPlanes.GetCount(), 6);
    EXPECT_EQ(volume.mUseNearPlane, 1);
    EXPECT_EQ(volume.mUseFarPlane, 1);
    EXPECT_EQ(volume.mOrigin, f.mPosition);
    EXPECT_TRUE(volume.mCornerTests.IsEmpty());

    struct Case
    {
        Vector3 p;
        bool perspective;
        bool orthographic;
    };
    // At y = 50 the pyramid reaches 50 to each side, so 30 is inside and 51 is not, while the
    // orthographic box reaches 1 at any depth. At y = 2 the offset 0.5 fits both.
    const Case points[] = {
        {Vector3(0, 50, 0), true, true},      {Vector3(0, 0.5f, 0), false, false}, // before the near plane
        {Vector3(0, 101, 0), false, false},                                        // beyond the far plane
        {Vector3(30, 50, -30), true, false},                                       // inside the widening pyramid only
        {Vector3(0.5f, 2, 0.5f), true, true},                                      //
        {Vector3(0, 50, 51), false, false},   {Vector3(-51, 50, 0), false, false},
    };
    ConvexVolume orthographic;
    ASSERT_TRUE(ConvexVolume::Build(orthographic, Frustum(ViewOrthographic)));
    EXPECT_EQ(orthographic.mPlanes.GetCount(), 6);
    for (const Case& c : points)
    {
        EXPECT_EQ(volume.ContainsPoint(c.p, kAll), c.perspective) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(orthographic.ContainsPoint(c.p, kAll), c.orthographic) << c.p.x << " " << c.p.y << " " << c.p.z;
    }

    // Between y = 10 and 12 the half-width is 10 to 12: a box within 1 of the axis is inside, and
    // one starting at x = 20 is outside. The third box straddles the near plane at y = 1.
    EXPECT_EQ(volume.ClassifyBox(Box(Vector3(-1, 10, -1), Vector3(1, 12, 1)), kAll), VolumeInside);
    EXPECT_EQ(volume.ClassifyBox(Box(Vector3(20, 10, -1), Vector3(22, 12, 1)), kAll), VolumeOutside);
    EXPECT_EQ(volume.ClassifyBox(Box(Vector3(-1, 0, -1), Vector3(1, 2, 1)), kAll), VolumeIntersecting);
    EXPECT_TRUE(volume.IntersectsBox(Box(Vector3(-1, 10, -1), Vector3(1, 12, 1))));
    EXPECT_FALSE(volume.IntersectsBox(Box(Vector3(20, 10, -1), Vector3(22, 12, 1))));

    // Rebuilding replaces the previous planes.
    ConvexVolume copy = volume;
    ASSERT_TRUE(ConvexVolume::Build(volume, Frustum(ViewOrthographic)));
    EXPECT_TRUE(volume == orthographic);
    ASSERT_TRUE(ConvexVolume::Build(volume, Frustum(ViewPerspective)));
    EXPECT_TRUE(volume == copy);

    // A frustum without extent gives no volume.
    ViewFrustum flat = Frustum(ViewPerspective);
    // Build fails for a rectangle of zero width and also clears the near plane flag left by the
    // successful build before, so an old volume does not survive a failed one.
    flat.mLeft = flat.mRight = 0;
    EXPECT_FALSE(ConvexVolume::Build(volume, flat));
    EXPECT_EQ(volume.mUseNearPlane, 0);
}

// The clip volume and the view-projection matrix agree: a point is inside the volume exactly when its clip
// coordinates lie within w.
TEST(ViewFrustumTest, ClipVolumeMatchesProjection)
{
    for (int mode : {ViewPerspective, ViewOrthographic})
    {
        ViewFrustum f = SlantedFrustum(mode);
        ConvexVolume volume;
        ASSERT_TRUE(ConvexVolume::Build(volume, f));
        Matrix4x4 toClip;
        f.GetMatrix(toClip, ViewOrientation | ViewPosition | ViewProjection);
        Matrix4x4 fromClip;
        f.GetMatrix(fromClip, ViewOrientation | ViewPosition | ViewProjection | ViewInverse);
        int inside = 0;
        for (float x = -60; x <= 60; x += 7.5f)
        {
            for (float y = -60; y <= 60; y += 7.5f)
            {
                for (float z = -40; z <= 40; z += 5.5f)
                {
                    Vector3 p = f.mPosition + Vector3(x, y, z);
                    Vector4 clip = toClip.Transform(Vector4(p, 1));
                    float w = clip.w;
                    // The largest coordinate decides, since a point is inside when x, y and z all
                    // lie between -w and w. In perspective, points behind the camera have a
                    // negative w and are never inside.
                    float margin = std::fmax(std::fmax(std::fabs(clip.x), std::fabs(clip.y)), std::fabs(clip.z));
                    if (std::fabs(margin - std::fabs(w)) < 1e-3f * std::fabs(w) + 1e-3f)
                    {
                        continue; // too close to a plane to tell
                    }
                    bool inClip = w > 0 && margin < w;
                    EXPECT_EQ(volume.ContainsPoint(p, kAll), inClip) << mode << ": " << x << " " << y << " " << z;
                    inside += inClip;

                    // The inverse returns homogeneous coordinates, so they must be divided by w
                    // before they can be compared with the point.
                    Vector4 back = fromClip.Transform(clip);
                    ExpectVector(Vector3(back.x / back.w, back.y / back.w, back.z / back.w), p, 1e-3f);
                }
            }
        }
        // Guards against a hollow pass: if the grid missed the volume, every comparison above
        // would agree on "outside".
        EXPECT_GT(inside, 20);
    }
}

TEST(ViewFrustumTest, Bounds)
{
    Box box;
    // The far rectangle sets the sides, 100 * tan(45 degrees) = 100, and the near plane sets the
    // smallest y, 1.
    Frustum(ViewPerspective).GetBounds(box);
    ExpectVector(box.mMin, Vector3(-100, 1, -100), 1e-4f);
    ExpectVector(box.mMax, Vector3(100, 100, 100), 1e-4f);

    Frustum(ViewOrthographic).GetBounds(box);
    EXPECT_EQ(box.mMin, Vector3(-1, 1, -1));
    EXPECT_EQ(box.mMax, Vector3(1, 100, 1));

    // The bounds hold the clip volume: its own corner points lie inside.
    ViewFrustum slanted = SlantedFrustum(ViewPerspective);
    slanted.GetBounds(box);
    ConvexVolume volume;
    ASSERT_TRUE(ConvexVolume::Build(volume, slanted));
    Box fromPlanes;
    // This box is found from the planes of the volume, the other one from the frustum itself, so
    // both descriptions are checked against each other.
    ASSERT_TRUE(volume.GetBounds(fromPlanes));
    ExpectVector(fromPlanes.mMin, box.mMin, 1e-3f);
    ExpectVector(fromPlanes.mMax, box.mMax, 1e-3f);
}

TEST(ViewFrustumTest, ViewMatrices)
{
    ViewFrustum f = SlantedFrustum(ViewPerspective);
    Matrix4x3 m;
    f.GetViewMatrix(m, 0);
    ExpectIdentity(m, 0);
    f.GetViewMatrix(m, ViewProjection); // ignored
    ExpectIdentity(m, 0);

    f.GetViewMatrix(m, ViewPosition);
    EXPECT_EQ(m.TransformPoint(f.mPosition), Vector3(0, 0, 0));
    EXPECT_EQ(m.TransformDirection(Vector3(1, 2, 3)), Vector3(1, 2, 3));

    // Camera space: x to the side, y along the view, z up.
    f.GetViewMatrix(m, ViewOrientation | ViewPosition);
    ExpectVector(m.TransformPoint(f.mPosition), Vector3(0, 0, 0), 1e-5f);
    ExpectVector(m.TransformPoint(f.mPosition + f.mForward), Vector3(0, 1, 0), 1e-5f);
    ExpectVector(m.TransformPoint(f.mPosition + f.mUp), Vector3(0, 0, 1), 1e-5f);
    // The camera's x axis is forward cross up; with the arguments swapped it would point to the
    // other side and mirror the view.
    ExpectVector(m.TransformPoint(f.mPosition + Vector3::Cross(f.mForward, f.mUp)), Vector3(1, 0, 0), 1e-5f);

    Matrix4x3 orientationOnly;
    f.GetViewMatrix(orientationOnly, ViewOrientation);
    ExpectVector(orientationOnly.TransformPoint(Vector3(0, 0, 0)), Vector3(0, 0, 0), 0);

    for (uint32_t flags : {1u, 2u, 3u})
    {
        Matrix4x3 forward;
        Matrix4x3 inverse;
        f.GetViewMatrix(forward, flags);
        f.GetViewMatrix(inverse, flags | ViewInverse);
        ExpectIdentity(forward * inverse, 1e-5f);
        ExpectIdentity(inverse * forward, 1e-5f);

        Matrix4x4 forward4;
        f.GetMatrix(forward4, flags);
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 3; ++c)
            {
                // The 4x4 form must repeat the 4x3 values exactly and add a last column of 0, 0,
                // 0, 1, which keeps w at 1 for points.
                EXPECT_EQ(forward4(r, c), forward(r, c));
            }
            EXPECT_EQ(forward4(r, 3), r == 3 ? 1.0f : 0.0f);
        }
    }
}

TEST(ViewFrustumTest, ProjectionMatrices)
{
    for (int mode : {ViewPerspective, ViewOrthographic})
    {
        ViewFrustum f = SlantedFrustum(mode);
        Matrix4x4 projection;
        f.GetMatrix(projection, ViewProjection);
        Matrix4x4 expected;
        Matrix4x4 expectedInverse;
        if (mode == ViewPerspective)
        {
            expected.SetPerspective(f.mLeft, f.mRight, f.mBottom, f.mTop, f.mNear, f.mFar);
            expectedInverse.SetPerspectiveInverse(f.mLeft, f.mRight, f.mBottom, f.mTop, f.mNear, f.mFar);
        }
        else
        {
            expected.SetOrthographic(f.mLeft, f.mRight, f.mBottom, f.mTop, f.mNear, f.mFar);
            expectedInverse.SetOrthographicInverse(f.mLeft, f.mRight, f.mBottom, f.mTop, f.mNear, f.mFar);
        }
        // Exact equality holds as long as GetMatrix passes the same six values to the same
        // setters. The inverse likewise has to come from its own setter, as a general inversion
        // could round differently.
        ExpectEqualMatrices(projection, expected);
        Matrix4x4 inverse;
        f.GetMatrix(inverse, ViewProjection | ViewInverse);
        ExpectEqualMatrices(inverse, expectedInverse);

        Matrix4x4 all;
        Matrix4x4 allInverse;
        f.GetMatrix(all, ViewOrientation | ViewPosition | ViewProjection);
        f.GetMatrix(allInverse, ViewOrientation | ViewPosition | ViewProjection | ViewInverse);
        // Inverting a product reverses the order of its factors, so a wrong order would show here.
        // Rounding in the combined matrices needs the wider tolerance.
        ExpectIdentity(Matrix4x4::Multiply(all, allInverse), 1e-4f);
        ExpectIdentity(Matrix4x4::Multiply(allInverse, all), 1e-4f);
    }
}

#include "base/math/Vu0.h"

#include "base/math/Quaternion.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
const float kPi = 3.14159265f;

Quaternion AboutZ(float angle)
{
    return Quaternion(0, 0, std::sin(angle / 2), std::cos(angle / 2));
}
} // namespace

TEST(Vu0, SlerpFastTakesTheShortArc)
{
    Quaternion q = AboutZ(0.8f);
    Quaternion r;
    r.SlerpFast(q, Quaternion(-q.x, -q.y, -q.z, -q.w), 0.5f);
    EXPECT_EQ(r, q);

    r.SlerpFast(Quaternion::Identity, AboutZ(kPi / 2), 0.5f);
    Quaternion expected = AboutZ(kPi / 4);
    EXPECT_NEAR(r.x, expected.x, 0.001f);
    EXPECT_NEAR(r.y, expected.y, 0.001f);
    EXPECT_NEAR(r.z, expected.z, 0.001f);
    EXPECT_NEAR(r.w, expected.w, 0.001f);

    // Close to the exact slerp over the whole range of angles and parameters.
    for (float angle : {0.01f, 0.5f, 1.5f, 2.5f, 3.1f})
    {
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
        {
            Quaternion fast, exact;
            fast.SlerpFast(AboutZ(0.2f), AboutZ(0.2f + angle), t);
            exact.Slerp(AboutZ(0.2f), AboutZ(0.2f + angle), t, 0.0f);
            EXPECT_NEAR(fast.z, exact.z, 0.001f) << angle << " " << t;
            EXPECT_NEAR(fast.w, exact.w, 0.001f) << angle << " " << t;
        }
    }
}

TEST(Vu0, SlerpQuantisedScalesTheComponents)
{
    const uint16_t q[4] = {0, 32767, 65534, 32767};
    Quaternion r;
    r.SlerpQuantised(q, q, 0.0f);
    EXPECT_EQ(r, Quaternion(-1, 0, 1, 0));
    r.SlerpQuantised(q, q, 1.0f);
    EXPECT_EQ(r, Quaternion(-1, 0, 1, 0));
}

TEST(Vu0, NormaliseRows3KeepsWAndZero)
{
    Vector4 a(3, 0, 4, 7), b(0, 0, 0, 2), c(0, -2, 0, -1);
    NormaliseRows3(a, b, c);
    EXPECT_FLOAT_EQ(a.x, 0.6f);
    EXPECT_FLOAT_EQ(a.z, 0.8f);
    EXPECT_EQ(a.w, 7.0f);
    EXPECT_EQ(b, Vector4(0, 0, 0, 2));
    EXPECT_EQ(c, Vector4(0, -1, 0, -1));
}

TEST(Vu0, BoxClipCodes)
{
    // Camera space: x right, y depth, z up; clip w is the depth.
    Matrix4x4 projection;
    projection.SetPerspective(-1, 1, -1, 1, 1, 100);
    struct Case
    {
        Vector3 minimum, maximum;
        int allOutside, anyOutside, anyOutsideGuard;
    };
    const Case cases[] = {
        {{-0.5f, 5, -0.5f}, {0.5f, 6, 0.5f}, 0, 0, 0},   // inside
        {{10, 5, -0.5f}, {11, 6, 0.5f}, 1, 1, 1},        // beyond the right plane
        {{-11, 5, -0.5f}, {-10, 6, 0.5f}, 2, 2, 2},      // beyond the left plane
        {{-0.5f, 5, 7}, {0.5f, 6, 8}, 16, 16, 16},       // above: the guard band leaves clip z alone
        {{-0.5f, 5, -0.5f}, {6, 6, 0.5f}, 0, 1, 0},      // crosses the right plane, not the guard band
        {{-0.5f, 5, -0.5f}, {0.5f, 200, 0.5f}, 0, 4, 0}, // crosses the far plane, not the guard band
        {{-20, 5, -20}, {20, 6, 20}, 0, 1 | 2 | 16 | 32, 1 | 2 | 16 | 32},
    };
    for (const Case& c : cases)
    {
        int all = -1, any = -1, guard = -1;
        // The guard band scales clip x by 0.5 and clip y by 0.125.
        BoxClipCodes(c.minimum, c.maximum, projection, 0.5f, 0.125f, all, any, guard);
        EXPECT_EQ(all, c.allOutside) << c.minimum.x << " " << c.maximum.x;
        EXPECT_EQ(any, c.anyOutside) << c.minimum.x << " " << c.maximum.x;
        EXPECT_EQ(guard, c.anyOutsideGuard) << c.minimum.x << " " << c.maximum.x;
    }
    const int32_t minimum[3] = {10, 5, 0}, maximum[3] = {11, 6, 1};
    int all = 0, any = 0, guard = 0;
    BoxClipCodes(minimum, maximum, projection, 1, 1, all, any, guard);
    EXPECT_EQ(all, 1);
}

/*
 * Checks matrix products, how points, directions and four-component vectors are transformed, and
 * the size, alignment and element order of the matrix types.
 */
#include "base/Matrix.h"

#include <gtest/gtest.h>

TEST(Matrix, MultiplyByIdentityAndAxes)
{
    Matrix4x4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(Matrix4x4::Multiply(a, Matrix4x4::Identity), a);
    EXPECT_EQ(Matrix4x4::Multiply(Matrix4x4::Identity, a), a);
    Matrix4x4 b(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1);
    Matrix4x4 c = a * b;
    // Row 0 of a weights the rows of b: 1*(2,0,0,0) + 2*(0,3,0,0) + 3*(0,0,4,0) + 4*(1,1,1,1).
    EXPECT_EQ(c.GetRow(0), Vector4(2 + 4, 6 + 4, 12 + 4, 4));
    EXPECT_EQ(b.Transform(Vector4(1, 1, 1, 1)), Vector4(3, 4, 5, 1));
    EXPECT_EQ(b.TransformPoint(Vector3(1, 1, 1)), Vector3(3, 4, 5));
    EXPECT_EQ(b.TransformDirection(Vector3(1, 1, 1)), Vector3(2, 3, 4));
}

TEST(Matrix, LayoutAndAlignment)
{
    static_assert(sizeof(Matrix4x4) == 64 && alignof(Matrix4x4) == 16);
    static_assert(sizeof(Matrix4x3) == 48 && alignof(Matrix4x3) == 16);
    static_assert(sizeof(Matrix3x3) == 36 && sizeof(Matrix3x2) == 24);
    Matrix4x3 m = Matrix4x3::Identity;
    m(3, 1) = 7.0f;
    // Three columns to a row, so row 3, column 1 is element 3*3 + 1 = 10.
    EXPECT_EQ(m[10], 7.0f);
    EXPECT_EQ(m.GetTranslation(), Vector3(0, 7, 0));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&Matrix4x4::Identity) % 16, 0u);
}

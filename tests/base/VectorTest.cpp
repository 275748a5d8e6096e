/*
 * Checks vector arithmetic against results worked out by hand, together with edge cases: a zero
 * vector, a length exactly at the limit, and the alignment of the shared constants.
 */
#include "base/Vector.h"

#include <gtest/gtest.h>

TEST(Vector, NormaliseScalesToUnitLengthAndKeepsZero)
{
    Vector2 v(3.0f, 4.0f);
    v.Normalise();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);

    // A zero vector has no direction to scale, and dividing by its length would give NaN, so it
    // has to come back unchanged.
    Vector3 zero = Vector3::Zero;
    zero.Normalise();
    EXPECT_EQ(zero, Vector3::Zero);
    Vector2 zero2 = Vector2::Zero;
    zero2.Normalise();
    EXPECT_EQ(zero2, Vector2::Zero);

    Vector3 w(0.0f, -2.0f, 0.0f);
    w.Normalise();
    EXPECT_EQ(w, Vector3(0.0f, -1.0f, 0.0f));
}

TEST(Vector, IsShorterThanIsStrict)
{
    // The limit is compared with the squared length: 3*3 + 4*4 = 25 is not below 25, so an equal
    // length does not count as shorter.
    EXPECT_FALSE(Vector2(3.0f, 4.0f).IsShorterThan(25.0f));
    EXPECT_TRUE(Vector2(3.0f, 4.0f).IsShorterThan(25.5f));
    EXPECT_FALSE(Vector3(1.0f, 2.0f, 2.0f).IsShorterThan(9.0f));
    EXPECT_TRUE(Vector3(1.0f, 2.0f, 2.0f).IsShorterThan(9.001f));
}

TEST(Vector, ArithmeticDotAndCross)
{
    Vector3 a(1.0f, 2.0f, 3.0f), b(4.0f, 5.0f, 6.0f);
    EXPECT_EQ(a + b, Vector3(5.0f, 7.0f, 9.0f));
    EXPECT_EQ(b - a, Vector3(3.0f, 3.0f, 3.0f));
    EXPECT_EQ(a * 2.0f, Vector3(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(Vector3::Dot(a, b), 32.0f);
    EXPECT_EQ(Vector3::Cross(Vector3::UnitX, Vector3::UnitY), Vector3::UnitZ);
    EXPECT_EQ(Vector3::Cross(a, b), Vector3(-3.0f, 6.0f, -3.0f));

    Vector2 d;
    Vector2::Subtract(d, Vector2(5.0f, 1.0f), Vector2(2.0f, 3.0f));
    EXPECT_EQ(d, Vector2(3.0f, -2.0f));
    EXPECT_EQ(Vector2::Cross(Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f)), 1.0f);
    EXPECT_EQ(Vector4::Dot(Vector4::One, Vector4(1.0f, 2.0f, 3.0f, 4.0f)), 10.0f);
}

TEST(Vector, FromVector3ClearsW)
{
    // Starts with 9 in w, so a w that was merely left alone would show.
    Vector4 v(9.0f, 9.0f, 9.0f, 9.0f);
    v.FromVector3(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(v, Vector4(1.0f, 2.0f, 3.0f, 0.0f));
}

TEST(Vector, ConstantsAreQuadwordAligned)
{
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&Vector4::Zero) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&Vector4::One) % 16, 0u);
    static_assert(sizeof(Vector3) == 12 && sizeof(Vector2) == 8 && sizeof(Vector4) == 16);
}

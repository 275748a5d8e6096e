/*
 * Checks vector arithmetic, normalising, the text form and stream reading against values worked
 * out by hand. Outputs are often filled with other numbers first, so a component that a call fails
 * to write, or writes when it should not, shows up. Text and stream reading fill the components in
 * order and can leave a partly updated vector behind when they fail.
 */
#include "base/math/Vector.h"

#include "base/files/MemoryBufferStream.h"

#include "base/containers/String.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(Vector, NormaliseScalesToUnitLengthAndKeepsZero)
{
    Vector2 v(3.0f, 4.0f);
    v.Normalise();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);

    // A zero vector has no direction, and dividing by its length 0 would give NaN, so it must come
    // back unchanged.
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
    // The limit is a squared length: (3, 4) has 9 + 16 = 25, which is not below 25. Callers must
    // pass the square of their distance.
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
    // By components: 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6 and 1 * 5 - 2 * 4 = -3.
    EXPECT_EQ(Vector3::Cross(a, b), Vector3(-3.0f, 6.0f, -3.0f));

    Vector2 d;
    Vector2::Subtract(d, Vector2(5.0f, 1.0f), Vector2(2.0f, 3.0f));
    EXPECT_EQ(d, Vector2(3.0f, -2.0f));
    EXPECT_EQ(Vector2::Cross(Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f)), 1.0f);
    EXPECT_EQ(Vector4::Dot(Vector4::One, Vector4(1.0f, 2.0f, 3.0f, 4.0f)), 10.0f);
}

TEST(Vector, FromVector3ClearsW)
{
    Vector4 v(9.0f, 9.0f, 9.0f, 9.0f);
    v.FromVector3(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(v, Vector4(1.0f, 2.0f, 3.0f, 0.0f));
}

TEST(Vector, LoadToQuadwordClearsW)
{
    // The source sits at an odd float offset, as a Vector3 inside a packed array does.
    const float packed[5] = {7.0f, 1.0f, -2.0f, 3.5f, 9.0f};
    Vector3 source(packed[1], packed[2], packed[3]);
    alignas(16) Vector4 destination(9.0f, 9.0f, 9.0f, 9.0f);
    Vector3::LoadToQuadword(destination, source);
    EXPECT_EQ(destination, Vector4(1.0f, -2.0f, 3.5f, 0.0f));
}

TEST(Vector, ConstantsAreQuadwordAligned)
{
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&Vector4::Zero) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&Vector4::One) % 16, 0u);
    static_assert(sizeof(Vector3) == 12 && sizeof(Vector2) == 8 && sizeof(Vector4) == 16);
}

TEST(Vector, TextForm)
{
    struct Case
    {
        Vector3 v;
        const char* text;
    };
    const Case cases[] = {
        {{1, 0.5f, -2}, "(1 0.5 -2)"},
        {{0.1f, 0, 1e20f}, "(0.100000001490116119384765625 0 100000002004087734272)"},
        {{1e-7f, -0.0f, 3}, "(1.0000000116860974230803549289703e-07 -0 3)"},
    };
    // The round trip is compared by bytes because == treats -0 and 0 as equal and would not notice
    // a lost sign. The text carries enough digits to restore each float exactly.
    for (const Case& c : cases)
    {
        String text("old contents");
        EXPECT_TRUE(c.v.ToString(text));
        EXPECT_EQ(text, c.text) << text.GetText();
        Vector3 back(9, 9, 9);
        EXPECT_TRUE(back.FromString(text));
        EXPECT_EQ(std::memcmp(&back, &c.v, sizeof(back)), 0) << c.text;
    }
    String text;
    EXPECT_TRUE(Vector2(1, 0.5f).ToString(text));
    EXPECT_EQ(text, "(1 0.5)");
    EXPECT_TRUE(Vector2(0.1f, 0).ToString(text));
    EXPECT_EQ(text, "(0.100000001490116119384765625 0)");
}

TEST(Vector, ReadsTextForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        Vector2 result; // from (7, 8)
    };
    // Components are stored as they are read, so a failure keeps the earlier ones: "(1,2)" stores
    // 1, stops at the comma and leaves y at 8. "4 5 6" stores both but fails on the leftover text.
    // Parentheses are optional and may be repeated.
    const Case cases2[] = {
        {"(1 2)", true, {1, 2}},   {"1 2", true, {1, 2}},
        {"( 1 2 )", true, {1, 2}}, {"(1\t2)", true, {1, 2}},
        {"(1,2)", false, {1, 8}},  {"", false, {7, 8}},
        {"(3", false, {3, 8}},     {"((( 4 5)))", true, {4, 5}},
        {"4 5 6", false, {4, 5}},  {"(1e2 -.5)", true, {100, -0.5f}},
    };
    for (const Case& c : cases2)
    {
        Vector2 v(7, 8);
        EXPECT_EQ(v.FromString(String(c.text)), c.ok) << c.text;
        EXPECT_EQ(v, c.result) << c.text;
    }

    Vector3 v(7, 8, 9);
    EXPECT_FALSE(v.FromString(String("(1 2 3) x")));
    EXPECT_EQ(v, Vector3(1, 2, 3));
    v = Vector3(7, 8, 9);
    // Words count as numbers with the value 0, so this text succeeds; a missing component, as in
    // "(1 2" below, is a failure.
    EXPECT_TRUE(v.FromString(String("(a b c)")));
    EXPECT_EQ(v, Vector3(0, 0, 0));
    v = Vector3(7, 8, 9);
    EXPECT_FALSE(v.FromString(String("(1 2")));
    EXPECT_EQ(v, Vector3(1, 2, 9));
}

TEST(Vector, ReadTakesThreeFloatsInOrderAndStopsOnAShortStream)
{
    float floats[] = {1.5f, -2.0f, 0.25f};
    MemoryBufferStream stream(false, floats, sizeof(floats));
    Vector3 v;
    Vector3::Read(stream, v);
    EXPECT_FALSE(stream.HasError());
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 0.25f);

    // Eight bytes hold two floats, so reading the third one runs out of data and sets the error.
    MemoryBufferStream shortStream(false, floats, 8);
    Vector3::Read(shortStream, v);
    EXPECT_TRUE(shortStream.HasError());
}

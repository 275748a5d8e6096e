#pragma once

#include <cmath>

class Stream;
class String;
struct Vector4;

// Plain float vectors. Points and directions are row vectors multiplied on the left of matrices; in camera space x
// points right, y forward (the depth axis) and z up.
//
// Every sum below is evaluated left to right in single precision: results are reproduced to the bit, so the order of
// the operations must not change.
struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static const Vector2 Zero;
    static const Vector2 One;

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    float LengthSquared() const { return x * x + y * y; }
    float Length() const { return std::sqrt(LengthSquared()); }
    // The limit is a squared length.
    bool IsShorterThan(float limit) const { return LengthSquared() < limit; }
    Vector2& Normalise();

    static void Subtract(Vector2& result, const Vector2& a, const Vector2& b)
    {
        result.x = a.x - b.x;
        result.y = a.y - b.y;
    }

    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    // The z component of the cross product of (a, 0) and (b, 0).
    static float Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }

    Vector2& operator+=(const Vector2& b)
    {
        x += b.x;
        y += b.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& b)
    {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    Vector2& operator*=(float f)
    {
        x *= f;
        y *= f;
        return *this;
    }

    bool ToString(String& text) const;
    bool FromString(const String& text);
};

inline constexpr Vector2 Vector2::Zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::One{1.0f, 1.0f};

inline Vector2 operator+(const Vector2& a, const Vector2& b)
{
    return Vector2(a.x + b.x, a.y + b.y);
}
inline Vector2 operator-(const Vector2& a, const Vector2& b)
{
    return Vector2(a.x - b.x, a.y - b.y);
}
inline Vector2 operator-(const Vector2& a)
{
    return Vector2(-a.x, -a.y);
}
inline Vector2 operator*(const Vector2& v, float f)
{
    return Vector2(v.x * f, v.y * f);
}
inline Vector2 operator*(float f, const Vector2& v)
{
    return Vector2(v.x * f, v.y * f);
}
inline bool operator==(const Vector2& a, const Vector2& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const Vector2& a, const Vector2& b)
{
    return !(a == b);
}

// Three consecutive floats with no gap: arrays and matrix rows of Vector3 are packed at three floats.
struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static const Vector3 Zero;
    static const Vector3 One;
    static const Vector3 UnitX;
    static const Vector3 UnitY;
    static const Vector3 UnitZ;

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSquared()); }
    // The limit is a squared length.
    bool IsShorterThan(float limit) const { return LengthSquared() < limit; }
    Vector3& Normalise();

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(const Vector3& a, const Vector3& b)
    {
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    Vector3& operator+=(const Vector3& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    Vector3& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }

    bool ToString(String& text) const;
    bool FromString(const String& text);
    // x, y, z with the stream's float reader.
    static Stream& Read(Stream& stream, Vector3& vector);
    // The quadword {x, y, z, 0} of a vector that need not be 16-byte aligned.
    static void LoadToQuadword(Vector4& destination, const Vector3& source);
};

inline constexpr Vector3 Vector3::Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::One{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::UnitX{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::UnitY{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::UnitZ{0.0f, 0.0f, 1.0f};

inline Vector3 operator+(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3 operator-(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3 operator-(const Vector3& a)
{
    return Vector3(-a.x, -a.y, -a.z);
}
inline Vector3 operator*(const Vector3& v, float f)
{
    return Vector3(v.x * f, v.y * f, v.z * f);
}
inline Vector3 operator*(float f, const Vector3& v)
{
    return Vector3(v.x * f, v.y * f, v.z * f);
}
inline bool operator==(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const Vector3& a, const Vector3& b)
{
    return !(a == b);
}

// Four floats. Also a plane (normal in x, y, z, distance in w: a point p lies inside or in front when
// n . p + w >= 0) and a sphere (centre and radius).
struct Vector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static const Vector4 Zero;
    static const Vector4 One;

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    Vector3 GetVector3() const { return Vector3(x, y, z); }
    // w becomes 0.
    void FromVector3(const Vector3& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
        w = 0.0f;
    }

    static float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    Vector4& operator+=(const Vector4& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        w += b.w;
        return *this;
    }
    Vector4& operator-=(const Vector4& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        w -= b.w;
        return *this;
    }
    Vector4& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
};

// The constants are read by code that moves them as whole quadwords.
alignas(16) inline constexpr Vector4 Vector4::Zero{0.0f, 0.0f, 0.0f, 0.0f};
alignas(16) inline constexpr Vector4 Vector4::One{1.0f, 1.0f, 1.0f, 1.0f};

inline void Vector3::LoadToQuadword(Vector4& destination, const Vector3& source)
{
    destination = Vector4(source, 0.0f);
}

inline Vector4 operator+(const Vector4& a, const Vector4& b)
{
    return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4 operator-(const Vector4& a, const Vector4& b)
{
    return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Vector4 operator-(const Vector4& a)
{
    return Vector4(-a.x, -a.y, -a.z, -a.w);
}
inline Vector4 operator*(const Vector4& v, float f)
{
    return Vector4(v.x * f, v.y * f, v.z * f, v.w * f);
}
inline Vector4 operator*(float f, const Vector4& v)
{
    return Vector4(v.x * f, v.y * f, v.z * f, v.w * f);
}
inline bool operator==(const Vector4& a, const Vector4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Vector4& a, const Vector4& b)
{
    return !(a == b);
}

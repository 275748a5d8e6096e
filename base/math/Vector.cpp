/*
 * Holds the normalising, text and stream code of the vectors. Both sizes share one parser and one
 * writer working on plain float arrays, so the members only copy their components in and out.
 */
#include "base/math/Vector.h"

#include "base/containers/Characters.h"
#include "base/files/Stream.h"

#include "base/containers/String.h"

#include <cfloat>
#include <cstdlib>

namespace
{
// The reciprocal square root of 0 counts as the largest finite float, so a zero vector stays zero.
float ReciprocalSqrt(float s)
{
    return s == 0.0f ? FLT_MAX : 1.0f / std::sqrt(s);
}

// Reads n components from the text form "(x y ...)". Components read before a failure stay stored.
bool ParseComponents(const String& text, float* components, int n)
{
    const char* s = text.GetText();
    int length = text.GetLength();
    int i = 0;
    while (i < length && (IsBlank(s[i]) || s[i] == '('))
    {
        ++i;
    }
    // Succeeds or fails by the number of blank-separated tokens, not by whether they are numbers.
    // In "(1 2 3)" the last token is "3)", of which strtod takes 3; "1 2 3 4" read as three
    // components stores 1, 2, 3 and returns false.
    for (int k = 0; k < n; ++k)
    {
        while (i < length && IsBlank(s[i]))
        {
            ++i;
        }
        if (i >= length)
        {
            return false;
        }
        // The conversion ignores whatever follows the number, up to the next blank.
        components[k] = float(std::strtod(s + i, nullptr));
        while (i < length && !IsBlank(s[i]))
        {
            ++i;
        }
    }
    while (i < length && (IsBlank(s[i]) || s[i] == ')'))
    {
        ++i;
    }
    return i == length;
}

// Puts one blank between components, as in "(1 2 3)", which ParseComponents needs to tell them
// apart.
void WriteComponents(String& text, const float* components, int n, int reserve)
{
    text.Clear();
    text.Reserve(reserve);
    text += '(';
    for (int k = 0; k < n; ++k)
    {
        if (k > 0)
        {
            text += ' ';
        }
        text += String(components[k]);
    }
    text += ')';
}
} // namespace

Vector2& Vector2::Normalise()
{
    float r = ReciprocalSqrt(x * x + y * y);
    x *= r;
    y *= r;
    return *this;
}

Vector3& Vector3::Normalise()
{
    float r = ReciprocalSqrt(x * x + y * y + z * z);
    x *= r;
    y *= r;
    z *= r;
    return *this;
}

bool Vector2::ToString(String& text) const
{
    const float components[2] = {x, y};
    WriteComponents(text, components, 2, 14);
    return true;
}

bool Vector2::FromString(const String& text)
{
    float components[2] = {x, y};
    bool ok = ParseComponents(text, components, 2);
    x = components[0];
    y = components[1];
    return ok;
}

bool Vector3::ToString(String& text) const
{
    const float components[3] = {x, y, z};
    WriteComponents(text, components, 3, 20);
    return true;
}

bool Vector3::FromString(const String& text)
{
    // Preloaded with the current values so that components not reached keep them: (7, 8, 9) given
    // "(1 2)" becomes (1, 2, 9) and the result is false.
    float components[3] = {x, y, z};
    bool ok = ParseComponents(text, components, 3);
    x = components[0];
    y = components[1];
    z = components[2];
    return ok;
}

// ReadVector3Array makes the same three reads itself, so the two must keep the same order.
Stream& Vector3::Read(Stream& stream, Vector3& vector)
{
    return stream.ReadFloat(vector.x).ReadFloat(vector.y).ReadFloat(vector.z);
}

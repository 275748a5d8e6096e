#include "tools/animpack/GltfDocument.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace gltfdoc
{

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
    return text;
}

// Numbers separated by commas. Each goes in by itself: prefixing the number's temporary with its comma makes gcc 12
// warn of an overlapping copy at -O3.
void AppendNumbers(std::string& out, const std::vector<float>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i != 0)
        {
            out += ',';
        }
        out += Number(values[i]);
    }
}

std::string Bounds(const std::vector<float>& lo, const std::vector<float>& hi)
{
    std::string out = ",\"min\":[";
    AppendNumbers(out, lo);
    out += "],\"max\":[";
    AppendNumbers(out, hi);
    return out + "]";
}

std::string Base64(const std::vector<uint8_t>& bytes)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        uint32_t v = uint32_t(bytes[i]) << 16;
        v |= i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0;
        v |= i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

void AxisAngle(float ax, float ay, float az, float angle, float* q)
{
    float s = std::sin(angle * 0.5f);
    q[0] = ax * s;
    q[1] = ay * s;
    q[2] = az * s;
    q[3] = std::cos(angle * 0.5f);
}

void Multiply(const float* a, const float* b, float* out)
{
    float r[4] = {
        a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    std::memcpy(out, r, sizeof(r));
}

} // namespace gltfdoc

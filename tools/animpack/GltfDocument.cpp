/*
 * Turns numbers, bytes and lists into the text of a glTF file, and makes the box meshes and
 * quaternions that fill it. The text helpers return or append JSON fragments for callers to splice
 * together, so their commas and brackets have to fit where they land. Box meshes gather in
 * SkinnedBoxes, whose vertex arrays grow in step, corner by corner, while the indices count on
 * from the corners already there.
 */
#include "tools/animpack/GltfDocument.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace gltfdoc
{

std::string Number(float v)
{
    // v has to be finite: %g writes infinities and NaN as words, which JSON has no number for.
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
        // Three bytes make four digits of six bits; missing bytes count as zero and their digits
        // become '='. The single byte 77 gives 19 and 16, so "TQ==".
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
    // A quaternion holds half the angle: a quarter turn about X gives about (0.707, 0, 0, 0.707).
    // An axis that is not of unit length would make q more than a turn.
    float s = std::sin(angle * 0.5f);
    q[0] = ax * s;
    q[1] = ay * s;
    q[2] = az * s;
    q[3] = std::cos(angle * 0.5f);
}

void Multiply(const float* a, const float* b, float* out)
{
    // Gathered in r first because out may be a or b. The product turns by b first, then by a.
    float r[4] = {
        a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    std::memcpy(out, r, sizeof(r));
}

void SkinnedBoxes::Add(const float minimum[3], const float maximum[3], int bone)
{
    // Two triangles a side, in the order bottom, top, -Z, +Z, -X, +X, wound counter-clockwise seen
    // from outside. They rely on the corner numbering used below.
    static const int kFaces[12][3] = {{0, 1, 2}, {1, 3, 2}, {4, 6, 5}, {5, 6, 7}, {0, 4, 1}, {1, 4, 5},
                                      {2, 3, 6}, {3, 7, 6}, {0, 2, 4}, {2, 6, 4}, {1, 5, 3}, {3, 5, 7}};
    constexpr float kClothUPerSide = 0.5f;
    constexpr float kClothVPerMetre = 2.0f;
    // Read before the corners are added, so that this box's indices start at its own corner 0. The
    // corners of all boxes together have to fit 16-bit indices.
    const uint16_t first = static_cast<uint16_t>(mPositions.size() / 3);
    for (int c = 0; c < 8; ++c)
    {
        const float p[3] = {(c & 1) ? maximum[0] : minimum[0], (c & 4) ? maximum[1] : minimum[1],
                            (c & 2) ? maximum[2] : minimum[2]};
        for (int a = 0; a < 3; ++a)
        {
            mPositions.push_back(p[a]);
            mLo[a] = std::fmin(mLo[a], p[a]);
            mHi[a] = std::fmax(mHi[a], p[a]);
        }
        // Going round the box, corners 0, 1, 3, 2 count 0, 1, 2, 1, so u runs 0, 0.5, 1 and back
        // through 0.5 without a seam.
        const float sides = float((c & 1) != 0) + float((c & 2) != 0);
        mUvs.insert(mUvs.end(), {kClothUPerSide * sides, kClothVPerMetre * p[1]});
        mJoints.insert(mJoints.end(), {static_cast<uint8_t>(bone), 0, 0, 0});
        mWeights.insert(mWeights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
    }
    for (const auto& face : kFaces)
    {
        for (int corner : face)
        {
            mIndices.push_back(static_cast<uint16_t>(first + corner));
        }
    }
}

std::string AnimationJson(const std::string& name, const std::vector<AnimationChannel>& channels)
{
    std::string samplers;
    std::string list;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        // Sampler i serves channel i. Names and paths go in unescaped, so they must hold no quote
        // or backslash.
        samplers += std::string(i ? "," : "") + "{\"input\":" + std::to_string(channels[i].mInput) +
                    ",\"output\":" + std::to_string(channels[i].mOutput) + ",\"interpolation\":\"LINEAR\"}";
        list += std::string(i ? "," : "") + "{\"sampler\":" + std::to_string(i) +
                ",\"target\":{\"node\":" + std::to_string(channels[i].mNode) + ",\"path\":\"" + channels[i].mPath +
                "\"}}";
    }
    return std::string("{\"name\":\"") + name + "\",\"samplers\":[" + samplers + "],\"channels\":[" + list + "]}";
}

std::string JoinJson(const std::vector<std::string>& items)
{
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i)
    {
        joined += (i ? "," : "") + items[i];
    }
    return joined;
}

} // namespace gltfdoc

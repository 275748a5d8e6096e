/*
 * Turns grass placements into a binary culling tree with a matching instance array, parses
 * placements from text, and writes the packed result as scene text or fuzzer bytes. PackGrass
 * checks and bounds the placements, then runs a fresh Builder under a falling depth limit until
 * the tree is shallow enough for its node count. Builder partitions indices rather than
 * placements, and the instances are written in that final order, so a leaf's first and count
 * address them directly.
 */
#include "tools/grasspack/GrassPacker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
constexpr float kPositionStep = 0.02f;
// A leaf's first word holds first in bits 0-19 and count in bits 20-29. Bits 30 and 31 stay clear
// in a leaf, while an inner node sets at least one of them.
constexpr uint32_t kMaxLeafCount = 1023;
constexpr uint32_t kMaxFirst = 0xFFFFF;
constexpr uint32_t kHasChild1 = 0x80000000u;
constexpr uint32_t kHasChild2 = 0x40000000u;

// One attempt at a tree. Before Build runs, mMaxDepth must be set and mOrder filled with every
// placement index; the placements are borrowed and must outlive the builder.
struct Builder
{
    const std::vector<GrassPlacement>* mPlacements;
    std::vector<int> mOrder;
    std::vector<uint32_t> mNodes;
    int mMaxDepth;
    int mDepthReached = 0;
    bool mTooLarge = false;

    // Builds the node for order[first, first + count) inside the box; returns its index.
    uint32_t Build(int first, int count, const float* lo, const float* hi, int depth)
    {
        mDepthReached = std::max(mDepthReached, depth);
        // The slot is taken before the children are built, so the root is node 0. It is filled in
        // later by index, because the recursion can reallocate mNodes.
        const uint32_t index = uint32_t(mNodes.size() / 2);
        mNodes.push_back(0);
        mNodes.push_back(0);
        const bool onX = (hi[0] - lo[0]) >= (hi[1] - lo[1]);
        const int axis = onX ? 0 : 1;
        const float middle = (lo[axis] + hi[axis]) * 0.5f;
        // The last test ends the split once the box is too thin for a float strictly between its
        // sides.
        if (count <= 8 || depth >= mMaxDepth || !(middle > lo[axis] && middle < hi[axis]))
        {
            if (uint32_t(count) > kMaxLeafCount || uint32_t(first) > kMaxFirst)
            {
                mTooLarge = true;
            }
            // The clamp keeps an oversized count out of the flag bits; PackGrass discards that
            // tree. First 5 with count 9 gives 0x00900005.
            mNodes[index * 2] = uint32_t(first) | uint32_t(std::min<int>(count, kMaxLeafCount)) << 20;
            return index;
        }
        auto begin = mOrder.begin() + first;
        // Reordering in place gives each half one contiguous run of mOrder. A placement exactly on
        // the middle goes to the upper half.
        auto split = std::stable_partition(begin, begin + count,
                                           [&](int i)
                                           {
                                               const GrassPlacement& p = (*mPlacements)[size_t(i)];
                                               return (axis == 0 ? p.mX : p.mY) < middle;
                                           });
        const int lowerCount = int(split - begin);
        float lowerHi[3] = {hi[0], hi[1], hi[2]};
        float upperLo[3] = {lo[0], lo[1], lo[2]};
        lowerHi[axis] = middle;
        upperLo[axis] = middle;
        uint32_t a = 0;
        // The top two bits hold the axis plus one (1 for x, 2 for y), and the low bits take the
        // second child's index. Boxes are not stored, so a reader has to halve from the same root
        // box.
        uint32_t b = onX ? (1u << 30) : (2u << 30);
        if (lowerCount > 0)
        {
            a |= kHasChild1 | Build(first, lowerCount, lo, lowerHi, depth + 1);
        }
        if (count - lowerCount > 0)
        {
            a |= kHasChild2;
            b |= Build(first + lowerCount, count - lowerCount, upperLo, hi, depth + 1);
        }
        mNodes[index * 2] = a;
        mNodes[index * 2 + 1] = b;
        return index;
    }
};

// The caller must have checked the range, since the result has to fit 16 bits: 1.0 becomes 50
// steps.
int16_t Quantise(float value)
{
    return int16_t(std::lround(value / kPositionStep));
}

void WriteInstance(const GrassPlacement& p, uint8_t* out)
{
    const int16_t xyz[3] = {Quantise(p.mX), Quantise(p.mY), Quantise(p.mZ)};
    std::memcpy(out, xyz, 6);
    // Scale 1 is stored as 64, and anything from about 3.98 up saturates at 255.
    out[6] = uint8_t(std::clamp(std::lround(p.mScale * 64.0f), 0L, 255L));
    out[7] = uint8_t(std::clamp(std::lround(p.mHeading * 255.0f), 0L, 255L));
    float length = std::sqrt(p.mNormal[0] * p.mNormal[0] + p.mNormal[1] * p.mNormal[1] + p.mNormal[2] * p.mNormal[2]);
    // A zero normal is divided by 1 and stored as zeros, which avoids a division by zero.
    length = length > 0.0f ? length : 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        out[8 + i] = uint8_t(int8_t(std::lround(p.mNormal[i] / length * 127.0f)));
    }
    out[11] = 0;
    std::memcpy(out + 12, p.mColour, 3);
    out[15] = 0;
}

int FloorLog2(size_t n)
{
    int d = 0;
    while ((size_t(1) << (d + 1)) <= n)
    {
        ++d;
    }
    return d;
}
} // namespace

bool PackGrass(const std::vector<GrassPlacement>& placements, PackedGrass& out, std::string& error)
{
    if (placements.empty())
    {
        error = "no placements";
        return false;
    }
    const float limit = 32767.0f * kPositionStep;
    for (const GrassPlacement& p : placements)
    {
        // Written as a negated "within" test so that NaN coordinates are rejected too.
        if (!(std::fabs(p.mX) <= limit && std::fabs(p.mY) <= limit && std::fabs(p.mZ) <= limit))
        {
            error = "a placement lies outside the stored range of +-655 units";
            return false;
        }
    }
    float lo[3] = {placements[0].mX, placements[0].mY, placements[0].mZ};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (const GrassPlacement& p : placements)
    {
        const float v[3] = {p.mX, p.mY, p.mZ};
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], v[i]);
            hi[i] = std::max(hi[i], v[i]);
        }
    }
    // The box is padded so that no placement lies on its edge.
    for (int i = 0; i < 3; ++i)
    {
        // The padding exceeds the 0.01 that rounding to a step can move a placement, and it gives
        // even a single point a box with some width.
        lo[i] -= 0.05f;
        hi[i] += 0.05f;
    }
    // Nine placements at the origin make a chain of one node per level: 24 nodes allow depth 5
    // only, so the limit falls to 2, where two nodes allow depth 2. A limit of 1 always passes the
    // depth test.
    for (int maxDepth = 24; maxDepth >= 1; --maxDepth)
    {
        Builder builder;
        builder.mPlacements = &placements;
        builder.mMaxDepth = maxDepth;
        for (size_t i = 0; i < placements.size(); ++i)
        {
            builder.mOrder.push_back(int(i));
        }
        builder.Build(0, int(placements.size()), lo, hi, 1);
        // Lowering the limit only merges leaves, so an overfull leaf could not shrink in a later
        // attempt.
        if (builder.mTooLarge)
        {
            break;
        }
        if (builder.mDepthReached <= FloorLog2(builder.mNodes.size() / 2) + 1)
        {
            out.mNodes = builder.mNodes;
            out.mInstances.assign(placements.size() * 16, 0);
            for (size_t i = 0; i < builder.mOrder.size(); ++i)
            {
                WriteInstance(placements[size_t(builder.mOrder[i])], out.mInstances.data() + i * 16);
            }
            std::copy(lo, lo + 3, out.mMin);
            std::copy(hi, hi + 3, out.mMax);
            return true;
        }
    }
    error = "the placements need leaves of more than 1023 instances";
    return false;
}

// Appends to out without clearing it; on failure, the placements read before the bad line remain
// there.
bool ReadPlacements(const std::string& text, std::vector<GrassPlacement>& out, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Skipped lines are counted too, so an error names the line's place in the text.
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        GrassPlacement p;
        if (!(fields >> p.mX))
        {
            continue;
        }
        if (!(fields >> p.mY >> p.mZ))
        {
            error = "line " + std::to_string(number) + ": a placement needs x, y and z";
            return false;
        }
        int colour[3] = {255, 255, 255};
        // Colour is applied only when all five optional values parse; otherwise it stays white,
        // though a scale or heading already read is kept.
        if (fields >> p.mScale >> p.mHeading >> colour[0] >> colour[1] >> colour[2])
        {
            for (int i = 0; i < 3; ++i)
            {
                p.mColour[i] = uint8_t(std::clamp(colour[i], 0, 255));
            }
        }
        out.push_back(p);
    }
    return true;
}

std::string FormatSceneText(const PackedGrass& packed)
{
    std::ostringstream text;
    // One brace group per record.
    text << "set \"Generated.Nodes\"";
    for (size_t i = 0; i + 1 < packed.mNodes.size(); i += 2)
    {
        text << " { u32 " << packed.mNodes[i] << " u32 " << packed.mNodes[i + 1] << " }";
    }
    text << "\nset \"Generated.GrassInstances\"";
    for (size_t i = 0; i + 16 <= packed.mInstances.size(); i += 16)
    {
        text << " {";
        for (size_t b = i; b < i + 16; ++b)
        {
            // Without the cast the byte would be printed as a character.
            text << " u8 " << unsigned(packed.mInstances[b]);
        }
        text << " }";
    }
    text << "\n";
    for (const char* name : {"AABB", "DrawBounds"})
    {
        text << "set \"Generated." << name << "\"";
        for (float v : packed.mMin)
        {
            text << ' ' << v;
        }
        for (float v : packed.mMax)
        {
            text << ' ' << v;
        }
        text << '\n';
    }
    return text.str();
}

// The layout is twelve words (node count, box minimum and maximum, eye, limit, volume flag), then
// 8 bytes a node and 16 an instance. The instance count is not written.
std::vector<uint8_t> FormatFuzzInput(const PackedGrass& packed, const float eye[3], float limit, bool testVolume)
{
    std::vector<uint8_t> out;
    auto word = [&out](uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Low byte first on any host: 0x01020304 goes out as 04 03 02 01.
            out.push_back(uint8_t(w >> (8 * i)));
        }
    };
    auto real = [&word](float f)
    {
        uint32_t w = 0;
        std::memcpy(&w, &f, 4);
        word(w);
    };
    word(uint32_t(packed.mNodes.size() / 2));
    for (float v : packed.mMin)
    {
        real(v);
    }
    for (float v : packed.mMax)
    {
        real(v);
    }
    for (int i = 0; i < 3; ++i)
    {
        real(eye[i]);
    }
    real(limit);
    word(testVolume ? 1u : 0u);
    for (uint32_t w : packed.mNodes)
    {
        word(w);
    }
    out.insert(out.end(), packed.mInstances.begin(), packed.mInstances.end());
    return out;
}

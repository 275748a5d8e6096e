/*
 * Packs skinned triangles into elements, each a DMA chain of unpack words whose data must fit a
 * fixed area of vector-unit memory. PackSkinnedMesh groups triangles by material and fills an
 * element in input order until Fits refuses the next triangle; MakeElement then lays out the
 * header, the vertex records grouped by bone, and the texture coordinates. Both must count sizes
 * the same way, since MakeElement computes its addresses without checking them again. The chain
 * leaves room for the bone matrices but does not contain them; mBones lists the bones in the
 * matching order.
 */
#include "tools/meshpack/SkinnedMeshPacker.h"

#include "tools/meshpack/RecordBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace
{

constexpr uint32_t kTagCnt = 0x10000000;
constexpr uint32_t kTagRet = 0x60000000;
constexpr uint32_t kClipFlagsUnpack = 0x6501C1EE;
constexpr uint32_t kVifStcycl44 = 0x01000404;
constexpr uint32_t kVifNop = 0;
// UNPACK V4-32 relative to the current half of vector-unit memory.
constexpr uint32_t kUnpackV4_32 = 0x6C008000;
constexpr uint32_t kHeaderAddress = 0x1E2;
constexpr uint32_t kHeaderQwords = 2;
// The bone matrices land at the start of the component area; the records follow them, the rewritten normals follow
// the records, the texture coordinates follow the normals (a whole multiple of four vertices on), and all must stay
// inside the area.
constexpr uint32_t kComponentAddress = 0x0B5;
constexpr uint32_t kComponentQwords = 226;
constexpr uint32_t kBoneQwords = 7;
constexpr uint32_t kRecordQwords = 2;
constexpr uint32_t kMaxElementVertices = 60;
constexpr uint32_t kOutputVertexQwords = 3;
constexpr uint32_t kNoCut = 0x8000;
constexpr float kPositionSteps = 255.0f;
constexpr float kNormalSteps = 127.0f;

void PutWord(std::vector<uint32_t>& words, uint32_t word)
{
    words.push_back(word);
}

// The rewritten normals take the vertex count rounded up to four.
uint32_t NormalQwords(uint32_t vertices)
{
    // 9 vertices take 12 and 12 take 12.
    return (vertices + 3) & ~3u;
}

// Adds up matrices, records, rewritten normals and texture coordinates. With one bone, 54 vertices
// need 7 + 108 + 56 + 54 = 225 of the 226 quadwords, while 57 would need 238.
bool Fits(uint32_t bones, uint32_t vertices)
{
    return vertices <= kMaxElementVertices &&
           kBoneQwords * bones + kRecordQwords * vertices + NormalQwords(vertices) + vertices <= kComponentQwords;
}

// One flat normal per triangle, from the cross product of the edges leaving corner 0, so the
// winding decides its direction. Corners (0,0,0), (1,0,0), (0,1,0) give (0, 0, 127).
std::array<int32_t, 3> FaceNormal(const SkinnedPackTriangle& triangle)
{
    const auto& c = triangle.mCorners;
    const float u[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const float v[3] = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    std::array<int32_t, 3> out = {0, 0, 0};
    // The length test keeps a triangle without area from dividing by zero; its normal stays 0, 0,
    // 0.
    for (int axis = 0; axis < 3 && length > 0.0f; ++axis)
    {
        out[axis] = int32_t(std::lround(n[axis] / length * kNormalSteps));
    }
    return out;
}

// Bones are kept in order of first appearance, and both the records and mBones follow that order.
PackedElement MakeElement(const std::vector<const SkinnedPackTriangle*>& triangles)
{
    std::vector<uint32_t> bones;
    for (const SkinnedPackTriangle* t : triangles)
    {
        for (uint32_t bone : t->mBones)
        {
            if (std::find(bones.begin(), bones.end(), bone) == bones.end())
            {
                bones.push_back(bone);
            }
        }
    }
    const auto n = uint32_t(3 * triangles.size());
    // Two bones and six vertices put the records at 0xB5 + 14 = 0xC3, the normals at 0xCF and the
    // texture coordinates at 0xC3 + 12 + 8 = 0xD7.
    const uint32_t recordAddress = kComponentAddress + kBoneQwords * uint32_t(bones.size());
    const uint32_t normalsOut = recordAddress + kRecordQwords * n;
    const uint32_t uvAddress = normalsOut + NormalQwords(n);

    std::vector<uint32_t> words = {kVifStcycl44, kUnpackV4_32 | kHeaderQwords << 16 | kHeaderAddress};
    const uint32_t header[8] = {n, 3 * n,    3 * NormalQwords(n), uint32_t(bones.size()), recordAddress, normalsOut,
                                0, uvAddress};
    words.insert(words.end(), header, header + 8);
    // Ten words are in place; three more and the next code make fourteen, so the records start two
    // words into a quadword, just as the header's data did.
    PutWord(words, kVifNop);
    PutWord(words, kVifNop);
    PutWord(words, kVifNop);
    PutWord(words, kUnpackV4_32 | (kRecordQwords * n) << 16 | recordAddress);

    PackedElement element;
    for (uint32_t bone : bones)
    {
        // Infinite bounds let the first corner set both ends. Each listed bone has at least one
        // corner, so they never survive the loop.
        float low[3] = {INFINITY, INFINITY, INFINITY};
        float high[3] = {-INFINITY, -INFINITY, -INFINITY};
        uint32_t count = 0;
        for (const SkinnedPackTriangle* t : triangles)
        {
            for (int c = 0; c < 3; ++c)
            {
                if (t->mBones[c] != bone)
                {
                    continue;
                }
                ++count;
                for (int axis = 0; axis < 3; ++axis)
                {
                    low[axis] = std::min(low[axis], t->mCorners[c][axis]);
                    high[axis] = std::max(high[axis], t->mCorners[c][axis]);
                }
            }
        }
        PackedBone entry;
        entry.mBone = bone;
        entry.mBoneWord = count;
        float step[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            entry.mExtent[axis] = high[axis] - low[axis];
            // A box from 0 to 255 gives a step of 1 and an origin of -0.5, so quantum 0 has its
            // centre at 0 and quantum 255 at 255.
            step[axis] = entry.mExtent[axis] / kPositionSteps;
            // The draw samples each quantum at its centre: move the origin back by half a step so that 0 and 255 are
            // the box's faces.
            entry.mOrigin[axis] = low[axis] - step[axis] * 0.5f;
        }
        element.mBones.push_back(entry);
        for (size_t t = 0; t < triangles.size(); ++t)
        {
            const std::array<int32_t, 3> normal = FaceNormal(*triangles[t]);
            for (uint32_t c = 0; c < 3; ++c)
            {
                if (triangles[t]->mBones[c] != bone)
                {
                    continue;
                }
                const uint32_t vertex = uint32_t(3 * t) + c;
                // Records are grouped by bone, so each carries the output place of its vertex in
                // triangle order. The second triangle's middle corner is vertex 4, giving 12 |
                // 0x8000; its last corner gives plain 15. Offsets stay below 180, clear of the
                // flag bit.
                const uint32_t slot = kOutputVertexQwords * vertex | (c != 2 ? kNoCut : 0);
                for (int axis = 0; axis < 3; ++axis)
                {
                    // An axis on which all the bone's corners agree has a step of 0 and takes
                    // quantum 0 instead of a division by zero.
                    const float q = step[axis] > 0.0f ? (triangles[t]->mCorners[c][axis] - low[axis]) / step[axis] : 0;
                    PutWord(words, uint32_t(std::clamp(std::lround(q), 0l, long(kPositionSteps))));
                }
                PutWord(words, slot);
                for (int axis = 0; axis < 3; ++axis)
                {
                    // Negative components are stored as 32-bit two's complement.
                    PutWord(words, uint32_t(normal[axis]));
                }
                // The slot closes both quadwords of the record, the position's and the normal's.
                PutWord(words, slot);
            }
        }
    }
    // Texture coordinates go in triangle order, unlike the records, one word per vertex with the
    // first coordinate in the low half.
    PutWord(words, kUnpackV2_16 | n << 16 | uvAddress);
    for (const SkinnedPackTriangle* t : triangles)
    {
        for (const auto& uv : t->mUvs)
        {
            PutWord(words, uint32_t(uint16_t(FixedUv(uv[0]))) | uint32_t(uint16_t(FixedUv(uv[1]))) << 16);
        }
    }
    // The tag below counts whole quadwords, so a remainder would be cut off from the transfer
    // without this padding.
    words.resize((words.size() + 3) & ~size_t(3), kVifNop);
    std::vector<uint32_t> chain = {kTagCnt | uint32_t(words.size() / 4), 0, 0, 0};
    chain.insert(chain.end(), words.begin(), words.end());
    const uint32_t ret[4] = {kTagRet, 0, 0, kClipFlagsUnpack};
    chain.insert(chain.end(), ret, ret + 4);
    element.mChain.resize(chain.size() * 4);
    std::memcpy(element.mChain.data(), chain.data(), element.mChain.size());
    return element;
}

} // namespace

// The lists hold pointers into the caller's vector, which are used only during the call. The map
// yields batches in ascending material order, and empty input gives a mesh with no batches.
PackedSkinnedMesh PackSkinnedMesh(const std::vector<SkinnedPackTriangle>& triangles)
{
    std::map<uint16_t, std::vector<const SkinnedPackTriangle*>> byMaterial;
    for (const SkinnedPackTriangle& triangle : triangles)
    {
        byMaterial[triangle.mMaterial].push_back(&triangle);
    }
    PackedSkinnedMesh mesh;
    for (const auto& [material, list] : byMaterial)
    {
        PackedSkinnedBatch batch;
        // Material m sits at index m + 1 in the object file, so the two must stay in step.
        batch.mMaterialReference = uint32_t(material) + 1;
        std::vector<const SkinnedPackTriangle*> element;
        std::vector<uint32_t> bones;
        for (const SkinnedPackTriangle* triangle : list)
        {
            // A trial copy: the bone set counts as grown only once the triangle has been accepted.
            std::vector<uint32_t> grown = bones;
            for (uint32_t bone : triangle->mBones)
            {
                if (std::find(grown.begin(), grown.end(), bone) == grown.end())
                {
                    grown.push_back(bone);
                }
            }
            // A lone triangle on three bones needs only 21 + 6 + 4 + 3 = 34 quadwords, so the test
            // cannot fail on an empty element and MakeElement never receives an empty list.
            if (!Fits(uint32_t(grown.size()), uint32_t(3 * (element.size() + 1))))
            {
                batch.mElements.push_back(MakeElement(element));
                element.clear();
                // The new element starts with this triangle's own bones, without repeats. Only
                // their number matters here, as MakeElement gathers its own order.
                grown.assign(triangle->mBones.begin(), triangle->mBones.end());
                std::sort(grown.begin(), grown.end());
                grown.erase(std::unique(grown.begin(), grown.end()), grown.end());
            }
            element.push_back(triangle);
            bones = grown;
        }
        if (!element.empty())
        {
            batch.mElements.push_back(MakeElement(element));
        }
        mesh.mBatches.push_back(batch);
    }
    return mesh;
}

#include "tools/meshpack/StaticMeshPacker.h"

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
// UNPACK V4-32 and V4-16 (signed), buffer-relative.
constexpr uint32_t kUnpackV4_32 = 0x6C008000;
constexpr uint32_t kUnpackV4_16 = 0x6D008000;
// UNPACK V4-8 unsigned, buffer-relative.
constexpr uint32_t kUnpackV4_8Unsigned = 0x6E00C000;
constexpr uint32_t kVifNop = 0;
// The batch header H0 and H1, then the streams behind the quantisation quadwords the draw sends to 0x0B5.
constexpr uint32_t kHeaderAddress = 0x1E2;
constexpr uint32_t kHeaderQwords = 2;
constexpr uint32_t kPositionAddress = 0x0B7;
// The normal scale's zero, and the normal w of a vertex that ends a triangle or none.
constexpr uint8_t kNormalZero = 124;
constexpr uint8_t kEndsTriangle = 0;
constexpr uint8_t kEndsNoTriangle = 128;
// UNPACK V2-16 (signed), buffer-relative; texture coordinates are 4.12 fixed point.
constexpr uint32_t kUnpackV2_16 = 0x65008000;
constexpr float kUvOne = 4096.0f;
constexpr float kQuantisedRange = 32767.0f;

struct Quantiser
{
    float mOrigin[3] = {};
    float mScale[3] = {1.0f, 1.0f, 1.0f};

    int16_t Quantise(float value, int axis) const
    {
        const float q = std::round((value - mOrigin[axis]) / mScale[axis]);
        return static_cast<int16_t>(std::clamp(q, -kQuantisedRange, kQuantisedRange));
    }
};

// One vertex as the packet stores it: the quantised position and the face normal on the 0..248 scale.
struct PackVertex
{
    std::array<int16_t, 3> mPosition;
    std::array<uint8_t, 3> mNormal;
    std::array<int16_t, 2> mUv;
};

int16_t FixedUv(float value)
{
    return static_cast<int16_t>(std::clamp(std::lround(value * kUvOne), long(INT16_MIN), long(INT16_MAX)));
}

// A direction on the scale the start module reads: n / 124 - 1 (zero for a null one).
std::array<uint8_t, 3> PackNormal(const float n[3])
{
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    std::array<uint8_t, 3> packed = {kNormalZero, kNormalZero, kNormalZero};
    for (int axis = 0; axis < 3 && length > 0.0f; ++axis)
    {
        packed[axis] = static_cast<uint8_t>(std::lround(kNormalZero + n[axis] / length * kNormalZero));
    }
    return packed;
}

// The packed normal of each corner: its own when the triangle carries them, else the face's.
std::array<std::array<uint8_t, 3>, 3> PackedNormals(const PackTriangle& triangle)
{
    std::array<std::array<uint8_t, 3>, 3> packed;
    if (triangle.mHasNormals)
    {
        for (int c = 0; c < 3; ++c)
        {
            packed[c] = PackNormal(triangle.mNormals[c].data());
        }
        return packed;
    }
    const auto& c = triangle.mCorners;
    const float u[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const float v[3] = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    packed.fill(PackNormal(n));
    return packed;
}

// One packet: the batch header (H0 counts and loop ends, H1 the stream addresses), the positions and the normals
// (whose w marks the vertices that end no triangle), in a CNT; then RET with the clip-flag code.
PackedPacket MakePacket(const std::vector<PackVertex>& vertices)
{
    PackedPacket packet;
    const auto n = static_cast<uint32_t>(vertices.size());
    const uint32_t normalAddress = kPositionAddress + n;
    const uint32_t uvAddress = normalAddress + n;
    std::vector<uint8_t> data;
    PutWord(data, kVifStcycl44);
    PutWord(data, kUnpackV4_32 | kHeaderQwords << 16 | kHeaderAddress);
    PutWord(data, n);
    PutWord(data, 3 * n);
    PutWord(data, 3 * ((n + 3) & ~3u));
    PutWord(data, 0);
    PutWord(data, kPositionAddress);
    PutWord(data, normalAddress);
    PutWord(data, 0);
    PutWord(data, uvAddress);
    PutWord(data, kVifNop);
    PutWord(data, kUnpackV4_16 | n << 16 | kPositionAddress);
    PackedBox box = {INT16_MAX, INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN, INT16_MIN};
    for (const PackVertex& vertex : vertices)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            PutHalf(data, vertex.mPosition[axis]);
            box[axis] = std::min(box[axis], vertex.mPosition[axis]);
            box[3 + axis] = std::max(box[3 + axis], vertex.mPosition[axis]);
        }
        PutHalf(data, 0);
    }
    PutWord(data, kUnpackV4_8Unsigned | n << 16 | normalAddress);
    for (size_t v = 0; v < vertices.size(); ++v)
    {
        data.insert(data.end(), vertices[v].mNormal.begin(), vertices[v].mNormal.end());
        // The last vertex of each triangle ends it.
        data.push_back(v % 3 == 2 ? kEndsTriangle : kEndsNoTriangle);
    }
    PutWord(data, kUnpackV2_16 | n << 16 | uvAddress);
    for (const PackVertex& vertex : vertices)
    {
        PutHalf(data, vertex.mUv[0]);
        PutHalf(data, vertex.mUv[1]);
    }
    while (data.size() % 16 != 0)
    {
        data.push_back(0);
    }
    PutWord(packet.mChain, kTagCnt | static_cast<uint32_t>(data.size() / 16));
    PutWord(packet.mChain, 0);
    PutWord(packet.mChain, 0);
    PutWord(packet.mChain, 0);
    packet.mChain.insert(packet.mChain.end(), data.begin(), data.end());
    PutWord(packet.mChain, kTagRet);
    PutWord(packet.mChain, 0);
    PutWord(packet.mChain, 0);
    PutWord(packet.mChain, kClipFlagsUnpack);
    packet.mBounds = box;
    return packet;
}

} // namespace

PackedStaticMesh PackStaticMesh(const std::vector<PackTriangle>& triangles)
{
    PackedStaticMesh mesh;
    Quantiser quantiser;
    if (!triangles.empty())
    {
        float low[3] = {INFINITY, INFINITY, INFINITY};
        float high[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (const PackTriangle& triangle : triangles)
        {
            for (const auto& corner : triangle.mCorners)
            {
                for (int axis = 0; axis < 3; ++axis)
                {
                    low[axis] = std::min(low[axis], corner[axis]);
                    high[axis] = std::max(high[axis], corner[axis]);
                }
            }
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            quantiser.mOrigin[axis] = 0.5f * (low[axis] + high[axis]);
            const float half = 0.5f * (high[axis] - low[axis]);
            quantiser.mScale[axis] = half > 0.0f ? half / kQuantisedRange : 1.0f;
        }
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        mesh.mQuantisationMatrix[axis * 5] = quantiser.mScale[axis];
        mesh.mQuantisationMatrix[12 + axis] = quantiser.mOrigin[axis];
        mesh.mQuantisationQuadword[axis] = quantiser.mScale[axis];
    }
    mesh.mQuantisationMatrix[15] = 1.0f;
    mesh.mQuantisationQuadword[3] = 1.0f;

    std::map<uint16_t, std::vector<const PackTriangle*>> byMaterial;
    for (const PackTriangle& triangle : triangles)
    {
        byMaterial[triangle.mMaterial].push_back(&triangle);
    }
    for (const auto& [material, list] : byMaterial)
    {
        PackedBatch batch;
        batch.mMaterialReference = material + 1u;
        batch.mBox = {INT16_MAX, INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN, INT16_MIN};
        std::vector<PackVertex> vertices;
        auto flush = [&]()
        {
            if (vertices.empty())
            {
                return;
            }
            batch.mPackets.push_back(MakePacket(vertices));
            const PackedBox& box = batch.mPackets.back().mBounds;
            for (int i = 0; i < 3; ++i)
            {
                batch.mBox[i] = std::min(batch.mBox[i], box[i]);
                batch.mBox[3 + i] = std::max(batch.mBox[3 + i], box[3 + i]);
            }
            vertices.clear();
        };
        for (const PackTriangle* triangle : list)
        {
            if (vertices.size() + 3 > kMaxPacketVertices)
            {
                flush();
            }
            const std::array<std::array<uint8_t, 3>, 3> normals = PackedNormals(*triangle);
            for (size_t c = 0; c < triangle->mCorners.size(); ++c)
            {
                const auto& corner = triangle->mCorners[c];
                vertices.push_back({{quantiser.Quantise(corner[0], 0), quantiser.Quantise(corner[1], 1),
                                     quantiser.Quantise(corner[2], 2)},
                                    normals[c],
                                    {FixedUv(triangle->mUvs[c][0]), FixedUv(triangle->mUvs[c][1])}});
            }
        }
        flush();
        mesh.mBatches.push_back(std::move(batch));
    }
    return mesh;
}

#include "tools/meshpack/StaticMeshPacker.h"

#include "tools/meshpack/RecordBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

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

// One vertex as the packet stores it: the quantised position, the normal on the 0..248 scale and the texture
// coordinates in 4.12 fixed point.
struct PackVertex
{
    std::array<int16_t, 3> mPosition;
    std::array<uint8_t, 3> mNormal;
    std::array<int16_t, 2> mUv;

    bool operator<(const PackVertex& other) const
    {
        return std::tie(mPosition, mNormal, mUv) < std::tie(other.mPosition, other.mNormal, other.mUv);
    }
};

// A vertex placed in a packet, and whether a triangle ends at it.
struct PlacedVertex
{
    PackVertex mVertex;
    bool mEndsTriangle;
};

// The header's first word, behind the chain's CNT tag, STCYCL and the header UNPACK.
constexpr size_t kChainVertexCountOffset = 16 + 8;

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
PackedPacket MakePacket(const std::vector<PlacedVertex>& vertices)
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
    for (const PlacedVertex& placed : vertices)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            const int16_t value = placed.mVertex.mPosition[axis];
            PutHalf(data, value);
            box[axis] = std::min(box[axis], value);
            box[3 + axis] = std::max(box[3 + axis], value);
        }
        PutHalf(data, 0);
    }
    PutWord(data, kUnpackV4_8Unsigned | n << 16 | normalAddress);
    for (const PlacedVertex& placed : vertices)
    {
        data.insert(data.end(), placed.mVertex.mNormal.begin(), placed.mVertex.mNormal.end());
        data.push_back(placed.mEndsTriangle ? kEndsTriangle : kEndsNoTriangle);
    }
    PutWord(data, kUnpackV2_16 | n << 16 | uvAddress);
    for (const PlacedVertex& placed : vertices)
    {
        PutHalf(data, placed.mVertex.mUv[0]);
        PutHalf(data, placed.mVertex.mUv[1]);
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

// A triangle as three indexes into the batch's distinct vertices, in its own corner order.
using IndexedTriangle = std::array<uint32_t, 3>;

// Strips over a batch's triangles, each the vertex indexes in strip order: triangle t of a strip is (s[t], s[t+1],
// s[t+2]) for even t and (s[t+1], s[t], s[t+2]) for odd t, so that every triangle keeps its corners' turning.
class Stripifier
{
public:
    explicit Stripifier(const std::vector<IndexedTriangle>& triangles)
        : mTriangles(triangles), mUsed(triangles.size()), mGrowth(triangles.size())
    {
        for (uint32_t t = 0; t < triangles.size(); ++t)
        {
            for (int c = 0; c < 3; ++c)
            {
                mByEdge.emplace(Edge(triangles[t][c], triangles[t][(c + 1) % 3]), t);
            }
        }
    }

    // Greedy: each unused triangle in order starts a strip, turned whichever of its three ways runs longest.
    std::vector<std::vector<uint32_t>> Build()
    {
        std::vector<std::vector<uint32_t>> strips;
        for (uint32_t t = 0; t < mTriangles.size(); ++t)
        {
            if (mUsed[t])
            {
                continue;
            }
            size_t longest = 0;
            int bestTurn = 0;
            for (int turn = 0; turn < 3; ++turn)
            {
                const size_t length = Grow(t, turn, false).size();
                if (length > longest)
                {
                    longest = length;
                    bestTurn = turn;
                }
            }
            strips.push_back(Grow(t, bestTurn, true));
        }
        return strips;
    }

private:
    static uint64_t Edge(uint32_t from, uint32_t to) { return uint64_t(from) << 32 | to; }

    // An unused triangle (other than those of the strip being grown) holding the directed edge, and its third corner.
    bool FindNext(uint32_t from, uint32_t to, uint32_t& triangle, uint32_t& third) const
    {
        auto [begin, end] = mByEdge.equal_range(Edge(from, to));
        for (auto it = begin; it != end; ++it)
        {
            const uint32_t t = it->second;
            if (mUsed[t] || mGrowth[t] == mGrowthCount)
            {
                continue;
            }
            for (int c = 0; c < 3; ++c)
            {
                if (mTriangles[t][c] == from && mTriangles[t][(c + 1) % 3] == to)
                {
                    triangle = t;
                    third = mTriangles[t][(c + 2) % 3];
                    return true;
                }
            }
        }
        return false;
    }

    // The strip from the triangle turned so that corner `turn` comes first; commit marks its triangles used.
    std::vector<uint32_t> Grow(uint32_t start, int turn, bool commit)
    {
        const IndexedTriangle& first = mTriangles[start];
        std::vector<uint32_t> strip = {first[turn], first[(turn + 1) % 3], first[(turn + 2) % 3]};
        std::vector<uint32_t> taken = {start};
        // Marks the triangles of this growth without clearing the marks of earlier ones.
        ++mGrowthCount;
        mGrowth[start] = mGrowthCount;
        for (;;)
        {
            const size_t t = strip.size() - 2;
            const uint32_t a = strip[t];
            const uint32_t b = strip[t + 1];
            uint32_t next = 0;
            uint32_t third = 0;
            // The next triangle (t) turns like (a, b, x) when t is even, (b, a, x) when odd.
            const bool found = t % 2 == 0 ? FindNext(a, b, next, third) : FindNext(b, a, next, third);
            if (!found)
            {
                break;
            }
            taken.push_back(next);
            mGrowth[next] = mGrowthCount;
            strip.push_back(third);
        }
        if (commit)
        {
            for (uint32_t t : taken)
            {
                mUsed[t] = true;
            }
        }
        return strip;
    }

    const std::vector<IndexedTriangle>& mTriangles;
    std::vector<bool> mUsed;
    std::vector<uint32_t> mGrowth;
    uint32_t mGrowthCount = 0;
    std::multimap<uint64_t, uint32_t> mByEdge;
};

// Fills packets of at most kMaxPacketVertices vertices; the flush function receives each full one.
class PacketFiller
{
public:
    explicit PacketFiller(std::function<void(const std::vector<PlacedVertex>&)> flush) : mFlush(std::move(flush)) {}

    // A triangle on its own, three vertices, facing as (a, b, c) turns: on an odd start its first two corners are
    // exchanged, as the modules turn a triangle that ends at an odd vertex the other way.
    void AddTriangle(const PackVertex& a, const PackVertex& b, const PackVertex& c)
    {
        if (mVertices.size() + 3 > kMaxPacketVertices)
        {
            Flush();
        }
        const bool exchange = mVertices.size() % 2 != 0;
        mVertices.push_back({exchange ? b : a, false});
        mVertices.push_back({exchange ? a : b, false});
        mVertices.push_back({c, true});
    }

    // A strip (vertices in strip order), split over packets where it does not fit; each piece starts at the parity
    // of its first triangle.
    void AddStrip(const std::vector<PackVertex>& strip)
    {
        const size_t triangles = strip.size() - 2;
        size_t t = 0;
        while (t < triangles)
        {
            if (triangles - t == 1)
            {
                // A lone triangle needs no padding: it is sent as it faces (triangle t of a strip turns the other way
                // round its first two corners when t is odd).
                const bool odd = t % 2 != 0;
                AddTriangle(odd ? strip[t + 1] : strip[t], odd ? strip[t] : strip[t + 1], strip[t + 2]);
                t += 1;
                continue;
            }
            const size_t pad = (mVertices.size() % 2) != (t % 2) ? 1 : 0;
            if (mVertices.size() + pad + 3 > kMaxPacketVertices)
            {
                Flush();
                continue;
            }
            if (pad != 0)
            {
                mVertices.push_back({strip[t], false});
            }
            const size_t room = kMaxPacketVertices - mVertices.size();
            const size_t count = std::min(triangles - t, room - 2);
            mVertices.push_back({strip[t], false});
            mVertices.push_back({strip[t + 1], false});
            for (size_t k = 0; k < count; ++k)
            {
                mVertices.push_back({strip[t + 2 + k], true});
            }
            t += count;
        }
    }

    void Flush()
    {
        if (!mVertices.empty())
        {
            mFlush(mVertices);
            mVertices.clear();
        }
    }

private:
    std::function<void(const std::vector<PlacedVertex>&)> mFlush;
    std::vector<PlacedVertex> mVertices;
};

} // namespace

PackedStaticMesh PackStaticMesh(const std::vector<PackTriangle>& triangles, const PackOptions& options)
{
    PackedStaticMesh mesh;
    mesh.mLit = options.mLit;
    mesh.mDirectionalLights = options.mLit;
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
        auto flush = [&](const std::vector<PlacedVertex>& vertices)
        {
            batch.mPackets.push_back(MakePacket(vertices));
            const PackedBox& box = batch.mPackets.back().mBounds;
            for (int i = 0; i < 3; ++i)
            {
                batch.mBox[i] = std::min(batch.mBox[i], box[i]);
                batch.mBox[3 + i] = std::max(batch.mBox[3 + i], box[3 + i]);
            }
        };
        PacketFiller filler(flush);
        // The batch's distinct vertices, and its triangles as indexes into them.
        std::vector<PackVertex> vertices;
        std::map<PackVertex, uint32_t> indexes;
        std::vector<IndexedTriangle> indexed;
        for (const PackTriangle* triangle : list)
        {
            const std::array<std::array<uint8_t, 3>, 3> normals = PackedNormals(*triangle);
            IndexedTriangle corners;
            for (size_t c = 0; c < triangle->mCorners.size(); ++c)
            {
                const auto& corner = triangle->mCorners[c];
                const PackVertex vertex = {{quantiser.Quantise(corner[0], 0), quantiser.Quantise(corner[1], 1),
                                            quantiser.Quantise(corner[2], 2)},
                                           normals[c],
                                           {FixedUv(triangle->mUvs[c][0]), FixedUv(triangle->mUvs[c][1])}};
                const auto [it, added] = indexes.emplace(vertex, static_cast<uint32_t>(vertices.size()));
                if (added)
                {
                    vertices.push_back(vertex);
                }
                corners[c] = it->second;
            }
            if (options.mStrips)
            {
                indexed.push_back(corners);
            }
            else
            {
                filler.AddTriangle(vertices[corners[0]], vertices[corners[1]], vertices[corners[2]]);
            }
        }
        for (const std::vector<uint32_t>& strip : Stripifier(indexed).Build())
        {
            std::vector<PackVertex> stripVertices;
            for (uint32_t index : strip)
            {
                stripVertices.push_back(vertices[index]);
            }
            filler.AddStrip(stripVertices);
        }
        filler.Flush();
        mesh.mBatches.push_back(std::move(batch));
    }
    return mesh;
}

uint32_t CountPackedVertices(const PackedStaticMesh& mesh)
{
    uint32_t count = 0;
    for (const PackedBatch& batch : mesh.mBatches)
    {
        for (const PackedPacket& packet : batch.mPackets)
        {
            uint32_t vertices = 0;
            std::memcpy(&vertices, packet.mChain.data() + kChainVertexCountOffset, sizeof(vertices));
            count += vertices;
        }
    }
    return count;
}

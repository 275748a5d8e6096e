/*
 * Packs polygons into two binary forms, an AABB-tree image and a BSP record, after leaving out
 * those without area. For the image, MakeStored first rounds each polygon to what its stored form
 * can express, and TreeBuilder then splits the rounded polygons by their centres into leaves and
 * quantised nodes. For the record, BspBuilder sorts and cuts the polygons in double precision and
 * goes down to floats as it emits planes and outlines. Both builders append to member arrays
 * during a recursive walk and link nodes by array position, so each builder object serves for one
 * Build call.
 */
#include "tools/collpack/CollisionPacker.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace collpack
{
namespace
{
// The absolute components of a normal are scaled to add up to this, so x and y are enough and z is
// the remainder.
constexpr int kPackedSum = 32766;
constexpr int kPackedReflect = 32767;
// Largest value of the 14-bit field b. A larger x is folded by subtracting from kPackedReflect,
// which brings it back into range.
constexpr int kPackedBLimit = 0x3fff;
constexpr uint32_t kSignX = 0x80000000u;
constexpr uint32_t kSignY = 0x40000000u;
constexpr uint32_t kSignZ = 0x20000000u;

// Sits just above the corner count in a polygon's header word, so a count has to fit in 15 bits.
constexpr uint32_t kLastInLeaf = 0x8000;
// A link is 24 bits: a node index or leaf word offset in the low 20, this flag at bit 20, and
// owner bits at 23, 22 and 21 for x, y and z. Indices and offsets have to stay below 2^20 to keep
// clear of the flags.
constexpr uint32_t kLinkLeaf = 0x100000;
constexpr int kOwnerBitX = 23;
constexpr uint32_t kTraversalEntryBytes = 32;
// About 1/255, given as bits so that the float is exact. Steps 0 to 255 then span the parent box.
constexpr float kQuantumStep = std::bit_cast<float>(0x3b808081u);
constexpr int kQuantumTop = 255;

// Polygon boxes are grown by this part of their size (and at least kBoxPadding) so that the rounding of the stored
// outline can never put a point of the polygon outside its leaf.
constexpr float kBoxPaddingFraction = 1e-5f;
constexpr float kBoxPadding = 1e-5f;

// BSP: points this close to a plane lie on it; planes this close (normal dot, distance) are one plane.
constexpr double kOnPlane = 1e-4;
// These two share the plane word with the plane index and can both be set on one node.
constexpr uint32_t kFacingAlong = 0x40000000u;
constexpr uint32_t kFacingReversed = 0x80000000u;
constexpr uint32_t kReversedPolygon = 0x80000000u;
constexpr float kSpherePadding = 1e-3f;

struct DVec
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

DVec ToD(const Vec3& v)
{
    return DVec{v.x, v.y, v.z};
}
DVec Sub(const DVec& a, const DVec& b)
{
    return DVec{a.x - b.x, a.y - b.y, a.z - b.z};
}
double DotD(const DVec& a, const DVec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Newell's normal of the polygon, unit length; false when the polygon has no area.
bool PolygonNormal(const std::vector<Vec3>& points, DVec& normal)
{
    if (points.size() < 3)
    {
        return false;
    }
    DVec n;
    for (size_t i = 0; i < points.size(); ++i)
    {
        DVec a = ToD(points[i]);
        DVec b = ToD(points[(i + 1) % points.size()]);
        // Each edge adds its share, so any corner count works and the sum's length is twice the
        // area. The counter-clockwise unit square in the xy plane gives (0, 0, 2).
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    double length = std::sqrt(DotD(n, n));
    // Written as a negated comparison so that a NaN length is refused as well.
    if (!(length > 1e-12))
    {
        return false;
    }
    normal = DVec{n.x / length, n.y / length, n.z / length};
    return true;
}

// A polygon as the engine will see it: plane, basis and stored outline.
struct StoredPolygon
{
    uint32_t mPacked = 0;
    Vec3 mNormal;
    float mDistance = 0.0f;
    Vec3 mU;
    Vec3 mV;
    std::vector<float> mOutline; // u, v pairs
    uint16_t mMaterial = 0;
    float mBox[6] = {};
    Vec3 mCentre;
};

void StoreOutline(StoredPolygon& stored, const std::vector<Vec3>& points, bool reverse)
{
    stored.mOutline.clear();
    for (size_t k = 0; k < points.size(); ++k)
    {
        const Vec3& p = points[reverse ? points.size() - 1 - k : k];
        stored.mOutline.push_back(Dot(stored.mU, p));
        stored.mOutline.push_back(Dot(stored.mV, p));
    }
}

// The corners rebuilt from the outline as the engine rebuilds them: u U + v V - d n.
void StoredBox(StoredPolygon& stored)
{
    float box[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    double cx = 0.0, cy = 0.0, cz = 0.0;
    size_t count = stored.mOutline.size() / 2;
    for (size_t k = 0; k < count; ++k)
    {
        float u = stored.mOutline[2 * k];
        float v = stored.mOutline[2 * k + 1];
        // U, V and n are perpendicular unit vectors, so the two projections and the plane distance
        // restore a point. With n = (0, 0, 1) and d = -5 the last term puts z at 5. A corner
        // slightly off the plane comes out on it.
        Vec3 p{stored.mU.x * u + stored.mV.x * v - stored.mNormal.x * stored.mDistance,
               stored.mU.y * u + stored.mV.y * v - stored.mNormal.y * stored.mDistance,
               stored.mU.z * u + stored.mV.z * v - stored.mNormal.z * stored.mDistance};
        const float c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a)
        {
            box[a] = std::min(box[a], c[a]);
            box[3 + a] = std::max(box[3 + a], c[a]);
        }
        cx += p.x;
        cy += p.y;
        cz += p.z;
    }
    for (int a = 0; a < 3; ++a)
    {
        float pad = std::max(kBoxPadding, (box[3 + a] - box[a]) * kBoxPaddingFraction);
        // Float rounding grows with the distance from the origin, so the coordinate's size counts
        // too: at 1000 the padding is 0.01, far above the fixed minimum.
        pad = std::max(pad, std::fabs(box[3 + a]) * kBoxPaddingFraction);
        pad = std::max(pad, std::fabs(box[a]) * kBoxPaddingFraction);
        stored.mBox[a] = box[a] - pad;
        stored.mBox[3 + a] = box[3 + a] + pad;
    }
    // The count is at least 3 here, because MakeStored turns away polygons that PolygonNormal
    // refuses.
    stored.mCentre = Vec3{float(cx / double(count)), float(cy / double(count)), float(cz / double(count))};
}

bool MakeStored(const MeshPolygon& polygon, StoredPolygon& stored)
{
    DVec normal;
    if (!PolygonNormal(polygon.mPoints, normal))
    {
        return false;
    }
    stored.mPacked = EncodePackedNormal(Vec3{float(normal.x), float(normal.y), float(normal.z)});
    // The normal is decoded again at once so that distance, basis, outline and box all agree with
    // the rounded normal a reader gets. Taking them from the exact normal would shift the rebuilt
    // corners.
    stored.mNormal = DecodePackedNormal(stored.mPacked);
    double d = 0.0;
    for (const Vec3& p : polygon.mPoints)
    {
        // The rounded normal no longer fits each corner exactly, so the distance is averaged over
        // the corners to spread the error.
        d -= DotD(ToD(stored.mNormal), ToD(p));
    }
    stored.mDistance = float(d / double(polygon.mPoints.size()));
    MakeTangentBasis(stored.mNormal, stored.mU, stored.mV);
    StoreOutline(stored, polygon.mPoints, false);
    stored.mMaterial = polygon.mMaterial;
    StoredBox(stored);
    return true;
}

// Low byte first on any host: 0x00028003 becomes 03 80 02 00.
void PutWord(std::vector<uint8_t>& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(uint8_t(word >> (8 * i)));
    }
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    PutWord(out, std::bit_cast<uint32_t>(value));
}

// Bytes 0 to 2 hold the quantised minima, 3 to 5 the maxima, and 6 to 8 and 9 to 11 the two child
// links, low byte first.
struct NodeRecord
{
    uint8_t mBytes[12] = {};
};

// Builds the hierarchy over polygons [first, last) of order, whose box as the engine decodes it is box.
class TreeBuilder
{
public:
    // Holds a reference to the polygons, so the vector must outlive the builder. The options are
    // copied.
    TreeBuilder(const std::vector<StoredPolygon>& polygons, const TreeOptions& options)
        : mPolygons(polygons), mOptions(options)
    {
    }

    std::vector<uint8_t> Build()
    {
        std::vector<int> order(mPolygons.size());
        for (size_t i = 0; i < order.size(); ++i)
        {
            order[i] = int(i);
        }
        float bounds[6];
        BoxOf(order, 0, int(order.size()), bounds);
        if (order.empty())
        {
            const float empty[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
            std::memcpy(bounds, empty, sizeof(bounds));
        }
        mOrder = order;
        if (int(order.size()) > mOptions.mLeafSize)
        {
            // BuildNode writes its result into an existing slot, so the root's slot 0 is made
            // first.
            mNodes.emplace_back();
            BuildNode(0, 0, int(order.size()), bounds, 1);
        }
        else
        {
            // A mesh that fits in one leaf gets no nodes at all: the node count is 0 and the leaf
            // starts at word 0. An empty mesh writes no leaf words either.
            WriteLeaf(0, int(order.size()));
        }
        std::vector<uint8_t> image;
        for (float f : bounds)
        {
            PutFloat(image, f);
        }
        PutWord(image, uint32_t(mNodes.size()));
        for (const NodeRecord& node : mNodes)
        {
            image.insert(image.end(), node.mBytes, node.mBytes + 12);
        }
        PutWord(image, uint32_t(mWords.size()));
        for (uint32_t word : mWords)
        {
            PutWord(image, word);
        }
        // One entry per node level plus one: a tree three nodes deep asks for 4 * 32 = 128 bytes,
        // a lone leaf for 32.
        PutWord(image, kTraversalEntryBytes * uint32_t(mDepth + 1));
        return image;
    }

private:
    // Starts from an inverted box, so the first polygon sets each bound and an empty range stays
    // inverted, with minimum above maximum.
    void BoxOf(const std::vector<int>& order, int first, int last, float box[6]) const
    {
        const float empty[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
        std::memcpy(box, empty, sizeof(empty));
        for (int i = first; i < last; ++i)
        {
            const float* b = mPolygons[size_t(order[size_t(i)])].mBox;
            for (int a = 0; a < 3; ++a)
            {
                box[a] = std::min(box[a], b[a]);
                box[3 + a] = std::max(box[3 + a], b[3 + a]);
            }
        }
    }

    // Returns the leaf's offset in words, not bytes. A polygon takes three words plus two per
    // corner, so a triangle takes 9 and a quad 11.
    uint32_t WriteLeaf(int first, int last)
    {
        uint32_t offset = uint32_t(mWords.size());
        for (int i = first; i < last; ++i)
        {
            const StoredPolygon& p = mPolygons[size_t(mOrder[size_t(i)])];
            uint32_t header = uint32_t(p.mOutline.size() / 2) | uint32_t(p.mMaterial) << 16;
            if (i == last - 1)
            {
                // The leaf stores no polygon count, so this flag is what ends it. The last
                // triangle of a leaf with material 2 has the header 0x00028003.
                header |= kLastInLeaf;
            }
            mWords.push_back(header);
            mWords.push_back(p.mPacked);
            mWords.push_back(std::bit_cast<uint32_t>(p.mDistance));
            for (float f : p.mOutline)
            {
                mWords.push_back(std::bit_cast<uint32_t>(f));
            }
        }
        return offset;
    }

    // The quantised value at or below (floor) or at or above (ceil) the wanted one, as the engine decodes it.
    static int Quantise(float pmin, float step, float wanted, bool up)
    {
        // A box that is flat on this axis has step 0; the test avoids dividing by it and the value
        // becomes 0.
        float span = step > 0.0f ? (wanted - pmin) / step : 0.0f;
        int q = up ? int(std::ceil(span)) : int(std::floor(span));
        q = std::clamp(q, 0, kQuantumTop);
        // The division can round across a step, so the result is checked by decoding it and moved
        // outward while it falls short. With pmin 0, step 0.5 and wanted 1.2, rounding down gives
        // 2 (1.0) and rounding up gives 3 (1.5).
        if (up)
        {
            while (q < kQuantumTop && pmin + float(q) * step < wanted)
            {
                ++q;
            }
        }
        else
        {
            while (q > 0 && pmin + float(q) * step > wanted)
            {
                --q;
            }
        }
        return q;
    }

    // Needs at least two polygons in the range, so that both halves hold one. The box is the
    // decoded one a reader has on arrival, not the tight one, because the stored bytes are
    // fractions of it.
    void BuildNode(int index, int first, int last, const float box[6], int depth)
    {
        mDepth = std::max(mDepth, depth);
        // Split at the median of the centres along the longest axis of the centres' spread.
        float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
        float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (int i = first; i < last; ++i)
        {
            const Vec3& c = mPolygons[size_t(mOrder[size_t(i)])].mCentre;
            const float cs[3] = {c.x, c.y, c.z};
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = std::min(lo[a], cs[a]);
                hi[a] = std::max(hi[a], cs[a]);
            }
        }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
        {
            if (hi[a] - lo[a] > hi[axis] - lo[axis])
            {
                axis = a;
            }
        }
        // Splitting by count keeps the depth logarithmic even when all the centres coincide. Five
        // polygons divide into 2 and 3.
        int middle = (first + last) / 2;
        auto key = [&](int p)
        {
            const Vec3& c = mPolygons[size_t(p)].mCentre;
            return axis == 0 ? c.x : axis == 1 ? c.y : c.z;
        };
        // Only the division at the middle matters, so a full sort is not needed. Breaking ties by
        // polygon index makes the order strict, so which polygons go to each half does not depend
        // on the library.
        std::nth_element(mOrder.begin() + first, mOrder.begin() + middle, mOrder.begin() + last,
                         [&](int a, int b) { return key(a) < key(b) || (key(a) == key(b) && a < b); });
        float childBox[2][6];
        BoxOf(mOrder, first, middle, childBox[0]);
        BoxOf(mOrder, middle, last, childBox[1]);

        NodeRecord record;
        // Both sets of bits speak about the first child. Those in the first link say on which axes
        // it takes the stored minimum, those in the second on which it takes the stored maximum. A
        // clear bit gives the stored value to the second child.
        uint32_t owners[2] = {0, 0};
        float decoded[2][6];
        for (int a = 0; a < 3; ++a)
        {
            float pmin = box[a];
            float pmax = box[3 + a];
            float step = (pmax - pmin) * kQuantumStep;
            // The child reaching lower keeps the parent's minimum; the other's minimum is stored. Likewise maxima.
            bool firstOwnsMin = childBox[0][a] > childBox[1][a];
            bool firstOwnsMax = childBox[0][3 + a] < childBox[1][3 + a];
            // With a parent from 0 to 255 and children 0 to 100 and 90 to 255, the second stores
            // its minimum 90 and the first its maximum 100. The decoded children are then 0 to 100
            // and 90 to 255. On equal bounds the second child stores.
            int stored = firstOwnsMin ? 0 : 1;
            int minQ = Quantise(pmin, step, childBox[stored][a], false);
            int keptMax = firstOwnsMax ? 0 : 1;
            int maxQ = Quantise(pmin, step, childBox[keptMax][3 + a], true);
            record.mBytes[a] = uint8_t(minQ);
            record.mBytes[3 + a] = uint8_t(maxQ);
            if (firstOwnsMin)
            {
                owners[0] |= 1u << (kOwnerBitX - a);
            }
            if (firstOwnsMax)
            {
                owners[1] |= 1u << (kOwnerBitX - a);
            }
            float qmin = pmin + float(minQ) * step;
            float qmax = pmin + float(maxQ) * step;
            // These repeat the reader's decoding. Passing them down makes each child quantise
            // against the numbers the reader will hold, so rounding does not build up from level
            // to level.
            decoded[0][a] = firstOwnsMin ? qmin : pmin;
            decoded[0][3 + a] = firstOwnsMax ? qmax : pmax;
            decoded[1][a] = firstOwnsMin ? pmin : qmin;
            decoded[1][3 + a] = firstOwnsMax ? pmax : qmax;
        }
        uint32_t links[2];
        int ranges[2][2] = {{first, middle}, {middle, last}};
        for (int c = 0; c < 2; ++c)
        {
            int count = ranges[c][1] - ranges[c][0];
            if (count <= mOptions.mLeafSize)
            {
                links[c] = WriteLeaf(ranges[c][0], ranges[c][1]) | kLinkLeaf;
            }
            else
            {
                // The index is read before the slot is added. The recursion may reallocate mNodes,
                // which is harmless here because this node is kept in a local record until the
                // end.
                links[c] = uint32_t(mNodes.size());
                mNodes.emplace_back();
                BuildNode(int(links[c]), ranges[c][0], ranges[c][1], decoded[c], depth + 1);
            }
        }
        for (int c = 0; c < 2; ++c)
        {
            // A leaf at word 9 with the x owner bit set gives 0x900009, stored as 09 00 90.
            uint32_t link = links[c] | owners[c];
            record.mBytes[6 + 3 * c] = uint8_t(link);
            record.mBytes[7 + 3 * c] = uint8_t(link >> 8);
            record.mBytes[8 + 3 * c] = uint8_t(link >> 16);
        }
        mNodes[size_t(index)] = record;
    }

    const std::vector<StoredPolygon>& mPolygons;
    TreeOptions mOptions;
    // A permutation of polygon indices. Each node or leaf covers one contiguous range of it, and
    // splitting a node reorders only inside that node's range.
    std::vector<int> mOrder;
    std::vector<NodeRecord> mNodes;
    std::vector<uint32_t> mWords;
    // Depth of the deepest inner node, with the root at 1. It stays 0 when the tree is a single
    // leaf.
    int mDepth = 0;
};

// ---- Mesh BSP ----

struct BspPolygon
{
    std::vector<DVec> mPoints;
    DVec mNormal;
    double mDistance = 0.0;
};

struct BspNode
{
    uint32_t mPlaneWord = 0;
    int32_t mFront = -1;
    int32_t mBack = -1;
    std::vector<uint32_t> mPolygons;
    Vec3 mCentre;
    float mRadius = 0.0f;
};

class BspBuilder
{
public:
    std::vector<uint32_t> Build(std::vector<BspPolygon> polygons)
    {
        if (!polygons.empty())
        {
            BuildNode(std::move(polygons));
        }
        std::vector<uint32_t> words;
        words.push_back(uint32_t(mNodes.size()));
        for (const BspNode& node : mNodes)
        {
            words.push_back(node.mPlaneWord);
            // A missing child is -1 and becomes 0xffffffff.
            words.push_back(uint32_t(node.mFront));
            words.push_back(uint32_t(node.mBack));
            words.push_back(uint32_t(node.mPolygons.size()));
            words.insert(words.end(), node.mPolygons.begin(), node.mPolygons.end());
            words.push_back(std::bit_cast<uint32_t>(node.mCentre.x));
            words.push_back(std::bit_cast<uint32_t>(node.mCentre.y));
            words.push_back(std::bit_cast<uint32_t>(node.mCentre.z));
            words.push_back(std::bit_cast<uint32_t>(node.mRadius));
        }
        // Planes are stored flat as four floats and vertices as two, hence the divisions in the
        // counts. An empty mesh gives a record of four zero words.
        words.push_back(uint32_t(mPlanes.size() / 4));
        for (float f : mPlanes)
        {
            words.push_back(std::bit_cast<uint32_t>(f));
        }
        words.push_back(uint32_t(mVertices.size() / 2));
        for (float f : mVertices)
        {
            words.push_back(std::bit_cast<uint32_t>(f));
        }
        words.push_back(uint32_t(mEnds.size()));
        words.insert(words.end(), mEnds.begin(), mEnds.end());
        return words;
    }

private:
    // Corners within kOnPlane go to both pieces, and a new point is made only where an edge runs
    // from clearly in front to clearly behind. For distances 2, 0.00005 and -2 the middle corner
    // is shared and only the edge from -2 to 2 is cut, at its midpoint. This matches the thickness
    // BuildNode uses to class polygons.
    static void Split(const BspPolygon& polygon, const DVec& n, double d, BspPolygon& front, BspPolygon& back)
    {
        size_t count = polygon.mPoints.size();
        for (size_t i = 0; i < count; ++i)
        {
            const DVec& a = polygon.mPoints[i];
            const DVec& b = polygon.mPoints[(i + 1) % count];
            double da = DotD(n, a) + d;
            double db = DotD(n, b) + d;
            if (da >= -kOnPlane)
            {
                front.mPoints.push_back(a);
            }
            if (da <= kOnPlane)
            {
                back.mPoints.push_back(a);
            }
            if ((da > kOnPlane && db < -kOnPlane) || (da < -kOnPlane && db > kOnPlane))
            {
                double t = da / (da - db);
                DVec p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
                front.mPoints.push_back(p);
                back.mPoints.push_back(p);
            }
        }
        // Recomputing the plane from a narrow piece would lose accuracy, so both inherit it.
        front.mNormal = back.mNormal = polygon.mNormal;
        front.mDistance = back.mDistance = polygon.mDistance;
    }

    // Takes a list that is not empty, since it reads the splitter from it. Returns the node's
    // index, reserved before the children are built so that the root is 0.
    int BuildNode(std::vector<BspPolygon> polygons)
    {
        int index = int(mNodes.size());
        mNodes.emplace_back();
        // The splitter: the polygon plane that cuts the fewest others, among a few candidates.
        size_t best = 0;
        size_t bestCuts = SIZE_MAX;
        size_t step = std::max<size_t>(1, polygons.size() / 8);
        for (size_t c = 0; c < polygons.size(); c += step)
        {
            size_t cuts = 0;
            for (const BspPolygon& other : polygons)
            {
                bool front = false;
                bool back = false;
                for (const DVec& p : other.mPoints)
                {
                    double dist = DotD(polygons[c].mNormal, p) + polygons[c].mDistance;
                    front = front || dist > kOnPlane;
                    back = back || dist < -kOnPlane;
                }
                cuts += front && back ? 1 : 0;
            }
            // Only cuts count here, not balance. SIZE_MAX lets the first candidate in, and a tie
            // keeps the earlier one.
            if (cuts < bestCuts)
            {
                bestCuts = cuts;
                best = c;
            }
        }
        // Copied because the loop below moves polygons out of the list, the splitter among them.
        DVec n = polygons[best].mNormal;
        double d = polygons[best].mDistance;
        Vec3 normal{float(n.x), float(n.y), float(n.z)};
        Vec3 u;
        Vec3 v;
        // Uses the float normal that goes into the record, so a reader that builds the basis from
        // the stored plane arrives at the same axes.
        MakeTangentBasis(normal, u, v);
        uint32_t planeIndex = uint32_t(mPlanes.size() / 4);
        // One plane is added per node, in the same order, so the plane index equals the node
        // index.
        mPlanes.insert(mPlanes.end(), {normal.x, normal.y, normal.z, float(d)});
        std::vector<BspPolygon> front;
        std::vector<BspPolygon> back;
        std::vector<DVec> onPlane;
        uint32_t facing = 0;
        BspNode node;
        for (BspPolygon& polygon : polygons)
        {
            bool inFront = false;
            bool behind = false;
            for (const DVec& p : polygon.mPoints)
            {
                double dist = DotD(n, p) + d;
                inFront = inFront || dist > kOnPlane;
                behind = behind || dist < -kOnPlane;
            }
            if (!inFront && !behind)
            {
                bool reversed = DotD(polygon.mNormal, n) < 0.0;
                facing |= reversed ? kFacingReversed : kFacingAlong;
                std::vector<Vec3> points;
                for (const DVec& p : polygon.mPoints)
                {
                    points.push_back(Vec3{float(p.x), float(p.y), float(p.z)});
                    onPlane.push_back(p);
                }
                // A reversed polygon is wound the other way round in this plane's basis.
                for (size_t k = 0; k < points.size(); ++k)
                {
                    const Vec3& p = points[reversed ? points.size() - 1 - k : k];
                    mVertices.push_back(Dot(u, p));
                    mVertices.push_back(Dot(v, p));
                }
                node.mPolygons.push_back(uint32_t(mEnds.size()));
                // Marks the position just past this outline. The outline starts where the previous
                // polygon's ended, so vertices and end words have to be appended in step.
                mEnds.push_back(uint32_t(mVertices.size() / 2) | (reversed ? kReversedPolygon : 0));
            }
            else if (!behind)
            {
                front.push_back(std::move(polygon));
            }
            else if (!inFront)
            {
                back.push_back(std::move(polygon));
            }
            else
            {
                BspPolygon f;
                BspPolygon b;
                Split(polygon, n, d, f, b);
                // A piece with fewer than three corners encloses nothing and is dropped.
                if (f.mPoints.size() >= 3)
                {
                    front.push_back(std::move(f));
                }
                if (b.mPoints.size() >= 3)
                {
                    back.push_back(std::move(b));
                }
            }
        }
        DVec centre;
        for (const DVec& p : onPlane)
        {
            centre = DVec{centre.x + p.x, centre.y + p.y, centre.z + p.z};
        }
        // The centre is the mean of the corners of this node's own polygons, and a corner shared
        // by two polygons counts twice. The radius then reaches the farthest corner.
        double inverse = onPlane.empty() ? 0.0 : 1.0 / double(onPlane.size());
        centre = DVec{centre.x * inverse, centre.y * inverse, centre.z * inverse};
        double radius = 0.0;
        for (const DVec& p : onPlane)
        {
            DVec w = Sub(p, centre);
            radius = std::max(radius, std::sqrt(DotD(w, w)));
        }
        node.mPlaneWord = planeIndex | facing;
        node.mCentre = Vec3{float(centre.x), float(centre.y), float(centre.z)};
        node.mRadius = float(radius) + kSpherePadding;
        // The node stays local while the children grow mNodes, and is moved into its reserved slot
        // afterwards.
        node.mFront = front.empty() ? -1 : BuildNode(std::move(front));
        node.mBack = back.empty() ? -1 : BuildNode(std::move(back));
        mNodes[size_t(index)] = std::move(node);
        return index;
    }

    std::vector<BspNode> mNodes;
    std::vector<float> mPlanes;
    std::vector<float> mVertices;
    std::vector<uint32_t> mEnds;
};
} // namespace

// Projects the normal onto |x| + |y| + |z| = 1 and stores x, y and three signs in 32 bits. The
// input need not be of unit length but must not be zero, since the sum is a divisor.
uint32_t EncodePackedNormal(const Vec3& normal)
{
    double ax = std::fabs(double(normal.x));
    double ay = std::fabs(double(normal.y));
    double az = std::fabs(double(normal.z));
    double sum = ax + ay + az;
    int x = int(std::lround(ax / sum * kPackedSum));
    int y = int(std::lround(ay / sum * kPackedSum));
    // Rounding both up can exceed the total by one: 10000.5 and 22765.5 become 10001 and 22766,
    // which is 32767. Taking the excess from the larger keeps the decoded z from going negative.
    if (x + y > kPackedSum)
    {
        (x > y ? x : y) -= x + y - kPackedSum;
    }
    int a;
    int b;
    if (x > kPackedBLimit)
    {
        // The fold can be recognised without a flag: unfolded pairs add up to at most 32766,
        // folded ones to at least 32768. For (1, 0, 0), x = 32766 and y = 0 become a = 32767 and b
        // = 1, packed as 0xffff.
        a = kPackedReflect - y;
        b = kPackedReflect - x;
    }
    else
    {
        a = y;
        b = x;
    }
    uint32_t packed = uint32_t(a) | uint32_t(b) << 15;
    packed |= normal.x < 0.0f ? kSignX : 0;
    packed |= normal.y < 0.0f ? kSignY : 0;
    packed |= normal.z < 0.0f ? kSignZ : 0;
    return packed;
}

Vec3 DecodePackedNormal(uint32_t packed)
{
    int a = int(packed & 0x7fff);
    int b = int(packed >> 15 & 0x3fff);
    // Undoes the fold: a = 32767 and b = 1 add up to 32768, so they turn back into y = 0 and x =
    // 32766, which leaves z = 0.
    if (a + b >= kPackedReflect)
    {
        a = kPackedReflect - a;
        b = kPackedReflect - b;
    }
    Vec3 n{float(b), float(a), float(kPackedSum - a - b)};
    if (packed & kSignX)
    {
        n.x = -n.x;
    }
    if (packed & kSignY)
    {
        n.y = -n.y;
    }
    if (packed & kSignZ)
    {
        n.z = -n.z;
    }
    float squared = n.x * n.x + n.y * n.y + n.z * n.z;
    float r = squared == 0.0f ? FLT_MAX : 1.0f / std::sqrt(squared);
    return Vec3{n.x * r, n.y * r, n.z * r};
}

// Expects a unit normal. The choice on y and z avoids a zero-length axis even when n lies along x.
// U x V equals n, so an outline that runs counter-clockwise around the normal keeps that sense in
// (u, v).
void MakeTangentBasis(const Vec3& n, Vec3& u, Vec3& v)
{
    Vec3 t = std::fabs(n.y) < std::fabs(n.z) ? Vec3{-n.z, 0.0f, n.x} : Vec3{-n.y, n.x, 0.0f};
    float length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
    t = Vec3{t.x / length, t.y / length, t.z / length};
    u = Cross(n, t);
    v = Cross(n, u);
}

std::vector<uint8_t> BuildAABBTreeImage(const std::vector<MeshPolygon>& polygons, const TreeOptions& options,
                                        int* skipped)
{
    std::vector<StoredPolygon> stored;
    for (const MeshPolygon& polygon : polygons)
    {
        StoredPolygon s;
        if (MakeStored(polygon, s))
        {
            stored.push_back(std::move(s));
        }
        else if (skipped != nullptr)
        {
            // Adds to the caller's count without resetting it, so the caller sets the starting
            // value. A null pointer means the count is not wanted.
            ++*skipped;
        }
    }
    TreeOptions checked = options;
    // A leaf size of 0 would make BuildNode split a single polygon into none and itself without
    // end.
    checked.mLeafSize = std::max(1, checked.mLeafSize);
    return TreeBuilder(stored, checked).Build();
}

std::vector<uint32_t> BuildMeshBSPRecord(const std::vector<MeshPolygon>& polygons, int* skipped)
{
    std::vector<BspPolygon> input;
    for (const MeshPolygon& polygon : polygons)
    {
        BspPolygon p;
        if (!PolygonNormal(polygon.mPoints, p.mNormal))
        {
            if (skipped != nullptr)
            {
                ++*skipped;
            }
            continue;
        }
        for (const Vec3& point : polygon.mPoints)
        {
            p.mPoints.push_back(ToD(point));
        }
        p.mDistance = 0.0;
        for (const DVec& point : p.mPoints)
        {
            p.mDistance -= DotD(p.mNormal, point);
        }
        // Averaging over the corners places the plane through their middle instead of favouring
        // one corner.
        p.mDistance /= double(p.mPoints.size());
        input.push_back(std::move(p));
    }
    return BspBuilder().Build(std::move(input));
}

// The corners go around the outline in order, and their winding decides which way the normal
// points: counter-clockwise as seen from the side it faces.
MeshPolygon MakeQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint16_t material)
{
    return MeshPolygon{{a, b, c, d}, material, {}, {}};
}

MeshPolygon MakeTriangle(const Vec3& a, const Vec3& b, const Vec3& c, uint16_t material)
{
    return MeshPolygon{{a, b, c}, material, {}, {}};
}
} // namespace collpack

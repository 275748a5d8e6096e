#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Plane.h"
#include "base/math/Vector.h"
#include "base/system/ScratchpadStack.h"
#include "collision/trees/AABBTree.h"

#include <bit>
#include <cstdint>
#include <cstring>

// What the tree's query files share and nothing else includes: the layout of the node and polygon records, the
// child-box decoding, the traversal and a decoded view of one polygon record. The records were checked when the image
// was read, so nothing here checks them again; a record of fewer than three vertices is whole but bounds nothing, and
// the walks step over it.
namespace aabbtree
{
// Polygon record header.
constexpr uint32_t kVertexCountMask = 0x7fff;
constexpr uint32_t kLastInLeaf = 0x8000;
constexpr int kMaterialShift = 16;
// Header, packed normal and distance, then the vertex pairs.
constexpr int kRecordHeaderWords = 3;
constexpr int kMinimumVertices = 3;

// Node links: child index or leaf word offset, the leaf flag, and one owner bit per axis (x highest).
constexpr uint32_t kLinkIndexMask = 0xfffff;
constexpr uint32_t kLinkLeaf = 0x100000;
constexpr int kOwnerBitX = 23;

// 1/255 as the float the child boxes are decoded with.
inline constexpr float kQuantumStep = std::bit_cast<float>(0x3b808081u);

inline int RecordWords(uint32_t header)
{
    return kRecordHeaderWords + 2 * int(header & kVertexCountMask);
}

// A record of fewer vertices than a triangle has no inside: no query can meet it.
inline bool IsDegenerate(uint32_t header)
{
    return int(header & kVertexCountMask) < kMinimumVertices;
}

inline uint32_t ReadLink(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16;
}

inline bool OwnsAxis(uint32_t link, int axis)
{
    return (link >> (kOwnerBitX - axis) & 1) != 0;
}

// The boxes of both children of a node whose own box is parent.
void DecodeChildren(const uint8_t* node, const Box& parent, Box& first, Box& second);

// The unit normal of a packed word and MakeTangentBasis of it, remembered for the words met most recently.
void DecodePlane(uint32_t packed, Vector3& normal, Vector3& u, Vector3& v);

// One polygon record, decoded: its plane, the plane's tangent basis and its outline in that basis.
class PolygonView
{
public:
    // The header, the plane and its basis only: enough to turn most polygons away.
    void Load(const uint32_t* record)
    {
        mRecord = record;
        uint32_t header = record[0];
        mCount = int(header & kVertexCountMask);
        mMaterial = uint16_t(header >> kMaterialShift);
        DecodePlane(record[1], mNormal, mU, mV);
        mDistance = std::bit_cast<float>(record[2]);
        mPrepared = false;
    }
    // The plane's basis and the outline, for the polygons that get that far.
    void Prepare()
    {
        if (mPrepared)
        {
            return;
        }
        mPrepared = true;
        if (mCount > kInlineVertices)
        {
            mSpill.Resize(mCount);
            mOutline = mSpill.GetData();
        }
        else
        {
            mOutline = mInline;
        }
        std::memcpy(static_cast<void*>(mOutline), mRecord + kRecordHeaderWords, sizeof(Vector2) * size_t(mCount));
    }
    void LoadPrepared(const uint32_t* record)
    {
        Load(record);
        Prepare();
    }

    const Vector2* begin() const { return mOutline; }
    const Vector2* end() const { return mOutline + mCount; }
    int GetCount() const { return mCount; }
    Vector4 GetPlane() const { return Vector4(mNormal, mDistance); }
    Vector2 Project(const Vector3& p) const { return Vector2(Vector3::Dot(mU, p), Vector3::Dot(mV, p)); }
    Vector3 Unproject(const Vector2& q) const { return mU * q.x + mV * q.y - mNormal * mDistance; }

    const uint32_t* mRecord = nullptr;
    Vector3 mNormal;
    float mDistance = 0.0f;
    Vector3 mU;
    Vector3 mV;
    uint16_t mMaterial = 0;

private:
    static constexpr int kInlineVertices = 16;
    int mCount = 0;
    bool mPrepared = false;
    Vector2* mOutline = mInline;
    Vector2 mInline[kInlineVertices];
    Array<Vector2> mSpill;
};

// Calls visit(record, leafBox) for each polygon record of the leaf at the word offset, in order, until the one that
// ends the leaf, stepping over degenerate ones; true as soon as visit does (the query stops).
template <typename Visit>
bool VisitLeaf(const Array<uint32_t>& words, uint32_t offset, const Box& leafBox, Visit& visit)
{
    const uint32_t* record = words.GetData() + offset;
    for (;;)
    {
        if (!IsDegenerate(record[0]) && visit(record, leafBox))
        {
            return true;
        }
        if (record[0] & kLastInLeaf)
        {
            return false;
        }
        record += RecordWords(record[0]);
    }
}

// Inclusive on every axis: touching boxes overlap.
inline bool BoxesOverlap(const Box& a, const Box& b)
{
    return a.mMin.x <= b.mMax.x && b.mMin.x <= a.mMax.x && a.mMin.y <= b.mMax.y && b.mMin.y <= a.mMax.y &&
           a.mMin.z <= b.mMax.z && b.mMin.z <= a.mMax.z;
}
} // namespace aabbtree

// Depth first, first child first: accept(box) decides whether a node's box is entered, visit(record, leafBox) sees
// each polygon of an entered leaf and stops the whole walk by answering true. A tree without nodes is one leaf, its
// stream from word 0, tested without a box test.
template <typename NodeTest, typename Visitor>
void AABBTree::Traverse(const NodeTest& accept, Visitor& visit)
{
    if (mNodeCount == 0)
    {
        aabbtree::VisitLeaf(mPolygonWords, 0, mBounds, visit);
        return;
    }
    struct Entry
    {
        Box mBox;
        uint32_t mLink;
    };
    // Each level pushes at most two entries and pops one: the checked depth bounds the stack. Boxes are tested before
    // they are pushed, so the stack holds only entries to enter.
    ScratchArray<Entry> stack(mDepth + 2);
    if (accept(mBounds))
    {
        stack.Add(Entry{mBounds, 0});
    }
    while (!stack.IsEmpty())
    {
        Entry entry = stack[stack.GetCount() - 1];
        stack.SetCount(stack.GetCount() - 1);
        uint32_t index = entry.mLink & aabbtree::kLinkIndexMask;
        if (entry.mLink & aabbtree::kLinkLeaf)
        {
            if (aabbtree::VisitLeaf(mPolygonWords, index, entry.mBox, visit))
            {
                return;
            }
            continue;
        }
        const uint8_t* node = mNodes[int(index)].mBytes;
        Box first;
        Box second;
        aabbtree::DecodeChildren(node, entry.mBox, first, second);
        if (accept(second))
        {
            stack.Add(Entry{second, aabbtree::ReadLink(node + 9)});
        }
        if (accept(first))
        {
            stack.Add(Entry{first, aabbtree::ReadLink(node + 6)});
        }
    }
}

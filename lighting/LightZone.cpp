/*
 * Describes a region as a union of oriented boxes with a list of lights, and tells whether, and
 * how strongly, a point belongs to it. A query first tests the zone's overall box, then asks a
 * tree of shapes for candidates, and the weighted query finally measures each candidate in its own
 * axes. The box and the tree are derived from the shape list, and the tree points into that list.
 * After the list changes, ComputeBounds and BuildShapeTree must therefore run before the next
 * query.
 */
#include "lighting/LightZone.h"

#include "core/object/AttributeTypes.h"
#include "core/object/CountedLists.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/CoreStreamReader.h"
#include "lighting/Light.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{

// Where no face is nearer, the inside distance starts from here.
constexpr float kFarInside = 1.0e7f;

} // namespace

LightZoneShapeOBB::LightZoneShapeOBB(const Vector3 axes[3], const Vector3& centre, const Vector3& halfExtents)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        mBox.mAxes[axis] = axes[axis];
    }
    mBox.mCentre = centre;
    mBox.mHalfExtents = halfExtents;
}

LightZoneShapeOBB::~LightZoneShapeOBB() = default;

// The values are stored as three axes, then the centre, then the half extents. They are gathered
// in a local array first, so a read that fails part way leaves the box as it was.
void LightZoneShapeOBB::ReadBinary(CoreStreamReader& reader)
{
    float values[kFileFloats] = {};
    for (float& value : values)
    {
        uint32_t bits = 0;
        if (!reader.ReadAlignedWord(bits))
        {
            return;
        }
        value = std::bit_cast<float>(bits);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        mBox.mAxes[axis] = Vector3(values[3 * axis], values[3 * axis + 1], values[3 * axis + 2]);
    }
    mBox.mCentre = Vector3(values[9], values[10], values[11]);
    mBox.mHalfExtents = Vector3(values[12], values[13], values[14]);
}

bool LightZoneShapeOBB::FromText(const String& text)
{
    return OrientedBox::ReadText(mBox, text);
}

bool LightZoneShapeOBB::ToText(String& text) const
{
    OrientedBox::WriteText(mBox, text);
    return true;
}

// Projects the offset from the centre onto each axis without dividing by its length, so the axes
// must be unit vectors for the results to compare with the half extents.
Vector3 LightZoneShapeOBB::ToLocal(const Vector3& point) const
{
    const Vector3 offset = point - mBox.mCentre;
    return Vector3(Vector3::Dot(mBox.mAxes[0], offset), Vector3::Dot(mBox.mAxes[1], offset),
                   Vector3::Dot(mBox.mAxes[2], offset));
}

bool LightZoneShapeOBB::Contains(const Vector3& point) const
{
    const Vector3 local = ToLocal(point);
    for (int axis = 0; axis < 3; ++axis)
    {
        // The comparison is strict, so a point exactly on a face is outside and a box with a zero
        // half extent contains nothing. Written as a negation, it also rejects NaN.
        if (!(-mBox.mHalfExtents[axis] < local[axis] && local[axis] < mBox.mHalfExtents[axis]))
        {
            return false;
        }
    }
    return true;
}

// Gives the distance to the nearest face, negative outside the box. For half extents 2, 3 and 4
// and a local point (1.5, 0, 0) the result is 0.5.
float LightZoneShapeOBB::InsideDistance(const Vector3& point) const
{
    const Vector3 local = ToLocal(point);
    float nearest = kFarInside;
    for (int axis = 0; axis < 3; ++axis)
    {
        nearest = std::min(nearest, mBox.mHalfExtents[axis] + local[axis]);
        nearest = std::min(nearest, mBox.mHalfExtents[axis] - local[axis]);
    }
    return nearest;
}

Box LightZoneShapeOBB::GetBox() const
{
    Box box;
    return BoundingBox::FromOrientedBox(box, mBox);
}

DROVMARK_DEFINE_CLASS(LightZone, CoreObject)
{
    DROVMARK_CLASS_FLAGS(LightZone::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Volume Descriptions", DROVMARK_MEMBER(mVolumeDescriptions));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Shapes", LightZoneShapeOBB, LightZoneShapeOBB::kFileWidth,
                                    DROVMARK_MEMBER_SETTER(mShapes, SetShapes));
    // Lights and shapes go through setters because the lights are counted references and the tree
    // holds shape addresses. The fade distance is read at query time and needs none.
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Lights", LightingObject, DROVMARK_MEMBER_SETTER(mLights, SetLights));
    DROVMARK_INT_ATTRIBUTE("Priority", mPriority, 0);
    DROVMARK_FLOAT_ATTRIBUTE("Fade distance", mFadeDistance, 0.0f);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

LightZone::~LightZone()
{
    ReleaseLights();
    mShapeTree.Clear();
}

String LightZone::GetName() const
{
    return mOwnName.GetLength() == 0 ? CoreObject::GetName() : mOwnName;
}

bool LightZone::SetName(const String& name)
{
    mOwnName = name;
    return true;
}

// The order matters: the attributes fill the shape list from which the bounds and the tree are
// built.
void LightZone::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    ComputeBounds();
    BuildShapeTree();
}

void LightZone::ComputeBounds()
{
    mZoneBox = Box::Empty;
    for (const LightZoneShapeOBB& shape : mShapes)
    {
        mZoneBox.Extend(shape.GetBox());
    }
}

void LightZone::BuildShapeTree()
{
    mShapeTree.Clear();
    for (LightZoneShapeOBB& shape : mShapes)
    {
        // The tree keeps this address, so it must come from the member list itself, not from a
        // copy.
        mShapeTree.Insert(&shape, shape.GetBox());
    }
    mShapeTree.Rebuild();
}

void LightZone::SetShapes(const Array<LightZoneShapeOBB>& shapes, int reason)
{
    // The tree holds the shapes by address: it must let go of them before the list moves.
    mShapeTree.Clear();
    // Passing the zone's own list skips the copy but still refreshes the bounds and tree. With
    // reason 0 the tree stays empty until it is built again.
    if (&shapes != &mShapes)
    {
        mShapes.Assign(shapes);
    }
    if (reason != 0)
    {
        ComputeBounds();
        BuildShapeTree();
    }
}

// Adding may move the list, so the tree is emptied first. Neither the bounds nor the tree is
// rebuilt here; the caller does that after the last shape.
void LightZone::AddShape(const LightZoneShapeOBB& shape)
{
    mShapeTree.Clear();
    mShapes.Add(shape);
}

void LightZone::ReleaseLights()
{
    ReleaseAll(mLights);
}

void LightZone::SetLights(const Array<LightingObject*>& lights, int reason)
{
    if (&lights != &mLights)
    {
        // The new list may share lights with the old one.
        AssignCounted(mLights, lights);
    }
    if (reason != 0)
    {
        for (int i = 0; i < mLights.GetCount();)
        {
            if (mLights[i] == nullptr)
            {
                // Fills the gap with the last entry, so the order of the lights is not kept. The
                // index stays put because the moved entry may be null too: A, null, B, null
                // becomes A, null, B and then A, B.
                mLights[i] = mLights.GetLast();
                mLights.SetCount(mLights.GetCount() - 1);
            }
            else
            {
                ++i;
            }
        }
        if (mLights.GetCount() == 0)
        {
            mLights.Clear(false);
        }
    }
}

static bool InsideInclusive(const Box& box, const Vector3& p)
{
    return p.x >= box.mMin.x && p.y >= box.mMin.y && p.z >= box.mMin.z && p.x <= box.mMax.x && p.y <= box.mMax.y &&
           p.z <= box.mMax.z;
}

// Searches with a tiny cube around the point and leaves the result in mHits. That member is shared
// by the queries, so one zone cannot serve two of them at the same time.
void LightZone::QueryShapes(const Vector3& point)
{
    const Vector3 slack(kPointSlack, kPointSlack, kPointSlack);
    mShapeTree.QueryBox(Box(point - slack, point + slack), mHits);
}

bool LightZone::Contains(const Vector3& point)
{
    if (!InsideInclusive(mZoneBox, point))
    {
        return false;
    }
    QueryShapes(point);
    // A hit from the tree is enough here; the shape's own Contains is not consulted, unlike in the
    // weighted query.
    return mHits.GetCount() > 0;
}

// The weight is the largest over the shapes, so overlapping boxes do not add up. It is left
// untouched when the point is outside the zone's box. A hit whose oriented box does not contain
// the point still returns true, with weight 0 if no other shape raises it.
bool LightZone::ContainsWithWeight(const Vector3& point, float& weight)
{
    if (!InsideInclusive(mZoneBox, point))
    {
        return false;
    }
    QueryShapes(point);
    bool found = false;
    float w = 0.0f;
    for (KdTreeObject* hit : mHits)
    {
        found = true;
        const LightZoneShapeOBB* shape = static_cast<LightZoneShapeOBB*>(hit);
        if (!shape->Contains(point))
        {
            continue;
        }
        // A fade distance of 0 means full weight anywhere inside, and must be caught before the
        // division below.
        if (mFadeDistance == 0.0f)
        {
            w = 1.0f;
            break;
        }
        const float depth = shape->InsideDistance(point);
        if (mFadeDistance <= depth)
        {
            w = 1.0f;
            break;
        }
        // The weight rises linearly from the face inwards: a depth of 0.5 with a fade distance of
        // 2 gives 0.25.
        w = std::max(w, depth / mFadeDistance);
    }
    weight = found ? w : 1.0f;
    return found;
}

// The cube is not cleared here, so the caller supplies its starting value. The returned count
// covers the whole list, including objects that added nothing.
int LightZone::ComputeColours(const Vector3& point, AmbientCube& cube)
{
    for (LightingObject* object : mLights)
    {
        // The list names lighting objects; only static lights add to a cube.
        if (Light* light = RttiCast<Light>(object))
        {
            light->AccumulateAmbientCube(point, cube);
        }
    }
    return mLights.GetCount();
}

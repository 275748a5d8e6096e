#include "lighting/LightZone.h"

#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "lighting/Light.h"

#include <algorithm>
#include <cmath>

namespace
{

// Where no face is nearer, the inside distance starts from here.
constexpr float kFarInside = 1.0e7f;

} // namespace

LightZoneShapeOBB::LightZoneShapeOBB(const Vector3 axes[3], const Vector3& centre, const Vector3& halfExtents)
    : mCentre(centre), mHalfExtents(halfExtents)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        mAxes[axis] = axes[axis];
    }
}

LightZoneShapeOBB::~LightZoneShapeOBB() = default;

Vector3 LightZoneShapeOBB::ToLocal(const Vector3& point) const
{
    const Vector3 offset = point - mCentre;
    return Vector3(Vector3::Dot(mAxes[0], offset), Vector3::Dot(mAxes[1], offset), Vector3::Dot(mAxes[2], offset));
}

bool LightZoneShapeOBB::Contains(const Vector3& point) const
{
    const Vector3 local = ToLocal(point);
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!(-mHalfExtents[axis] < local[axis] && local[axis] < mHalfExtents[axis]))
        {
            return false;
        }
    }
    return true;
}

float LightZoneShapeOBB::InsideDistance(const Vector3& point) const
{
    const Vector3 local = ToLocal(point);
    float nearest = kFarInside;
    for (int axis = 0; axis < 3; ++axis)
    {
        nearest = std::min(nearest, mHalfExtents[axis] + local[axis]);
        nearest = std::min(nearest, mHalfExtents[axis] - local[axis]);
    }
    return nearest;
}

Box LightZoneShapeOBB::GetBox() const
{
    Vector3 reach;
    for (int world = 0; world < 3; ++world)
    {
        reach[world] = std::fabs(mAxes[0][world]) * mHalfExtents.x + std::fabs(mAxes[1][world]) * mHalfExtents.y +
                       std::fabs(mAxes[2][world]) * mHalfExtents.z;
    }
    return Box(mCentre - reach, mCentre + reach);
}

DROVMARK_DEFINE_CLASS(LightZone, CoreObject)
{
    DROVMARK_CLASS_FLAGS(LightZone::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Lights", LightingObject, DROVMARK_MEMBER_SETTER(mLights, SetLights));
    DROVMARK_INT_ATTRIBUTE("Priority", mPriority, 0);
    DROVMARK_FLOAT_ATTRIBUTE("Fade distance", mFadeDistance, 0.0f);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

LightZone::~LightZone()
{
    ReleaseLights();
    mShapeTree.Clear();
    for (LightZoneShapeOBB* shape : mShapes)
    {
        delete shape;
    }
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

void LightZone::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    ComputeBounds();
    BuildShapeTree();
}

void LightZone::ComputeBounds()
{
    mZoneBox = Box::Empty;
    for (const LightZoneShapeOBB* shape : mShapes)
    {
        mZoneBox.Extend(shape->GetBox());
    }
}

void LightZone::BuildShapeTree()
{
    mShapeTree.Clear();
    for (LightZoneShapeOBB* shape : mShapes)
    {
        mShapeTree.Insert(shape, shape->GetBox());
    }
    mShapeTree.Rebuild();
}

void LightZone::ReleaseLights()
{
    for (LightingObject* light : mLights)
    {
        if (light != nullptr)
        {
            light->Release();
        }
    }
    mLights.Clear(false);
}

void LightZone::SetLights(const Array<LightingObject*>& lights, int reason)
{
    if (&lights != &mLights)
    {
        // Take the new references first: the new list may share lights with the old one.
        for (LightingObject* light : lights)
        {
            if (light != nullptr)
            {
                light->AddRef();
            }
        }
        ReleaseLights();
        mLights.Assign(lights);
    }
    if (reason != 0)
    {
        for (int i = 0; i < mLights.GetCount();)
        {
            if (mLights[i] == nullptr)
            {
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
    return mHits.GetCount() > 0;
}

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
        w = std::max(w, depth / mFadeDistance);
    }
    weight = found ? w : 1.0f;
    return found;
}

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

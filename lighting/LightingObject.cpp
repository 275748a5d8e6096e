/*
 * Keeps a lighting object's cached world box, and its manager's light tree, in step with the
 * object. A change marks the box stale and tells the manager at once, while the box itself is
 * rebuilt only when GetWorldBox next asks for it. Until OnCreate binds a manager, changes only set
 * flags.
 */
#include "lighting/LightingObject.h"

#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/LightingManager.h"

// A side's index is twice its axis, plus one for the positive direction: +Y is 2 * 1 + 1 = 3.
const Vector3 AmbientCubeAxes[kAmbientCubeSides] = {
    Vector3(-1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f),  Vector3(0.0f, -1.0f, 0.0f),
    Vector3(0.0f, 1.0f, 0.0f),  Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 1.0f),
};

void AmbientCube::Clear()
{
    for (Vector4& colour : mColours)
    {
        colour = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

DROVMARK_DEFINE_ABSTRACT_CLASS(LightingObject, WorldNode)
{
    DROVMARK_BASE(KdTreeObject);
    DROVMARK_CLASS_FLAGS(LightingObject::kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgCreate, OnCreate);
}

LightingObject::LightingObject()
{
    // The box starts out empty, so the first GetWorldBox has to compute it.
    mFlags |= kFlagWorldBoxStale;
}

LightingObject::~LightingObject() = default;

String LightingObject::GetName() const
{
    return mOwnName.GetLength() == 0 ? WorldNode::GetName() : mOwnName;
}

bool LightingObject::SetName(const String& name)
{
    mOwnName = name;
    return true;
}

void LightingObject::SetVisible(bool visible)
{
    mFlags = visible ? (mFlags | kFlagVisible) : (mFlags & ~kFlagVisible);
    if (mManager != nullptr)
    {
        mManager->OnVisibilityChanged(this);
    }
}

void LightingObject::SetChanged()
{
    WorldNode::SetChanged();
    BoundsChanged();
}

void LightingObject::BoundsChanged()
{
    mFlags |= kFlagWorldBoxStale;
    if (mManager != nullptr)
    {
        mManager->OnBoundsChanged(this);
    }
}

const Box& LightingObject::GetWorldBox()
{
    if ((mFlags & kFlagWorldBoxStale) != 0)
    {
        mWorldBox = GetLocalBox();
        mWorldBox.Transform(GetWorldTransform());
        mFlags &= ~kFlagWorldBoxStale;
    }
    return mWorldBox;
}

void LightingObject::OnCreate(MsgCreate& message)
{
    ObjectDatabase* database = message.mTargetDatabase;
    if (database != nullptr)
    {
        mManager = static_cast<LightingManager*>(database->FindManagerOfClass(&LightingManager::StaticClassDescriptor));
    }
    // Changes made before the manager was bound reached no one, so the bounds are reported again
    // now.
    BoundsChanged();
    InitAttributes(message);
}

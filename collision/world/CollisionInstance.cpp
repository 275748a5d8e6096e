/*
 * Keeps a placed shape's world-space box and inverse transform in step with its node, and keeps
 * the instance filed with the current collision world. Changes funnel through SetChanged, which
 * rebuilds the box before passing the instance to the world. The world reads the result through
 * GetBounds, while the inverse is left until somebody asks for it. Each use of the world tests for
 * null, so an instance also works when no world exists.
 */
#include "collision/world/CollisionInstance.h"

#include "collision/world/CollisionResource.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"

DROVMARK_DEFINE_CLASS(CollisionInstance, WorldNode)
{
    DROVMARK_BASE(CollisionTransformObject);
    DROVMARK_ATTRIBUTE_CATEGORY("Collision");
    DROVMARK_ATTRIBUTE(BoolAttribute, "Enabled", DROVMARK_ACCESSORS(GetEnabled, SetEnabled), true);
    DROVMARK_ATTRIBUTE(UIntAttribute, "CollisionGroup", DROVMARK_MEMBER(mGroup), CollisionInterface::kDefaultGroup);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("CollisionResource", CollisionResource,
                                          DROVMARK_ACCESSORS(GetResource, SetResource));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

// Out of line, where the resource class is complete.
CollisionInstance::CollisionInstance() = default;

CollisionInstance::~CollisionInstance() = default;

void CollisionInstance::OnAddedToDatabase(ObjectDatabase* database)
{
    WorldNode::OnAddedToDatabase(database);
    if (CollisionWorld* world = CollisionWorld::GetCurrent())
    {
        world->Add(this);
    }
}

void CollisionInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    WorldNode::OnRemovedFromDatabase(database);
    if (CollisionWorld* world = CollisionWorld::GetCurrent())
    {
        // The database still holds its reference, so the world's release never destroys this instance here.
        world->Remove(this);
    }
}

void CollisionInstance::SetChanged()
{
    WorldNode::SetChanged();
    if (mResource != nullptr)
    {
        mWorldBox = mResource->GetLocalBounds();
        mWorldBox.Transform(GetWorldTransform());
    }
    else
    {
        // Without a resource the box is a single point at the world origin, which is not the empty
        // box a disabled instance reports.
        mWorldBox = Box(Vector3::Zero, Vector3::Zero);
    }
    if (CollisionWorld* world = CollisionWorld::GetCurrent())
    {
        world->Update(this);
    }
}

void CollisionInstance::OnInit(MsgInit& message)
{
    // The attributes come first because SetChanged builds the box from the resource they set.
    ApplyAttributes(message);
    SetChanged();
}

Box CollisionInstance::GetBounds() const
{
    // mWorldBox itself stays current while disabled.
    return mEnabled != 0 ? mWorldBox : Box::Empty;
}

Matrix4x4 CollisionInstance::GetWorldTransform()
{
    return WorldNode::GetWorldTransform();
}

Matrix4x4 CollisionInstance::GetInverseWorldTransform()
{
    // Clearing the flag lets repeated calls between two changes share one inversion.
    if ((mFlags & kFlagChanged) != 0)
    {
        mInverseWorld.Inverse(GetWorldTransform());
        mFlags &= ~kFlagChanged;
    }
    return mInverseWorld;
}

void CollisionInstance::SubmitStreaming(StreamingRequest& request)
{
    if (mResource != nullptr)
    {
        mResource->SubmitStreaming(request, GetWorldTransform());
    }
}

void CollisionInstance::SetEnabled(const bool& enabled, int reason)
{
    mEnabled = enabled ? 1 : 0;
    // For other reasons only the value is stored, and a later SetChanged, such as the one in
    // OnInit, brings the world up to date.
    if (reason == kAttributeReasonChange)
    {
        SetChanged();
    }
}

void CollisionInstance::SetResource(CollisionResource* const& resource, int reason)
{
    if (!mResource.Reset(resource))
    {
        return;
    }
    if (reason == kAttributeReasonChange)
    {
        SetChanged();
    }
}

/*
 * Turns a prop's resource into a rigid body that is drawn with a mesh. The resource corrects its
 * mass, bounce and shape in OnInit, and TakeResourceValues copies them into an instance, once at
 * creation and again at the instance's own initialisation. The mesh is not copied but looked up
 * through the resource at each use. World bounds are cached: SetChanged marks them stale and
 * GetBounds alone recomputes them, while drawing and streaming pass on the cached box as it
 * stands.
 */
#include "weapons/objects/PhysicsObject.h"

#include "base/system/Report.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/resources/CollisionResourceSphere.h"
#include "collision/world/CollisionResource.h"
#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/material/DrawableRenderState.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(PhysicsObjectResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Mesh Resource", StaticMeshResource, DROVMARK_MEMBER(mMesh));
    DROVMARK_ATTRIBUTE_CATEGORY("Collision");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Collision Resource", CollisionResource, DROVMARK_MEMBER(mCollision));
    DROVMARK_ATTRIBUTE_CATEGORY("Physics");
    DROVMARK_FLOAT_ATTRIBUTE("Mass", mMass, kDefaultMass);
    DROVMARK_FLOAT_ATTRIBUTE("Bounce", mBounce, kDefaultBounce);
}

DROVMARK_DEFINE_CLASS(PhysicsObjectInstance, PhysicsInstance)
{
    DROVMARK_BASE(DrawableObject);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", PhysicsObjectResource,
                                          DROVMARK_ACCESSORS(GetResource, SetResource));
}

namespace
{
constexpr const char* kReportCategory = "Physics";

// Infinite components pass, since only NaN is refused here; the sphere and box tests are stricter.
bool IsNumber(const Vector3& v)
{
    return !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z);
}

// A shape whose contacts can be worked out: a sphere of a positive finite radius, a box of finite corners in order,
// any other kind whose bounds are numbers. Anything else would hand the rigid-body library contacts that are not.
bool IsUsableShape(CollisionResource& shape)
{
    if (auto* sphere = RttiCast<CollisionResourceSphere>(&shape))
    {
        // A NaN radius fails the comparison with 0, and the second test removes infinity.
        return sphere->GetRadius() > 0.0f && std::isfinite(sphere->GetRadius());
    }
    const Box& bounds = shape.GetLocalBounds();
    if (RttiCast<CollisionResourceBox>(&shape) != nullptr)
    {
        return std::isfinite(bounds.mMin.x) && std::isfinite(bounds.mMin.y) && std::isfinite(bounds.mMin.z) &&
               std::isfinite(bounds.mMax.x) && std::isfinite(bounds.mMax.y) && std::isfinite(bounds.mMax.z) &&
               bounds.IsValid();
    }
    return IsNumber(bounds.mMin) && IsNumber(bounds.mMax);
}
} // namespace

// The resource.

PhysicsObjectResource::PhysicsObjectResource() = default;

PhysicsObjectResource::~PhysicsObjectResource() = default;

CoreObject* PhysicsObjectResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(gGlobalContext.mDatabase);
    auto* instance = RttiCast<PhysicsObjectInstance>(
        ClassRegistry::CreateObject(&PhysicsObjectInstance::StaticClassDescriptor, callback));
    if (instance == nullptr)
    {
        return nullptr;
    }
    PhysicsObjectResource* self = this;
    instance->SetResource(self, PhysicsObjectInstance::kRefreshMode);
    // SetResource stores just the reference, so without this call the new body would lack the
    // resource's shape, mass and bounce until its MsgInit.
    instance->TakeResourceValues();
    // Joining the database comes last, so the mesh can already be reached when OnAddedToDatabase
    // registers the drawable.
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(instance);
    }
    return instance;
}

void PhysicsObjectResource::OnInit(MsgInit& message)
{
    // The attributes have to be applied first, because the checks below test and correct the
    // values they leave in the members.
    ApplyAttributes(message);
    // The rigid-body library stops at a mass that is not positive, and a NaN spreads through the whole world.
    if (!(mMass > 0.0f) || !std::isfinite(mMass))
    {
        // Zero, negative numbers, infinity and NaN all end here; NaN does because the test is
        // written as a negated "greater than", which is false for it.
        ReportUnder(kReportCategory, "\"%s\": the mass %g is refused (a mass is a positive number); it becomes %g",
                    GetName().GetText(), static_cast<double>(mMass), static_cast<double>(kDefaultMass));
        mMass = kDefaultMass;
    }
    // NaN has to be replaced before std::clamp further down, which works by ordering its
    // arguments, and NaN has no order.
    if (std::isnan(mBounce))
    {
        ReportUnder(kReportCategory, "\"%s\": the bounce is not a number; it becomes %g", GetName().GetText(),
                    static_cast<double>(kDefaultBounce));
        mBounce = kDefaultBounce;
    }
    if (mCollision != nullptr && !IsUsableShape(*mCollision))
    {
        ReportUnder(kReportCategory,
                    "\"%s\": its collision shape \"%s\" has no usable size; the prop is left without one",
                    GetName().GetText(), mCollision->GetName().GetText());
        // Dropped after the report has read the shape's name. TakeResourceValues then hands a null
        // shape to the instance.
        mCollision.Reset(nullptr);
    }
    // A bounce of 1.5 becomes 1 and -0.2 becomes 0; infinities end at the nearer limit.
    const float bounce = std::clamp(mBounce, 0.0f, 1.0f);
    // Exact comparison is enough, as std::clamp returns a value within the limits unchanged.
    if (bounce != mBounce)
    {
        ReportUnder(kReportCategory, "\"%s\": the bounce %g is outside 0 to 1; it becomes %g", GetName().GetText(),
                    static_cast<double>(mBounce), static_cast<double>(bounce));
        mBounce = bounce;
    }
}

void PhysicsObjectResource::SubmitStreaming(StreamingRequest& request, const Matrix4x4& world, const Box& worldBounds)
{
    if (mMesh != nullptr)
    {
        mMesh->Prefetch(&request, world, worldBounds);
    }
}

// The instance.

PhysicsObjectInstance::PhysicsObjectInstance() = default;

PhysicsObjectInstance::~PhysicsObjectInstance() = default;

void PhysicsObjectInstance::SetResource(PhysicsObjectResource* const& resource, int mode)
{
    mResource.Reset(resource);
    // Any other mode swaps the reference without marking the bounds stale. In neither case are
    // shape, mass and bounce copied here; that takes a call to TakeResourceValues.
    if (mode == kRefreshMode)
    {
        SetChanged();
    }
}

void PhysicsObjectInstance::TakeResourceValues()
{
    PhysicsObjectResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return;
    }
    CollisionResource* shape = resource->mCollision.Get();
    // The base is named because this class's own SetResource, which takes the prop's resource,
    // hides the one that takes a collision shape.
    CollisionInstance::SetResource(shape, kAttributeReasonDefault);
    // The instance's setters refuse what a body cannot take, whatever the resource let through.
    SetMass(resource->mMass, kAttributeReasonDefault);
    SetBouncyness(resource->mBounce, kAttributeReasonDefault);
}

void PhysicsObjectInstance::OnInit(MsgInit& message)
{
    // In the other order the resource's values would overwrite what CollisionInstance::OnInit
    // applies from the instance's own attributes.
    TakeResourceValues();
    CollisionInstance::OnInit(message);
}

String PhysicsObjectInstance::GetName() const
{
    return mName.GetLength() != 0 ? mName : PhysicsInstance::GetName();
}

bool PhysicsObjectInstance::SetName(const String& name)
{
    mName = name;
    return true;
}

void PhysicsObjectInstance::OnAddedToDatabase(ObjectDatabase* database)
{
    PhysicsInstance::OnAddedToDatabase(database);
    RegisterDrawable(this);
}

void PhysicsObjectInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    PhysicsInstance::OnRemovedFromDatabase(database);
    // Undoes the registration made in OnAddedToDatabase, so the two calls must stay paired.
    UnregisterDrawable(this);
}

void PhysicsObjectInstance::SetChanged()
{
    PhysicsInstance::SetChanged();
    // Set before the notification, so that a GetBounds call made in answer to it recomputes the
    // box instead of returning the old one.
    mFlags |= kFlagBoundsOutOfDate;
    NotifyDrawableBoundsChanged(this);
}

StaticMeshResource* PhysicsObjectInstance::GetMesh() const
{
    return mResource != nullptr ? mResource->mMesh.Get() : nullptr;
}

void PhysicsObjectInstance::SubmitStreaming(StreamingRequest& request)
{
    if (GetMesh() != nullptr)
    {
        // A mesh is found only through a resource, so mResource cannot be null here.
        mResource->SubmitStreaming(request, GetWorldTransform(), mCachedBounds);
    }
}

void PhysicsObjectInstance::Draw(RenderView* view)
{
    StaticMeshResource* mesh = GetMesh();
    if (mesh == nullptr)
    {
        return;
    }
    ::DrawRecord record;
    record.mWorldMatrix = GetWorldTransform();
    record.mBounds = mCachedBounds;
    // The record receives a pointer to the light info, not a copy.
    record.mLightInfo = &GetLightInfo();
    mesh->DrawRecord(view, record);
}

void PhysicsObjectInstance::Prefetch(StreamingRequest* request)
{
    if (request != nullptr)
    {
        SubmitStreaming(*request);
    }
}

void PhysicsObjectInstance::GetBounds(Box& bounds)
{
    StaticMeshResource* mesh = GetMesh();
    // Without a mesh the flag stays set, so the box is worked out at the first request after one
    // becomes available.
    if (mesh != nullptr && AreBoundsOutOfDate())
    {
        // Each recomputation starts from a copy of the mesh's local box. The mesh's own box stays
        // untouched for other props, and the world box does not grow from transforming an already
        // transformed one.
        mCachedBounds = *mesh->GetLocalBounds();
        mCachedBounds.Transform(GetWorldTransform());
        // Several moves between two requests therefore cost one recomputation.
        mFlags &= ~kFlagBoundsOutOfDate;
    }
    bounds = mCachedBounds;
}

const DrawableRenderState* PhysicsObjectInstance::GetRenderState() const
{
    StaticMeshResource* mesh = GetMesh();
    // Both branches take the address of a reference, so callers get a state even without a mesh.
    return mesh != nullptr ? &mesh->GetResourceRenderState() : &DrawableRenderState::GetDefault();
}

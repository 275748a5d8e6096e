/*
 * Runs scenery that goes from intact, through an animated destruction, to a wreck: the resource
 * holds the shared settings, the instance its health, its state and the effect objects it starts.
 * ReceiveHit lowers the health, and Destruct starts the effects and then either the animated mesh
 * or the wreck; Update moves on to the wreck once the animation is over. mState picks the mesh,
 * shape, bounds and streaming requests, so it is changed through SetState, which calls SetChanged
 * to refresh the collision data. The owner has to keep calling Update, or neither the animation's
 * end nor the charge is dealt with.
 */
#include "weapons/objects/DestructibleObject.h"

#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/system/Report.h"
#include "collision/world/CollisionResource.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "effects/game/GameEffect.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/HitInfo.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/material/DrawableRenderState.h"
#include "sound/SoundResource.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/devices/Explosive.h"
#include "weapons/objects/SceneryObject.h"

#include <cfloat>
#include <cmath>

DROVMARK_DEFINE_CLASS(DestructibleObjectResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Normal Mesh Resource", StaticMeshResource, DROVMARK_MEMBER(mNormalMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Destructed Mesh Resource", StaticMeshResource,
                                          DROVMARK_MEMBER(mDestructedMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Destruction Mesh", RegularSkinnedMeshResource,
                                          DROVMARK_MEMBER(mDestructionMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Destruction Animation", SkeletonAnimationResource,
                                          DROVMARK_MEMBER(mDestructionAnimation));
    DROVMARK_BOOL_ATTRIBUTE("Hold Destruction Anim", mHoldDestructionAnimation, false);
    DROVMARK_FLOAT_ATTRIBUTE("Health", mHealth, 1.0f);
    // This and the next three attributes share the one mDamageKinds word. Each owns a single bit,
    // set by default, and CanBeDamagedBy tests the kind of a hit against the combined word.
    DROVMARK_BIT_FLAG_ATTRIBUTE("BulletDamage", DROVMARK_MEMBER(mDamageKinds), DamageKindFlags::kBullet,
                                DamageKindFlags::kBullet);
    DROVMARK_BIT_FLAG_ATTRIBUTE("ProjectileDamage", DROVMARK_MEMBER(mDamageKinds), DamageKindFlags::kProjectile,
                                DamageKindFlags::kProjectile);
    DROVMARK_BIT_FLAG_ATTRIBUTE("KnifeDamage", DROVMARK_MEMBER(mDamageKinds), DamageKindFlags::kKnife,
                                DamageKindFlags::kKnife);
    DROVMARK_BIT_FLAG_ATTRIBUTE("ObjectDamage", DROVMARK_MEMBER(mDamageKinds), DamageKindFlags::kObject,
                                DamageKindFlags::kObject);
    DROVMARK_ATTRIBUTE_CATEGORY("Effects");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Particle System Resource", ParticleSystemResource,
                                          DROVMARK_MEMBER(mParticles));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Game Effect Resource", GameEffectResource, DROVMARK_MEMBER(mGameEffect));
    DROVMARK_ATTRIBUTE(MatrixAttribute, "Particle System Orientation", DROVMARK_MEMBER(mParticleOrientation),
                       Matrix4x4::Identity);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Sound Resource", SoundResource, DROVMARK_MEMBER(mSound));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Explosive Resource", ExplosiveResource, DROVMARK_MEMBER(mExplosive));
    DROVMARK_ATTRIBUTE_CATEGORY("Collision");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Normal CollisionResource", CollisionResource,
                                          DROVMARK_MEMBER(mNormalCollision));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Destruction CollisionResource", CollisionResource,
                                          DROVMARK_MEMBER(mDestructionCollision));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Destructed CollisionResource", CollisionResource,
                                          DROVMARK_MEMBER(mDestructedCollision));
}

DROVMARK_DEFINE_CLASS(DestructibleObjectInstance, Entity)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_BASE(CollisionTransformObject);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // Goes through SetResource instead of straight to the member, because a new resource also has
    // to bring its health along.
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", DestructibleObjectResource,
                                          DROVMARK_ACCESSORS(GetResource, SetResource));
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Explosive", ExplosiveInstance, DROVMARK_ACCESSORS(GetExplosive, SetExplosive));
    DROVMARK_SCRIPT_METHOD(IsDestructed, "", "b");
    DROVMARK_SCRIPT_METHOD(Destruct, "", "");
}

namespace
{

// Takes a helper object out of the world database (unless the database is being cleared) and lets it go.
template <typename T>
void RemoveFromWorld(Counted<T>& object)
{
    if (object == nullptr)
    {
        return;
    }
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database != nullptr && !database->IsClearing())
    {
        // The reference is let go after the removal, so the database is handed an object that is
        // still alive.
        database->RemoveObject(object.Get());
    }
    object.Reset(nullptr);
}

} // namespace

// The resource.

DestructibleObjectResource::DestructibleObjectResource() = default;

DestructibleObjectResource::~DestructibleObjectResource() = default;

// Picks the plain instance class; the work is in CreateInstanceOf, which takes the class as a
// descriptor so that a derived one can be made the same way.
CoreObject* DestructibleObjectResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    return CreateInstanceOf(&DestructibleObjectInstance::StaticClassDescriptor, database, addToDatabase);
}

// Makes an object of the described class and ties it to this resource. The result is null when the
// class is not a DestructibleObjectInstance. Placement, drawable and charge are not dealt with
// here: they wait for the instance's OnInit.
CoreObject* DestructibleObjectResource::CreateInstanceOf(ClassDescriptor* descriptor, ObjectDatabase* database,
                                                         bool addToDatabase)
{
    SendCreateCallback callback(gGlobalContext.mDatabase);
    auto* instance = RttiCast<DestructibleObjectInstance>(ClassRegistry::CreateObject(descriptor, callback));
    if (instance == nullptr)
    {
        return nullptr;
    }
    DestructibleObjectResource* self = this;
    // Set before the object enters the database, so that it arrives there with its settings and
    // health in place.
    instance->SetResource(self);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(instance);
    }
    return instance;
}

void DestructibleObjectResource::OnInit(MsgInit& message)
{
    // Has to come first: the checks below read members that the attributes fill.
    ApplyAttributes(message);
    // Its objects work without either (they are skipped), but a designer wants to know why one is invisible or can
    // never be hit.
    if (mNormalMesh == nullptr)
    {
        ReportUnder("Weapons",
                    "DestructibleObjectResource '%s' has no \"Normal Mesh Resource\": its objects are not drawn "
                    "while intact",
                    GetName().GetText());
    }
    if (mNormalCollision == nullptr)
    {
        ReportUnder("Weapons",
                    "DestructibleObjectResource '%s' has no \"Normal CollisionResource\": no shot or blast meets its "
                    "objects while intact",
                    GetName().GetText());
    }
}

// The instance.

DestructibleObjectInstance::DestructibleObjectInstance()
{
    mEntityFlags = kSceneryEntityFlags;
}

DestructibleObjectInstance::~DestructibleObjectInstance() = default;

// A new resource refills the health, so assigning one to a damaged object heals it, though its
// state stays as it is. When Reset returns false the health is left alone, and a null resource
// keeps the last value.
void DestructibleObjectInstance::SetResource(DestructibleObjectResource* const& resource, int)
{
    if (!mResource.Reset(resource))
    {
        return;
    }
    if (resource != nullptr)
    {
        mHealth = resource->mHealth;
    }
}

void DestructibleObjectInstance::SetExplosive(ExplosiveInstance* const& explosive, int)
{
    mExplosive.Reset(explosive);
}

bool DestructibleObjectInstance::IsHolding() const
{
    return mResource != nullptr && mResource->mHoldDestructionAnimation;
}

// The model whose render state the drawable starts with. Unlike GetDrawnMesh it also names the
// skinned destruction mesh, which this object does not draw itself.
MeshResource* DestructibleObjectInstance::GetCurrentModel()
{
    DestructibleObjectResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return nullptr;
    }
    switch (mState)
    {
        case DestructionState::Normal:
            return resource->mNormalMesh.Get();
        case DestructionState::Destruction:
            return resource->mDestructionMesh.Get();
        case DestructionState::Destructed:
            if (IsHolding())
            {
                return resource->mDestructionMesh.Get();
            }
            return resource->mDestructedMesh.Get();
    }
    return nullptr;
}

// The static mesh that Render, AddToRenderQueue and GetDrawDistance work with; null means that
// this object draws nothing itself.
StaticMeshResource* DestructibleObjectInstance::GetDrawnMesh()
{
    DestructibleObjectResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return nullptr;
    }
    switch (mState)
    {
        case DestructionState::Normal:
            return resource->mNormalMesh.Get();
        case DestructionState::Destruction:
            // The destruction mesh instance draws itself.
            return nullptr;
        case DestructionState::Destructed:
            return resource->mDestructedMesh.Get();
    }
    return nullptr;
}

// The single place where the state chooses a shape. SetChanged takes the world box and the group
// from it, so after a change of state the collision data is stale until SetChanged has run.
CollisionResource* DestructibleObjectInstance::GetCollisionResource()
{
    DestructibleObjectResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return nullptr;
    }
    switch (mState)
    {
        case DestructionState::Normal:
            return resource->mNormalCollision.Get();
        case DestructionState::Destruction:
            return resource->mDestructionCollision.Get();
        case DestructionState::Destructed:
            return resource->mDestructedCollision.Get();
    }
    return nullptr;
}

Box DestructibleObjectInstance::GetCollisionBox()
{
    CollisionResource* collision = GetCollisionResource();
    return collision != nullptr ? collision->GetLocalBounds() : Box::Unit;
}

void DestructibleObjectInstance::OnInit(MsgInit& message)
{
    // Placement comes first, because the charge made below is put at the object's world transform.
    InitPlacement();
    if (DestructibleObjectResource* resource = mResource.Get())
    {
        MeshResource* model = GetCurrentModel();
        (void)SetDrawable(true, model != nullptr ? model->GetResourceRenderState() : DrawableRenderState::GetDefault());
        if (resource->mExplosive != nullptr)
        {
            ObjectDatabase* database =
                message.mTargetDatabase != nullptr ? message.mTargetDatabase : gGlobalContext.mDatabase;
            // The resource's charge replaces one the "Explosive" attribute gave.
            if (ExplosiveInstance* charge = CreateExplosive(database))
            {
                charge->SetLocalTransform(GetWorldTransform());
                charge->SetChanged();
            }
        }
    }
    // Forced, because the object may already be in the Normal state: without the flag SetChanged
    // would be skipped and the collision box and inverse transform would not be filled in here.
    SetState(DestructionState::Normal, true);
}

// Makes the resource's charge, adds it to the database and keeps it in mExplosive in place of any
// earlier one. Returns null, with mExplosive untouched, when the resource names no charge. Used by
// OnInit and, for a record saved with a charge, by LoadState.
ExplosiveInstance* DestructibleObjectInstance::CreateExplosive(ObjectDatabase* database)
{
    DestructibleObjectResource* resource = mResource.Get();
    if (resource == nullptr || resource->mExplosive == nullptr)
    {
        return nullptr;
    }
    auto* charge = RttiCast<ExplosiveInstance>(resource->mExplosive->CreateInstance(database, true));
    mExplosive.Reset(charge);
    return charge;
}

// Enters a state without checking that it follows from the old one. The sound and drawable work
// runs on every call with a resource, even when the state stays the same; force and the comparison
// decide only whether SetChanged runs.
void DestructibleObjectInstance::SetState(DestructionState state, bool force)
{
    const bool changed = state != mState || force;
    mState = state;
    if (DestructibleObjectResource* resource = mResource.Get())
    {
        switch (state)
        {
            case DestructionState::Normal:
                RegisterScenerySound(*this, resource->mSound.Get());
                if (resource->mNormalMesh != nullptr)
                {
                    (void)SetDrawable(true, resource->mNormalMesh->GetResourceRenderState());
                }
                break;
            case DestructionState::Destruction:
                if (resource->mDestructionMesh != nullptr)
                {
                    (void)SetDrawable(true, resource->mDestructionMesh->GetResourceRenderState());
                }
                break;
            case DestructionState::Destructed:
                StopScenerySounds(*this);
                if (resource->mDestructedMesh != nullptr && !IsHolding())
                {
                    (void)SetDrawable(true, resource->mDestructedMesh->GetResourceRenderState());
                }
                break;
        }
    }
    if (changed)
    {
        // Comes after mState is set, since SetChanged picks the shape and the bounds by the state.
        SetChanged();
    }
}

// Needs a resource, which ReceiveHit checks before it calls. A living object accepts the kinds
// whose bits are set; a forced hit passes whatever its kind, even on an object that is already
// dead.
bool DestructibleObjectInstance::CanBeDamagedBy(const HitInfo& hit)
{
    if (mAlive && (mResource->mDamageKinds & DamageKindBit(hit.mAmmoType)) != 0)
    {
        return true;
    }
    return hit.mForced;
}

// Returns whether the object was alive before the hit, not whether the hit did anything: a refused
// hit on a living object still gives true, and so does the hit that destroys it.
bool DestructibleObjectInstance::ReceiveHit(const HitInfo& hit)
{
    const bool wasAlive = mAlive;
    if (mResource == nullptr || !CanBeDamagedBy(hit))
    {
        return wasAlive;
    }
    // With a health of 1.0, a hit of 0.4 leaves 0.6; a further 0.7 makes it about -0.1, and
    // Destruct then sets it to exactly 0.
    mHealth -= hit.mAmount;
    if (mHealth <= 0.0f)
    {
        Destruct();
    }
    return wasAlive;
}

// Also a script method, so it can be called at any time and on any health. The health and the
// alive flag are cleared even when the rest is skipped; the effects need a resource and start only
// from the Normal state.
void DestructibleObjectInstance::Destruct()
{
    mHealth = 0.0f;
    mAlive = false;
    DestructibleObjectResource* resource = mResource.Get();
    // A forced hit on a dead object gets this far as well. The test on the state keeps it from
    // starting the particles, sound and charge a second time.
    if (mState != DestructionState::Normal || resource == nullptr)
    {
        return;
    }
    ImpactEffects::Instance().RemoveDecalsOf(this);
    ObjectDatabase* database = gGlobalContext.mDatabase;

    // LoadState stops the particles on a return to Normal but keeps the instance, so a second
    // destruction starts that one again and makes no new one.
    if (resource->mParticles != nullptr && mParticles == nullptr)
    {
        mParticles.Reset(
            StartSceneryParticles(resource->mParticles.Get(), GetLocalTransform(), resource->mParticleOrientation));
    }
    if (mParticles != nullptr)
    {
        mParticles->ActivateAt(Vector3(), Vector3(0.0f, 0.0f, 1.0f));
    }

    if (resource->mGameEffect != nullptr)
    {
        mGameEffect.Reset(RttiCast<GameEffectInstance>(resource->mGameEffect->CreateInstance(database, true)));
        if (mGameEffect != nullptr)
        {
            // The effect is placed before it gets its MsgInit, so that its initialisation already
            // finds it where the object stands.
            mGameEffect->SetLocalTransform(GetWorldTransform());
            mGameEffect->SetChanged();
            MsgInit init(mGameEffect.Get(), database);
            mGameEffect->SendMessage(init);
        }
    }

    if (mExplosive != nullptr)
    {
        // The charge was placed when the object was initialised, and the object may have moved
        // since, so it is brought along before it is armed.
        mExplosive->SetLocalTransform(GetWorldTransform());
        mExplosive->SetChanged();
        mExplosive->SetActive(true);
    }

    if (resource->mSound != nullptr)
    {
        PlaySound(resource->mSound.Get());
    }

    // Both the mesh and the animation are needed for the middle state. If either is missing, or
    // the mesh instance cannot be made, the object goes from Normal straight to Destructed.
    if (resource->mDestructionMesh != nullptr && resource->mDestructionAnimation != nullptr)
    {
        bool created = false;
        if (mDestructionMeshInstance == nullptr)
        {
            SendCreateCallback callback(database);
            mDestructionMeshInstance.Reset(RttiCast<SimpleAnimatingSkinnedMeshInstance>(
                ClassRegistry::CreateObject(&SimpleAnimatingSkinnedMeshInstance::StaticClassDescriptor, callback)));
            created = mDestructionMeshInstance != nullptr;
        }
        if (SimpleAnimatingSkinnedMeshInstance* mesh = mDestructionMeshInstance.Get())
        {
            mesh->SetLocalTransform(GetWorldTransform());
            mesh->SetChanged();
            SkinnedMeshResource* skinned = resource->mDestructionMesh.Get();
            mesh->SetResource(skinned, 0);
            mesh->SetAnimation(resource->mDestructionAnimation.Get());
            // A new instance is initialised only after it has its place, mesh and animation, and
            // enters the database last. One that was already there is just given them again.
            if (created)
            {
                MsgInit init(mesh, database);
                mesh->SendMessage(init);
                if (database != nullptr)
                {
                    database->AddObject(mesh);
                }
            }
            // The state changes after the mesh instance exists, because SetChanged asks
            // GetLocalBounds, which in this state takes the bounds from that instance. Returning
            // here keeps mGameEffect, so that Update can let the effect follow the object.
            SetState(DestructionState::Destruction, false);
            return;
        }
    }
    SetState(DestructionState::Destructed, false);
    // Nothing follows the object any more: the effect plays out on its own.
    mGameEffect.Reset(nullptr);
}

// Stays false while the destruction animation plays, although the object is already dead by then.
bool DestructibleObjectInstance::IsDestructed()
{
    return mState == DestructionState::Destructed;
}

// Does nothing of its own for an intact object. After that it burns the charge down in both later
// states, and during the destruction it also waits for the animation to end and then enters
// Destructed.
void DestructibleObjectInstance::Update(float dt)
{
    Entity::Update(dt);
    if (mState == DestructionState::Normal)
    {
        return;
    }
    // The charge the destruction armed burns down only by its owner's updates: without them it would never go off
    // and the object would never become removable.
    if (mExplosive != nullptr && mExplosive->IsActive())
    {
        mExplosive->Update(dt);
    }
    if (mState != DestructionState::Destruction)
    {
        return;
    }
    // Only during the destruction does the effect follow the object; in the Destructed state the
    // method has returned before this point.
    if (mGameEffect != nullptr)
    {
        mGameEffect->SetLocalTransform(GetWorldTransform());
        mGameEffect->SetChanged();
    }
    // A checkpoint restored in this state has no destruction mesh: its animation counts as over.
    if (mDestructionMeshInstance != nullptr && mDestructionMeshInstance->IsAnimating())
    {
        return;
    }
    // A holding object keeps the animated mesh in its last pose as its wreck, so the instance has
    // to stay in the world.
    if (!IsHolding())
    {
        RemoveDestructionMesh();
    }
    SetState(DestructionState::Destructed, false);
    SetChanged();
}

void DestructibleObjectInstance::RemoveDestructionMesh()
{
    if (mDestructionMeshInstance == nullptr)
    {
        return;
    }
    // The decals are cleared by the mesh's pointer, so this comes before the reference is let go.
    ImpactEffects::Instance().RemoveDecalsOfObject(mDestructionMeshInstance.Get());
    RemoveFromWorld(mDestructionMeshInstance);
}

// Kills by way of ReceiveHit, so the effects, decals and state go the same way as for a shot. The
// forced flag gets past the damage kinds, and FLT_MAX outweighs any ordinary health: 100 - FLT_MAX
// is far below 0. Without a resource ReceiveHit returns early and nothing happens.
void DestructibleObjectInstance::Kill()
{
    HitInfo hit;
    hit.mAmmoType = 3;
    hit.mWeaponType = 0;
    hit.mZone = 3;
    hit.mKind = HitInfo::kKindImpact;
    hit.mAmount = FLT_MAX;
    hit.mArmourAmount = FLT_MAX;
    hit.mForced = true;
    hit.mAttacker.Reset(this);
    hit.mVictim.Reset(this);
    hit.mWorldContact.mPoint = GetPosition();
    hit.mWorldContact.mNormal = GetWorldTransform().GetRow3(2);
    hit.mLocalContact.mNormal = Vector3(0.0f, 0.0f, 1.0f);
    (void)ReceiveHit(hit);
}

// Collision.

Matrix4x4 DestructibleObjectInstance::GetWorldTransform()
{
    return Entity::GetWorldTransform();
}

// The inverse as of the last SetChanged, not worked out here. Whoever moves the object has to call
// SetChanged afterwards, or tests that use the inverse work with the old place.
Matrix4x4 DestructibleObjectInstance::GetInverseWorldTransform()
{
    return mInverseTransform;
}

// Refreshes all that is derived from the placement and the state: the inverse transform, the world
// collision box, the group and the scenery size. It has to run after a move and after a change of
// state alike.
void DestructibleObjectInstance::SetChanged()
{
    Entity::SetChanged();
    mInverseTransform.Inverse(GetWorldTransform());
    if (CollisionResource* collision = GetCollisionResource())
    {
        // The shape's box is in local space and becomes a world box in the next step. In a state
        // without a shape this is skipped, and the box and group keep their last values.
        mWorldCollisionBox = collision->GetLocalBounds();
        mWorldCollisionBox.Transform(GetWorldTransform());
        mGroup = collision->mGroup;
    }
    SetScenerySize(*GetLocalBounds(), mHeight, mRadius);
    if (CollisionWorld* world = CollisionWorld::GetCurrent())
    {
        // The collision world is told last, when the new box and group are in place.
        world->Update(this);
    }
}

bool DestructibleObjectInstance::IntersectRay(EntityHitQuery& query)
{
    if (mResource == nullptr)
    {
        return false;
    }
    return IntersectSceneryShape(*this, query);
}

void DestructibleObjectInstance::OnAddedToDatabase(ObjectDatabase* database)
{
    Entity::OnAddedToDatabase(database);
    if (CollisionWorld* world = CollisionWorld::GetCurrent())
    {
        // The collision world holds a reference to the object from here until
        // OnRemovedFromDatabase takes it out, so the two calls have to stay a pair.
        world->Add(this);
    }
}

void DestructibleObjectInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    Entity::OnRemovedFromDatabase(database);
    ObjectDatabase* world = gGlobalContext.mDatabase;
    // While the whole database is being cleared, the helper objects are left to that clearing.
    // Otherwise they are taken out here, since they are separate objects in the world and would
    // stay behind without their owner.
    if (world == nullptr || !world->IsClearing())
    {
        RemoveDestructionMesh();
        RemoveFromWorld(mParticles);
        RemoveFromWorld(mExplosive);
    }
    if (CollisionWorld* collision = CollisionWorld::GetCurrent())
    {
        // The database still holds its reference, so the world's release never destroys the object here.
        collision->Remove(this);
    }
}

// Keeps the references to the effect objects right when one of them is replaced or leaves the
// world. A null oldObject is turned away, because it would match every member that is empty.
void DestructibleObjectInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Entity::ReplaceReferences(oldObject, newObject);
    if (oldObject == nullptr)
    {
        return;
    }
    // The effect objects are the object's own; one that leaves the world is let go.
    if (mParticles.Get() == oldObject)
    {
        // A replacement of another class fails the cast and leaves the member null, which the rest
        // of the code takes as no particles.
        mParticles.Reset(RttiCast<ParticleSystemInstance>(newObject));
    }
    if (mGameEffect.Get() == oldObject)
    {
        mGameEffect.Reset(RttiCast<GameEffectInstance>(newObject));
    }
    if (mDestructionMeshInstance.Get() == oldObject)
    {
        mDestructionMeshInstance.Reset(RttiCast<SimpleAnimatingSkinnedMeshInstance>(newObject));
    }
}

// Drawing.

float DestructibleObjectInstance::GetDrawDistance()
{
    return SceneryDrawDistance(GetDrawnMesh());
}

// Draws the static mesh at once through a record of its own, while AddToRenderQueue has the mesh
// add to the caller's list. In the Destruction state both do nothing, as the animated instance is
// an object of the world and draws itself.
void DestructibleObjectInstance::Render(RenderView* view, DrawableEntity& drawable)
{
    StaticMeshResource* mesh = GetDrawnMesh();
    if (mesh == nullptr)
    {
        return;
    }
    DrawRecord record;
    record.mDrawable = &drawable;
    record.mWorldMatrix = GetWorldTransform();
    record.mBounds = *GetWorldBounds();
    // A pointer into the drawable, not a copy: the drawable has to outlive the use of the record.
    record.mLightInfo = &drawable.GetLightInfo();
    record.mClipFlags = DrawRecord::kAllClipPlanes;
    mesh->DrawRecord(view, record);
}

void DestructibleObjectInstance::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records,
                                                  DrawableEntity& drawable)
{
    StaticMeshResource* mesh = GetDrawnMesh();
    if (mesh == nullptr)
    {
        return;
    }
    mesh->AddToDrawList(view, GetWorldTransform(), *GetWorldBounds(), records, &drawable.GetLightInfo(), nullptr);
}

// Works the bounds out anew on each call and never returns null, so callers can dereference the
// result directly. The pointer leads to mLocalBounds, which the next call overwrites: copy the box
// to keep it.
const Box* DestructibleObjectInstance::GetLocalBounds()
{
    DestructibleObjectResource* resource = mResource.Get();
    const Box* bounds = nullptr;
    const Box* animated = mDestructionMeshInstance != nullptr ? mDestructionMeshInstance->GetLocalBounds() : nullptr;
    if (resource != nullptr)
    {
        switch (mState)
        {
            case DestructionState::Normal:
                bounds = resource->mNormalMesh != nullptr ? resource->mNormalMesh->GetLocalBounds() : nullptr;
                break;
            case DestructionState::Destruction:
                bounds = animated;
                break;
            case DestructionState::Destructed:
                if (IsHolding())
                {
                    bounds = animated;
                }
                else
                {
                    // A wreck without a mesh of its own falls back to the bounds of the animated
                    // instance, and to the unit box when that is gone too.
                    bounds =
                        resource->mDestructedMesh != nullptr ? resource->mDestructedMesh->GetLocalBounds() : animated;
                }
                break;
        }
    }
    mLocalBounds = bounds != nullptr ? *bounds : Box::Unit;
    return &mLocalBounds;
}

// Asks for what the present state draws and for what later states will need, so that the wreck's
// mesh is requested while the object is still intact.
void DestructibleObjectInstance::Precache(StreamingRequest* request)
{
    DestructibleObjectResource* resource = mResource.Get();
    if (resource == nullptr || request == nullptr)
    {
        return;
    }
    const Matrix4x4 world = GetWorldTransform();
    const Box box = *GetWorldBounds();
    if (mState == DestructionState::Normal && resource->mNormalMesh != nullptr)
    {
        resource->mNormalMesh->Prefetch(request, world, box);
    }
    // The charge and the particles are started by the destruction; once the object is Destructed
    // it no longer asks for them.
    if (mState == DestructionState::Normal || mState == DestructionState::Destruction)
    {
        if (resource->mExplosive != nullptr)
        {
            resource->mExplosive->RequestStreaming(request);
        }
        if (resource->mParticles != nullptr)
        {
            request->Submit(resource->mParticles.Get());
        }
    }
    // The final look depends on the hold setting: the animated mesh with its animation, or else
    // the static wreck.
    if (IsHolding())
    {
        if (resource->mDestructionAnimation != nullptr)
        {
            request->Submit(resource->mDestructionAnimation.Get());
        }
        if (resource->mDestructionMesh != nullptr)
        {
            resource->mDestructionMesh->Prefetch(request, world, box, nullptr);
        }
    }
    else if (resource->mDestructedMesh != nullptr)
    {
        resource->mDestructedMesh->Prefetch(request, world, box);
    }
}

// Life and removal.

bool DestructibleObjectInstance::KeepAfterDeath()
{
    // The object is worth keeping after its death only when there is a wreck mesh to show.
    return mResource != nullptr && mResource->mDestructedMesh != nullptr;
}

// All the conditions have to hold at the same time, so particles that still emit or a charge that
// has not yet exploded keep the object in the world.
bool DestructibleObjectInstance::IsRemovable()
{
    return mState == DestructionState::Destructed && !IsHolding() && mParticles != nullptr &&
           !mParticles->IsEmitting() && mExplosive != nullptr && mExplosive->mExploded;
}

// Checkpoints.

void DestructibleObjectInstance::SaveState(CheckpointStream& stream)
{
    Entity::SaveState(stream);
    // The record is the entity's part, 4 bytes of health, 4 of state and 1 byte that tells whether
    // the charge's own record follows. LoadState reads in exactly this order, so the two have to
    // change together.
    const int32_t state = static_cast<int32_t>(mState);
    const uint8_t hasExplosive = mExplosive != nullptr ? 1 : 0;
    stream.WriteBytes(&mHealth, 4);
    stream.WriteBytes(&state, 4);
    stream.WriteBytes(&hasExplosive, 1);
    if (mExplosive != nullptr)
    {
        mExplosive->SaveState(stream);
    }
}

// Reads into local variables and takes over the health and state only after the whole record has
// been read and checked, so a refused one leaves both as they were.
void DestructibleObjectInstance::LoadState(CheckpointStream& stream)
{
    Entity::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    float health = 0.0f;
    int32_t state = 0;
    uint8_t hasExplosive = 0;
    stream.ReadBytes(&health, 4);
    stream.ReadBytes(&state, 4);
    stream.ReadBytes(&hasExplosive, 1);
    if (stream.HasReadFailed())
    {
        return;
    }
    // The range test has to come before the number is cast to the enum. A NaN health is refused
    // because NaN <= 0 is false: ordinary damage could then never destroy the object.
    if (!std::isfinite(health) || state < static_cast<int32_t>(DestructionState::Normal) ||
        state > static_cast<int32_t>(DestructionState::Destructed) || hasExplosive > 1)
    {
        stream.FailRead("Corrupt save game, destructible object '%s' (health %g, state %d, explosive %u)",
                        GetName().GetText(), double(health), int(state), unsigned(hasExplosive));
        return;
    }
    if (hasExplosive != 0)
    {
        // A charge that is already there takes the saved values itself; only an object without one
        // makes a new charge first.
        ExplosiveInstance* charge = mExplosive.Get();
        const bool created = charge == nullptr;
        if (created)
        {
            charge = CreateExplosive(gGlobalContext.mDatabase);
        }
        if (charge != nullptr)
        {
            charge->LoadState(stream);
            // Only a charge made for this record is taken away again; one the object had before
            // the load stays with it.
            if (created && stream.HasReadFailed())
            {
                // A refused record leaves the object as it was: without a charge.
                RemoveFromWorld(mExplosive);
            }
        }
        else
        {
            // A record saved with a charge that this object's resource cannot make again: its bytes are passed over.
            uint8_t skipped[ExplosiveInstance::kRecordSize];
            // The stream is read in sequence, so whatever comes next would be read from the wrong
            // place if these bytes were left. kRecordSize therefore has to match what the charge's
            // SaveState writes.
            stream.ReadBytes(skipped, ExplosiveInstance::kRecordSize);
        }
        if (stream.HasReadFailed())
        {
            return;
        }
    }
    mHealth = health;
    const auto loaded = static_cast<DestructionState>(state);
    // Going back to intact undoes what a destruction left in the world: the animated mesh goes and
    // the particles stop, though their instance is kept for the next time.
    if (loaded == DestructionState::Normal)
    {
        RemoveDestructionMesh();
        if (mParticles != nullptr)
        {
            mParticles->StopEmitting(0.0f);
        }
    }
    // Enters the state directly and not through Destruct, so loading a destroyed object starts no
    // particles, sound or charge. Without force, SetChanged runs only when the loaded state
    // differs from the present one.
    SetState(loaded, false);
}

/*
 * Health alone decides which of two meshes and two collision shapes the object shows: above 0 the
 * normal pair, at 0 or below the broken pair. ReceiveHit takes damage and performs the break, and
 * Kill forces one through the same path. SetChanged then copies the chosen shape's bounds and
 * group into the object and tells the collision world, so it has to run after a health or shape
 * change for collisions to follow. Drawing, bounds and draw distance ask for the current mesh on
 * each call and need no such step. Checkpoints add only the health to the entity's record.
 */
#include "weapons/objects/BreakableObject.h"

#include "base/system/Report.h"
#include "collision/world/CollisionResource.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/streaming/StreamingRequest.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/HitInfo.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/material/DrawableRenderState.h"
#include "sound/SoundResource.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/objects/SceneryObject.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(BreakableObject, Entity)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_BASE(CollisionTransformObject);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Normal Mesh Resource", StaticMeshResource, DROVMARK_MEMBER(mNormalMesh));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Broken Mesh Resource", StaticMeshResource, DROVMARK_MEMBER(mBrokenMesh));
    DROVMARK_FLOAT_ATTRIBUTE("Health", mHealth, 1.0f);
    // The four damage switches share one mask, a bit each. ReceiveHit ignores a hit whose kind has
    // its bit clear, unless the hit is forced.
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
                                          DROVMARK_MEMBER(mParticleResource));
    DROVMARK_ATTRIBUTE(MatrixAttribute, "Particle System Orientation",
                       DROVMARK_MEMBER_SETTER(mParticleOrientation, SetParticleOrientation), Matrix4x4::Identity);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Sound Resource", SoundResource, DROVMARK_MEMBER(mSound));
    DROVMARK_ATTRIBUTE_CATEGORY("Collision");
    DROVMARK_ATTRIBUTE(BoxAttribute, "CollisionBounds", DROVMARK_MEMBER(mCollisionBounds), Box::Infinite);
    // Both shapes go through setters rather than plain members, so that a changed shape reaches
    // the collision world through SetChanged.
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Normal CollisionResource", CollisionResource,
                                          DROVMARK_ACCESSORS(GetNormalCollision, SetNormalCollision));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Broken CollisionResource", CollisionResource,
                                          DROVMARK_ACCESSORS(GetBrokenCollision, SetBrokenCollision));
    DROVMARK_SCRIPT_METHOD(IsBroken, "", "b");
}

BreakableObject::BreakableObject()
{
    mEntityFlags = kSceneryEntityFlags;
}

BreakableObject::~BreakableObject()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // Held by the database and by this object only: nobody else will take the particles out of the world.
    if (mParticles != nullptr && database != nullptr && !database->IsClearing() && mParticles->GetReferenceCount() == 2)
    {
        database->RemoveObject(mParticles.Get());
    }
}

// Derived from the health on every call, with no flag of its own. Exactly 0 counts as broken,
// which is the value ReceiveHit leaves behind.
bool BreakableObject::IsBroken()
{
    return mHealth <= 0.0f;
}

StaticMeshResource* BreakableObject::GetCurrentMesh() const
{
    return mHealth <= 0.0f ? mBrokenMesh.Get() : mNormalMesh.Get();
}

CollisionResource* BreakableObject::GetCollisionResource()
{
    return IsBroken() ? mBrokenCollision.Get() : mNormalCollision.Get();
}

// A box in the shape's own space, unlike mCollisionBounds, which SetChanged turns into world
// space. Without a shape it is the unit box, not an empty one.
Box BreakableObject::GetCollisionBox()
{
    CollisionResource* collision = GetCollisionResource();
    return collision != nullptr ? collision->GetLocalBounds() : Box::Unit;
}

void BreakableObject::SetParticleOrientation(const Matrix4x4& orientation, int reason)
{
    mParticleOrientation = orientation;
    if (reason == kAttributeReasonChange)
    {
        SetChanged();
    }
}

void BreakableObject::SetNormalCollision(CollisionResource* const& collision, int reason)
{
    mNormalCollision.Reset(collision);
    // For other reasons the value is only stored, and the SetChanged in OnInit picks it up.
    if (reason == kAttributeReasonChange)
    {
        SetChanged();
    }
}

// While the object is whole, SetChanged still reads the normal shape, so a new broken shape has no
// effect on the box or group until the break.
void BreakableObject::SetBrokenCollision(CollisionResource* const& collision, int reason)
{
    mBrokenCollision.Reset(collision);
    if (reason == kAttributeReasonChange)
    {
        SetChanged();
    }
}

void BreakableObject::OnInit(MsgInit&)
{
    InitPlacement();
    // Either mesh is enough: an object with only a broken mesh draws nothing while whole but needs
    // its drawable once it breaks.
    if (mNormalMesh != nullptr || mBrokenMesh != nullptr)
    {
        // The object draws its meshes itself: its drawable carries no mesh's render state.
        (void)SetDrawable(true, DrawableRenderState::GetDefault());
    }
    // Must come before WarnAboutCollision, which tests the mGroup that this call copies from the
    // shape.
    SetChanged();
    RegisterScenerySound(*this, mSound.Get());
    WarnAboutCollision();
}

void BreakableObject::WarnAboutCollision()
{
    CollisionResource* collision = GetCollisionResource();
    const String name = GetName();
    if (collision == nullptr)
    {
        ReportUnder(kWarningTitle, "BreakableObject '%s' does not have a collision-hull !!!", name.GetText());
        return;
    }
    if ((mGroup & kBlocksProjectilesGroup) != 0)
    {
        return;
    }
    // A shape that came from no file names the empty file.
    const String file = ObjectReferenceTracker::Lookup(collision);
    ReportUnder(kWarningTitle,
                "BreakableObject '%s' has a collision-hull ('%s' at '%s') that doesn't block projectiles.\n"
                "Bullets and rockets will not damage this object so it will NEVER break.",
                name.GetText(), collision->GetName().GetText(), file.GetText());
}

// Returns false only for an object that is already dead. A hit of an excluded kind, or one that
// leaves health over, still returns true. A forced hit skips both the kind test and the health
// test.
bool BreakableObject::ReceiveHit(const HitInfo& hit)
{
    if (!mAlive)
    {
        return false;
    }
    if ((mDamageKinds & DamageKindBit(hit.mAmmoType)) == 0 && !hit.mForced)
    {
        return true;
    }
    // With health 1.0, a hit of 0.4 leaves 0.6 and the object stays whole; a further 0.7 gives
    // -0.1, so it breaks and the health is set to 0.
    mHealth -= hit.mAmount;
    if (mHealth > 0.0f && !hit.mForced)
    {
        return true;
    }
    // Later hits now stop at the first test, so the break and its effects run once.
    mAlive = false;
    // Needed for forced hits too: Kill deals 0 damage, so without this the health would stay
    // positive and IsBroken would still say no.
    mHealth = 0.0f;
    ImpactEffects::Instance().RemoveDecalsOf(this);
    // Particles are created only when none are held; existing ones are just started again below.
    if (mParticleResource != nullptr && mParticles == nullptr)
    {
        mParticles.Reset(StartSceneryParticles(mParticleResource.Get(), GetLocalTransform(), mParticleOrientation));
    }
    if (mParticles != nullptr)
    {
        mParticles->StartEmitting();
    }
    if (mSound != nullptr)
    {
        PlaySound(mSound.Get());
    }
    // Comes after the health is 0, so that GetCollisionResource already yields the broken shape
    // when bounds, group and collision world are refreshed.
    SetChanged();
    return true;
}

// Breaks the object through ReceiveHit with a forced hit of no damage, naming the object as both
// attacker and victim. On one already dead the hit does nothing, but the sounds are still stopped.
void BreakableObject::Kill()
{
    HitInfo hit;
    hit.mAmmoType = 3;
    hit.mWeaponType = 0;
    hit.mZone = 3;
    hit.mKind = HitInfo::kKindImpact;
    hit.mAmount = 0.0f;
    hit.mArmourAmount = 0.0f;
    hit.mForced = true;
    hit.mAttacker.Reset(this);
    hit.mVictim.Reset(this);
    hit.mWorldContact.mPoint = GetPosition();
    // Row 2 of the transform is the local z axis in world space, matching the local normal (0, 0,
    // 1) below.
    hit.mWorldContact.mNormal = GetWorldTransform().GetRow3(2);
    hit.mLocalContact.mNormal = Vector3(0.0f, 0.0f, 1.0f);
    (void)ReceiveHit(hit);
    StopScenerySounds(*this);
}

// Collision.

Matrix4x4 BreakableObject::GetWorldTransform()
{
    return Entity::GetWorldTransform();
}

// Returns the matrix cached by SetChanged, so it is only as current as the last call of that
// method.
Matrix4x4 BreakableObject::GetInverseWorldTransform()
{
    return mInverseTransform;
}

void BreakableObject::SetChanged()
{
    Entity::SetChanged();
    mInverseTransform.Inverse(GetWorldTransform());
    // When the current health has no shape, the box and group keep their previous values. The
    // collision world is notified last, once the new values are in place.
    if (CollisionResource* collision = GetCollisionResource())
    {
        // The designer's "CollisionBounds" stand only until the first change with a shape.
        mCollisionBounds = collision->GetLocalBounds();
        mCollisionBounds.Transform(GetWorldTransform());
        mGroup = collision->mGroup;
    }
    if (CollisionWorld* world = CollisionWorld::GetCurrent())
    {
        world->Update(this);
    }
}

bool BreakableObject::IntersectRay(EntityHitQuery& query)
{
    return IntersectSceneryShape(*this, query);
}

// Membership in the collision world follows membership in the database; SetChanged only asks for
// an update.
void BreakableObject::OnAddedToDatabase(ObjectDatabase* database)
{
    Entity::OnAddedToDatabase(database);
    if (CollisionWorld* world = CollisionWorld::GetCurrent())
    {
        world->Add(this);
    }
}

void BreakableObject::OnRemovedFromDatabase(ObjectDatabase* database)
{
    Entity::OnRemovedFromDatabase(database);
    // The particles stay until the destructor.
    if (CollisionWorld* world = CollisionWorld::GetCurrent())
    {
        world->Remove(this);
    }
}

void BreakableObject::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Entity::ReplaceReferences(oldObject, newObject);
    // The null test matters: an empty mParticles would otherwise match a null oldObject and take
    // up newObject. If the cast yields null, the reference is dropped and IsRemovable no longer
    // waits for the particles.
    if (oldObject != nullptr && mParticles.Get() == oldObject)
    {
        mParticles.Reset(RttiCast<ParticleSystemInstance>(newObject));
    }
}

// Drawing.

float BreakableObject::GetDrawDistance()
{
    return SceneryDrawDistance(GetCurrentMesh());
}

void BreakableObject::Render(RenderView* view, DrawableEntity& drawable)
{
    StaticMeshResource* mesh = GetCurrentMesh();
    if (mesh == nullptr)
    {
        return;
    }
    DrawRecord record;
    record.mDrawable = &drawable;
    record.mWorldMatrix = GetWorldTransform();
    record.mBounds = *GetWorldBounds();
    record.mLightInfo = &drawable.GetLightInfo();
    record.mClipFlags = DrawRecord::kAllClipPlanes;
    mesh->DrawRecord(view, record);
}

void BreakableObject::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    if (StaticMeshResource* mesh = GetCurrentMesh())
    {
        mesh->AddToDrawList(view, GetWorldTransform(), *GetWorldBounds(), records, &drawable.GetLightInfo(), nullptr);
    }
}

const Box* BreakableObject::GetLocalBounds()
{
    StaticMeshResource* mesh = GetCurrentMesh();
    const Box* bounds = mesh != nullptr ? mesh->GetLocalBounds() : nullptr;
    // Copied into a member so that the returned pointer outlives the call. The next call
    // overwrites the box, and after a break it holds the broken mesh's bounds.
    mLocalBounds = bounds != nullptr ? *bounds : Box::Unit;
    return &mLocalBounds;
}

void BreakableObject::Precache(StreamingRequest* request)
{
    if (request == nullptr)
    {
        return;
    }
    const Matrix4x4 world = GetWorldTransform();
    const Box box = *GetWorldBounds();
    // Both meshes are requested whatever the health, since a single hit can swap one for the
    // other.
    if (mNormalMesh != nullptr)
    {
        mNormalMesh->Prefetch(request, world, box);
    }
    if (mBrokenMesh != nullptr)
    {
        mBrokenMesh->Prefetch(request, world, box);
    }
    if (mParticleResource != nullptr)
    {
        request->Submit(mParticleResource.Get());
    }
    if (StaticMeshResource* mesh = GetCurrentMesh())
    {
        mesh->Prefetch(request, world, box);
    }
}

// Life and removal.

bool BreakableObject::KeepAfterDeath()
{
    return mBrokenMesh != nullptr;
}

// A broken object stays until its particles have stopped emitting; one without particles can go at
// once.
bool BreakableObject::IsRemovable()
{
    return IsBroken() && (mParticles == nullptr || !mParticles->IsEmitting());
}

// Checkpoints.

void BreakableObject::SaveState(CheckpointStream& stream)
{
    Entity::SaveState(stream);
    // Raw bytes placed after the entity's part; LoadState must read the same size in the same
    // order.
    stream.WriteBytes(&mHealth, 4);
}

void BreakableObject::LoadState(CheckpointStream& stream)
{
    Entity::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    // Read into a local first, so a failed read or a refused value leaves mHealth as it was. The
    // entity's part has been applied by then.
    float health = 0.0f;
    if (!stream.ReadBytes(&health, 4))
    {
        return;
    }
    // A NaN would pass for whole in IsBroken, because NaN <= 0 is false, yet fail the health > 0
    // test below.
    if (!std::isfinite(health))
    {
        stream.FailRead("Corrupt save game, breakable object '%s' (health %g)", GetName().GetText(), double(health));
        return;
    }
    mHealth = health;
    // An object saved broken has health 0 and gets no sound registered here.
    if (mHealth > 0.0f)
    {
        RegisterScenerySound(*this, mSound.Get());
    }
}

/*
 * Draws, animates, hit-tests and saves an entity whose model comes from an EntityResource.
 * SetResource and OnInit take the resource and make a ModelSetBinding for it; drawing, streaming
 * and posing are passed to that binding and are skipped while there is none. UpdateForView sets
 * the pose rate, phases 1 and 2 of UpdatePhase decide whether a pose is due, and phase 3 applies
 * the pose and takes over its bounds. Hit parts are copied from the resource. The action list is
 * where trigger events and scripts leave names for the state machine's conditions to find.
 */
#include "entity/animated/AnimatedEntity.h"

#include "anim/statemachine/AnimationCollectionResource.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/system/Report.h"
#include "collision/world/CollisionResource.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingManager.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/MsgTriggerEvent.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/DrawList.h"
#include "sound/SoundResource.h"

#include <algorithm>
#include <cmath>

// Registers the attributes a level can set, the messages handled and the methods scripts can call.
// The mesh and state machine attributes matter only to an entity placed without a resource, for
// which OnInit builds one from them.
DROVMARK_DEFINE_CLASS(AnimatedEntity, Entity)
{
    DROVMARK_BASE(AnimationMsgHandler);
    DROVMARK_ATTRIBUTE_CATEGORY("Appearance");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("SkinnedMeshResource", SkinnedMeshResource, DROVMARK_MEMBER(mMeshAttribute));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("AnimationStateManager", AnimationStateManager,
                                          DROVMARK_MEMBER(mStateMachineAttribute));
    // The resource a level's record names for an entity it places; MsgInit binds it.
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", EntityResource, DROVMARK_MEMBER(mResource));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgTriggerEvent, OnTriggerEvent);
    // The signature strings have to match the methods' parameters: a string and an integer here, a
    // single string for the two below.
    DROVMARK_NAMED_SCRIPT_METHOD("PlaySound", PlaySoundScript, "si", "");
    DROVMARK_SCRIPT_METHOD(AddAnimationAction, "s", "");
    DROVMARK_SCRIPT_METHOD(RemoveAnimationAction, "s", "");
}

namespace
{

// The rates the view pass chooses from, in poses per second, and the distances (in metres) between which the rate
// falls from the near one to the far one.
constexpr float kNearRate = 30.0f;
constexpr float kFarRate = 6.0f;
constexpr float kNearDistance = 6.0f;
constexpr float kFarDistance = 80.0f;
// One over kFarDistance, so that a distance times this is its share of the far distance.
constexpr float kRateSlope = 0.0125f;
constexpr float kRateSpan = 14.0f;

// The rate for the LOD factor at the LOD distance: 30 near, 6 far, linear in between.
float ChooseRate(float lod, float lodDistance)
{
    // The LOD factor is a share of the LOD distance, so the near and far distances are turned into
    // such shares too. A LOD distance of 100 gives limits of 0.06 and 0.8. A LOD distance shorter
    // than one of them makes that limit 1, the largest factor UpdateForView produces.
    const float nearLimit = lodDistance < kNearDistance ? 1.0f : kNearDistance / lodDistance;
    const float farLimit = lodDistance < kFarDistance ? 1.0f : kFarDistance / lodDistance;
    if (lod < nearLimit)
    {
        return kNearRate;
    }
    if (lod > farLimit)
    {
        return kFarRate;
    }
    // The product of factor and LOD distance is the distance itself. A factor of 0.5 at a LOD
    // distance of 80 stands for 40 metres, half the far distance, and gives 0.5 * 14 + 6 = 13
    // poses per second.
    return (1.0f - lod * lodDistance * kRateSlope) * kRateSpan + kFarRate;
}

// The hit part's placement (three rotation rows, then the translation row) as a matrix.
Matrix4x4 PlacementOf(const SimplifiedHitModelPart& part)
{
    Matrix4x4 placement = Matrix4x4::Identity;
    // The twelve floats are read in threes: elements 0 to 8 are the rotation rows and 9 to 11 the
    // translation.
    for (int row = 0; row < 4; ++row)
    {
        placement.SetRow3(
            row, Vector3(part.mPlacement[row * 3], part.mPlacement[row * 3 + 1], part.mPlacement[row * 3 + 2]));
    }
    return placement;
}

} // namespace

AnimatedEntity::AnimatedEntity() = default;

// Emptied in the body, the handles and arrays are already released when the binding goes; left to
// their own destructors they would go after it.
AnimatedEntity::~AnimatedEntity()
{
    mStateMachineAttribute = nullptr;
    mMeshAttribute = nullptr;
    mAnimationActions.Clear(false);
    mResource = nullptr;
    mHitParts.Clear(false);
    // The binding goes while the entity is whole: its state machine may still tell the owner as it ends.
    SetBinding(nullptr);
}

// CoreObject and Entity.

void AnimatedEntity::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Entity::ReplaceReferences(oldObject, newObject);
    if (oldObject != newObject)
    {
        // Each handle is compared separately, as one object could be named by more than one of
        // them. A replacement of another class casts to null and leaves the handle empty.
        if (mResource.Get() == oldObject)
        {
            mResource.Reset(RttiCast<EntityResource>(newObject));
        }
        if (mMeshAttribute.Get() == oldObject)
        {
            mMeshAttribute.Reset(RttiCast<SkinnedMeshResource>(newObject));
        }
        if (mStateMachineAttribute.Get() == oldObject)
        {
            mStateMachineAttribute.Reset(RttiCast<AnimationStateManager>(newObject));
        }
    }
    if (ModelSetBinding* binding = GetBinding())
    {
        // The binding keeps references of its own and is asked to swap them itself; it is not
        // rebuilt here.
        binding->ReplaceReferences(oldObject, newObject);
    }
}

float AnimatedEntity::GetDrawDistance()
{
    ModelSetBinding* binding = GetBinding();
    return binding != nullptr ? binding->GetDrawDistance() : 0.0f;
}

void AnimatedEntity::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    if (ModelSetBinding* binding = GetBinding())
    {
        // The lights the view's visibility pass gave the entity's drawable light its model.
        binding->QueueForDrawing(view, records, GetWorldTransform(), ModelSet::kPartPrimary | ModelSet::kPartExtra,
                                 &drawable.GetLightInfo(), 0);
    }
}

void AnimatedEntity::Render(RenderView* view, DrawableEntity& drawable)
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr)
    {
        return;
    }
    // The record is made for this one draw, where AddToRenderQueue lets the binding add records to
    // a list. Both use the same model parts, so an entity looks the same drawn either way.
    DrawRecord record;
    record.mDrawable = &drawable;
    record.mWorldMatrix = GetWorldTransform();
    record.mBounds = Box::Empty;
    record.mLightInfo = &drawable.GetLightInfo();
    record.mClipFlags = DrawRecord::kAllClipPlanes;
    (void)binding->Draw(view, record, ModelSet::kPartPrimary | ModelSet::kPartExtra);
}

void AnimatedEntity::Precache(StreamingRequest* request)
{
    if (ModelSetBinding* binding = GetBinding())
    {
        binding->SubmitToStreaming(request, GetWorldTransform());
    }
}

// Passes the query to the test the entity is set to use. In any other mode the entity cannot be
// hit and the query is left as it came.
bool AnimatedEntity::IntersectRay(EntityHitQuery& query)
{
    if (mHitTestMode == kHitTestMesh)
    {
        ModelSetBinding* binding = GetBinding();
        return binding != nullptr && binding->IntersectMesh(*this, query);
    }
    if (mHitTestMode == kHitTestParts)
    {
        return IntersectHitParts(query);
    }
    return false;
}

// Tests a segment or a sphere against the hit parts and fills the query for the first part hit in
// array order, which need not be the nearest one. Only the start position of a sphere query is
// tested. The query is not written to unless there is a hit.
bool AnimatedEntity::IntersectHitParts(EntityHitQuery& query)
{
    if (query.mKind != EntityHitQuery::kSphere && query.mKind != EntityHitQuery::kSegment)
    {
        return false;
    }
    // A part's shape lies in the part's own space, so the query goes from the world to the model
    // and then to the part. The result goes back the opposite way, through the part's placement
    // and then the world transform.
    const Matrix4x4 toModel = GetInverseWorldTransform();
    const Matrix4x4 world = GetWorldTransform();
    for (int i = 0; i < mHitParts.GetCount(); ++i)
    {
        const SimplifiedHitModelPart& part = mHitParts[i];
        CollisionResource* shape = part.mShape.Get();
        // A part without a shape is passed over, yet it keeps its place in the array, so part
        // numbers do not shift.
        if (shape == nullptr)
        {
            continue;
        }
        Matrix4x4 toPart;
        toPart.InverseAffine(PlacementOf(part));
        const Vector3 start = toPart.TransformPoint(toModel.TransformPoint(query.mStart));
        Vector3 point;
        Vector3 normal;
        uint16_t surface = 0;
        bool hit = false;
        if (query.mKind == EntityHitQuery::kSegment)
        {
            const Vector3 end = toPart.TransformPoint(toModel.TransformPoint(query.mEnd));
            HitResultLine result;
            hit = shape->QueryLine(Segment(start, end), &result, 1, gDefaultCollisionFilter) > 0;
            point = result.mPoint;
            normal = result.mNormal;
            surface = result.mMaterial;
        }
        else
        {
            // The sphere travels as a unit sphere scaled by its radius, placed at its centre.
            Matrix4x3 ellipsoid = Matrix4x3::Identity;
            for (int axis = 0; axis < 3; ++axis)
            {
                Vector3 row;
                row[axis] = query.mRadius;
                // The sphere's axes are turned as directions, without the translation. The centre
                // goes into the last row by itself, as a point already moved into the part's
                // space.
                ellipsoid.SetRow(axis, toPart.TransformDirection(toModel.TransformDirection(row)));
            }
            ellipsoid.SetRow(3, start);
            HitResultObject result;
            hit = shape->QueryEllipsoid(ellipsoid, &result, 1, gDefaultCollisionFilter) > 0;
            point = result.mPoint;
            normal = result.mNormal;
            surface = result.mMaterial;
        }
        if (!hit)
        {
            continue;
        }
        const Matrix4x4 placement = PlacementOf(part);
        query.mHit = true;
        query.mPoint = world.TransformPoint(placement.TransformPoint(point));
        query.mNormal = world.TransformDirection(placement.TransformDirection(normal));
        query.mZone = part.mZone;
        // An index into the entity's own copy of the parts, which has the order of the resource's
        // hit model.
        query.mPart = i;
        // The part's shape is a resource, not an object in the world: the hit names its surface only.
        query.mSurface = surface;
        // Measured in the world between the query's start and the point just stored, so the point
        // has to be set first.
        query.mDistance = (query.mPoint - query.mStart).Length();
        return true;
    }
    return false;
}

void AnimatedEntity::UpdatePhase(int phase, float dt)
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr)
    {
        return;
    }
    switch (phase)
    {
        // Phase 0 only advances the animation; the movement it reports for the root is not applied
        // to the entity here.
        case 0:
        {
            Vector3 rootTranslation;
            binding->UpdateAnimation(rootTranslation, dt);
            break;
        }
        case 1:
        case 2:
            binding->AdvanceClock(dt);
            // Phase 2 makes a pose due regardless of the rate. In phase 1 it is due once a full
            // interval has passed since the last one, about 0.033 seconds at 30 poses per second.
            // A rate of 0 makes the interval infinite, so phase 1 then never asks for a pose.
            binding->SetPoseDue(phase == 2 ||
                                binding->GetClock() - binding->GetLastPoseTime() >= 1.0f / binding->GetUpdateRate());
            break;
        case 3:
        {
            Vector3 rootTranslation;
            Quaternion rootRotation = Quaternion::Identity;
            binding->ApplyPose(rootTranslation, rootRotation, GetName(), dt);
            // The bounds are taken over before the transform change is announced, so that whatever
            // it recomputes uses the new pose.
            mLocalBounds = binding->GetPoseBounds();
            OnTransformChanged();
            break;
        }
        default:
            break;
    }
}

void AnimatedEntity::OnMoved()
{
    const Box* bounds = GetWorldBounds();
    // Empty bounds (no model yet) have no extent: their inverted corners would give a height of minus infinity, which
    // the aim and the AI carry on into their points.
    const bool empty =
        !(bounds->mMin.x <= bounds->mMax.x && bounds->mMin.y <= bounds->mMax.y && bounds->mMin.z <= bounds->mMax.z);
    if (empty)
    {
        mHeight = 0.0f;
        mRadius = 0.0f;
        return;
    }
    // Height is the extent along z. The radius is half the diagonal of the footprint, so a box 3
    // by 4 on the ground gives 2.5, a circle that encloses it.
    mHeight = bounds->mMax.z - bounds->mMin.z;
    const float dx = bounds->mMax.x - bounds->mMin.x;
    const float dy = bounds->mMax.y - bounds->mMin.y;
    mRadius = 0.5f * std::sqrt(dx * dx + dy * dy);
}

// Called for each view that sees the entity, the first with firstView set. That call replaces the
// values left from before; later ones can only bring them nearer, so the view with the smallest
// factor decides the pose rate. The result, if asked for, is the rate, or 0 without a binding or
// for an entity that is not alive.
void AnimatedEntity::UpdateForView(const Vector3& position, const Vector3& axis, bool firstView, float* result)
{
    const Vector3 offset = GetPosition() - position;
    float scale = DrawList::GetDistanceScale();
    // Written as a negation so that a scale that is not a number is replaced too, along with zero
    // and negative ones, before the division.
    if (!(scale > 0.0f))
    {
        scale = 1.0f;
    }
    const float distance = offset.Length() / scale;
    float rate = 0.0f;
    ModelSetBinding* binding = GetBinding();
    if (binding != nullptr && IsAlive())
    {
        rate = binding->GetUpdateRate();
        bool decreased = false;
        if (!binding->GetLodTable().IsEmpty())
        {
            // The factor stays at 1, the farthest, for an entity beyond the LOD distance or behind
            // the view, where the offset points against the view axis. Otherwise it is the
            // distance as a share: 20 at a LOD distance of 80 gives 0.25.
            float lod = 1.0f;
            if (distance <= mAnimationLodDistance && Vector3::Dot(axis, offset) >= 0.0f)
            {
                lod = distance / mAnimationLodDistance;
            }
            if (firstView || lod < mAnimationLod)
            {
                // Compared before the stored factor is overwritten, or the drop could no longer be
                // seen.
                decreased = lod < mAnimationLod;
                mAnimationLod = lod;
            }
            binding->SetLodValue(0.0f);
        }
        // A binding whose rate is 0 keeps it, whatever the distance. A later view that is no
        // nearer also keeps the rate an earlier view chose.
        if (binding->GetUpdateRate() > 0.0f && (decreased || firstView))
        {
            rate = ChooseRate(mAnimationLod, mAnimationLodDistance);
        }
        binding->SetUpdateRate(rate);
        binding->SetReducedRate(rate > 0.0f && rate < ModelSetBinding::kReducedRateLimit);
    }
    // The smallest distance over the views since the last first one.
    mNearestViewDistance = firstView ? distance : std::min(mNearestViewDistance, distance);
    if (result != nullptr)
    {
        *result = rate;
    }
}

// The animated entity's own operations.

void AnimatedEntity::SetResource(EntityResource* resource)
{
    // A null resource is ignored, so this cannot be used to take an entity's resource away.
    if (resource == nullptr)
    {
        return;
    }
    // The handle is set first because both CreateBinding and CopyHitParts read it.
    mResource.Reset(resource);
    (void)SetDrawable(true, DrawableRenderState::GetDefault());
    CreateBinding(true);
    SetAnimationLodDistance(kDefaultAnimationLodDistance);
    CopyHitParts();
}

// Replaces the binding with a new one on the current resource. The caller chooses whether the pose
// is reset as well.
void AnimatedEntity::CreateBinding(bool resetPose)
{
    // The old binding is ended before the new one is constructed. Without this line both would
    // exist for a moment with the same owner, since the argument below is built before the old
    // binding is replaced.
    SetBinding(nullptr);
    SetBinding(std::make_unique<ModelSetBinding>(this));
    ModelSetBinding* binding = GetBinding();
    binding->SetResource(mResource.Get());
    if (resetPose)
    {
        binding->ResetPose();
    }
}

void AnimatedEntity::CopyHitParts()
{
    // Cleared first, so that an entity without a resource is left with no parts from an earlier
    // one.
    mHitParts.Clear(false);
    if (mResource.Get() != nullptr)
    {
        mHitParts = mResource->GetHitModel();
    }
}

// Makes the named model set the active one. Both output flags are set even without a binding, so
// the caller can read them whatever the result.
bool AnimatedEntity::SetModelSet(const String& name, bool keepIfSame, bool& stateKept, bool& skeletonChanged)
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr)
    {
        stateKept = false;
        skeletonChanged = false;
        return false;
    }
    const bool activated = binding->ActivateModelSetByName(name, keepIfSame, stateKept, skeletonChanged);
    if (activated)
    {
        // The render flags follow the active set, so they are applied again only when the change
        // took place.
        binding->ApplyRenderFlags(*this);
    }
    return activated;
}

void AnimatedEntity::SetAnimationLodDistance(float distance)
{
    // A factor of 0 treats the entity as near until a first view measures it.
    mAnimationLod = 0.0f;
    // UpdateForView divides by this distance, so a value set here is never below the minimum.
    mAnimationLodDistance = std::max(kMinAnimationLodDistance, distance);
}

// The resource's own sounds come before those of the database, so a resource can give a common
// name a sound of its own. An unknown name plays nothing. The number is not used.
void AnimatedEntity::PlaySoundByName(const String& name, int)
{
    SoundResource* sound = mResource.Get() != nullptr ? mResource->FindSound(name) : nullptr;
    if (sound == nullptr && gGlobalContext.mDatabase != nullptr)
    {
        sound = RttiCast<SoundResource>(
            gGlobalContext.mDatabase->FindObject(&SoundResource::StaticClassDescriptor, name, String(), true));
    }
    if (sound != nullptr)
    {
        PlaySound(sound);
    }
}

// True also when there is nothing to wait for: no binding, no state manager, no animations or no
// streaming. A caller waiting for this is then not held up forever.
bool AnimatedEntity::IsAnimationResident()
{
    ModelSetBinding* binding = GetBinding();
    if (binding == nullptr)
    {
        return true;
    }
    AnimationStateManager* manager = binding->GetCurrentSet().mAnimationManager.Get();
    StreamingManager* streaming = gGlobalContext.mStreamingManager;
    if (manager == nullptr || manager->GetAllAnims() == nullptr || streaming == nullptr)
    {
        return true;
    }
    return streaming->IsResident(manager->GetAllAnims());
}

// The message-handler hooks.

bool AnimatedEntity::TestCondition(CoreObject*, const String& name, int)
{
    // The state machine's conditions are answered from the action list. An action stays true until
    // it is removed; asking does not use it up.
    return HasAnimationAction(name);
}

int AnimatedEntity::OnAnimationEvent(CoreObject*, const String&)
{
    return 0;
}

void AnimatedEntity::OnSound(Resource* sound)
{
    if (auto* resource = RttiCast<SoundResource>(sound))
    {
        PlaySound(resource);
    }
}

// Checkpoints.

void AnimatedEntity::SaveState(CheckpointStream& stream)
{
    // LoadState reads the same fields in the same order and sizes, so the two must be changed
    // together. After the base part come 44 bytes of fixed fields, the last being the number of
    // actions, then the actions themselves.
    Entity::SaveState(stream);
    stream.WriteBytes(&mNearestViewDistance, 4);
    stream.WriteBytes(&mAnimationLod, 4);
    stream.WriteBytes(&mAnimationLodDistance, 4);
    stream.WriteBytes(&mLocalBounds.mMin, 12);
    stream.WriteBytes(&mLocalBounds.mMax, 12);
    stream.WriteBytes(&mHitTestMode, 4);
    const int32_t count = mAnimationActions.GetCount();
    stream.WriteBytes(&count, 4);
    for (const String& action : mAnimationActions)
    {
        stream.WriteString(action);
    }
}

void AnimatedEntity::LoadState(CheckpointStream& stream)
{
    // The entity's part is applied as it is read; a spoilt rest puts it back, so the record is taken whole or not at
    // all.
    CheckpointStream before;
    Entity::SaveState(before);
    Entity::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    // Read whole before any of it is applied.
    float nearest = 0.0f;
    float lod = 0.0f;
    float lodDistance = 0.0f;
    Box bounds;
    int32_t hitTestMode = 0;
    int32_t count = 0;
    if (!stream.ReadBytes(&nearest, 4) || !stream.ReadBytes(&lod, 4) || !stream.ReadBytes(&lodDistance, 4) ||
        !stream.ReadBytes(&bounds.mMin, 12) || !stream.ReadBytes(&bounds.mMax, 12) ||
        !stream.ReadBytes(&hitTestMode, 4) || !stream.ReadBytes(&count, 4))
    {
        Entity::LoadState(before);
        return;
    }
    // Distances and bounds that are not numbers would spread into the level of detail and the visibility tests.
    const float values[] = {nearest,       lod,           lodDistance,   bounds.mMin.x, bounds.mMin.y,
                            bounds.mMin.z, bounds.mMax.x, bounds.mMax.y, bounds.mMax.z};
    for (float value : values)
    {
        if (!std::isfinite(value))
        {
            (void)stream.FailRead("Corrupt save game, %s has a view distance, level of detail or bounds that is not a "
                                  "number",
                                  GetName().GetText());
            Entity::LoadState(before);
            return;
        }
    }
    // Each action is a 4-byte string reference: a count the bytes left cannot hold is refused before anything is
    // made for it.
    if (count < 0 || count > (stream.GetSize() - stream.GetReadPosition()) / 4)
    {
        (void)stream.FailRead("Corrupt save game, %s has %d animation actions", GetName().GetText(), count);
        Entity::LoadState(before);
        return;
    }
    // Collected in a local list, so a string that fails to read leaves the entity's own actions as
    // they were.
    Array<String> actions;
    for (int32_t i = 0; i < count; ++i)
    {
        String action;
        if (!stream.ReadString(action))
        {
            Entity::LoadState(before);
            return;
        }
        actions.Add(action);
    }
    // Nothing from here on can fail, which is why the members are first written at this point.
    mNearestViewDistance = nearest;
    mAnimationLod = lod;
    mAnimationLodDistance = lodDistance;
    mLocalBounds = bounds;
    // A mode that IntersectRay does not know simply makes it report no hit.
    mHitTestMode = hitTestMode;
    mAnimationActions = actions;
}

// Script methods.

void AnimatedEntity::PlaySoundScript(const char* name, int value)
{
    PlaySoundByName(String(name), value);
}

void AnimatedEntity::AddAnimationAction(const char* name)
{
    const String action(name);
    // Names are kept once, without regard to case: adding "Open" after "open" changes nothing.
    if (!HasAnimationAction(action))
    {
        mAnimationActions.Add(action);
    }
}

void AnimatedEntity::RemoveAnimationAction(const char* name)
{
    for (int i = 0; i < mAnimationActions.GetCount(); ++i)
    {
        if (mAnimationActions[i].EqualsNoCase(String(name)))
        {
            mAnimationActions.RemoveAt(i);
            // One removal is enough, as AddAnimationAction adds no duplicates. Leaving at once
            // also avoids walking on over indices that have just shifted.
            return;
        }
    }
}

bool AnimatedEntity::HasAnimationAction(const String& name) const
{
    for (const String& action : mAnimationActions)
    {
        if (action.EqualsNoCase(name))
        {
            return true;
        }
    }
    return false;
}

// An event whose name the state machine asks about becomes an action; the children hear the event too.
void AnimatedEntity::OnTriggerEvent(MsgTriggerEvent& message)
{
    ModelSetBinding* binding = GetBinding();
    // Names the state machine does not ask about are not stored, so unrelated events do not pile
    // up in the list.
    if (binding != nullptr && binding->HasExpression(message.mEventName))
    {
        AddAnimationAction(message.mEventName.GetText());
    }
    // The children get the event whether or not this entity took it as an action.
    for (CoreObject* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        child->SendMessage(message);
    }
}

// Placement.

void AnimatedEntity::OnInit(MsgInit&)
{
    mLocalBounds = Box::Unit;
    // A resource that came with the level's record, not through the resource's CreateInstance, has no binding yet:
    // it is bound here, before the placement, as CreateInstance binds before MsgInit. The record's order in the
    // database decides whether the resource had its own MsgInit first, so its sets are given their skeletons here.
    if (mResource.Get() != nullptr && GetBinding() == nullptr)
    {
        // Held apart from the handle that SetResource resets.
        Counted<EntityResource> named = mResource;
        // SetResource makes the binding at once, so the sets need their skeletons before it is
        // called.
        named->LinkModelSkeletons();
        SetResource(named.Get());
    }
    InitPlacement();
    if (mResource.Get() != nullptr)
    {
        // Copied again for an entity whose binding was made earlier, so that it holds the hit
        // model the resource has by now.
        CopyHitParts();
        return;
    }
    SkinnedMeshResource* mesh = mMeshAttribute.Get();
    // With neither a resource nor a mesh the entity stays without a binding, which the other
    // methods allow for.
    if (mesh == nullptr)
    {
        return;
    }
    // A stand-alone entity: a private resource with one model set, named after the entity, from the attributes.
    SendCreateCallback create(nullptr);
    auto* resource =
        RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, create));
    if (resource == nullptr)
    {
        ReportUnder("Entity", "%s: no entity resource can be made for its mesh", GetName().GetText());
        return;
    }
    // The entity's handle takes hold of the new resource before anything else is done with it.
    mResource.Reset(resource);
    if (AnimationStateManager* manager = mStateMachineAttribute.Get())
    {
        (void)manager->SetName(String("Default"));
    }
    (void)SetDrawable(true, mesh->GetResourceRenderState());
    // Only the bits under the mask are exchanged; the entity's other flags keep their values.
    mEntityFlags = (mEntityFlags & ~kEntityThingMask) | kEntityObject;
    ModelSet set;
    set.mName = GetOwnName();
    set.mModel.Reset(mesh);
    // The set is given its skeleton directly from the mesh, as LinkModelSkeletons is not called on
    // this path.
    set.mSkeleton.Reset(mesh->GetSkeleton());
    set.mAnimationManager = mStateMachineAttribute;
    set.SetModelSetMode(1, false);
    (void)resource->AddModelSet(set);
    // Comes after the set has been added, so the binding finds it in the resource. Unlike
    // SetResource, this path does not reset the pose.
    CreateBinding(false);
    SetAnimationLodDistance(kDefaultAnimationLodDistance);
}

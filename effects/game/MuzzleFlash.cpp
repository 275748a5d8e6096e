/*
 * Runs a weapon's flash on two separate clocks. Fire picks a flash from the resource, rewinds the
 * mesh sequence and starts the light's attack if it is off. From there the meshes advance by one
 * with each draw call, while the light's phases advance with the time in the update messages, so
 * either can finish first. The picked flash is shared by both and is kept after they end, because
 * the next pick needs to know it. OnInit has to run before the first shot for that shot to have a
 * light, unless one was set through the attribute.
 */
#include "effects/game/MuzzleFlash.h"

#include "base/math/Random.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "lighting/DynamicOmniLight.h"
#include "lighting/LightingObject.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/material/DrawableRenderState.h"

#include <algorithm>

namespace
{

constexpr uint32_t kBlack = 0xFF000000u;

// The drawable interface's box for a node with nothing to bound.
const Box kDefaultBox(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));

// With n = 255 a rise from 0 to 255 ends at 254 (65025 / 256 rounded down), while a fall from 255
// to 0 moves by -255 and does reach 0.
int BlendChannel(int from, int to, int n)
{
    // An arithmetic shift: floor, also for a falling channel.
    return from + ((n * (to - from)) >> 8);
}

} // namespace

// The flash.

DROVMARK_DEFINE_CLASS(MuzzleFlashResource, Resource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Mesh Resources", StaticMeshResource, DROVMARK_MEMBER(mMeshes));
    DROVMARK_ATTRIBUTE_CATEGORY("Light");
    DROVMARK_FLOAT_ATTRIBUTE("Radius", mRadius, 3.0f);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mColour), Colour(0xFFFFFFFFu));
    DROVMARK_FLOAT_ATTRIBUTE("Attack Duration", mAttackDuration, 0.1f);
    DROVMARK_FLOAT_ATTRIBUTE("Decay Duration", mDecayDuration, 0.2f);
}

MuzzleFlashResource::MuzzleFlashResource() = default;

MuzzleFlashResource::~MuzzleFlashResource()
{
    // The array holds plain pointers, so its own destructor would leave the references on the
    // meshes unreleased.
    ReleaseAll(mMeshes);
}

uint32_t MuzzleFlashResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

// A plain flash has no choice to make, so it ignores the previous one and may follow itself.
MuzzleFlashResource* MuzzleFlashResource::PickFlash(MuzzleFlashResource*)
{
    return this;
}

void MuzzleFlashResource::RequestStreaming(StreamingRequest* request, const Matrix4x4& world, const Box& bounds)
{
    for (StaticMeshResource* mesh : mMeshes)
    {
        if (mesh != nullptr)
        {
            mesh->Prefetch(request, world, bounds);
        }
    }
}

// The multi-flash.

DROVMARK_DEFINE_CLASS(MultiMuzzleFlashResource, MuzzleFlashResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Flashes", MuzzleFlashResource, DROVMARK_MEMBER(mFlashes));
    DROVMARK_BOOL_ATTRIBUTE("Prevent recurrence", mPreventRecurrence, true);
}

MultiMuzzleFlashResource::MultiMuzzleFlashResource() = default;

MultiMuzzleFlashResource::~MultiMuzzleFlashResource()
{
    ReleaseAll(mFlashes);
}

MuzzleFlashResource* MultiMuzzleFlashResource::PickFlash(MuzzleFlashResource* previous)
{
    // Drawn among the usable flashes only: drawing from the whole list would never end without one, and a list
    // whose only usable flash is the previous one could not avoid it.
    Array<MuzzleFlashResource*> usable;
    for (MuzzleFlashResource* flash : mFlashes)
    {
        if (flash != nullptr)
        {
            usable.Add(flash);
        }
    }
    if (usable.IsEmpty())
    {
        return nullptr;
    }
    // A previous flash that is not in the list, such as the null before the first shot, turns the
    // avoidance off, and the first draw is taken.
    const bool avoidPrevious = mPreventRecurrence && usable.GetCount() >= 2 &&
                               std::find(usable.begin(), usable.end(), previous) != usable.end();
    for (;;)
    {
        MuzzleFlashResource* picked = usable[int(Random() % uint32_t(usable.GetCount()))];
        if (!avoidPrevious || picked != previous)
        {
            return picked;
        }
    }
}

// Which flash a shot will show is random, so the request goes to each non-null flash in the list.
void MultiMuzzleFlashResource::RequestStreaming(StreamingRequest* request, const Matrix4x4& world, const Box& bounds)
{
    for (MuzzleFlashResource* flash : mFlashes)
    {
        if (flash != nullptr)
        {
            flash->RequestStreaming(request, world, bounds);
        }
    }
}

// The instance.

DROVMARK_DEFINE_CLASS(MuzzleFlashInstance, GeometryObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_ATTRIBUTE_CATEGORY("Instances");
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Light", LightingObject,
                                        DROVMARK_ACCESSORS(GetLightAttribute, SetLightAttribute));
}

MuzzleFlashInstance::MuzzleFlashInstance() = default;

MuzzleFlashInstance::~MuzzleFlashInstance()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // OnInit adds the light to the database as an object of its own, so dropping the reference
    // here would not take it out. The removal is skipped while the database is clearing.
    if (mLight != nullptr && database != nullptr && !database->IsClearing())
    {
        database->RemoveObject(mLight.Get());
    }
}

// Halfway from 0 to 255, k = 0.5 gives n = 127 and a channel of 126. Values of k outside 0 to 1
// are held to the ends.
Colour MuzzleFlashInstance::Blend(Colour from, Colour to, float k)
{
    const int n = int(255.0f * std::clamp(k, 0.0f, 1.0f));
    return Colour(uint8_t(BlendChannel(from.GetRed(), to.GetRed(), n)),
                  uint8_t(BlendChannel(from.GetGreen(), to.GetGreen(), n)),
                  uint8_t(BlendChannel(from.GetBlue(), to.GetBlue(), n)),
                  uint8_t(BlendChannel(from.GetAlpha(), to.GetAlpha(), n)));
}

// The current flash is left alone: a flash already showing plays on, and the new resource counts
// from the next shot.
void MuzzleFlashInstance::SetResource(MuzzleFlashResource* resource)
{
    mResource = Counted<MuzzleFlashResource>(resource);
}

LightingObject* MuzzleFlashInstance::GetLightAttribute() const
{
    return mLight.Get();
}

void MuzzleFlashInstance::SetLightAttribute(LightingObject* const& light, int)
{
    // The attribute is typed by the base class but the member needs the derived one. The other
    // methods that use the light test it for null first.
    mLight = Counted<DynamicOmniLight>(RttiCast<DynamicOmniLight>(light));
}

// The matrix is always stored but moves the node only while the meshes are running; otherwise Fire
// applies it at the next shot.
void MuzzleFlashInstance::SetAttachTransform(const Matrix4x4& transform)
{
    mAttachTransform = transform;
    if (mActive)
    {
        SetLocalTransform(transform);
        SetChanged();
    }
}

void MuzzleFlashInstance::OnInit(MsgInit& message)
{
    Refresh(message);
    ObjectDatabase* database = gGlobalContext.mDatabase;
    CoreObject* object = nullptr;
    if (database != nullptr)
    {
        AddToDatabaseInitCallback callback(database);
        object = ClassRegistry::CreateObject(&DynamicOmniLight::StaticClassDescriptor, callback);
    }
    else
    {
        SendCreateInitCallback callback(nullptr);
        object = ClassRegistry::CreateObject(&DynamicOmniLight::StaticClassDescriptor, callback);
    }
    mLight = Counted<DynamicOmniLight>(RttiCast<DynamicOmniLight>(object));
    if (mLight != nullptr)
    {
        // The light waits dark, with no range; Fire gives it the flash's radius and shows it.
        mLight->SetRange(0.0f);
        mLight->SetVisible(false);
    }
}

void MuzzleFlashInstance::Fire()
{
    if (mResource == nullptr)
    {
        return;
    }
    // The node is moved first because the light copies its world transform further down.
    SetLocalTransform(mAttachTransform);
    // The time restarts even when the light is still burning, though its phase is kept: a shot
    // 0.15 s into a 0.2 s decay starts that decay over from the full colour.
    mPhaseTime = 0.0f;
    SetChanged();
    MuzzleFlashResource* picked = mResource->PickFlash(mCurrentFlash.Get());
    // The bounds come from the current flash's meshes, so they are stale once another flash is
    // picked. A null pick replaces the current flash too.
    if (picked != mCurrentFlash.Get())
    {
        mCurrentFlash = Counted<MuzzleFlashResource>(picked);
        InvalidateBounds();
    }
    mMeshIndex = 0;
    if (mLight != nullptr)
    {
        mLight->mDiffuse = Colour(kBlack);
    }
    if (mLightPhase == kOff && mLight != nullptr && mCurrentFlash != nullptr)
    {
        mLight->SetLocalTransform(GetWorldTransform());
        mLight->SetChanged();
        mLight->SetRange(mCurrentFlash->mRadius);
        mLight->SetVisible(true);
        mLightPhase = kAttack;
    }
    // Set even when no flash was picked; the drawing, bounds and render state code each test the
    // flash for null.
    mActive = true;
}

// The current flash is not cleared, so the next pick can still avoid repeating it.
void MuzzleFlashInstance::ClearFlashState()
{
    mMeshIndex = 0;
    mActive = false;
    mLightPhase = kOff;
    // An off phase is never updated again: a light left shining now would stay so until the next shot.
    if (mLight != nullptr)
    {
        mLight->mDiffuse = Colour(kBlack);
        mLight->SetVisible(false);
    }
}

void MuzzleFlashInstance::OnUpdate(MsgUpdate& message)
{
    if (mLightPhase == kOff || mLight == nullptr || mCurrentFlash == nullptr)
    {
        return;
    }
    // The light takes the node's place anew in each update, so it follows a moving weapon while it
    // burns.
    mLight->SetLocalTransform(GetWorldTransform());
    mLight->SetChanged();
    mPhaseTime += message.mDelta;
    const Colour black(kBlack);
    Colour colour = mLight->mDiffuse;
    if (mLightPhase == kAttack)
    {
        // A duration of 0 or less has ended at once (the ratio is not a number then).
        const float k = mCurrentFlash->mAttackDuration > 0.0f
                            ? std::clamp(mPhaseTime / mCurrentFlash->mAttackDuration, 0.0f, 1.0f)
                            : 1.0f;
        // With a duration of 0.1 s and 0.05 s gone, k is 0.5 and a channel of 255 shows as 126.
        colour = Blend(black, mCurrentFlash->mColour, k);
        if (k >= 1.0f)
        {
            mLightPhase = kDecay;
            // Time beyond the attack is dropped: a 0.13 s step into a 0.1 s attack does not
            // shorten the decay by 0.03 s. This update still shows the peak colour, and the decay
            // is first seen in the next one.
            mPhaseTime = 0.0f;
        }
    }
    else if (mLightPhase == kDecay)
    {
        const float k = mCurrentFlash->mDecayDuration > 0.0f
                            ? std::clamp(mPhaseTime / mCurrentFlash->mDecayDuration, 0.0f, 1.0f)
                            : 1.0f;
        colour = Blend(mCurrentFlash->mColour, black, k);
        if (k >= 1.0f)
        {
            mLightPhase = kOff;
            colour = black;
            mLight->SetVisible(false);
        }
    }
    mLight->mDiffuse = colour;
}

// When the first mesh is null the default box is used, even if later meshes exist. The caller gets
// a pointer it does not own.
const Box* MuzzleFlashInstance::GetLocalBounds()
{
    if (mCurrentFlash != nullptr && !mCurrentFlash->mMeshes.IsEmpty() && mCurrentFlash->mMeshes[0] != nullptr)
    {
        // Holds the index to the last mesh: index 3 with two meshes reads mesh 1.
        const int index = std::min(mMeshIndex, mCurrentFlash->mMeshes.GetCount() - 1);
        if (StaticMeshResource* mesh = mCurrentFlash->mMeshes[index])
        {
            return mesh->GetLocalBounds();
        }
    }
    return &kDefaultBox;
}

// Each call is one step of the sequence, whichever of Draw and DrawAt makes it and whether or not
// the mesh is shown. A flash of three meshes is over after three calls.
void MuzzleFlashInstance::DrawNextMesh(RenderView* view, const Matrix4x4& world, const Box& bounds, bool shown)
{
    if (!mActive || mCurrentFlash == nullptr)
    {
        return;
    }
    const int count = mCurrentFlash->mMeshes.GetCount();
    // A flash without meshes shows only its light: its sequence is over at once.
    if (count == 0)
    {
        mActive = false;
        mMeshIndex = 0;
        return;
    }
    // Fire's reset and the wrap below keep the index under the count, provided the flash's list
    // does not shrink in between.
    StaticMeshResource* mesh = mCurrentFlash->mMeshes[mMeshIndex];
    // A null mesh still takes its turn: nothing is drawn, but the index moves on.
    if (shown && mesh != nullptr)
    {
        DrawRecord record;
        record.mWorldMatrix = world;
        record.mBounds = bounds;
        record.mLightInfo = &GetLightInfo();
        mesh->DrawRecord(view, record);
    }
    if (++mMeshIndex >= count)
    {
        mMeshIndex = 0;
        mActive = false;
    }
}

void MuzzleFlashInstance::Draw(RenderView* view)
{
    GeometryObject::Draw(view);
    // Called for hidden meshes as well, since the call also advances the sequence and ends it.
    DrawNextMesh(view, GetWorldTransform(), *GetWorldBounds(), !mMeshesHidden);
}

void MuzzleFlashInstance::DrawAt(RenderView* view, const Matrix4x4& world)
{
    if (!mActive)
    {
        return;
    }
    // Copied before the transform, as the pointer may lead to the mesh's own box or the shared
    // default one.
    Box bounds = *GetLocalBounds();
    bounds.Transform(world);
    DrawNextMesh(view, world, bounds, true);
}

void MuzzleFlashInstance::Prefetch(StreamingRequest* request)
{
    // Before the first shot there is no current flash, so only the resource itself is submitted;
    // mesh requests start once a flash has been picked.
    request->Submit(mResource.Get());
    if (mCurrentFlash != nullptr)
    {
        Box bounds = *GetLocalBounds();
        const Matrix4x4 world = GetWorldTransform();
        bounds.Transform(world);
        mCurrentFlash->RequestStreaming(request, world, bounds);
    }
}

// Describes the mesh that the next draw step would take, so the answer can change after each draw.
// The hidden flag is not considered, and an idle flash or a null mesh gives the default state.
const DrawableRenderState* MuzzleFlashInstance::GetRenderState() const
{
    if (mActive && mCurrentFlash != nullptr && mMeshIndex < mCurrentFlash->mMeshes.GetCount() &&
        mCurrentFlash->mMeshes[mMeshIndex] != nullptr)
    {
        return &mCurrentFlash->mMeshes[mMeshIndex]->GetResourceRenderState();
    }
    return &DrawableRenderState::GetDefault();
}

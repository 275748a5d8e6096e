/*
 * Works out which lights, shadows and projected textures reach a drawable or a box and writes them
 * into a lighting record. AssignLights prepares the frame: it sorts the zones, brings the light
 * tree up to date, uploads the dynamic lights and fills the projector table. LightDrawable,
 * LightBounds and AssignLightsToBox then read those lists, so they depend on its having run.
 * Static light comes from zones or the tree and can be cached per drawable, while dynamic lights
 * and projectors are chosen per call. The statistics and the shadow light list are file-wide,
 * shared by all managers.
 */
#include "lighting/LightingManager.h"

#include "base/image/Colour.h"
#include "base/math/ConvexVolume.h"
#include "base/system/SystemServices.h"
#include "core/object/AttributeTypes.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/DynamicOmniLight.h"
#include "lighting/FlickerLight.h"
#include "lighting/Light.h"
#include "lighting/LightZone.h"
#include "lighting/projectors/Projector.h"
#include "lighting/projectors/ShadowProjector.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"
#include "render/DrawList.h"
#include "render/RenderPass.h"
#include "render/material/DrawableRenderState.h"

#include <algorithm>
#include <new>

namespace
{

// More than a report: LightDrawable refuses cached static light while mTreeChanges is not zero.
LightingStatistics gStatistics;
// Never destroyed: its buffer is given back by the exit function registered with the first light assignment, which
// runs after the static destructors (a list destroyed with the statics would have freed it once already).
alignas(Array<Light*>) unsigned char gShadowLightListStorage[sizeof(Array<Light*>)];
Array<Light*>& gShadowLightList = *new (gShadowLightListStorage) Array<Light*>();
// Set by the first AssignLights, so that the exit callback is registered once however many frames
// follow.
bool gShadowLightListCreated = false;

Vector3 BoxCentre(const Box& box)
{
    return (box.mMin + box.mMax) * 0.5f;
}

// Squared radius of the sphere round the box: a box of 6 by 8 by 0 has half extents 3, 4, 0 and
// gives 25.
float HalfDiagonalSquared(const Box& box)
{
    return ((box.mMax - box.mMin) * 0.5f).LengthSquared();
}

// Visible drawables that cast dynamic shadows.
void AcceptShadowCaster(void* context, DrawableObject* drawable)
{
    if (drawable != nullptr && drawable->IsVisible() &&
        drawable->GetRenderState()->IsSet(DrawableRenderState::kCastDynamicShadows))
    {
        // The context must be an array of drawable pointers; AssignShadows passes mCasters.
        static_cast<Array<DrawableObject*>*>(context)->Add(drawable);
    }
}

// Touching faces count as contained, so a box contains itself.
bool Contains(const Box& outer, const Box& inner)
{
    return outer.mMin.x <= inner.mMin.x && outer.mMin.y <= inner.mMin.y && outer.mMin.z <= inner.mMin.z &&
           inner.mMax.x <= outer.mMax.x && inner.mMax.y <= outer.mMax.y && inner.mMax.z <= outer.mMax.z;
}

Colour ToColour(const Vector4& colour)
{
    return Colour::FromFloats(colour.x, colour.y, colour.z, colour.w);
}

} // namespace

// The three counts are tied to setters that limit them, while the shadow casting radius is a plain
// float with no setter.
DROVMARK_DEFINE_CLASS(LightingManager, ObjectManager)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(IntAttribute, "Max Lights", DROVMARK_MEMBER_SETTER(mMaxLights, SetMaxLights),
                       LightingManager::kDefaultMaxLights);
    DROVMARK_ATTRIBUTE(IntAttribute, "Max Projectors", DROVMARK_MEMBER_SETTER(mMaxProjectors, SetMaxProjectors),
                       LightingManager::kDefaultMaxProjectors);
    DROVMARK_FLOAT_ATTRIBUTE("Shadow Casting Radius", mShadowCastingRadius,
                             LightingManager::kDefaultShadowCastingRadius);
    DROVMARK_ATTRIBUTE(IntAttribute, "Max Shadows", DROVMARK_MEMBER_SETTER(mMaxShadows, SetMaxShadows),
                       LightingManager::kDefaultMaxShadows);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgPreLoad, OnPreLoad);
}

// The loops over the buckets cast each object to LightingObject without a check; they rely on the
// class handed to the base here.
LightingManager::LightingManager() : ObjectManager(&LightingObject::StaticClassDescriptor)
{
    SetMaxLights(kDefaultMaxLights, 0);
    SetMaxProjectors(kDefaultMaxProjectors, 0);
    SetMaxShadows(kDefaultMaxShadows, 0);
}

LightingManager::~LightingManager()
{
    // The frame's table goes before the layers and projectors it was made from, so that it never
    // names something already released.
    mFrameProjectors = ProjectorTable{};
    mProjectorLayers.Clear(false);
    mProjectors.Clear(false);
    // Last first: their render targets stack in GS memory in the order the pool made them.
    for (int i = mShadowPool.GetCount() - 1; i >= 0; --i)
    {
        // Detached before the reference is dropped: a projector that someone else still holds must
        // not keep a pointer to a manager that is gone.
        mShadowPool[i]->SetManager(nullptr);
        mShadowPool[i] = nullptr;
    }
    mShadowPool.Clear(false);
    mScratchLights.Clear(false);
    mDynamicPositions.Clear(false);
    mLightZones.Clear(false);
    mDynamicLights.Clear(false);
    mEnabledLights.Clear(false);
    mLightTree.Clear();
    // The objects outlive nothing but the manager's own references; they must not reach back into it.
    for (const ObjectManagerBucket& bucket : GetBuckets())
    {
        for (CoreObject* object : bucket.mObjects)
        {
            static_cast<LightingObject*>(object)->SetManager(nullptr);
        }
    }
}

// Caps the count at kMaxSlots, since SelectDynamicLights uses it as the number of record slots to
// fill. There is no lower limit: at zero or below that loop writes no slot.
void LightingManager::SetMaxLights(const int32_t& count, int)
{
    mMaxLights = std::min(count, kMaxSlots);
}

void LightingManager::SetMaxProjectors(const int32_t& count, int)
{
    mMaxProjectors = std::min(count, kMaxSlots);
}

// A negative count becomes 0, with which AssignShadows stops at the first caster of each light and
// hands out no projector.
void LightingManager::SetMaxShadows(const int32_t& count, int)
{
    mMaxShadows = std::max(count, 0);
}

void LightingManager::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    // Passes the count through its cap once more after the attributes have been applied.
    SetMaxLights(mMaxLights, 1);
}

// While the tree is dirty, adding objects, changing their visibility and moving them leave it
// alone. A load therefore costs no tree updates, and the next AssignLights files everything in one
// rebuild.
void LightingManager::OnPreLoad(MsgPreLoad&)
{
    mTreeDirty = 1;
    mLightTree.Clear();
}

LightingStatistics& LightingManager::GetStatistics()
{
    return gStatistics;
}

void LightingManager::ResetStatistics()
{
    // This also resets the count of tree changes that LightDrawable tests. Resetting between a
    // tree change and the drawing that follows would let stale cached cubes pass as valid.
    gStatistics = LightingStatistics();
}

const Array<Light*>& LightingManager::GetShadowLightList()
{
    return gShadowLightList;
}

void LightingManager::ReleaseShadowLightList()
{
    gShadowLightList.Clear(false);
}

// Files the object under its present world box; a later move reaches the tree only through
// OnBoundsChanged or a rebuild. The change is not counted here: a caller that wants cached
// lighting dropped raises mTreeChanges itself.
void LightingManager::InsertIntoTree(LightingObject* object)
{
    mLightTree.Insert(object, object->GetWorldBox());
}

void LightingManager::RemoveFromTree(LightingObject* object)
{
    mLightTree.Remove(object);
}

void LightingManager::AddObject(CoreObject* object)
{
    ObjectManager::AddObject(object);
    LightingObject* lighting = RttiCast<LightingObject>(object);
    if (lighting == nullptr)
    {
        return;
    }
    lighting->SetManager(this);
    // With a dirty tree there is nothing to do, because the coming rebuild walks the buckets and
    // finds the new object there.
    if (mTreeDirty == 0 && lighting->IsTreeMember() && !lighting->IsInTree())
    {
        InsertIntoTree(lighting);
        ++gStatistics.mTreeChanges;
    }
}

bool LightingManager::RemoveObject(CoreObject* object)
{
    LightingObject* lighting = RttiCast<LightingObject>(object);
    // An object this manager does not hold is left untouched, as it may belong to another manager.
    if (lighting != nullptr && ContainsObject(object))
    {
        // A light kept out of rebuilds can still be in the tree (the light pass files every visible light), and the
        // tree must not keep an object that may be destroyed with the manager's reference.
        if (lighting->IsInTree())
        {
            RemoveFromTree(lighting);
            ++gStatistics.mTreeChanges;
        }
        lighting->SetManager(nullptr);
    }
    // Comes last because the base may give up the last reference; the object must not be used
    // after this call.
    return ObjectManager::RemoveObject(object);
}

// Empties the tree and every list that refers to the objects, then cuts their links back to the
// manager, and only then lets the base drop them. In the other order the tree and the layer list
// would hold pointers to destroyed objects.
void LightingManager::RemoveAllObjects()
{
    mLightTree.Clear();
    mNextFrameLightIndex = 0;
    mDynamicLights.Clear(false);
    mDynamicPositions.Clear(false);
    mEnabledLights.Clear(false);
    mScratchLights.Clear(false);
    mLightZones.Clear(false);
    // A view drawn since the last AssignLights still points at the frame's table: it must name no released projector.
    mFrameProjectors = ProjectorTable{};
    mProjectorLayers.Clear(false);
    mProjectors.Clear(false);
    for (const Counted<ShadowProjector>& projector : mShadowPool)
    {
        // The pooled projectors are kept for later frames and only forget their light and caster.
        projector->ClearAssignment();
    }
    // PrepareProjectors walks the pool up to this count, so at zero no cleared projector is
    // prepared.
    mShadowPoolInUse = 0;
    for (const ObjectManagerBucket& bucket : GetBuckets())
    {
        for (CoreObject* object : bucket.mObjects)
        {
            static_cast<LightingObject*>(object)->SetManager(nullptr);
        }
    }
    ObjectManager::RemoveAllObjects();
}

// Meant for an actual change of visibility: a tree member found in the tree is taken out without
// asking whether it is visible, and one outside it goes in only when visible. A visible light
// taken out here is filed again by EnableLights in the next AssignLights.
void LightingManager::OnVisibilityChanged(LightingObject* object)
{
    if (mTreeDirty != 0)
    {
        return;
    }
    if (object->IsTreeMember())
    {
        if (object->IsInTree())
        {
            RemoveFromTree(object);
        }
        else if (object->IsVisible())
        {
            InsertIntoTree(object);
        }
    }
    else if (object->IsInTree())
    {
        // An object that no longer counts as a tree member may still be filed from before, so it
        // is taken out whatever its visibility.
        RemoveFromTree(object);
    }
}

void LightingManager::OnBoundsChanged(LightingObject* object)
{
    // A dirty tree needs no update, since the rebuild reads the boxes as they are then.
    if (mTreeDirty == 0 && object->IsTreeMember() && object->IsInTree())
    {
        // A moved light changes the static light of drawables around its old and new places, so
        // the count makes LightDrawable compute again.
        ++gStatistics.mTreeChanges;
        mLightTree.Update(object, object->GetWorldBox());
    }
}

// Brings back tree members only. Lights that are visible but kept out of rebuilds are lost by the
// clearing, which is why AssignLights calls this before EnableLights and not after.
void LightingManager::RebuildLightTree()
{
    mTreeDirty = 0;
    mLightTree.Clear();
    for (const ObjectManagerBucket& bucket : GetBuckets())
    {
        for (CoreObject* object : bucket.mObjects)
        {
            LightingObject* lighting = static_cast<LightingObject*>(object);
            if (lighting->IsTreeMember() && !lighting->IsInTree())
            {
                InsertIntoTree(lighting);
            }
        }
    }
    // Runs once after all insertions, so that the tree is arranged for the full set of objects.
    mLightTree.Rebuild();
}

// Gathers the zones of the view's database afresh, highest priority first. Without a view or
// database the list stays empty and static light comes from the tree alone.
void LightingManager::CollectLightZones(RenderView* view)
{
    mLightZones.Clear(false);
    if (view == nullptr || view->mDatabase == nullptr)
    {
        return;
    }
    Array<CoreObject*> found;
    view->mDatabase->FindAllObjectsOfClass(&LightZone::StaticClassDescriptor, found);
    if (found.GetCount() == 0)
    {
        return;
    }
    mLightZones.Reserve(found.GetCount());
    for (CoreObject* object : found)
    {
        // The counted reference keeps the zone alive until the list is next cleared, even if it
        // leaves the database in the meantime.
        mLightZones.Add(Counted<LightZone>(static_cast<LightZone*>(object)));
    }
    // FindLightZones takes the first match, so this order decides which zone wins. The sort is
    // stable: priorities 1, 5, 5 become 5, 5, 1 with the two equal zones in the order they were
    // found.
    std::stable_sort(mLightZones.begin(), mLightZones.end(),
                     [](const Counted<LightZone>& a, const Counted<LightZone>& b)
                     { return a->mPriority > b->mPriority; });
}

// Lists the visible lights, makes sure each is in the tree, and notes those that cast dynamic
// shadows. It only appends, so AssignLights has to clear both lists beforehand.
void LightingManager::EnableLights()
{
    for (const ObjectManagerBucket& bucket : GetBuckets())
    {
        for (CoreObject* object : bucket.mObjects)
        {
            Light* light = RttiCast<Light>(object);
            if (light == nullptr || !light->IsVisible())
            {
                continue;
            }
            mEnabledLights.Add(Counted<Light>(light));
            // A light kept out of tree rebuilds ("Dynamic") still lights the frames in which it is visible.
            if (!light->IsInTree())
            {
                InsertIntoTree(light);
            }
            if (light->CastsDynamicShadows())
            {
                // A bare pointer; the counted entry just added to mEnabledLights keeps the light
                // alive while AssignShadows walks this list.
                gShadowLightList.Add(light);
            }
        }
    }
}

// Chooses the dynamic lights of the frame and uploads a record for each. mDynamicLights and
// mDynamicPositions grow together with mNextFrameLightIndex, so one index names the same light in
// both lists and in the draw list; they must all start from empty and zero.
void LightingManager::EnableDynamicLights(RenderView* view)
{
    ConvexVolume* volume = view != nullptr ? view->mViewVolume : nullptr;
    // Without a view no time passes for the flickering lights.
    const float timeStep = view != nullptr ? view->mTimeStep : 0.0f;
    for (const ObjectManagerBucket& bucket : GetBuckets())
    {
        for (CoreObject* object : bucket.mObjects)
        {
            DynamicOmniLight* light = RttiCast<DynamicOmniLight>(object);
            if (light == nullptr)
            {
                continue;
            }
            if (FlickerLight* flicker = RttiCast<FlickerLight>(light))
            {
                // Runs before the tests below, so a flickering light keeps its rhythm while it is
                // out of view or cannot light.
                flicker->Update(timeStep);
            }
            // Slot bytes name at most 255 lights (255 itself marks an empty slot): further lights stay dark.
            if (!light->CanLight() || mNextFrameLightIndex >= kMaxFrameLights ||
                (volume != nullptr && !volume->IntersectsBox(light->GetWorldBox())))
            {
                continue;
            }
            mDynamicLights.Add(Counted<DynamicOmniLight>(light));
            // The position is copied so that the distance tests made per drawable need not ask the
            // light again.
            mDynamicPositions.Add(light->GetWorldPosition());
            if (light->IsInTree())
            {
                // A light handled as dynamic must not be found by the tree query in
                // ComputeStaticLighting too, or it would be counted twice and enter cached cubes.
                RemoveFromTree(light);
            }
            const HwLightRecord record = light->MakeFrameLightRecord(mNextFrameLightIndex);
            DrawList::SetLight(mNextFrameLightIndex, record);
            ++mNextFrameLightIndex;
        }
    }
}

// The order matters throughout: the tree is rebuilt before visible lights are filed in it, the
// shadow lights are known before shadows are assigned, and the shadow projectors are assigned
// before PrepareProjectors builds the table from them.
void LightingManager::AssignLights(RenderView* view)
{
    CollectLightZones(view);
    if (mTreeDirty != 0)
    {
        RebuildLightTree();
    }
    if (!gShadowLightListCreated)
    {
        gShadowLightListCreated = true;
        AddExitCallback(&LightingManager::ReleaseShadowLightList);
    }
    mNextFrameLightIndex = 0;
    mEnabledLights.Clear(false);
    gShadowLightList.Clear(false);
    EnableLights();

    // Dynamic lights are numbered from 0, in step with the two lists cleared next.
    mNextFrameLightIndex = 0;
    mDynamicLights.Clear(false);
    mDynamicPositions.Clear(true);
    EnableDynamicLights(view);
    if (mScratchLights.GetCount() < mDynamicLights.GetCount())
    {
        mScratchLights.Reserve(mDynamicLights.GetCount());
    }
    // Hands every pooled projector back. It has to happen even without shadow lights, or
    // PrepareProjectors would draw the last frame's shadows again.
    mShadowPoolInUse = 0;
    if (gShadowLightList.GetCount() != 0)
    {
        AssignShadows(view);
    }
    PrepareProjectors(view);
    // The drawables find the layers their projector slots name through the view: the mesh layer knows the table,
    // not this manager.
    mFrameProjectors = GetProjectorTable();
    if (view != nullptr)
    {
        view->mProjectors = &mFrameProjectors;
    }
}

// For each shadow light, finds the casters near the eye and gives those in view a projector from
// the pool. mMaxShadows limits the casters of one light, while the pool is shared by all lights:
// once it is used up, later casters and lights get no projector.
void LightingManager::AssignShadows(RenderView* view)
{
    // The pool is made on the first frame that has a shadow light and is reused from then on.
    if (mShadowPool.IsEmpty())
    {
        mShadowPool.Reserve(kShadowPoolSize);
        for (int i = 0; i < kShadowPoolSize; ++i)
        {
            Counted<ShadowProjector> projector(new ShadowProjector());
            projector->SetVisible(true);
            projector->SetManager(this);
            mShadowPool.Add(projector);
        }
    }
    VisibilitySystem* visibility = gGlobalContext.mVisibilitySystem;
    if (visibility == nullptr || view == nullptr)
    {
        return;
    }
    ConvexVolume* volume = view->mViewVolume;
    const Vector3 eye = view->mEyePosition;
    // Half the edge of the cube round the eye in which casters are sought; it follows the draw
    // list's distance scale.
    const float h = mShadowCastingRadius * DrawList::GetDistanceScale();
    for (Light* light : gShadowLightList)
    {
        Box query(eye - Vector3(h, h, h), eye + Vector3(h, h, h));
        const Box& lightBox = light->GetWorldBox();
        // The smaller light box is used only when it lies wholly in the cube. With the eye at the
        // origin and h at 50, a light box from 10 to 20 on each axis replaces the cube, while one
        // from 40 to 60 reaches outside and the cube stays.
        if (Contains(query, lightBox))
        {
            query = lightBox;
        }
        mCasters.Clear(false);
        visibility->QueryBoxCallback(query, &AcceptShadowCaster, &mCasters);
        auto distance = [&eye](DrawableObject* caster)
        {
            Box bounds = Box::Empty;
            caster->GetBounds(bounds);
            return bounds.DistanceSquared(eye);
        };
        // Sorting matters only when some casters must be left out; then those nearest the eye come
        // first.
        if (mCasters.GetCount() > mMaxShadows)
        {
            std::stable_sort(mCasters.begin(), mCasters.end(),
                             [&distance](DrawableObject* a, DrawableObject* b) { return distance(a) < distance(b); });
        }
        int walked = 0;
        for (DrawableObject* caster : mCasters)
        {
            if (walked >= mMaxShadows)
            {
                break;
            }
            Box bounds = Box::Empty;
            caster->GetBounds(bounds);
            // A caster out of view is passed over without using up the light's allowance.
            if (volume != nullptr && !volume->IntersectsBox(bounds))
            {
                continue;
            }
            ++walked;
            ShadowProjector* projector = AcquireShadowProjector(light, caster, *view);
            if (projector != nullptr &&
                (!projector->IsVisible() || (volume != nullptr && !volume->IntersectsBox(projector->GetWorldBox()))))
            {
                // The projector turned out to be hidden or out of view, so its slot is given back.
                // Lowering the count is enough because it was the last one handed out; the next
                // caster takes the same projector.
                --mShadowPoolInUse;
            }
        }
    }
    // The casters are bare pointers and are not kept past this call.
    mCasters.Clear(true);
}

// Hands out the pool's projectors in order and assigns the next one to this light and caster.
// Answers null when all are in use, which the caller has to expect.
ShadowProjector* LightingManager::AcquireShadowProjector(Light* light, DrawableObject* caster, const RenderView& view)
{
    if (mShadowPoolInUse >= mShadowPool.GetCount())
    {
        return nullptr;
    }
    ShadowProjector* projector = mShadowPool[mShadowPoolInUse++].Get();
    projector->Assign(light, caster, view);
    projector->SetChanged();
    return projector;
}

// Keeps the two lists in step. The layer entry is a bare address inside the projector, and the
// counted reference beside it keeps that address valid.
void LightingManager::AddToProjectorTable(Projector* projector)
{
    mProjectors.Add(Counted<Projector>(projector));
    mProjectorLayers.Add(&projector->GetLayer());
    projector->mActiveThisFrame = 1;
}

// Builds the frame's table with the shadow projectors first and the visible projectors of the
// buckets after them. Each is offered the current count as its index and is added only if
// PrepareLayer accepts, so a refusal leaves no gap: if index 2 is refused, the next projector is
// offered 2 again.
void LightingManager::PrepareProjectors(RenderView* view)
{
    mProjectorLayers.Clear(false);
    mProjectors.Clear(false);
    // Read before any shadow pass changes it, to be put back afterwards.
    const IntRect viewport = RenderPass::GetViewport();
    for (int i = 0; i < mShadowPoolInUse; ++i)
    {
        if (mShadowPool[i]->PrepareLayer(mProjectors.GetCount()))
        {
            AddToProjectorTable(mShadowPool[i].Get());
        }
    }
    if (mShadowPoolInUse != 0)
    {
        // The shadow passes drew into their own targets.
        RenderPass::SetRenderTarget(nullptr);
        RenderPass::SetViewport(viewport);
    }
    ConvexVolume* volume = view != nullptr ? view->mViewVolume : nullptr;
    for (const ObjectManagerBucket& bucket : GetBuckets())
    {
        for (CoreObject* object : bucket.mObjects)
        {
            Projector* projector = RttiCast<Projector>(object);
            if (projector == nullptr || !projector->IsVisible())
            {
                continue;
            }
            if ((volume == nullptr || volume->IntersectsBox(projector->GetWorldBox())) &&
                projector->PrepareLayer(mProjectors.GetCount()))
            {
                AddToProjectorTable(projector);
            }
            else
            {
                projector->mActiveThisFrame = 0;
            }
        }
    }
}

// Writes from slot 0 on and does not empty the slots after the last one written, so the record
// must arrive with empty projector slots. Table order decides who gets in, which puts shadows
// ahead of other projectors.
void LightingManager::SelectProjectors(const Box& bounds, DrawableObject* drawable, LightingRecord& record)
{
    if (mProjectors.IsEmpty() || drawable == nullptr ||
        !drawable->GetRenderState()->IsSet(DrawableRenderState::kReceivesDynamicShadows))
    {
        return;
    }
    int written = 0;
    for (const Counted<Projector>& held : mProjectors)
    {
        Projector* projector = held.Get();
        // A caster does not receive the shadow it throws itself. The descriptor has to match
        // ShadowProjector exactly before the cast is made.
        const bool ownShadow = projector->GetClassDescriptor() == &ShadowProjector::StaticClassDescriptor &&
                               static_cast<ShadowProjector*>(projector)->GetCaster() == drawable;
        if (projector->GetTableIndex() >= 0 && projector->mActiveThisFrame != 0 && !ownShadow &&
            projector->GetVolume().ClassifyBox(bounds, ~0u) != VolumeOutside)
        {
            record.mProjectorSlots[written++] = static_cast<uint8_t>(projector->GetTableIndex());
        }
        if (written >= mMaxProjectors || written >= LightingRecord::kSlotCount)
        {
            break;
        }
    }
}

// The first zone is the one of highest priority near the point. A second is sought only when the
// point lies in the first one's fade. The weight has no meaning when no first zone is found.
void LightingManager::FindLightZones(const Vector3& point, LightZone*& first, LightZone*& second, float& weight)
{
    weight = 1.0f;
    first = nullptr;
    second = nullptr;
    int index = 0;
    for (; index < mLightZones.GetCount(); ++index)
    {
        if (mLightZones[index]->ContainsWithWeight(point, weight))
        {
            first = mLightZones[index].Get();
            break;
        }
    }
    if (first == nullptr || !(weight < 1.0f))
    {
        return;
    }
    // Goes on behind the first zone, so the second has the same or a lower priority. With
    // priorities 5, 3, 1 and a match at 5, only 3 and 1 are tried.
    for (++index; index < mLightZones.GetCount(); ++index)
    {
        if (mLightZones[index]->Contains(point))
        {
            second = mLightZones[index].Get();
            return;
        }
    }
}

// Fills the six ambient sides for the centre of the box. Without a zone the tree's lights count
// alone; at full weight the zone counts alone; in a fade the zone is mixed with the second zone
// or, failing that, with the tree's lights.
void LightingManager::ComputeStaticLighting(const Box& bounds, LightingRecord& record)
{
    const Vector3 centre = BoxCentre(bounds);
    LightZone* first = nullptr;
    LightZone* second = nullptr;
    float weight = 1.0f;
    FindLightZones(centre, first, second, weight);
    const bool noZone = first == nullptr;
    const bool useTree = noZone || (second == nullptr && weight < 1.0f);
    AmbientCube zoneColours;
    AmbientCube otherColours;
    if (first != nullptr)
    {
        first->ComputeColours(centre, zoneColours);
    }
    if (second != nullptr)
    {
        second->ComputeColours(centre, otherColours);
    }
    if (useTree)
    {
        otherColours.Clear();
        // Lights are found by the whole box but evaluated at its centre.
        mLightTree.QueryBox(bounds, mTreeHits);
        for (KdTreeObject* hit : mTreeHits)
        {
            // The tree may hold lighting objects that are not lights; those are passed over.
            if (Light* light = RttiCast<Light>(hit))
            {
                light->AccumulateAmbientCube(centre, otherColours);
            }
        }
    }
    for (int side = 0; side < kAmbientCubeSides; ++side)
    {
        Vector4 colour;
        // Tested before the weight, which is not to be relied on without a zone.
        if (noZone)
        {
            colour = otherColours.mColours[side];
        }
        else if (weight >= 1.0f)
        {
            colour = zoneColours.mColours[side];
        }
        else
        {
            const Vector4& a = zoneColours.mColours[side];
            const Vector4& b = otherColours.mColours[side];
            const float rest = 1.0f - weight;
            // At weight 0.25, a zone value of 1.0 and another of 0.2 give 0.25 + 0.15 = 0.4. At
            // weight 0 the zone no longer shows, so the light has no jump at the fade's outer end.
            colour = Vector4(a.x * weight + b.x * rest, a.y * weight + b.y * rest, a.z * weight + b.z * rest,
                             a.w * weight + b.w * rest);
        }
        record.mAmbient[side] = ToColour(colour).GetValue();
    }
}

void LightingManager::AssignLightsToBox(const Box& box, LightingRecord& record)
{
    record.Reset();
    ComputeStaticLighting(box, record);
    if (mDynamicLights.GetCount() != 0)
    {
        constexpr bool kIntoTheCube = true;
        // Has to follow the static part, which overwrites the ambient sides; dynamic light added
        // earlier would be lost. The light slots stay empty, as everything is in the cube.
        SelectDynamicLights(box, kIntoTheCube, record);
    }
}

// Weighs the sides by the squares of the direction's parts, which add up to 1 for a unit
// direction. With Facing, (0.6, 0, -0.8) takes 0.36 of +x, side 1, and 0.64 of -z, side 4.
// Otherwise both sides of an axis get its full square.
void LightingManager::WeighAmbientCube(const LightingRecord& record, const Vector3& direction, CubeSides sides,
                                       float sums[4])
{
    const float axis[3] = {direction.x, direction.y, direction.z};
    for (int channel = 0; channel < 4; ++channel)
    {
        sums[channel] = 0.0f;
    }
    for (int k = 0; k < 3; ++k)
    {
        // Sides are -x, +x, -y, +y, -z, +z: the negative side of axis k first.
        float wb = axis[k] * axis[k];
        float wf = wb;
        if (sides == CubeSides::Facing)
        {
            const float negative = std::min(axis[k], 0.0f);
            const float positive = std::max(axis[k], 0.0f);
            wb = negative * negative;
            wf = positive * positive;
        }
        const Colour back(record.mAmbient[2 * k]);
        const Colour front(record.mAmbient[2 * k + 1]);
        sums[0] += back.GetRed() * wb + front.GetRed() * wf;
        sums[1] += back.GetGreen() * wb + front.GetGreen() * wf;
        sums[2] += back.GetBlue() * wb + front.GetBlue() * wf;
        sums[3] += back.GetAlpha() * wb + front.GetAlpha() * wf;
    }
}

Colour LightingManager::EvaluateLightColour(const LightingRecord& record, const Vector3& worldNormal)
{
    float sum[4];
    WeighAmbientCube(record, worldNormal, CubeSides::Facing, sum);
    // Maps a channel sum of 255 to kVertexColourOne. The normal should have unit length, or the
    // weights no longer add up to 1 and the colour changes with its length.
    constexpr float kScale = kVertexColourOne / 255.0f;
    uint8_t bytes[4];
    for (int channel = 0; channel < 4; ++channel)
    {
        bytes[channel] = Colour::SaturateByte(sum[channel] * kScale);
    }
    return Colour(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// For prelit, adds each light in reach to the ambient cube and leaves the slots empty; otherwise
// the nearest lights get slots and the cube is untouched. Answers whether a light was in reach.
bool LightingManager::SelectDynamicLights(const Box& bounds, bool prelit, LightingRecord& record)
{
    for (uint8_t& slot : record.mLightSlots)
    {
        slot = LightingRecord::kEmptySlot;
    }
    const Vector3 centre = BoxCentre(bounds);
    const float radiusSquared = HalfDiagonalSquared(bounds);
    // A cheap distance test first; the sphere-box test only for lights that pass it.
    auto reaches = [&](int index, float& distanceSquared)
    {
        DynamicOmniLight* light = mDynamicLights[index].Get();
        const Vector3& position = mDynamicPositions[index];
        distanceSquared = (position - centre).LengthSquared();
        const float range = light->GetRange();
        return !(range * range + radiusSquared < distanceSquared) &&
               Sphere::IntersectsBox(Sphere(position, range), bounds);
    };
    if (prelit)
    {
        bool touched = false;
        for (int index = 0; index < mDynamicLights.GetCount(); ++index)
        {
            float distanceSquared = 0.0f;
            if (reaches(index, distanceSquared))
            {
                mDynamicLights[index]->AddToAmbientCube(centre, record);
                touched = true;
            }
        }
        return touched;
    }
    mScratchLights.Clear(true);
    for (int index = 0; index < mDynamicLights.GetCount(); ++index)
    {
        float distanceSquared = 0.0f;
        if (reaches(index, distanceSquared))
        {
            DynamicOmniLight* light = mDynamicLights[index].Get();
            // The key lives on the light itself and holds only for this call; the next box
            // overwrites it.
            light->mSortKey = distanceSquared;
            mScratchLights.Add(light);
        }
    }
    if (mScratchLights.GetCount() == 0)
    {
        return false;
    }
    std::sort(mScratchLights.begin(), mScratchLights.end(),
              [](const DynamicOmniLight* a, const DynamicOmniLight* b) { return a->mSortKey < b->mSortKey; });
    // With squared distances 9, 4 and 25 and a limit of 2, the lights at 4 and 9 get slots 0 and
    // 1, and the third is dropped.
    const int count = std::min(mMaxLights, mScratchLights.GetCount());
    for (int slot = 0; slot < count; ++slot)
    {
        record.mLightSlots[slot] = static_cast<uint8_t>(mScratchLights[slot]->GetFrameLightIndex());
    }
    return true;
}

// Brings the drawable's own record up to date, doing as little as its state and cache allow. The
// slots are emptied first on every path that goes on, because they name entries of the current
// frame's tables.
void LightingManager::LightDrawable(DrawableObject* drawable)
{
    if (drawable == nullptr)
    {
        return;
    }
    const DrawableRenderState* state = drawable->GetRenderState();
    const bool unlit = state->IsSet(DrawableRenderState::kMaterialUnusable);
    if (unlit && !state->IsSet(DrawableRenderState::kReceivesDynamicShadows))
    {
        return;
    }
    LightingRecord& record = drawable->GetLightInfo();
    const uint32_t cacheWord = drawable->GetLightingCache();
    const bool prelit = state->IsSet(DrawableRenderState::kPrelit);
    for (int slot = 0; slot < LightingRecord::kSlotCount; ++slot)
    {
        record.mLightSlots[slot] = LightingRecord::kEmptySlot;
        record.mProjectorSlots[slot] = LightingRecord::kEmptySlot;
    }
    // Any counted tree change makes every drawable's cache unusable until the statistics are
    // reset, as there is no record of which drawables a change touched.
    const bool cached = (cacheWord & kCacheValid) != 0 && gStatistics.mTreeChanges == 0;
    if (cached && mDynamicLights.GetCount() == 0 && mProjectors.IsEmpty())
    {
        return;
    }
    Box bounds = Box::Empty;
    drawable->GetBounds(bounds);
    if (unlit)
    {
        // An unlit surface takes no lights, but the shadows and textures projected onto it still show.
        SelectProjectors(bounds, drawable, record);
        return;
    }
    if (prelit)
    {
        // A prelit drawable's cube holds only this frame's dynamic light: what earlier frames added must not build up
        // and stay once the light is gone.
        for (uint32_t& colour : record.mAmbient)
        {
            colour = 0;
        }
    }
    else if (!cached)
    {
        ComputeStaticLighting(bounds, record);
        // A cache word of 0 means the drawable does not take part in caching, so its static light
        // is computed on each call.
        if (cacheWord != 0)
        {
            drawable->SetLightingCache(cacheWord | kCacheValid);
        }
    }
    if (mDynamicLights.GetCount() != 0 && SelectDynamicLights(bounds, prelit, record) && !prelit)
    {
        // Clears the valid mark, so the static light is computed again at the next call.
        drawable->SetLightingCache(cacheWord & ~kCacheValid);
    }
    SelectProjectors(bounds, drawable, record);
}

// The variant for bounds without a cache: it returns a new record and computes static light each
// time unless prelit. With a null owner no projectors are chosen.
LightingRecord LightingManager::LightBounds(const Box& bounds, bool prelit, DrawableObject* owner)
{
    LightingRecord record;
    if (!prelit)
    {
        ComputeStaticLighting(bounds, record);
    }
    if (mDynamicLights.GetCount() != 0)
    {
        SelectDynamicLights(bounds, prelit, record);
    }
    SelectProjectors(bounds, owner, record);
    return record;
}

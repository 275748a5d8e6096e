/*
 * Holds the description of a tree of particle systems and the passes that run it. OnInit checks
 * the limits, builds texture frames, sorts the modifiers and cuts cycles; CreateStates then makes
 * a chain of states, one for each place in the tree in pre-order. UpdateEmitters,
 * InitNewParticles, KillDeadParticles, ApplyModifiers and UpdateBounds go through WalkTree, which
 * pairs that chain with the tree again, so the tree must be entered by the same rules in both
 * directions. The particles themselves live in the states, which belong to the caller, so several
 * instances can share one resource.
 */
#include "effects/particles/ParticleSystemResource.h"

#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "effects/particles/ParticleBurstQueue.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleEmitterInstance.h"
#include "effects/particles/ParticleModifier.h"
#include "effects/particles/ParticleModifierLighting.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemState.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/MeshResource.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

DROVMARK_DEFINE_CLASS(ParticleSystemResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(MatrixAttribute, "Orientation", DROVMARK_MEMBER(mOrientation), Matrix4x4::Identity);
    DROVMARK_ATTRIBUTE_CATEGORY("Rendering");
    DROVMARK_BIT_FLAG_ATTRIBUTE("3D", DROVMARK_MEMBER(mFlags), kFlag3D, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("Stretch", DROVMARK_MEMBER(mFlags), kFlagStretch, 0);
    DROVMARK_FLOAT_ATTRIBUTE("StretchFactor", mStretchFactor, 1.0f);
    DROVMARK_BIT_FLAG_ATTRIBUTE("RandomFlipU", DROVMARK_MEMBER(mFlags), kFlagRandomFlipU, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("RandomFlipV", DROVMARK_MEMBER(mFlags), kFlagRandomFlipV, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("Rotate90", DROVMARK_MEMBER(mFlags), kFlagRotate90, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("Rotate180", DROVMARK_MEMBER(mFlags), kFlagRotate180, 0);
    DROVMARK_BIT_FLAG_ATTRIBUTE("Rotate270", DROVMARK_MEMBER(mFlags), kFlagRotate270, 0);
    DROVMARK_ENUM_ATTRIBUTE("AxisLock", DROVMARK_ACCESSORS(GetAxisLock, SetAxisLock), "EAXS", ParticleAxisLock::kNone,
                            ParticleAxisLock::FromText, ParticleAxisLock::ToText);
    DROVMARK_ENUM_ATTRIBUTE("Lighting", DROVMARK_ACCESSORS(GetLighting, SetLighting), "EPLT", ParticleLighting::kNone,
                            ParticleLighting::FromText, ParticleLighting::ToText);
    DROVMARK_ATTRIBUTE(SortOrderAttribute, "Sort Order",
                       DROVMARK_ACCESSORS(GetSortOrderAttribute, SetSortOrderAttribute), 14);
    DROVMARK_ENUM_ATTRIBUTE("Sort Mode", DROVMARK_ACCESSORS(GetSortModeAttribute, SetSortModeAttribute), "SRTM",
                            DrawableRenderState::kSortBackToFront, SortModeFromText, SortModeToText);
    DROVMARK_ENUM_ATTRIBUTE("Per Particle Sort Mode", DROVMARK_MEMBER(mPerParticleSortMode), "SRTM", kParticleSortOff,
                            SortModeFromText, SortModeToText);
    DROVMARK_ATTRIBUTE(IntAttribute, "NumAnims", DROVMARK_MEMBER_SETTER(mNumAnims, SetNumAnims), 0);
    DROVMARK_ATTRIBUTE(IntAttribute, "DeltaU", DROVMARK_MEMBER_SETTER(mDeltaU, SetDeltaU), 0);
    DROVMARK_ATTRIBUTE(IntAttribute, "DeltaV", DROVMARK_MEMBER_SETTER(mDeltaV, SetDeltaV), 0);
    DROVMARK_FLOAT_ATTRIBUTE("SubTexAnimFreq", mSubTexAnimFreq, 1.0f);
    DROVMARK_BOOL_ATTRIBUTE("SubTexAnimRandom", mSubTexAnimRandom, false);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Material", Material, DROVMARK_ACCESSORS(GetMaterial, SetMaterial));
    DROVMARK_ATTRIBUTE_CATEGORY("Objects");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Resources", ParticleSystemResource,
                                               DROVMARK_MEMBER_SETTER(mResources, SetResources));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Emitters", ParticleEmitter, DROVMARK_MEMBER(mEmitters));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Modifiers", ParticleModifier, DROVMARK_MEMBER(mModifiers));
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_ATTRIBUTE(BoolAttribute, "ReSpawn", DROVMARK_ACCESSORS(GetReSpawn, SetReSpawn), true);
    // The default for a resource read from a file; one made by code starts with
    // kConstructedMaxParticles, which is 16.
    DROVMARK_ATTRIBUTE(IntAttribute, "MaxParticles", DROVMARK_ACCESSORS(GetMaxParticles, SetMaxParticles), 64);
    DROVMARK_BOOL_ATTRIBUTE("SingleShot", mSingleShot, true);
    DROVMARK_ATTRIBUTE_CATEGORY("Life");
    DROVMARK_ATTRIBUTE(FloatAttribute, "LifeValue", DROVMARK_ACCESSORS(GetLifeValue, SetLifeValue), 4.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "LifeVar", DROVMARK_ACCESSORS(GetLifeVar, SetLifeVar), 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Velocity");
    DROVMARK_ATTRIBUTE(FloatAttribute, "VelocityValue", DROVMARK_ACCESSORS(GetVelocityValue, SetVelocityValue), 4.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "VelocityVar", DROVMARK_ACCESSORS(GetVelocityVar, SetVelocityVar), 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Rotation2D");
    DROVMARK_ATTRIBUTE(FloatAttribute, "AngleValue", DROVMARK_ACCESSORS(GetAngleValue, SetAngleValue), 0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "AngleVar", DROVMARK_ACCESSORS(GetAngleVar, SetAngleVar), 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Size");
    DROVMARK_ATTRIBUTE(FloatAttribute, "SizeValue", DROVMARK_ACCESSORS(GetSizeValue, SetSizeValue), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "SizeVar", DROVMARK_ACCESSORS(GetSizeVar, SetSizeVar), 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Color");
    DROVMARK_ATTRIBUTE(ColourAttribute, "ColorValue", DROVMARK_ACCESSORS(GetColorValue, SetColorValue),
                       Colour(0xFFFFFFFFu));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

namespace
{

// The resources from the root of a walk down to the one being visited.
struct TreePath
{
    // Only the first mCount entries are set. The walks compare mCount with kMaxDepth before they
    // push, which keeps the writes inside the array.
    ParticleSystemResource* mEntries[ParticleSystemResource::kMaxDepth];
    int mCount = 0;

    bool Contains(const ParticleSystemResource* resource) const
    {
        return std::find(mEntries, mEntries + mCount, resource) != mEntries + mCount;
    }
};

// Visits the resource with its state, then each child that is neither null nor on the path, each with the first state
// behind the previous child's subtree; answers the state behind the resource's own subtree. A walk never goes deeper
// than kMaxDepth and stops entering children when the chain ends, so it visits at most one resource per state.
template <typename Visit>
ParticleSystemState* WalkTree(ParticleSystemResource* resource, ParticleSystemState* state, TreePath& path,
                              Visit& visit)
{
    if (resource == nullptr || state == nullptr)
    {
        return state;
    }
    visit(resource, state);
    // If A has the children B and C, and B has the child D, the chain is A, B, D, C. The call for
    // B visits B and D and answers the state of C, with which the loop over A's children goes on.
    ParticleSystemState* next = state->mNext.get();
    if (path.mCount >= ParticleSystemResource::kMaxDepth)
    {
        return next;
    }
    path.mEntries[path.mCount++] = resource;
    for (ParticleSystemResource* child : resource->GetResources())
    {
        if (next == nullptr)
        {
            break;
        }
        // This test and the depth limit must match those of CollectPreOrder. If one of them let in
        // a child that the other skips, the resources after it would be visited with another
        // system's state.
        if (child != nullptr && !child->IsFaulty() && !path.Contains(child))
        {
            next = WalkTree(child, next, path, visit);
        }
    }
    // Leaving the path allows the same resource to be entered again under another parent, where it
    // has a state of its own.
    --path.mCount;
    return next;
}

template <typename Visit>
void WalkTree(ParticleSystemResource* resource, ParticleSystemState* state, Visit&& visit)
{
    TreePath path;
    WalkTree(resource, state, path, visit);
}

// The tree in pre-order, as WalkTree enters it, at most kMaxStates entries.
void CollectPreOrder(ParticleSystemResource* resource, TreePath& path, Array<ParticleSystemResource*>& order)
{
    // Caps the number of states of one instance. WalkTree needs no such test, as it stops when the
    // chain ends.
    if (order.GetCount() >= ParticleSystemResource::kMaxStates)
    {
        return;
    }
    order.Add(resource);
    if (path.mCount >= ParticleSystemResource::kMaxDepth)
    {
        return;
    }
    path.mEntries[path.mCount++] = resource;
    for (ParticleSystemResource* child : resource->GetResources())
    {
        if (child != nullptr && !child->IsFaulty() && !path.Contains(child))
        {
            CollectPreOrder(child, path, order);
        }
    }
    --path.mCount;
}

// proven holds the resources already found finite: a subtree shared by many paths is walked once, so a tree that
// fans out into its own repeats takes time in the number of its resources, not of its paths.
bool IsFiniteBelow(ParticleSystemResource* resource, TreePath& path, Array<ParticleSystemResource*>& proven)
{
    // A system is finite when it, its emitters and the systems below it are all single-shot. One
    // that is not ends the search at once.
    bool finite = resource->IsSingleShot();
    if (finite && path.mCount < ParticleSystemResource::kMaxDepth)
    {
        path.mEntries[path.mCount++] = resource;
        const Array<ParticleSystemResource*>& children = resource->GetResources();
        for (int i = children.GetCount() - 1; i >= 0 && finite; --i)
        {
            ParticleSystemResource* child = children[i];
            // A child on the path is an ancestor whose own check is still under way, so skipping
            // it loses nothing and ends the recursion on a cycle.
            if (child != nullptr && !path.Contains(child) &&
                std::find(proven.begin(), proven.end(), child) == proven.end())
            {
                finite = IsFiniteBelow(child, path, proven);
            }
        }
        --path.mCount;
    }
    const Array<ParticleEmitter*>& emitters = resource->GetEmitters();
    for (int i = emitters.GetCount() - 1; i >= 0 && finite; --i)
    {
        // An empty emitter slot emits nothing and does not stand in the way.
        finite = emitters[i] == nullptr || emitters[i]->IsSingleShot();
    }
    if (finite)
    {
        proven.Add(resource);
    }
    return finite;
}

// The calls one RemoveCyclicChildren may make below the resource before it reports the tree as too large.
constexpr int kCycleBudget = 4096;

bool RemoveCyclesBelow(ParticleSystemResource* resource, Array<ParticleSystemResource*>& seen, int depth, int& budget);

} // namespace

ParticleSystemResource::ParticleSystemResource()
{
    mRenderState.SetPrelit(true);
    mRenderState.SetMaterialUnusable(false);
}

// The lists hold plain pointers with a counted reference behind each, so the references have to be
// given back by hand.
ParticleSystemResource::~ParticleSystemResource()
{
    ReleaseAll(mModifiers);
    ReleaseAll(mEmitters);
    ReleaseAll(mResources);
}

CoreObject* ParticleSystemResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* instance = static_cast<ParticleSystemInstance*>(
        ClassRegistry::CreateObject(&ParticleSystemInstance::StaticClassDescriptor, callback));
    if (instance == nullptr)
    {
        return nullptr;
    }
    // Set before the init message, because the instance's OnInit takes its render state and its
    // states from the resource.
    instance->SetResource(this);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(instance);
    }
    MsgInit init(instance, database);
    instance->SendMessage(init);
    return instance;
}

void ParticleSystemResource::OnInit(MsgInit& message)
{
    (void)ReapplyAttributes();
    // Judged afresh at each init. A faulty resource stays loaded, but CreateStates makes no states
    // for it and the walks pass it over as a child, together with everything below it.
    mFaulty = false;
    // Zero is accepted: such a system runs but has room for no particles.
    if (mSettings.mMaxParticles < 0 || mSettings.mMaxParticles > kMaxParticlesLimit)
    {
        ReportUnder("Particles", "%s: MaxParticles %d is outside 0 to %d; the system is not run", GetName().GetText(),
                    mSettings.mMaxParticles, kMaxParticlesLimit);
        mFaulty = true;
    }
    if (mNumAnims > kMaxFrames || mDeltaU > kMaxFrames || mDeltaV > kMaxFrames)
    {
        ReportUnder("Particles", "%s: %d frames on a %d x %d grid are more than %d; the system is not run",
                    GetName().GetText(), mNumAnims, mDeltaU, mDeltaV, kMaxFrames);
        mFaulty = true;
    }
    ParticleVisibilityInfo::Build(mVisibility, mMaterial.Get());
    BuildSubTextureFrames(message.mTargetDatabase);
    // Dynamic lighting works as one more modifier. It is added before PrepareModifiers, so that it
    // is sorted in among the others by its kind.
    if (mSettings.mLighting == ParticleLighting::kDynamic)
    {
        SendCreateCallback callback(message.mTargetDatabase);
        CoreObject* lighting = ClassRegistry::CreateObject(&ParticleModifierLighting::StaticClassDescriptor, callback);
        if (lighting != nullptr)
        {
            AddCounted(mModifiers, static_cast<ParticleModifier*>(static_cast<ParticleModifierLighting*>(lighting)));
        }
    }
    PrepareModifiers();
    DrawableRenderState::SetFromMaterial(mMaterial.Get(), mRenderState);
    // Done after SetFromMaterial has been given the render state, so that the lighting setting has
    // the last word over the material.
    if (mSettings.mLighting != ParticleLighting::kNone)
    {
        mRenderState.SetPrelit(false);
        mRenderState.SetMaterialUnusable(false);
    }
    // Cycles are cut here, before any instance can activate the resource.
    Array<ParticleSystemResource*> seen;
    RemoveCyclicChildren(this, seen);
}

// Derives the quad's aspect and the corners of the animation frames from the texture of the
// material's first layer. Without a material, layer, texture or usable size it returns early and
// leaves both as they were.
void ParticleSystemResource::BuildSubTextureFrames(ObjectDatabase* database)
{
    if (mMaterial == nullptr || mMaterial->GetLayerCount() == 0)
    {
        return;
    }
    Material::Layer& layer = mMaterial->GetLayer(0);
    layer.ResolveTexture(database);
    Texture* texture = layer.GetTexture();
    if (texture == nullptr)
    {
        return;
    }
    const float width = float(texture->GetSurfaceInfo().mWidth);
    const float height = float(texture->GetSurfaceInfo().mHeight);
    // Both sizes are divisors below. Written as a negated test, it also turns away a value that
    // does not compare.
    if (!(width > 0.0f && height > 0.0f))
    {
        return;
    }
    // The longer side over the shorter: a texture of 256 x 64 gives 4. UpdateBounds widens
    // stretched particles by this factor.
    mQuadAspect = std::max(std::max(width, height) / std::min(width, height), 1.0f);
    // OnInit goes on after it has marked a resource faulty, so the upper limit is tested again
    // before memory is reserved for the frames.
    if (mNumAnims <= 0 || mNumAnims > kMaxFrames)
    {
        return;
    }
    // A frame grid without columns or rows has no frames: the particles show the whole texture.
    if (mDeltaU <= 0 || mDeltaV <= 0)
    {
        ReportUnder("Particles", "%s: NumAnims %d with a %d x %d frame grid builds no frames", GetName().GetText(),
                    mNumAnims, mDeltaU, mDeltaV);
        return;
    }
    mFrameWidth = 1.0f / float(mDeltaU);
    mFrameHeight = 1.0f / float(mDeltaV);
    mFrames.SetCount(0);
    mFrames.Reserve(mNumAnims + 1);
    Vector2 last;
    for (int k = 0; k < mNumAnims; ++k)
    {
        const int row = k / mDeltaU;
        const int column = k % mDeltaU;
        // Frames run along a row, then down, and each corner is moved in by half a texel to keep
        // filtering away from the neighbouring frame. On a 4 x 2 grid over 256 x 128 texels, k = 5
        // is row 1, column 1: u = 0.25 + 0.5 / 256 and v = 0.5 + 0.5 / 128.
        last = Vector2(float(column) * mFrameWidth + 0.5f / width, float(row) * mFrameHeight + 0.5f / height);
        mFrames.Add(last);
    }
    // The last corner is stored twice, so that the index mNumAnims is valid too.
    mFrames.Add(last);
    // Taken off only now, because the loop above needs the full cell size. One whole texel makes
    // up for the half texel at either side: 0.25 becomes 0.25 - 1 / 256.
    mFrameWidth -= 1.0f / width;
    mFrameHeight -= 1.0f / height;
    // Set last, and only on this path, so the flag stands for a complete set of frames.
    mFlags |= kFlagFramesReady;
}

// Removes the empty slots and puts the modifiers in the order in which the later passes run them.
// The empty slots must go first, since the sort calls GetKind on each entry.
void ParticleSystemResource::PrepareModifiers()
{
    for (int i = 0; i < mModifiers.GetCount();)
    {
        if (mModifiers[i] == nullptr)
        {
            mModifiers[i] = mModifiers.GetLast();
            mModifiers.SetCount(mModifiers.GetCount() - 1);
            // The index stays where it is, because the entry just moved in from the end may be
            // null as well.
            continue;
        }
        ++i;
    }
    if (mModifiers.IsEmpty())
    {
        mModifiers.Clear(false);
    }
    // The sort is stable: modifiers of the same kind keep the order they have in the list at this
    // point.
    std::stable_sort(mModifiers.begin(), mModifiers.end(),
                     [](ParticleModifier* a, ParticleModifier* b) { return a->GetKind() < b->GetKind(); });
}

namespace
{

// Drops from the resource's child list whatever seen already holds, then does the same for the
// children that are left. Because seen holds whole child lists and not just ancestors, an entry
// also goes when a level above lists it: if A lists B and C, and B lists C and D, then B keeps
// only D while A keeps both.
bool RemoveCyclesBelow(ParticleSystemResource* resource, Array<ParticleSystemResource*>& seen, int depth, int& budget)
{
    // The budget is one counter for the whole tree. It is needed because a shared subtree is
    // walked once for each path to it, which can double the calls at each level.
    if (--budget < 0 || depth >= ParticleSystemResource::kMaxDepth)
    {
        return false;
    }
    seen.Add(resource);
    Array<ParticleSystemResource*>& children = resource->mResources;
    for (int k = 0; k < seen.GetCount(); ++k)
    {
        ParticleSystemResource* ancestor = seen[k];
        for (int i = 0; i < children.GetCount();)
        {
            if (children[i] == ancestor)
            {
                // The lists are copied into seen as they are, so it can hold null. An empty slot
                // matches that and is removed with no reference to give back.
                if (children[i] != nullptr)
                {
                    children[i]->Release();
                }
                // The last entry fills the gap, so the same index is looked at again.
                children[i] = children.GetLast();
                children.SetCount(children.GetCount() - 1);
                continue;
            }
            ++i;
        }
    }
    if (children.IsEmpty())
    {
        children.Clear(false);
    }
    // Remembers the length of seen with the resource itself but without its children.
    const int mark = seen.GetCount();
    for (ParticleSystemResource* child : children)
    {
        seen.Add(child);
    }
    bool complete = true;
    // The list is not changed below this level: only the children's own lists are.
    for (int i = 0; i < children.GetCount() && complete; ++i)
    {
        if (children[i] != nullptr)
        {
            complete = RemoveCyclesBelow(children[i], seen, depth + 1, budget);
        }
    }
    // Takes off the children and the resource itself, which leaves seen as it was on entry for the
    // next sibling. This also happens when the walk was cut short.
    seen.SetCount(mark - 1);
    return complete;
}

} // namespace

// Runs the thorough check first. If that gives up on its budget or depth, the tree may still hold
// a cycle, and BreakRemainingCycles finishes the work with no limit on either.
void ParticleSystemResource::RemoveCyclicChildren(ParticleSystemResource* resource,
                                                  Array<ParticleSystemResource*>& seen)
{
    if (resource == nullptr)
    {
        return;
    }
    int budget = kCycleBudget;
    if (!RemoveCyclesBelow(resource, seen, 0, budget))
    {
        ReportUnder("Particles", "%s: the tree of child particle systems is too large or too deep to check in full",
                    resource->GetName().GetText());
        BreakRemainingCycles(resource);
    }
}

namespace
{

struct WalkFrame
{
    // The resource being walked and the index of the child to look at next.
    ParticleSystemResource* mResource;
    int mNext;
};

} // namespace

void ParticleSystemResource::BreakRemainingCycles(ParticleSystemResource* root)
{
    // A depth-first walk with its own stack, each resource entered once: a child that is on the walk's stack closes a
    // cycle and is removed (the last entry takes its place), so the references of a cycle can never keep its resources
    // alive, however large or deep the tree.
    Array<WalkFrame> stack;
    // Resources whose children have all been looked at. Meeting one again closes no cycle, so the
    // reference is kept, but the resource is not walked a second time.
    Array<ParticleSystemResource*> done;
    stack.Add(WalkFrame{root, 0});
    while (!stack.IsEmpty())
    {
        WalkFrame& top = stack.GetLast();
        Array<ParticleSystemResource*>& children = top.mResource->mResources;
        if (top.mNext >= children.GetCount())
        {
            done.Add(top.mResource);
            stack.SetCount(stack.GetCount() - 1);
            continue;
        }
        ParticleSystemResource* child = children[top.mNext];
        // If A lists B and B lists A, the stack holds A and B when A turns up again: the entry in
        // B's list is released, and A keeps B.
        const bool onStack = std::any_of(stack.begin(), stack.end(),
                                         [child](const WalkFrame& frame) { return frame.mResource == child; });
        if (child != nullptr && onStack)
        {
            child->Release();
            children[top.mNext] = children.GetLast();
            children.SetCount(children.GetCount() - 1);
            // mNext is not advanced, since the slot now holds the entry that was last, or the list
            // has ended.
            continue;
        }
        // Advanced before the push below, because Add may move the stack's storage, after which
        // top must not be used.
        ++top.mNext;
        if (child != nullptr && std::find(done.begin(), done.end(), child) == done.end())
        {
            stack.Add(WalkFrame{child, 0});
        }
    }
}

// Expects an empty head, as Activate ensures by calling it only without states; an older chain
// would end up behind the new one. A resource that is null or faulty leaves head untouched.
void ParticleSystemResource::CreateStates(ParticleSystemResource* resource, std::unique_ptr<ParticleSystemState>& head)
{
    if (resource == nullptr || resource->IsFaulty())
    {
        return;
    }
    Array<ParticleSystemResource*> order;
    TreePath path;
    CollectPreOrder(resource, path, order);
    // Made from the last to the first, each in front of the chain: the chain comes out in pre-order, and the emitters'
    // draws happen in the order of a children-first walk from the last child to the first.
    for (int i = order.GetCount() - 1; i >= 0; --i)
    {
        ParticleSystemResource* system = order[i];
        // The state keeps a pointer to the settings inside the resource, so the resource must
        // outlive it.
        auto state = std::make_unique<ParticleSystemState>(&system->mSettings);
        state->mNext = std::move(head);
        head = std::move(state);
        ParticleSystemState* created = head.get();
        system->CreateEmitterInstances(created);
        // All modifiers declare their channels before the first PrepareState, so each one is
        // prepared with the full set of channels in place, whatever its position in the list.
        for (ParticleModifier* modifier : system->mModifiers)
        {
            if (modifier != nullptr)
            {
                modifier->DeclareChannels(*created);
            }
        }
        for (ParticleModifier* modifier : system->mModifiers)
        {
            if (modifier != nullptr)
            {
                modifier->PrepareState(*created);
            }
        }
        created->Reset();
        // The state begins with no particles waiting for InitNewParticles.
        created->mNewCount = 0;
    }
}

void ParticleSystemResource::CreateEmitterInstances(ParticleSystemState* state)
{
    int existing = 0;
    for (ParticleEmitterInstance* instance = state->mEmitters.get(); instance != nullptr;
         instance = instance->mNext.get())
    {
        ++existing;
    }
    // When the number of instances already fits the list, they are kept and not started again.
    // With an empty slot in the list the numbers differ, and the chain is rebuilt.
    if (existing == mEmitters.GetCount())
    {
        return;
    }
    ParticleEmitterInstance::DeleteChain(state->mEmitters);
    // Goes from last to first and puts each instance in front, so the chain has the order of the
    // list while the Start calls run in reverse. Turning the loop round would change the order of
    // the random draws.
    for (int i = mEmitters.GetCount() - 1; i >= 0; --i)
    {
        if (mEmitters[i] == nullptr)
        {
            continue;
        }
        auto instance = std::make_unique<ParticleEmitterInstance>(&mEmitters[i]->GetSettings());
        instance->mNext = std::move(state->mEmitters);
        state->mEmitters = std::move(instance);
        state->mEmitters->Start(*state, mOrientation);
    }
}

// Must be the first pass of a step: it moves the clock of each state on by dt, and the kill and
// modifier passes read that clock. The transform of the instance is handed unchanged to the
// systems of the whole tree.
void ParticleSystemResource::UpdateEmitters(ParticleSystemResource* resource, const Matrix4x4& transform,
                                            ParticleSystemState* state, ParticleBurstQueue* queue, bool& alive,
                                            float dt)
{
    WalkTree(resource, state,
             [&](ParticleSystemResource* system, ParticleSystemState* own)
             {
                 bool local = false;
                 own->mTimes.mPrevious = own->mTimes.mCurrent;
                 own->mTimes.mCurrent += dt;
                 ParticleVisibilityInfo& visibility = system->mVisibility;
                 if (visibility.mEnabled)
                 {
                     // Refreshed once per system, ahead of the emitters that are given it.
                     visibility.RefreshVolumes();
                 }
                 for (ParticleEmitterInstance* emitter = own->mEmitters.get(); emitter != nullptr;
                      emitter = emitter->mNext.get())
                 {
                     // No queue means a system that emits by itself. With a queue, the emitters
                     // act only when points are waiting.
                     if (queue == nullptr)
                     {
                         emitter->Emit(transform, visibility, *own, own->mTimes);
                         local = !(emitter->IsFinished() || emitter->IsSingleShot());
                     }
                     else if (queue->mCount > 0)
                     {
                         emitter->EmitAtPoints(transform, *queue, visibility, *own, own->mTimes);
                     }
                 }
                 // Particles keep a system alive after its emission has ended, and those emitted
                 // in this step count already. With a queue nothing else does, so a finite system
                 // can be switched off once its last particle is gone.
                 local = local || own->mCount > 0 || own->mNewCount > 0;
                 alive = alive || local;
             });
}

void ParticleSystemResource::InitNewParticles(ParticleSystemResource* resource, ParticleSystemState* state)
{
    WalkTree(resource, state,
             [](ParticleSystemResource* system, ParticleSystemState* own)
             {
                 // Only particles emitted since the last UpdateBounds count as new. The count is
                 // left standing here, because UpdateBounds is what resets it.
                 if (own->mNewCount <= 0)
                 {
                     return;
                 }
                 for (ParticleModifier* modifier : system->mModifiers)
                 {
                     if (modifier != nullptr)
                     {
                         modifier->InitNewParticles(*own);
                     }
                 }
             });
}

void ParticleSystemResource::KillDeadParticles(ParticleSystemResource* resource, ParticleSystemState* state)
{
    WalkTree(resource, state,
             [](ParticleSystemResource*, ParticleSystemState* own)
             {
                 if (own->mCount > 0)
                 {
                     // Uses the step of the state's own clock, which includes any deferred time
                     // that the manager made up for.
                     own->RemoveDeadParticles(own->mTimes.GetStep());
                 }
             });
}

void ParticleSystemResource::ApplyModifiers(ParticleSystemResource* resource, ParticleSystemState* state)
{
    WalkTree(resource, state,
             [](ParticleSystemResource* system, ParticleSystemState* own)
             {
                 if (own->mCount <= 0)
                 {
                     return;
                 }
                 // Follows the order set by PrepareModifiers, so a modifier sees what those of a
                 // lower kind have already changed.
                 for (ParticleModifier* modifier : system->mModifiers)
                 {
                     if (modifier != nullptr)
                     {
                         modifier->UpdateParticles(*own, own->mTimes);
                     }
                 }
             });
}

void ParticleSystemResource::UpdateBounds(ParticleSystemResource* resource, ParticleSystemState* state, bool& valid,
                                          Box& box)
{
    WalkTree(resource, state,
             [&](ParticleSystemResource* system, ParticleSystemState* own)
             {
                 if (own->mNewCount > 0)
                 {
                     // Ends the step for the new particles. Without this they would be initialised
                     // again in the next one.
                     own->mNewCount = 0;
                 }
                 const Vector3* positions = own->GetPositions();
                 if (own->mCount <= 0 || positions == nullptr)
                 {
                     own->mBounds = Box::Empty;
                 }
                 else
                 {
                     // The largest size a draw can give: a size of 1 with a variance of 0.5 gives
                     // 1.5.
                     float radius = system->mSettings.mSize.mValue + system->mSettings.mSize.mVariance;
                     if (system->HasFlag(kFlagStretch))
                     {
                         // Starts at 1, so slow particles never shrink the box. With a radius of
                         // 1.5, an aspect of 2 and a top speed of 4, the margin becomes 12.
                         float fastest = 1.0f;
                         if (const Vector3* velocities = own->GetVelocities())
                         {
                             for (int i = 0; i < own->mCount; ++i)
                             {
                                 fastest = std::max(fastest, velocities[i].Length());
                             }
                         }
                         radius *= system->mQuadAspect * fastest;
                     }
                     Box bounds = Box::Empty;
                     for (int i = 0; i < own->mCount; ++i)
                     {
                         bounds.Extend(Box(positions[i], positions[i]));
                     }
                     // The largest margin is used for all particles, so the box may be wider than
                     // needed but takes no account of single sizes.
                     const Vector3 grow(radius, radius, radius);
                     own->mBounds = Box(bounds.mMin - grow, bounds.mMax + grow);
                 }
                 // valid turns true with the first system whose box has some extent along all
                 // three axes; from then on the boxes are only joined. Until then box merely takes
                 // over the latest one, so a tree without particles leaves valid false and the
                 // instance invisible.
                 if (valid)
                 {
                     box.Extend(own->mBounds);
                 }
                 else if (own->mBounds.mMin.x < own->mBounds.mMax.x && own->mBounds.mMin.y < own->mBounds.mMax.y &&
                          own->mBounds.mMin.z < own->mBounds.mMax.z)
                 {
                     box.Extend(own->mBounds);
                     valid = true;
                 }
                 else
                 {
                     box = own->mBounds;
                 }
             });
}

bool ParticleSystemResource::HasParticles(ParticleSystemResource* resource, ParticleSystemState* state)
{
    if (resource == nullptr)
    {
        return false;
    }
    // The chain holds the states of the whole tree, so it can be followed directly; the resource
    // serves only as a null test.
    for (; state != nullptr; state = state->mNext.get())
    {
        if (state->mCount > 0)
        {
            return true;
        }
    }
    return false;
}

// A null resource is not finite. A single-shot system with neither emitters nor children is.
bool ParticleSystemResource::IsFinite(ParticleSystemResource* resource)
{
    if (resource == nullptr)
    {
        return false;
    }
    TreePath path;
    Array<ParticleSystemResource*> proven;
    return IsFiniteBelow(resource, path, proven);
}

void ParticleSystemResource::StartEmitting(ParticleSystemResource* resource, ParticleSystemState* state)
{
    if (resource == nullptr)
    {
        return;
    }
    for (; state != nullptr; state = state->mNext.get())
    {
        // Restarts the emitters of the whole tree, not only those of the root.
        ParticleEmitterInstance::ResetChain(state->mEmitters.get());
    }
}

void ParticleSystemResource::StopEmitting(ParticleSystemResource* resource, ParticleSystemState* state, float delay)
{
    if (resource == nullptr)
    {
        return;
    }
    for (; state != nullptr; state = state->mNext.get())
    {
        // Gives the same delay to the emitters of the whole tree. Living particles are not
        // touched.
        ParticleEmitterInstance::SetStopDelayChain(state->mEmitters.get(), delay);
    }
}

bool ParticleSystemResource::IsEmitting(ParticleSystemResource* resource, ParticleSystemState* state)
{
    if (resource == nullptr)
    {
        return false;
    }
    for (; state != nullptr; state = state->mNext.get())
    {
        if (ParticleEmitterInstance::IsAnyAlive(state->mEmitters.get()))
        {
            return true;
        }
    }
    return false;
}

// Makes no check for cycles. Until RemoveCyclicChildren cuts one at the next init, the walks are
// protected by their path alone.
void ParticleSystemResource::AddResource(ParticleSystemResource* child)
{
    AddCounted(mResources, child);
}

void ParticleSystemResource::AddEmitter(ParticleEmitter* emitter)
{
    AddCounted(mEmitters, emitter);
}

// Added at the end of the list; it takes its place by kind when PrepareModifiers next runs.
void ParticleSystemResource::AddModifier(ParticleModifier* modifier)
{
    AddCounted(mModifiers, modifier);
}

void ParticleSystemResource::SetFlag(uint32_t bit, bool on)
{
    // Other bits are kept: clearing 4 in 5 leaves 1.
    mFlags = on ? (mFlags | bit) : (mFlags & ~bit);
}

void ParticleSystemResource::SetResources(const Array<ParticleSystemResource*>& list, int)
{
    // Releasing the old list would otherwise empty the very list that is being read.
    if (&list == &mResources)
    {
        return;
    }
    Array<ParticleSystemResource*> copy;
    for (ParticleSystemResource* entry : list)
    {
        // The new references are taken before the old ones are released, so a child that is in
        // both lists never drops to a count of zero in between.
        AddCounted(copy, entry);
    }
    ReleaseAll(mResources);
    mResources = std::move(copy);
}

void ParticleSystemResource::SetMaterial(Material* material)
{
    // Changes the reference only. The frames, the visibility data and the render state that depend
    // on the material are built by OnInit.
    mMaterial.Reset(material);
}

void ParticleSystemResource::SetSortOrderAttribute(const int32_t& order, int)
{
    (void)mRenderState.SetSortOrder(order & 15);
}

void ParticleSystemResource::SetSortModeAttribute(const int32_t& mode, int)
{
    (void)mRenderState.SetSortMode(mode & 3);
}
